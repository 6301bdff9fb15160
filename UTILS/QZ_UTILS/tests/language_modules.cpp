// SetError's language modules: a copy of QZ_UTILS.so in the test
// fixtures' language directory, with the fixture modules qz_utXYZ.so and
// qz_utABC.so beside it (they are never built beside the kit's libraries).
// This program does not link QZ_UTILS, so the copy's own SetError is the
// only one and looks up its modules in its own directory.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/dynload.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

const std::string kLanguageDir = std::string(QZ_FIXTURE_DIR) + "/language";

struct Outcome {
  std::int32_t result;
  std::uint32_t flag;
  ErrorRecord rec;
};

class LanguageModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    utils_ = plat::LoadLibrary((kLanguageDir + "/QZ_UTILS.so").c_str());
    ASSERT_NE(utils_, nullptr) << plat::LastLoadError();
    setError_ = reinterpret_cast<decltype(&SetError)>(plat::GetProcAddress(utils_, "SetError"));
    ASSERT_NE(setError_, nullptr);
  }
  void TearDown() override {
    if (utils_ != nullptr) plat::FreeLibrary(utils_);
  }

  // Sets the registry language (nullptr: no Lang value).
  static void SetLanguage(const char* code) {
    ASSERT_TRUE(qztest::TempKit::SetRegistry("C:\\Kit", "kyr.ini", "zov.ini", code, "TRUE"));
  }

  Outcome Report(std::int32_t module, std::int32_t errClass, std::int32_t number, const char* i1 = nullptr,
                 const char* i2 = nullptr, const char* i3 = nullptr) const {
    Outcome o{};
    o.flag = 0;
    std::memset(&o.rec, '#', sizeof o.rec);
    o.result = setError_(&o.flag, module, errClass, number, i1, i2, i3, &o.rec);
    return o;
  }

  qztest::TestEnv env_;
  plat::HModule utils_ = nullptr;
  decltype(&SetError) setError_ = nullptr;
};

TEST_F(LanguageModulesTest, LanguagesWithoutModuleGiveEnglish) {
  // "xyz" and "XYZW" must not reach the XYZ fixture module beside the library.
  for (const char* code : {static_cast<const char*>(nullptr), "None", "0", "ENG", "GER", "xyz", "XYZW", "XY", "X1Z",
                           "XYZ GER"}) {
    SCOPED_TRACE(code ? code : "(no value)");
    SetLanguage(code);
    const Outcome o = Report(3, 3, 3, "Turret");
    EXPECT_STREQ(o.rec.text, "Component Turret was not yet  open.");
    EXPECT_EQ(o.rec.number, 3);
  }
}

TEST_F(LanguageModulesTest, LanguageModuleGivesItsTexts) {
  SetLanguage("XYZ");
  Outcome o = Report(3, 3, 3, "Turret");
  EXPECT_NE(o.result, 0);
  EXPECT_STREQ(o.rec.text, "XYZ: component Turret not open.");

  // Only "%s" and "%%" are formatting; "%d" stays as written.
  o = Report(3, 3, 9, "SetLamp", "lamp.dll");
  EXPECT_STREQ(o.rec.text, "XYZ %d%: SetLamp in lamp.dll");

  // A number the module lacks gives the module's own "no text" entry.
  o = Report(6, 1, 5, "Lamp9");
  EXPECT_NE(o.result, 0);
  EXPECT_STREQ(o.rec.text, "XYZ: no text.");
  EXPECT_EQ(o.rec.number, 5);
  EXPECT_EQ(o.rec.errClass, 1);
}

TEST_F(LanguageModulesTest, NoTextAtAll) {
  SetLanguage("ABC");
  Outcome o = Report(2, 3, 1);
  EXPECT_NE(o.result, 0);
  EXPECT_STREQ(o.rec.text, "ABC: not enough memory.");

  o = Report(2, 3, 5, "Lamp9");
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.flag, 1u);
  EXPECT_EQ(o.rec.module, 2);
  EXPECT_EQ(o.rec.errClass, 0);
  EXPECT_EQ(o.rec.number, 65535);
  EXPECT_STREQ(o.rec.text, "");
}

// A loaded text is cut to 260 characters before its inserts go in: text 2 of
// the ABC module has its second "%s" at characters 260 and 261, so only its
// "%" survives and the second insert never appears.
TEST_F(LanguageModulesTest, LoadedTextIsCutTo260CharactersBeforeFormatting) {
  SetLanguage("ABC");
  std::string digits;
  for (int i = 0; i < 25; ++i) digits += "0123456789";
  const Outcome o = Report(2, 3, 2, "<", ">");
  EXPECT_NE(o.result, 0);
  EXPECT_EQ(std::string(o.rec.text), "<" + digits + "abcdefg%");
}

TEST_F(LanguageModulesTest, ModuleOutsideTheLibraryDirectoryIsIgnored) {
  // A copy of the XYZ fixture as language "QRS" in the current directory.
  const std::string libDir = plat::ModuleDirectoryOf(reinterpret_cast<const void*>(setError_));
  ASSERT_EQ(libDir, kLanguageDir);
  ASSERT_TRUE(std::filesystem::exists(libDir + "/qz_utXYZ.so"));
  ASSERT_FALSE(std::filesystem::exists(libDir + "/qz_utQRS.so"));
  std::filesystem::copy_file(libDir + "/qz_utXYZ.so", env_.dir().Path("qz_utQRS.so"));
  std::filesystem::copy_file(libDir + "/qz_utXYZ.so", env_.dir().Path("qz_utQRS.DLL"));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(env_.dir().path());
  SetLanguage("QRS");
  const Outcome o = Report(3, 3, 3, "Turret");
  std::filesystem::current_path(previous);
  EXPECT_STREQ(o.rec.text, "Component Turret was not yet  open.");
}

}  // namespace
