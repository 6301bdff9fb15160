// The photo unit's parameter texts and answers without a link: number
// forms, the sensitivity in any locale, exposure program blocks, film data,
// and answers shorter than their fields.
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZOV/unit_families/photo_unit/photo_unit_codec.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using Numbers = std::vector<std::int32_t>;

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
  const std::pair<double, const char*> cases[] = {
      {0.001, "10.001"}, {0.05, "10.050"}, {2.5, "12.500"}, {9.999, "19.999"}, {1.0, "11.000"}, {0.0014, "10.001"},
  };
  for (const auto& [value, parameter] : cases) EXPECT_EQ(qzphoto::SensitivityParameter(value), parameter) << value;

  const std::pair<const char*, std::optional<double>> answers[] = {
      {"1.250", 1.25}, {"  0.050", 0.05}, {"7", 7.0}, {"", std::nullopt}, {"x1.5", std::nullopt}, {" ", std::nullopt},
      // infinities and NaN are no numbers here
      {"inf", std::nullopt}, {"-Infinity", std::nullopt}, {"nan", std::nullopt}, {" NaN(1)", std::nullopt},
  };
  for (const auto& [text, value] : answers) EXPECT_EQ(qzphoto::LeadingReal(text), value) << text;
}

// A locale whose decimal separator is a comma, made for this test.
class CommaLocale {
 public:
  CommaLocale() {
    const std::string command = "localedef -i de_DE -f UTF-8 " + dir_.path() + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    locpath_ = std::make_unique<qztest::ScopedEnv>("LOCPATH", dir_.path().c_str());
    made_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
  bool made() const { return made_; }

 private:
  qztest::TempDir dir_;
  std::unique_ptr<qztest::ScopedEnv> locpath_;
  bool made_ = false;
};

TEST(PhotoUnitCodecTest, SensitivityIsWrittenAndReadTheSameInALocaleWithADecimalComma) {
  CommaLocale comma;
  // localedef needs the locale sources of Debian's "locales" package, which
  // setup.sh installs.
  ASSERT_TRUE(comma.made()) << "no locale with a decimal comma could be made (is the locales package installed?)";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(qzphoto::SensitivityParameter(0.05), "10.050");
  EXPECT_EQ(qzphoto::LeadingReal("2.125"), 2.125);
  EXPECT_EQ(qzphoto::LeadingReal("2,125"), 2.0) << "a comma ends the number";
}

TEST(PhotoUnitCodecTest, ExposureProgramBlocks) {
  EXPECT_EQ(qzphoto::ProgramFirstBlock("NAME", "FIELD", 1, 2),
            "0 NAME" + std::string(28, ' ') + " FIELD    1 2");
  EXPECT_EQ(qzphoto::ProgramFirstBlock(std::string(40, 'N'), "FIELDFIELD", -1, 0),
            "0 " + std::string(32, 'N') + " FIELDFIE 4294967295 0")
      << "cut to their fields; the first two numbers unsigned";
  std::array<std::int32_t, 24> rest{};
  rest[0] = -7;
  rest[23] = 250;
  std::string zeros;
  for (int i = 0; i < 22; ++i) zeros += " 0";
  EXPECT_EQ(qzphoto::ProgramSecondBlock(rest), "1 -7" + zeros + " 250");
  EXPECT_EQ(qzphoto::ProgramRecallParameter(0), std::string(58, '0'));
  EXPECT_EQ(qzphoto::ProgramRecallParameter(1), std::string(58, '1'));
}

TEST(PhotoUnitCodecTest, RecalledProgramHeadsGiveWhatTheAnswerHas) {
  const std::string name = "Program" + std::string(25, ' ');
  struct Case {
    const char* what;
    std::string data;
    std::string name, field;
    std::optional<Numbers> numbers;
  };
  const Case cases[] = {
      {"whole", "0 " + name + " FIELD    100 4294967295", name, "FIELD   ", Numbers{100, -1}},
      {"no numbers", "0 " + name + " FIELD   ", name, "FIELD   ", Numbers{}},
      {"cut in the field", "0 " + name + " FIE", name, "FIE", Numbers{}},
      {"cut in the name", "0 Prog", "Prog", "", Numbers{}},
      {"two characters", "0 ", "", "", Numbers{}},
      {"empty", "", "", "", Numbers{}},
      {"a word that is no number", "0 " + name + " FIELD    5 x 7", name, "FIELD   ", std::nullopt},
      {"a number with junk", "0 " + name + " FIELD    5 7x", name, "FIELD   ", std::nullopt},
  };
  for (const Case& c : cases) {
    const qzphoto::ProgramHead head = qzphoto::ParseProgramHead(c.data);
    EXPECT_EQ(head.name, c.name) << c.what;
    EXPECT_EQ(head.field, c.field) << c.what;
    EXPECT_EQ(head.numbers, c.numbers) << c.what;
  }
  EXPECT_EQ(qzphoto::ProgramNumbers(" -2147483648  12 4294967295 3"), (Numbers{INT32_MIN, 12, -1, 3}));
  EXPECT_EQ(qzphoto::ProgramNumbers(" -2147483648  12 4294967296 3"), std::nullopt)
      << "a number beyond 32 bits is no number";
}

TEST(PhotoUnitCodecTest, FilmParametersAndAnswers) {
  EXPECT_EQ(qzphoto::FilmStoreParameter(5, 3, 7, "X"), " 05 3 07 X");
  EXPECT_EQ(qzphoto::FilmStoreParameter(34, 0, 40, "Agfachrome RSX 50"), " 34 0 40 Agfachrome RSX 50");
  EXPECT_EQ(qzphoto::FilmRecallParameter(5), " 05 " + std::string(24, '0'));
  EXPECT_EQ(qzphoto::FilmRecallParameter(5).size(), 28u);

  struct Case {
    const char* data;
    std::optional<std::int32_t> slot, value, sensitivity;
    std::optional<std::string> name;
    bool badData = false;
  };
  const Case cases[] = {
      {" 05 3 07 Agfachrome RSX 50", 5, 3, 7, "Agfachrome RSX 50"},
      {"05 3 07 X", 5, 3, 7, "X"},
      {"05 3 07 NNNNNNNNNNNNNNNNNNNNNNNNN", 5, 3, 7, std::string(20, 'N')},  // cut to a film name
      {"05 3 07 ", 5, 3, 7, ""},
      {"05 3 07", 5, 3, 7, std::nullopt},
      {"05 3", 5, 3, std::nullopt, std::nullopt},
      {"05", 5, std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"05 x 07 X", 5, std::nullopt, std::nullopt, std::nullopt, true},
      {"05 3 7x X", 5, 3, std::nullopt, std::nullopt, true},
      {"05 99999999999 07 X", 5, std::nullopt, std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    const qzphoto::FilmAnswer film = qzphoto::ParseFilmAnswer(c.data);
    EXPECT_EQ(film.slot, c.slot) << c.data;
    EXPECT_EQ(film.value, c.value) << c.data;
    EXPECT_EQ(film.sensitivity, c.sensitivity) << c.data;
    EXPECT_EQ(film.name, c.name) << c.data;
    EXPECT_EQ(film.badData, c.badData) << c.data;
  }
}

TEST(PhotoUnitCodecTest, AnswersWithMoreThanOneValue) {
  const std::pair<const char*, std::optional<std::int32_t>> afterFirst[] = {
      {"x-5", -5}, {"3250", 250}, {"20", 0}, {"2", 0}, {"", 0}, {"x12y", std::nullopt},
      {"x3000000000", std::nullopt}};
  for (const auto& [data, number] : afterFirst) EXPECT_EQ(qzphoto::NumberAfterFirst(data), number) << data;

  const std::pair<const char*, std::optional<std::int32_t>> times[] = {
      {"1250", 1250}, {"12 a", -2}, {" a", -2}, {"a 12", std::nullopt}, {"", 0}, {"12x", std::nullopt}};
  for (const auto& [data, result] : times) EXPECT_EQ(qzphoto::TimeStatus(data), result) << data;

  struct Spot {
    const char* data;
    std::optional<std::pair<std::int32_t, std::int32_t>> xy;
  };
  const Spot spots[] = {{"0012345", std::pair{12, 345}},
                        {"-012-0045", std::pair{-12, -45}},
                        {"0012", std::pair{12, 0}},
                        {"12", std::pair{12, 0}},
                        {"", std::pair{0, 0}},
                        {"0012x45", std::nullopt},
                        {"0x12345", std::nullopt}};
  for (const Spot& s : spots) {
    const std::optional<qzphoto::SpotPosition> spot = qzphoto::ParseSpotPosition(s.data);
    ASSERT_EQ(spot.has_value(), s.xy.has_value()) << s.data;
    if (!spot) continue;
    EXPECT_EQ(spot->x, s.xy->first) << s.data;
    EXPECT_EQ(spot->y, s.xy->second) << s.data;
  }
}

}  // namespace
