// What the older stand servers (Kem, Oska, Kev) make of the stand's
// replies: reply numbers and characters, the error and status words, the
// change words with their pending flags, the firmware version, settings
// records, filter-cube designations, and the shared exchanges (error poll,
// firmware version, pass-through, step sequence) over a link whose replies
// come from the input.
//
// Input: "size|count|number" then the reply data; the data is read by every
// parser, and cut at '|' it answers the exchanges (reply_backend.h).
//
// Parsers read only the characters a reply has and give values in their
// range, or none for a reply not read whole; texts go into caller buffers
// of exactly size bytes, terminated; a record whose values do not fit is
// refused with 1/523.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/older_server_scaffold/older_stand.h"
#include "ZOV/older_stands/inverted_rules/inverted_stand.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reply_backend.h"

namespace {

// The settings-record reader is the stand's own; a derived class reaches it.
struct Records : qzinv::InvertedStand {
  using qzinv::InvertedStand::RecordValues;
};

bool StandError(std::int32_t error) { return error == 0 || (error >= 800 && error < 900); }

void Words(std::string_view data, std::size_t count) {
  {
    std::uint32_t flag = 0;
    ErrorRecord record{};
    const std::optional<std::int32_t> number = qzlink::RequiredNumber(data, qzlink::Caller(2, &flag, &record));
    FUZZ_CHECK(number.has_value() == (flag == 0));
  }
  for (std::size_t position = 0; position <= 12; ++position) {
    for (const char c : {'0', '1', '2', ' '}) {
      FUZZ_CHECK(qzolder::CharacterIs(data, position, c) ==
                 (position >= 1 && position <= data.size() && data[position - 1] == c));
    }
  }
  for (const qzolder::ErrorView view : {qzolder::ErrorView::kFull, qzolder::ErrorView::kShort}) {
    FUZZ_CHECK(StandError(qzolder::ErrorWordError(data, view)));
    FUZZ_CHECK(StandError(qzolder::StatusWordError(data, view)));
  }
  qzolder::PendingChanges changes;
  changes.Note(data, count);
  changes.Note(data.substr(std::min<std::size_t>(1, data.size())), count);
  for (std::size_t position = 0; position <= qzolder::PendingChanges::kPositions + 1; ++position) {
    const std::int32_t peeked = changes.Peek(position);
    FUZZ_CHECK(changes.Take(position) == peeked);
    FUZZ_CHECK(peeked >= 0 && peeked <= 2 && changes.Peek(position) == 0);
    if (position == 0 || position > count) FUZZ_CHECK(peeked == 0);
  }
}

void InvertedParsers(std::string_view data, std::int64_t size, std::int32_t number) {
  if (const std::optional<double> version = qzolder::ParseFirmwareVersion(data)) {
    FUZZ_CHECK(std::isfinite(*version) && *version >= 0.0);
  }
  for (const qzolder::WordShape shape : {qzolder::kErrorWord, qzolder::kUnitChangeWord, qzolder::kNosepieceState}) {
    if (const std::optional<std::string> word = qzolder::ParseWord(data, shape)) FUZZ_CHECK(word->size() == shape.length);
  }
  if (const std::optional<qzolder::StandFilterName> name = qzolder::ParseStandFilterName(data, number % 41)) {
    FUZZ_CHECK(name->name.size() <= 3 && (name->type == 0 || name->type == 1));
  }

  {
    qzfuzz::ExactBuffer buffer(size);
    qzinv::CopyOut(data, buffer.data(), buffer.size());
    if (size > 0) FUZZ_CHECK(buffer.Terminated());
  }

  // A settings record: the number, then its values.
  std::uint32_t flag = 0;
  ErrorRecord record{};
  const qzlink::Caller caller(8, &flag, &record);
  std::array<std::int32_t, 9> values{};
  const std::size_t count = static_cast<std::size_t>(number < 0 ? 0 : number % 10);
  const bool fits = Records::RecordValues("63" + std::to_string(number), std::string(data), values.data(), count, caller);
  FUZZ_CHECK(fits == (flag == 0));
  if (!fits) FUZZ_CHECK(record.errClass == qz::kClassPort && record.number == qz::kErrBadData);

  // Filter-cube designations: the data's fields make a table.
  qzinv::CubeTable table;
  const std::vector<std::string_view> fields = qzlink::Fields(data);
  for (std::size_t i = 0; i < table.size() && i < fields.size(); ++i) table[i] = std::string(fields[i]);
  const std::string name = qzinv::CubeName(std::string(data));
  FUZZ_CHECK(name.find(' ') == std::string::npos && data.find(name) != std::string_view::npos);
  for (const std::string& wanted : {name, std::string(fields.empty() ? std::string_view() : fields.back())}) {
    const std::int32_t index = qzinv::CubeIndex(table, wanted);
    FUZZ_CHECK(index >= -1 && index < static_cast<std::int32_t>(table.size()));
    if (index >= 0) FUZZ_CHECK(table[static_cast<std::size_t>(index)].find(wanted) != std::string::npos);
  }
}

void Exchanges(std::string_view answers, std::int64_t size, std::int32_t count) {
  qzfuzz::ReplyBackend backend(answers);
  qzlink::StandLink link(backend);
  std::uint32_t flag = 0;
  ErrorRecord record{};
  const qzlink::Caller caller(8, &flag, &record);
  for (int round = 0; round < 16 && !backend.Exhausted(); ++round) {
    flag = 0;
    switch (round % 5) {
      case 0:
      case 3: {
        const qzolder::ErrorView view = round % 2 == 0 ? qzolder::ErrorView::kFull : qzolder::ErrorView::kShort;
        const std::int32_t error = qzolder::PollStandError(link, view, caller);
        FUZZ_CHECK(error == -1 || StandError(error));
        FUZZ_CHECK((error != 0) == (flag != 0));
        break;
      }
      case 1: {
        qzfuzz::ExactBuffer buffer(size);
        const std::int32_t result = qzolder::EpromVersion(link, buffer.data(), buffer.size(), caller);
        FUZZ_CHECK(result == 1 || result == -1);
        if (result == 1) FUZZ_CHECK(buffer.Terminated());
        break;
      }
      case 2: {
        std::array<char, qzolder::kByPassAnswerSize> answer;
        answer.fill('x');
        const std::int32_t result = qzolder::ByPass(link, "50025", "", answer.data(), caller);
        FUZZ_CHECK(result == 0 || result == 1);
        if (result == 1) FUZZ_CHECK(std::memchr(answer.data(), '\0', answer.size()) != nullptr);
        break;
      }
      case 4: {
        const std::int32_t result = qzolder::StepSequence(link, count - 3, caller);
        FUZZ_CHECK(result == 0 || result == 1);
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const qzfuzz::Fields params(qzfuzz::TakeLine(input));
  const std::int64_t bufferSize = params.Number(0, 0, 300, 16);
  const auto count = static_cast<std::int32_t>(params.Number(1, 0, 12, 10));
  const auto number = static_cast<std::int32_t>(params.Number(2, -1000, 1000, 1));

  Words(input, static_cast<std::size_t>(count));
  InvertedParsers(input, bufferSize, number);
  Exchanges(input, bufferSize, count);
  return 0;
}
