// The photo unit's exposure programs (two blocks each way) and film data.
#include <algorithm>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/commands/photo_unit_commands.h"
#include "ZOV/unit_families/photo_unit/photo_unit.h"
#include "ZOV/unit_families/photo_unit/photo_unit_codec.h"
#include "platform/text.h"

namespace qzphoto {

namespace {

namespace command = qzcmd::photo_unit;

// Stores and recalls exposure programs and film data over the unit's link. A store checks its
// arguments, builds the parameter text with the codec and waits for the acknowledge; a recall
// sends a query, has the codec parse the answer whole and only then writes to the caller's
// outputs. A program is too much for one command, so both directions handle block 0 and then block
// 1 under one hold of the link. Failure gives 0 and is reported through the Caller.
bool IsPlainText(std::string_view text) { return qzlink::IsCommandText(text, text.size()); }
bool InRange(std::int32_t value, std::int32_t min, std::int32_t max) { return value >= min && value <= max; }

void Put(std::int32_t* out, std::int32_t value) {
  if (out != nullptr) *out = value;
}

// Numbers into the outputs from the first one on, as many as both have.
void PutNumbers(std::span<const std::int32_t> numbers, std::span<std::int32_t* const> outputs) {
  const std::size_t count = std::min(numbers.size(), outputs.size());
  for (std::size_t i = 0; i < count; ++i) Put(outputs[i], numbers[i]);
}

}  // namespace

std::int32_t PhotoUnit::PCStore(const char* name, const char* field, std::span<const std::int32_t> numbers,
                                const Caller& caller) {
  // The null checks come first because the text checks build a string_view from the pointer. The
  // count check also covers the indexing of numbers[0] and numbers[1] below.
  if (name == nullptr || field == nullptr || !IsPlainText(name) || !IsPlainText(field) ||
      numbers.size() != kProgramNumbers) {
    return Refuse(caller);
  }
  const std::string first = ProgramFirstBlock(name, field, numbers[0], numbers[1]);
  const std::string second = ProgramSecondBlock(numbers.subspan(kFirstBlockNumbers));
  // Both blocks are checked before either is sent, so a second block that makes no command line
  // cannot leave the unit with half a program.
  if (!qzlink::CommandLine(command::kPCStore, first) || !qzlink::CommandLine(command::kPCStore, second)) {
    return Refuse(caller);
  }
  auto hold = link_.Hold();  // the two blocks go together
  if (Acknowledged(command::kPCStore, first, caller) == 0) return 0;
  return Acknowledged(command::kPCStore, second, caller);
}

std::int32_t PhotoUnit::PCRecall(char* name, char* field, std::span<std::int32_t* const> numbers,
                                 const Caller& caller) {
  auto hold = link_.Hold();
  std::string data;
  if (!Answered(command::kPCRecall, ProgramRecallParameter(0), &data, caller)) return 0;
  const std::optional<ProgramHead> head = qzlink::OrBadData(ParseProgramHead(data), data, caller);
  if (!head) return 0;
  // Block 0 read whole is given also when block 1 then fails.
  plat::CopyText(name, kProgramNameLength + 1, head->name);
  plat::CopyText(field, kProgramFieldLength + 1, head->field);
  // The count is capped because first() and subspan() must not go past the span: with one output,
  // block 0 fills it and block 1 gets an empty span.
  PutNumbers(head->numbers, numbers.first(std::min(numbers.size(), kFirstBlockNumbers)));
  if (!Answered(command::kPCRecall, ProgramRecallParameter(1), &data, caller)) return 0;
  const std::optional<std::vector<std::int32_t>> rest = qzlink::OrBadData(ParseProgramRest(data), data, caller);
  if (!rest) return 0;
  PutNumbers(*rest, numbers.subspan(std::min(numbers.size(), kFirstBlockNumbers)));
  return 1;
}

std::int32_t PhotoUnit::FilmStore(std::int32_t slot, std::int32_t value, std::int32_t sensitivity,
                                  const char* name, const Caller& caller) {
  // The null check on name has to stay ahead of the text check, which also limits the name to the
  // length of a film name.
  if (!InRange(slot, 0, kLastFilmSlot) || !InRange(value, 0, kLastFilmValue) ||
      !InRange(sensitivity, 0, kLastFilmSensitivity) || name == nullptr ||
      !qzlink::IsCommandText(name, kFilmNameLength)) {
    return Refuse(caller);
  }
  return Acknowledged(command::kFilmStore, FilmStoreParameter(slot, value, sensitivity, name), caller);
}

std::int32_t PhotoUnit::FilmRecall(std::int32_t slot, std::int32_t* value, std::int32_t* sensitivity, char* name,
                                   const Caller& caller) {
  if (!InRange(slot, 0, kLastFilmSlot)) return Refuse(caller);
  std::string data;
  if (!Answered(command::kFilmRecall, FilmRecallParameter(slot), &data, caller)) return 0;
  // Another slot's answer is garbled on the line.
  const std::optional<FilmAnswer> film = qzlink::OrBadData(ParseFilmAnswer(data, slot), data, caller);
  if (!film) return 0;
  // Nothing is written until the answer has parsed, so a failed recall leaves the caller's
  // variables as they were.
  Put(value, film->value);
  Put(sensitivity, film->sensitivity);
  plat::CopyText(name, kFilmNameLength + 1, film->name);
  return 1;
}

}  // namespace qzphoto
