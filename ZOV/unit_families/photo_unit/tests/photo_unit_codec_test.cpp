// The photo unit's parameter texts and answers without a link: number
// forms, the sensitivity in any locale, exposure program blocks, film data,
// and answers read whole or not at all.
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZOV/stand_link/stand_codec.h"
#include "ZOV/stand_link/testing/byte_changes.h"
#include "ZOV/unit_families/photo_unit/photo_unit_codec.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using Numbers = std::vector<std::int32_t>;

// Checks the codec's pure functions with literal texts, so that a changed blank, digit count or
// sign shows at once. Builders are compared with the exact parameter text, and parsers with the
// value or with nullopt for a malformed answer. Most tests walk a table of cases and name the
// failing input in the message. One test runs under a locale with a decimal comma, and the last
// one changes bytes in sample answers to show that a parser gives the right value or none.
TEST(PhotoUnitCodecTest, NumbersAndFixedFields) {
  EXPECT_EQ(qzphoto::Digits(0), "0");
  EXPECT_EQ(qzphoto::Digits(-5), "-5");
  EXPECT_EQ(qzphoto::Digits(599999), "599999");
  EXPECT_EQ(qzphoto::TwoDigits(5), "05");
  EXPECT_EQ(qzphoto::TwoDigits(34), "34");
  EXPECT_EQ(qzphoto::FixedWidth("ab", 4), "ab  ");
  EXPECT_EQ(qzphoto::FixedWidth("abcdef", 4), "abcd");
  EXPECT_EQ(qzphoto::FixedWidth("", 2), "  ");
}

TEST(PhotoUnitCodecTest, SensitivityHasThreeDecimalsAndADigitBeforeThePoint) {
  // The parameter is a fixed 1 followed by the value with three decimals: 0.05 becomes 1 and
  // 0.050, hence 10.050. 0.0014 is rounded to 0.001 and gives 10.001.
  const std::pair<double, const char*> cases[] = {
      {0.001, "10.001"}, {0.05, "10.050"}, {2.5, "12.500"}, {9.999, "19.999"}, {1.0, "11.000"}, {0.0014, "10.001"},
  };
  for (const auto& [value, parameter] : cases) EXPECT_EQ(qzphoto::SensitivityParameter(value), parameter) << value;

  // Leading blanks, a sign and a missing digit before the point are accepted. Anything left over
  // after the number makes the whole text invalid, and so does an exponent.
  const std::pair<const char*, std::optional<double>> answers[] = {
      {"1.250", 1.25}, {"  0.050", 0.05}, {"7", 7.0}, {"-.5", -0.5}, {"", std::nullopt}, {"x1.5", std::nullopt},
      {" ", std::nullopt}, {"1.5x", std::nullopt}, {"1.5 2", std::nullopt}, {"1.2.5", std::nullopt},
      {"1e3", std::nullopt}, {".", std::nullopt},
      // infinities and NaN are no numbers here
      {"inf", std::nullopt}, {"-Infinity", std::nullopt}, {"nan", std::nullopt}, {" NaN(1)", std::nullopt},
  };
  for (const auto& [text, value] : answers) EXPECT_EQ(qzlink::WholeReal(text), value) << text;
}

// A locale whose decimal separator is a comma, made for this test.
class CommaLocale {
 public:
  // Compiles the locale into the temporary directory, so the test needs no installed German
  // locale, only the localedef tool and its sources. On failure made_ stays false and the test
  // reports it.
  CommaLocale() {
    const std::string command = "localedef -i de_DE -f UTF-8 " + dir_.path() + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    // LOCPATH has to be set before setlocale, which searches that directory for the compiled
    // locale.
    locpath_ = std::make_unique<qztest::ScopedEnv>("LOCPATH", dir_.path().c_str());
    made_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  // The destructor body runs before the members go, so the process is back in the C locale while
  // the directory still exists. Later tests depend on this, as the locale is global to the
  // process.
  ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
  bool made() const { return made_; }

 private:
  // Declared before locpath_ and therefore destroyed after it: the directory outlives the variable
  // that points to it.
  qztest::TempDir dir_;
  std::unique_ptr<qztest::ScopedEnv> locpath_;
  bool made_ = false;
};

TEST(PhotoUnitCodecTest, SensitivityIsWrittenAndReadTheSameInALocaleWithADecimalComma) {
  CommaLocale comma;
  // localedef needs the locale sources of Debian's "locales" package, which
  // setup.sh installs.
  ASSERT_TRUE(comma.made()) << "no locale with a decimal comma could be made (is the locales package installed?)";
  // Proves that the comma is really in force; without it the checks below could pass under the C
  // locale and show nothing.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(qzphoto::SensitivityParameter(0.05), "10.050");
  EXPECT_EQ(qzlink::WholeReal("2.125"), 2.125);
  EXPECT_EQ(qzlink::WholeReal("2,125"), std::nullopt) << "a comma is no decimal point";
}

TEST(PhotoUnitCodecTest, ExposureProgramBlocks) {
  // The name is padded to 32 characters (4 and 28 blanks) and the field to 8. The four blanks
  // after FIELD are three of padding and one separator.
  EXPECT_EQ(qzphoto::ProgramFirstBlock("NAME", "FIELD", 1, 2),
            "0 NAME" + std::string(28, ' ') + " FIELD    1 2");
  EXPECT_EQ(qzphoto::ProgramFirstBlock(std::string(40, 'N'), "FIELDFIELD", -1, 0),
            "0 " + std::string(32, 'N') + " FIELDFIE 4294967295 0")
      << "cut to their fields; the first two numbers unsigned";
  // The second block carries 24 numbers after its block digit 1. They are written signed, so -7
  // stays -7, unlike a negative number in the first block.
  std::array<std::int32_t, 24> rest{};
  rest[0] = -7;
  rest[23] = 250;
  std::string zeros;
  for (int i = 0; i < 22; ++i) zeros += " 0";
  EXPECT_EQ(qzphoto::ProgramSecondBlock(rest), "1 -7" + zeros + " 250");
  // The recall parameter is the block digit repeated 58 times.
  EXPECT_EQ(qzphoto::ProgramRecallParameter(0), std::string(58, '0'));
  EXPECT_EQ(qzphoto::ProgramRecallParameter(1), std::string(58, '1'));
}

TEST(PhotoUnitCodecTest, RecalledProgramBlocksAreReadWhole) {
  const std::string name = "Program" + std::string(25, ' ');
  const std::string head = "0 " + name + " FIELD   ";
  // Name and field come back with their padding, and 4294967295 is read as -1, the reverse of how
  // the first block writes it.
  EXPECT_EQ(qzphoto::ParseProgramHead(head + " 100 4294967295"), (qzphoto::ProgramHead{name, "FIELD   ", {100, -1}}));
  // Each case breaks one rule of the layout: exactly two numbers, digits only, full-width name and
  // field, block digit 0, a blank between name and field, and no stray byte at the end.
  for (const std::string& data : {head, head + " 100", head + " 100 5 7", head + " 5 x", head + " 5 7x",
                                  "0 " + name + " FIE", std::string("0 Prog"), std::string("0 "), std::string(),
                                  "1 " + name + " FIELD    100 5", "0 " + name + "xFIELD    100 5",
                                  head + " 100 5\x85"}) {
    EXPECT_EQ(qzphoto::ParseProgramHead(data), std::nullopt) << data;
  }
  std::string rest = "1";
  for (int i = 0; i < 24; ++i) rest += " " + std::to_string(i);
  EXPECT_EQ(qzphoto::ParseProgramRest(rest)->size(), 24u);
  EXPECT_EQ(qzphoto::ParseProgramRest(rest + " 24"), std::nullopt);
  // The last number is 23, so cutting three characters removes it with its blank and leaves 23
  // numbers, one too few.
  EXPECT_EQ(qzphoto::ParseProgramRest(rest.substr(0, rest.size() - 3)), std::nullopt);
  EXPECT_EQ(qzphoto::ParseProgramRest("0" + rest.substr(1)), std::nullopt);
  // Numbers from -2147483648 to 4294967295 are accepted, and those above 2147483647 wrap to
  // negative. 4294967296 is the first one refused.
  EXPECT_EQ(qzphoto::ProgramNumbers(" -2147483648  12 4294967295 3"), (Numbers{INT32_MIN, 12, -1, 3}));
  EXPECT_EQ(qzphoto::ProgramNumbers(" -2147483648  12 4294967296 3"), std::nullopt)
      << "a number beyond 32 bits is no number";
}

TEST(PhotoUnitCodecTest, FilmParametersAndAnswers) {
  EXPECT_EQ(qzphoto::FilmStoreParameter(5, 3, 7, "X"), " 05 3 07 X");
  EXPECT_EQ(qzphoto::FilmStoreParameter(34, 0, 40, "Agfachrome RSX 50"), " 34 0 40 Agfachrome RSX 50");
  // A blank, two slot digits, a blank and 24 zeros make the 28 characters checked next.
  EXPECT_EQ(qzphoto::FilmRecallParameter(5), " 05 " + std::string(24, '0'));
  EXPECT_EQ(qzphoto::FilmRecallParameter(5).size(), 28u);

  // One blank before the slot is tolerated, but the widths are strict. The blank after the
  // sensitivity is required even when the name is empty.
  const std::pair<const char*, std::optional<qzphoto::FilmAnswer>> cases[] = {
      {"05 3 07 Agfachrome RSX 50", qzphoto::FilmAnswer{3, 7, "Agfachrome RSX 50"}},
      {" 05 3 07 X", qzphoto::FilmAnswer{3, 7, "X"}},
      {"05 3 07 ", qzphoto::FilmAnswer{3, 7, ""}},
      {"05 3 07  X", qzphoto::FilmAnswer{3, 7, " X"}},  // the name is all after the one blank
      {"05 3 07 NNNNNNNNNNNNNNNNNNNNNNNNN", std::nullopt},  // longer than a film name
      {"05 3 07", std::nullopt},
      {"05 3", std::nullopt},
      {"", std::nullopt},
      {"06 3 07 X", std::nullopt},  // another slot's
      {"5 3 07 X", std::nullopt},   // slot and sensitivity in two digits, the value in one
      {"05 3 7 X", std::nullopt},
      {"05 03 07 X", std::nullopt},
      {"05 x 07 X", std::nullopt},
      {"05 3 7x X", std::nullopt},
      {"05 99999999999 07 X", std::nullopt},
      {"05 3 07 X\x85", std::nullopt},
  };
  for (const auto& [data, film] : cases) EXPECT_EQ(qzphoto::ParseFilmAnswer(data, 5), film) << data;
}

TEST(PhotoUnitCodecTest, AnswersWithMoreThanOneValue) {
  // The first character must be the expected echo and the rest one 32-bit number; an echo with
  // nothing after it counts as 0. 3000000000 is above 2147483647 and is refused.
  const std::pair<const char*, std::optional<std::int32_t>> echoed[] = {
      {"x-5", -5}, {"x", 0}, {"y-5", std::nullopt}, {"", std::nullopt}, {"x12y", std::nullopt},
      {"x1 2", std::nullopt}, {"x3000000000", std::nullopt}};
  for (const auto& [data, number] : echoed) EXPECT_EQ(qzphoto::EchoedNumber(data, 'x'), number) << data;
  // The leading 2 is the echo, so the value is read from 1.250, not from 21.250.
  EXPECT_EQ(qzphoto::EchoedReal("21.250", '2'), 1.25);
  EXPECT_EQ(qzphoto::EchoedReal("31.250", '2'), std::nullopt);

  // A plain number is returned as it is and an empty answer as 0. A blank and an a at the end give
  // -2, with or without a number before them.
  const std::pair<const char*, std::optional<std::int32_t>> times[] = {
      {"1250", 1250}, {"12 a", -2}, {" a", -2}, {"a 12", std::nullopt}, {"", 0}, {"12x", std::nullopt},
      {"1 2 a", std::nullopt}, {"12 b", std::nullopt}, {"12 7", std::nullopt}};
  for (const auto& [data, result] : times) EXPECT_EQ(qzphoto::TimeStatus(data), result) << data;

  // The first four characters are x and all the rest is y, each with an optional sign: -012-0045
  // splits into -012 and -0045. An answer of four characters has no y and is refused.
  const std::pair<const char*, std::optional<qzphoto::SpotPosition>> spots[] = {
      {"0012345", qzphoto::SpotPosition{12, 345}}, {"-012-0045", qzphoto::SpotPosition{-12, -45}},
      {"00120", qzphoto::SpotPosition{12, 0}},     {"0012", std::nullopt},
      {"12", std::nullopt},                       {"", std::nullopt},
      {"0012x45", std::nullopt},                  {"0x12345", std::nullopt},
      {" 012345", std::nullopt},                  {"00 12345", std::nullopt}};
  for (const auto& [data, spot] : spots) EXPECT_EQ(qzphoto::ParseSpotPosition(data), spot) << data;
}

// One answer of each kind, as the unit sends it, with one byte changed as a
// line fault changes it at any position: the same value or none.
TEST(PhotoUnitCodecTest, EveryAnswerKindIsTakenWholeOrNotAtAll) {
  const std::string name = "Program" + std::string(25, ' ');
  // The numbers run from -20 to 141, so the changed bytes also meet signs and numbers of one, two
  // and three digits.
  std::string rest = "1";
  for (int i = 0; i < 24; ++i) rest += " " + std::to_string(i * 7 - 20);
  std::size_t changed = 0;
  changed += qzlinktest::ExpectWholeOrNothing("0 " + name + " FIELD    100 4294967295", qzphoto::ParseProgramHead,
                                              name + " FIELD   ");
  changed += qzlinktest::ExpectWholeOrNothing(rest, qzphoto::ParseProgramRest);
  changed += qzlinktest::ExpectWholeOrNothing(
      "05 3 07 Film X", [](std::string_view data) { return qzphoto::ParseFilmAnswer(data, 5); }, "Film X");
  changed += qzlinktest::ExpectWholeOrNothing("x-5", [](std::string_view data) { return qzphoto::EchoedNumber(data, 'x'); });
  changed += qzlinktest::ExpectWholeOrNothing("3250", [](std::string_view data) { return qzphoto::EchoedNumber(data, '3'); });
  changed += qzlinktest::ExpectWholeOrNothing("21.250", [](std::string_view data) { return qzphoto::EchoedReal(data, '2'); });
  changed += qzlinktest::ExpectWholeOrNothing("1250", qzphoto::TimeStatus);
  changed += qzlinktest::ExpectWholeOrNothing("12 a", qzphoto::TimeStatus);
  changed += qzlinktest::ExpectWholeOrNothing("0012345", qzphoto::ParseSpotPosition);
  // The floor on the summed counts keeps the test from passing when the helper has tried hardly
  // any changes.
  EXPECT_GT(changed, 300u);
}

}  // namespace
