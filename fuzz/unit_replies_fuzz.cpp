// What the unit servers make of their units' replies: the photo unit's
// (Qzwu, and the older stands that carry it) and the XY stage controller's
// (Qzvud) answer codecs and command families over a link, the photo/TV and
// tube unit's exposure programs (Qzho), the tube zoom unit's status text
// (Wuk28) and the stereo units' reply lines (Boq).
//
// Input: "size|slot|count" then the reply data; the data is read by every
// parser, and cut at '|' it answers the families' exchanges
// (reply_backend.h).
//
// Parsers read only the characters a reply has and give values in their
// range, or none for a reply not read whole; texts go into caller buffers of their documented size (or exactly
// size bytes), terminated. An exposure program written and read back is the
// same program.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "ZOV/WUK28/status_text.h"
#include "ZOV/devices/boq/unit_line.h"
#include "ZOV/devices/qzho/exposure_program.h"
#include "ZOV/stand_link/commands/photo_unit_commands.h"
#include "ZOV/stand_link/stand_codec.h"
#include "ZOV/unit_families/photo_unit/photo_unit.h"
#include "ZOV/unit_families/photo_unit/photo_unit_codec.h"
#include "ZOV/unit_families/stage_controller/stage_controller.h"
#include "ZOV/unit_families/stage_controller/stage_controller_codec.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reply_backend.h"

namespace {

// Runs one payload through the reply parsers in two ways. Five checks hand it whole to the parsers
// and keep no state between them. PhotoFamily and StageFamily then each build their own backend,
// link and unit object over the same payload and go through the unit's methods in a fixed
// rotation, until the answers run out or 24 rounds are done. The slot, buffer size and count from
// the parameter line only steer those calls. Many results are dropped on purpose of the call
// alone: the parser still runs over the input.
void PhotoCodec(std::string_view data, std::int32_t slot) {
  if (const std::optional<qzphoto::ProgramHead> head = qzphoto::ParseProgramHead(data)) {
    FUZZ_CHECK(head->name.size() == qzphoto::kProgramNameLength && head->field.size() == qzphoto::kProgramFieldLength);
    FUZZ_CHECK(head->numbers.size() == qzphoto::kFirstBlockNumbers && qzlink::IsPrintable(data));
  }
  if (const auto rest = qzphoto::ParseProgramRest(data)) FUZZ_CHECK(rest->size() == 24);
  if (const auto numbers = qzphoto::ProgramNumbers(data)) FUZZ_CHECK(numbers->size() <= data.size());
  if (const std::optional<qzphoto::FilmAnswer> film = qzphoto::ParseFilmAnswer(data, slot)) {
    FUZZ_CHECK(film->name.size() <= qzphoto::kFilmNameLength && qzlink::IsPrintable(data));
  }
  qzphoto::EchoedNumber(data, 'x');
  if (const std::optional<double> real = qzphoto::EchoedReal(data, '2')) FUZZ_CHECK(std::isfinite(*real));
  const std::optional<std::int32_t> status = qzphoto::TimeStatus(data);
  // An empty optional compares unequal to -2, so a reply without a status passes here; only a real
  // -2 requires an 'a' somewhere in the data.
  if (status == -2) FUZZ_CHECK(data.find('a') != std::string_view::npos);
  qzphoto::ParseSpotPosition(data);
  if (const std::optional<double> real = qzlink::WholeReal(data)) FUZZ_CHECK(std::isfinite(*real));
}

void StageCodec(std::string_view data) {
  // The helpers below take the parsed status, not the raw data, so they are reached only after
  // ParseStatus has accepted the reply.
  if (const std::optional<std::string> status = qzstage::ParseStatus(data)) {
    const std::int32_t end = qzstage::EndSwitchError(*status);
    FUZZ_CHECK(end == 0 || (end >= 812 && end <= 815));
    const std::int32_t changed = qzstage::SpeedModeChanged(*status);
    const std::int32_t set = qzstage::SpeedModeSet(*status);
    // Both mode readings come from the same status text and must agree, as well as being 0 or 1.
    FUZZ_CHECK((changed == 0 || changed == 1) && set == changed);
  }
  if (const std::optional<std::string> changes = qzstage::ParseChanges(data)) {
    for (std::size_t axis = 0; axis < 2; ++axis) {
      const std::int32_t change = qzstage::AxisChange(*changes, axis);
      FUZZ_CHECK(change >= 0 && change <= 2);
    }
    for (std::int32_t which = 0; which < 4; ++which) qzstage::SwitchSet(*changes, which);
  }
  qzstage::NotInitialised(data);
  if (const std::optional<qzstage::Factors> factors = qzstage::ParseFactors(data))
    FUZZ_CHECK(factors->x >= 0 && factors->x <= 9 && factors->y >= 0 && factors->y <= 9);
}

// Tries the raw data as a program first, then builds a program from its words, writes it with
// ProgramText and parses that text again. The second half runs even when the first finds no
// program.
void ExposureProgram(std::string_view data) {
  if (const std::optional<qzho::ExposureProgram> program = qzho::ParseProgram(data)) {
    FUZZ_CHECK(program->name.size() == qzho::kProgramNameWidth && program->field.size() == qzho::kProgramFieldWidth);
  }

  // Written and read back: name and field filled with blanks, the same
  // numbers (the first two are written unsigned: they come back when not
  // negative).
  const std::vector<std::string_view> words = qzlink::Fields(data);
  // Zero-filled, so when the data has fewer words than the program has numbers, the remaining ones
  // are written and expected back as 0.
  std::array<std::int32_t, qzho::kProgramNumbers> numbers{};
  for (std::size_t i = 0; i < numbers.size() && i < words.size(); ++i) {
    // A word without a leading number still contributes a value, its length: three such characters
    // give 3.
    numbers[i] = qzlink::LeadingNumber(words[i]).value_or(static_cast<std::int32_t>(words[i].size()));
    // Folds a negative value onto a non-negative one: -1 becomes 0 and -5 becomes 4. Adding 1
    // before negating also keeps INT32_MIN in range, where plain negation would overflow.
    if (i < 2 && numbers[i] < 0) numbers[i] = -(numbers[i] + 1);
  }
  // The first two words serve twice, as the texts here and as the first two numbers above.
  std::string_view name = words.empty() ? std::string_view() : words.front();
  std::string_view field = words.size() < 2 ? std::string_view() : words[1];
  // Texts the unit keeps are printable.
  if (!qzlink::IsPrintable(name)) name = {};
  // A text replaced by an empty one is still written, and is expected back as blanks over its full
  // width.
  if (!qzlink::IsPrintable(field)) field = {};
  const std::string text = qzho::ProgramText(name, field, numbers);
  const std::optional<qzho::ExposureProgram> read = qzho::ParseProgram(text);
  FUZZ_CHECK(read.has_value());
  const qzho::ExposureProgram& back = *read;
  // Builds the expected text: substr cuts a name longer than the width and resize fills a shorter
  // one with blanks, so both cases compare at exactly the fixed width.
  std::string paddedName(name.substr(0, qzho::kProgramNameWidth));
  paddedName.resize(qzho::kProgramNameWidth, ' ');
  std::string paddedField(field.substr(0, qzho::kProgramFieldWidth));
  paddedField.resize(qzho::kProgramFieldWidth, ' ');
  FUZZ_CHECK(back.name == paddedName && back.field == paddedField);
  FUZZ_CHECK(back.numbers == numbers);
}

void TubeStatus(std::string_view data) {
  // Five to seven digits, or none of the three.
  const bool whole = data.size() >= 5 && data.size() <= 7 && data.find_first_not_of("0123456789") == std::string_view::npos;
  FUZZ_CHECK(wuk28::StatusWord(data).has_value() == whole);
  const std::optional<std::int32_t> position = wuk28::SwitchPosition(data);
  FUZZ_CHECK(position.has_value() == whole);
  // A position exists only for five to seven digits, as just checked, so index 3 is within the
  // data. For "12345" the expected position is 4.
  if (position) FUZZ_CHECK(*position == data[3] - '0');
  FUZZ_CHECK(wuk28::SecondAxisPosition(data).has_value() == whole);
}

void StereoReply(std::string_view data) {
  const boq::ParsedReply parsed = boq::ParseReply(data);
  // The reply ends at the first NUL; without one, find gives npos and substr keeps everything.
  // "ABC", a NUL and "DEFG" therefore counts as 3 characters and must be reported as too short,
  // although 8 were passed in.
  const std::string_view text = data.substr(0, data.find('\0'));
  FUZZ_CHECK((parsed.result == boq::kReplyTooShort) == (text.size() < 6));
  FUZZ_CHECK(parsed.result >= boq::kReplyTooShort && parsed.result <= boq::kReplyOk);
  // The extracted data must be one unbroken piece of the reply text. Empty data meets this too,
  // since an empty string is found in any text.
  FUZZ_CHECK(parsed.data.find('\r') == std::string::npos && text.find(parsed.data) != std::string_view::npos);
  const std::int32_t unit = boq::UnitOfCommand(data);
  FUZZ_CHECK(unit >= 0 && unit <= 99);
  FUZZ_CHECK(boq::UnitName(unit) != nullptr);
  // Only the part before the first CR has to be printable; what follows it is not examined.
  if (!boq::IsGarbledLine(data)) FUZZ_CHECK(qzlink::IsPrintable(data.substr(0, data.find('\r'))));
}

// One unit object serves all rounds, so whatever it keeps, and the place reached in the answers,
// carries over from call to call.
void PhotoFamily(std::string_view answers, std::int64_t size, std::int32_t slot) {
  qzfuzz::ReplyBackend backend(answers);
  qzlink::StandLink link(backend);
  qzphoto::PhotoUnit unit(link);
  std::uint32_t flag = 0;
  ErrorRecord record{};
  const qzlink::Caller caller(11, &flag, &record);
  // With ten cases in 24 rounds, cases 0 to 3 can run three times and the others twice. Exhaustion
  // is tested only between rounds, so the answers may run out within a case.
  for (int round = 0; round < 24 && !backend.Exhausted(); ++round) {
    // The caller is built once with this flag, so it is cleared before each round; the record is
    // not.
    flag = 0;
    switch (round % 10) {
      case 0:
        unit.Query(qzcmd::photo_unit::kStatus, caller);
        break;
      case 1:
        unit.TimeStat(caller);
        break;
      case 2: {
        std::int32_t x = 7;
        std::int32_t y = 7;
        FUZZ_CHECK(unit.AlignSpot(&x, &y, caller) >= 0);
        break;
      }
      case 3:
        unit.SysRecall('x', caller);
        break;
      case 4: {
        const double sensitivity = unit.DefSens(2 + round % 2, 0.0, caller);
        FUZZ_CHECK(std::isfinite(sensitivity));
        break;
      }
      case 5: {
        qzfuzz::ExactBuffer buffer(size);
        // With size 0 there is no room for a terminator, hence the size test before checking for
        // one.
        if (unit.EpromChk(buffer.data(), buffer.size(), caller) == 1 && size > 0) FUZZ_CHECK(buffer.Terminated());
        break;
      }
      case 6: {
        // Never smaller than 7 bytes: a size of 3 gives 7, while 40 stays 40.
        qzfuzz::ExactBuffer buffer(size < 7 ? 7 : size);
        if (unit.EpromSens(buffer.data(), buffer.size(), caller) == 1) FUZZ_CHECK(buffer.Terminated());
        break;
      }
      case 7: {
        qzfuzz::ExactBuffer name(qzphoto::kProgramNameLength + 1);
        qzfuzz::ExactBuffer field(qzphoto::kProgramFieldLength + 1);
        std::array<std::int32_t, qzphoto::kProgramNumbers> numbers{};
        std::array<std::int32_t*, qzphoto::kProgramNumbers> outputs{};
        // PCRecall takes one pointer per number, so each output points to its own element of
        // numbers.
        for (std::size_t i = 0; i < numbers.size(); ++i) outputs[i] = &numbers[i];
        unit.PCRecall(name.data(), field.data(), outputs, caller);
        break;
      }
      case 8: {
        qzfuzz::ExactBuffer name(qzphoto::kFilmNameLength + 1);
        std::int32_t value = 0;
        std::int32_t sensitivity = 0;
        unit.FilmRecall(slot, &value, &sensitivity, name.data(), caller);
        break;
      }
      case 9:
        // Reached in rounds 9 and 19, so the first argument is 1, then 3.
        unit.PosShutter(round % 4, 5, caller);
        unit.ComTest("ABCDE", caller);
        break;
    }
  }
}

void StageFamily(std::string_view answers, std::int64_t size, std::int32_t count) {
  qzfuzz::ReplyBackend backend(answers);
  qzlink::StandLink link(backend);
  qzstage::StageController stage(link);
  std::uint32_t flag = 0;
  ErrorRecord record{};
  const qzlink::Caller caller(10, &flag, &record);
  for (int round = 0; round < 24 && !backend.Exhausted(); ++round) {
    flag = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t state = 0;
    switch (round % 9) {
      case 0:
        stage.Position(caller);
        break;
      case 1:
        // Rounds 1, 10 and 19 come here, asking for 2, 1 and 2.
        stage.SwitchPosition(1 + round % 2, caller);
        break;
      case 2:
        stage.Changes(&x, &y, &state, caller);
        // Both start at 0, so the range also holds when the call leaves them untouched.
        FUZZ_CHECK(x >= 0 && x <= 2 && y >= 0 && y <= 2);
        break;
      case 3: {
        const std::int32_t error = stage.EndSwitchError(caller);
        // Besides the codec's values, 0 and 812 to 815, the method may return 1.
        FUZZ_CHECK(error == 0 || error == 1 || (error >= 812 && error <= 815));
        stage.SwitchState(1, caller);
        break;
      }
      case 4:
        stage.GetAxisValues(qzstage::kSpeedQueries, &x, &y, caller);
        stage.GetSpeedMode(caller);
        break;
      case 5: {
        std::array<std::int32_t, qzstage::kDynamicsValues> values{};
        // The count comes from the input and is not tied to the size of values, so it is
        // GetDynamics that has to respect the array's end.
        stage.GetDynamics(1, 2, values.data(), count, caller);
        break;
      }
      case 6:
        stage.GetRange(&x, &y, caller);
        stage.GetFactor(&x, &y, caller);
        break;
      case 7: {
        qzfuzz::ExactBuffer buffer(size);
        if (stage.Version(buffer.data(), buffer.size(), caller) == 1 && size > 0) FUZZ_CHECK(buffer.Terminated());
        break;
      }
      case 8:
        stage.Query("10034", caller);
        stage.Attach(caller);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Has to come before input is used: it takes the parameter line off the front, and the checks
  // below get what remains.
  const qzfuzz::Fields params(qzfuzz::TakeLine(input));
  const std::int64_t bufferSize = params.Number(0, 0, 300, 16);
  const auto slot = static_cast<std::int32_t>(params.Number(1, -1, 40, 3));
  const auto count = static_cast<std::int32_t>(params.Number(2, -1, 70, 64));

  PhotoCodec(input, slot);
  StageCodec(input);
  ExposureProgram(input);
  TubeStatus(input);
  StereoReply(input);
  PhotoFamily(input, bufferSize, slot);
  StageFamily(input, bufferSize, count);
  return 0;
}
