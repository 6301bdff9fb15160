// Start-up: the language module and the About box.
#include "calvestr_app.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "about_box.h"
#include "calvestr_test_support.h"

namespace {

using namespace calvestr;
using qz::testing::Result;

struct AppRig : calvestr::testing::CalvestrRig {
  void InstallModule(const std::string& as) {
    std::filesystem::create_directories(root + "/mic");
    std::filesystem::copy_file(std::string(QZ_FIXTURE_DIR) + "/confGER.so", root + "/mic/" + as);
  }
  void Language(const std::string& code) { kyr.On("GetOrviaLang").Default(Result(1).Text("dst", code)); }
};

TEST(CalvestrApp, ModulePathsOnlyForKnownCodes) {
  EXPECT_EQ(LanguageModulePath("/kit", "GER"), "/kit\\mic\\confGER.so");
  for (const char* code : {"ENG", "XYZ", "../..", "GERMAN", ""}) EXPECT_EQ(LanguageModulePath("/kit", code), "") << code;
  EXPECT_EQ(LanguageModulePath("", "GER"), "");
}

TEST(CalvestrApp, AKnownLanguageLoadsItsModuleFromTheKit) {
  AppRig rig;
  rig.InstallModule("confGER.so");
  rig.Language("ger");
  CCalvestrApp app(rig.kyr, rig.strings);
  EXPECT_TRUE(app.LoadLanguageResources());
  EXPECT_EQ(app.language(), "GER");
  EXPECT_EQ(rig.strings.Text(text::kTest), "Pruefen");
  EXPECT_EQ(rig.strings.Text(text::kPortInUse), "The selected serial port is already in use.") << "English where it has none";
  EXPECT_EQ(app.languageList(), (std::vector<std::string>{"German", "English", "Japanese"}));

  rig.environment.languageList = app.languageList();
  rig.kyr.On("GetOrviaLang").Default(Result(1).Text("dst", "JAP"));
  rig.Open();
  EXPECT_EQ(rig.Selected(ctl::kLanguageList), "Japanese");
  EXPECT_EQ(rig.view().Text(kComponentRows[kRowFocus].testButton), "Pruefen");
}

// A module elsewhere (beside the programs, or for a code that is not a
// language) is never loaded.
TEST(CalvestrApp, NoModuleForEnglishUnknownCodesOrAMissingFile) {
  for (const char* code : {"ENG", "XYZ", "FRE"}) {
    AppRig rig;
    rig.InstallModule("confXYZ.so");
    rig.Language(code);
    CCalvestrApp app(rig.kyr, rig.strings);
    EXPECT_FALSE(app.LoadLanguageResources()) << code;
    EXPECT_EQ(rig.strings.Text(text::kTest), "Test");
    EXPECT_EQ(app.languageList(), BuiltInLanguageList());
  }
}

TEST(CalvestrApp, AboutBoxTexts) {
  CalvestrStringTable strings;
  const AboutBoxTexts t = MakeAboutBoxTexts(strings, qzapp::ProgramVersion{true, 1, 0, 2, 7});
  EXPECT_EQ(t.title, "Orvia");
  EXPECT_EQ(t.versionLine, "C A L V E S T R  Version 1.0.2.7");
  EXPECT_EQ(t.functionLine, "Configuration Editor (32 Bit)");
  EXPECT_EQ(t.okButton, "&Exit");
}

}  // namespace
