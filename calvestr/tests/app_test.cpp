// Start-up: the language module and the About box.
#include "calvestr/calvestr_app.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "calvestr/about_box.h"
#include "calvestr/tests/calvestr_test_support.h"
#include "platform/testsupport/temp_dir.h"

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

// A copy of a program under a name of our own, started for this user or
// (as root) for user 65534: only this user's process counts.
TEST(CalvestrApp, OnlyTheUsersOwnProgramsCount) {
  qztest::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string name = "QzProbe" + std::to_string(::getpid());
  const std::string program = dir.Path(name);
  std::filesystem::copy_file("/bin/sleep", program);
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::set<std::string> programs{lower};

  auto start = [&](bool otherUser) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (otherUser && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(126);
      ::execl(program.c_str(), name.c_str(), "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Until the child runs the program.
    for (int i = 0; i < 500; ++i) {
      std::error_code ec;
      if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == program) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pid;
  };
  auto stop = [](pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  };

  EXPECT_FALSE(UserRunsProgram(::getuid(), programs));
  if (::geteuid() == 0) {
    const pid_t other = start(true);
    EXPECT_FALSE(UserRunsProgram(::getuid(), programs)) << "another user's program";
    EXPECT_TRUE(UserRunsProgram(65534, programs));
    stop(other);
  }
  const pid_t mine = start(false);
  EXPECT_TRUE(UserRunsProgram(::getuid(), programs));
  stop(mine);
  EXPECT_FALSE(UserRunsProgram(::getuid(), programs));
}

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
