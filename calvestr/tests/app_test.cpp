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
#include "platform/testsupport/temp_kit.h"
#include "platform/testsupport/test_env.h"

namespace {

using namespace calvestr;
using qz::testing::Result;

// Whether the user runs one of the programs.
bool Runs(uid_t user, const std::set<std::string>& programs, const std::string& processDir = "/proc") {
  return !ProgramsTheUserRuns(user, programs, processDir).empty();
}

struct AppRig : calvestr::testing::CalvestrRig {
  // The fixture is the same German module whatever name it gets, so a test can plant it under a
  // code that must not load.
  void InstallModule(const std::string& as) {
    std::filesystem::create_directories(root + "/mic");
    std::filesystem::copy_file(std::string(QZ_FIXTURE_DIR) + "/confGER.so", root + "/mic/" + as);
  }
  void Language(const std::string& code) { kyr.On("GetOrviaLang").Default(Result(1).Text("dst", code)); }
};

// The name as the running-program lookup compares it.
std::string Lowered(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// /bin/sleep copied into dir under a name of this test process's own.
struct ProbeProgram {
  // path and lowered are built from name, which works because name is declared first and so
  // initialised first. The process id keeps the names of test processes running side by side
  // apart.
  explicit ProbeProgram(const qztest::TempDir& dir)
      : name("QzProbe" + std::to_string(::getpid())), path(dir.Path(name)), lowered(Lowered(name)) {
    std::filesystem::copy_file("/bin/sleep", path);
    // A constructor cannot use ASSERT_, so a failed chmod is kept in made, and the tests check it
    // before they start the program.
    made = ::chmod(path.c_str(), 0755) == 0;
  }
  std::string name;
  std::string path;
  std::string lowered;
  bool made = false;
};

// A copy of a program under a name of our own, started for this user or
// (as root) for user 65534: only this user's process counts.
TEST(CalvestrApp, OnlyTheUsersOwnProgramsCount) {
  qztest::TempDir dir;
  // Opens the folder to user 65534, who otherwise might not reach the copy.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const ProbeProgram probe(dir);
  ASSERT_TRUE(probe.made);
  const std::string& name = probe.name;
  const std::string& program = probe.path;
  const std::string& lower = probe.lowered;
  const std::set<std::string> programs{lower};

  auto start = [&](bool otherUser) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The group goes first: once setuid has given up root, setgid would be refused.
      if (otherUser && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(126);
      ::execl(program.c_str(), name.c_str(), "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Until the child runs the program.
    for (int i = 0; i < 500; ++i) {
      // Before execl takes effect the exe link still names the test program. An unreadable link
      // gives an empty path through ec and counts as not yet. At 500 tries of 10 ms the wait gives
      // up after about 5 seconds and the checks that follow decide.
      std::error_code ec;
      if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == program) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pid;
  };
  // A killed child stays in /proc as a zombie until it is waited for, so waitpid comes before the
  // next lookup.
  auto stop = [](pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  };

  EXPECT_FALSE(Runs(::getuid(), programs));
  if (::geteuid() == 0) {
    const pid_t other = start(true);
    EXPECT_FALSE(Runs(::getuid(), programs)) << "another user's program";
    EXPECT_TRUE(Runs(65534, programs));
    stop(other);
  }
  const pid_t mine = start(false);
  EXPECT_TRUE(Runs(::getuid(), programs));
  stop(mine);
  EXPECT_FALSE(Runs(::getuid(), programs));
}

// The lookup sees the processes of the directory it is given (a test's own
// set), never this process itself.
TEST(CalvestrApp, TheProcessLookupSeesItsOwnSetButNeverItself) {
  // The registry the children inherit names this kit.
  qztest::TestEnv env;
  const std::string kitRoot = env.dir().Path("kit");
  std::filesystem::create_directory(kitRoot);
  ASSERT_TRUE(qztest::TempKit::SetRegistry(kitRoot.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  qztest::TempDir dir;
  const ProbeProgram probe(dir);
  ASSERT_TRUE(probe.made);
  const std::string& name = probe.name;
  const std::string& program = probe.path;
  const std::string& lower = probe.lowered;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(program.c_str(), name.c_str(), "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 500 && !Runs(::getuid(), {lower}); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(Runs(::getuid(), {lower})) << "the machine's processes";

  const std::string own = dir.Path("own");
  std::filesystem::create_directory(own);
  EXPECT_FALSE(Runs(::getuid(), {lower}, own)) << "a program outside the set";
  // The entry is named by the process id like one in /proc and leads to the real one, so the
  // lookup reads live data through it.
  std::filesystem::create_directory_symlink("/proc/" + std::to_string(pid), own + "/" + std::to_string(pid));
  EXPECT_TRUE(Runs(::getuid(), {lower}, own)) << "a program of the set";

  const std::string self =
      std::filesystem::read_symlink("/proc/self/exe").filename().string();
  const std::string selfLower = Lowered(self);
  std::filesystem::create_directory_symlink("/proc/" + std::to_string(::getpid()),
                                            own + "/" + std::to_string(::getpid()));
  // This process is in the set and its name is asked for, yet the lookup leaves out the process
  // that calls it.
  EXPECT_FALSE(Runs(::getuid(), {selfLower}, own)) << "this process";

  {
    // QZ_PROCESS_DIR replaces /proc for RunningKitPrograms, here with a folder that was never
    // created; that gives an empty list, not an error.
    qztest::ScopedEnv processes("QZ_PROCESS_DIR", dir.Path("none").c_str());
    EXPECT_TRUE(RunningKitPrograms(kitRoot).empty()) << "nothing runs in an empty set";
  }
  // Another editor counts among the kit's programs.
  const std::string editor = dir.Path("calvestr");
  std::filesystem::copy_file("/bin/sleep", editor);
  ASSERT_EQ(::chmod(editor.c_str(), 0755), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    ::execl(editor.c_str(), "calvestr", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::filesystem::create_directory_symlink("/proc/" + std::to_string(other), own + "/" + std::to_string(other));
  {
    qztest::ScopedEnv processes("QZ_PROCESS_DIR", own.c_str());
    // The link exists as soon as the fork is done, so the lookup may first meet the child before
    // it has become calvestr.
    for (int i = 0; i < 500 && RunningKitPrograms(kitRoot).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The first child is in own too and runs for this kit, but its QzProbe name is not one of the
    // kit's programs.
    EXPECT_EQ(RunningKitPrograms(kitRoot), std::vector<std::string>{"calvestr"}) << "another Calvestr, by name";
  }
  for (pid_t child : {pid, other}) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
}

// A registry file at path that names the kit at root.
void WriteRegistry(const std::string& path, const std::string& root) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // SetRegistry writes to the file QZ_REGISTRY names, so the variable points at path just for this
  // call. A failed ASSERT_TRUE leaves this helper alone; the calling test runs on.
  const qztest::ScopedEnv registry("QZ_REGISTRY", path.c_str());
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
}

// Programs of two kits run for this user, each started with the
// environment that points it at its kit (its own registry file, one by
// $HOME, one by a path relative to its working directory, one through a
// link to the kit's folder): each kit counts its own programs and names
// them, none of the other kit's.
TEST(CalvestrApp, TwoKitsWithProgramsRunningEachCountsItsOwn) {
  qztest::TestEnv env;
  const qztest::TempDir& dir = env.dir();
  const std::string kitA = dir.Path("kitA");
  const std::string kitB = dir.Path("kitB");
  for (const std::string& root : {kitA, kitB}) std::filesystem::create_directory(root);
  std::filesystem::create_directory_symlink(kitA, dir.Path("linkToA"));
  WriteRegistry(dir.Path("regA.ini"), kitA);
  WriteRegistry(dir.Path("regB.ini"), kitB);
  WriteRegistry(dir.Path("regAByLink.ini"), dir.Path("linkToA"));
  WriteRegistry(dir.Path("homeB/.config/qzkit/registry.ini"), kitB);
  WriteRegistry(dir.Path("workA/relative.ini"), kitA);

  // Each row is a program name, the whole environment it gets and the folder it starts in.
  // fenwoldui gets HOME and no QZ_REGISTRY, so its registry is found below homeB.
  const struct {
    const char* program;
    std::vector<std::string> environment;
    std::string workingDirectory;
  } runs[] = {
      {"pelvoran", {"QZ_REGISTRY=" + dir.Path("regA.ini")}, "/"},
      {"sarvik", {"QZ_REGISTRY=" + dir.Path("regB.ini")}, "/"},
      {"sundrell", {"QZ_REGISTRY=" + dir.Path("regAByLink.ini")}, "/"},
      {"fenwoldui", {"HOME=" + dir.Path("homeB")}, "/"},
      {"jorvekt", {"QZ_REGISTRY=relative.ini"}, dir.Path("workA")},
  };
  const std::string own = dir.Path("processes");
  std::filesystem::create_directory(own);
  std::vector<pid_t> children;
  for (const auto& run : runs) {
    const std::string program = dir.Path(run.program);
    std::filesystem::copy_file("/bin/sleep", program);
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    // execle wants an array of char pointers that ends in null. The pointers lead into
    // run.environment, which outlives the call, and the list is built before the fork so the child
    // has little left to do.
    std::vector<char*> environment;
    for (const std::string& variable : run.environment) environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // relative.ini of the jorvekt row is found only from workA, so the folder is changed before
      // the program starts.
      if (::chdir(run.workingDirectory.c_str()) != 0) _exit(126);
      ::execle(program.c_str(), run.program, "30", static_cast<char*>(nullptr), environment.data());
      _exit(127);
    }
    children.push_back(pid);
    // Until execle takes effect the child still carries the test's own program name and
    // environment, and its kit could be misread.
    for (int i = 0; i < 500; ++i) {
      std::error_code ec;
      if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == program) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::filesystem::create_directory_symlink("/proc/" + std::to_string(pid), own + "/" + std::to_string(pid));
  }
  {
    const qztest::ScopedEnv processes("QZ_PROCESS_DIR", own.c_str());
    // Names come back sorted, not in start order: pelvoran, sundrell and jorvekt were started in
    // that order. sundrell counts although its registry names kitA through linkToA.
    EXPECT_EQ(RunningKitPrograms(kitA), (std::vector<std::string>{"jorvekt", "pelvoran", "sundrell"}));
    EXPECT_EQ(RunningKitPrograms(kitB), (std::vector<std::string>{"fenwoldui", "sarvik"}));
    EXPECT_EQ(RunningKitPrograms(dir.Path("kitC")), std::vector<std::string>{}) << "a kit nothing runs on";
  }
  for (pid_t child : children) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
}

TEST(CalvestrApp, ModulePathsOnlyForKnownCodes) {
  EXPECT_EQ(LanguageModulePath("/kit", "GER"), "/kit\\mic\\confGER.so");
  // English has no module because its texts are built in. A code outside the known list never
  // becomes part of a path, which keeps "../.." from leading out of the mic folder.
  for (const char* code : {"ENG", "XYZ", "../..", "GERMAN", ""}) EXPECT_EQ(LanguageModulePath("/kit", code), "") << code;
  EXPECT_EQ(LanguageModulePath("", "GER"), "");
}

TEST(CalvestrApp, AKnownLanguageLoadsItsModuleFromTheKit) {
  AppRig rig;
  rig.InstallModule("confGER.so");
  // Lower case on purpose: the app answers with "GER" and loads confGER.so, so the code is brought
  // to upper case first.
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
    // The planted file matches the unknown code XYZ, so that case shows the code being refused and
    // not just a file missing. FRE is a known language whose module is absent.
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
