// Logical microscope handle: open, close, slots, binding errors.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "logical_microscope/tests/kyr_test_kit.h"

using ::testing::HasSubstr;
using ::testing::Not;
using kyrtest::Behaviour;
using kyrtest::KitTest;
using kyrtest::StandInFamily;

namespace {

// Most tests write a kit, open a single component with TestOpen or a whole microscope, and compare
// the error record and the fake server's log. Log lines end in the module number: 1 for a
// component, 10 for the microscope's own binding to the stand.
class HandleTest : public KitTest {};

// Counts occurrences in the log. The search goes on one character after each hit, so overlapping
// hits count too: "aa" is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

TEST_F(HandleTest, OpenWithoutLogicalConfigurationFileFailsWith18) {
  ASSERT_TRUE(qztest::TempKit::SetRegistry(kit.root().c_str(), "None", "phys.ini", "ENG", "FALSE"));
  EXPECT_EQ(KyrOpn(&err), nullptr);
  EXPECT_EQ(err, 1u);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.module, 10);
  EXPECT_EQ(rec.errClass, 3);
  EXPECT_EQ(rec.number, 18);
  // The registry value is the word None, yet the message names kyr.ini, the usual file name.
  EXPECT_THAT(rec.text, HasSubstr("kyr.ini"));
}

// A logical configuration file the readers cannot read as a file fails the
// open with error 18 naming the path looked for; nothing is opened.
TEST_F(HandleTest, UnreadableLogicalConfigurationFileFailsWith18NamingThePath) {
  namespace fs = std::filesystem;
  WriteKit("Lamp1=PER COM1 0\n");
  const std::string root = kit.root();
  // named is the path as the message prints it: root, a backslash and the file name. For the moved
  // root this mixes both separators, as in "/moved\kyr.ini".
  const struct {
    const char* what;
    std::string root;
    const char* file;
    std::string named;
  } cases[] = {
      {"missing", root, "missing.ini", root + "\\missing.ini"},
      {"a directory", root, "mic", root + "\\mic"},
      {"wrong root", root + "/moved", "kyr.ini", root + "/moved\\kyr.ini"},
      {"unreadable", root, "locked.ini", root + "\\locked.ini"},
  };
  // The content is a valid configuration, so the missing read permission is the one thing that can
  // fail this case.
  kit.WriteFile("locked.ini", "[Configuration]\nLamp1=PER COM1 0\n");
  fs::permissions(root + "/locked.ini", fs::perms::none);
  // File permissions do not stop a privileged user, so whether they work is tried out rather than
  // assumed.
  const bool rootReadsAnyway = std::ifstream(root + "/locked.ini").is_open();  // running as root
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string_view(c.what) == "unreadable" && rootReadsAnyway) {
      // Permissions do not stop this user; an unreadable file is made by
      // a dangling link instead.
      fs::remove(root + "/locked.ini");
      // A link to a missing target exists as a directory entry but cannot be opened, whoever runs
      // the test.
      fs::create_symlink(root + "/nowhere.ini", root + "/locked.ini");
    }
    ASSERT_TRUE(qztest::TempKit::SetRegistry(c.root.c_str(), c.file, "phys.ini", "ENG", "FALSE"));
    // Reset so that the 1 checked below comes from this open and not from the case before.
    err = 0;
    EXPECT_EQ(KyrOpn(&err), nullptr);
    EXPECT_EQ(err, 1u);
    ErrorRecord rec = LastError();
    EXPECT_EQ(rec.module, 10);
    EXPECT_EQ(rec.number, 18);
    EXPECT_EQ(std::string(rec.text), "File " + c.named + " could not be found.");

    // The download open goes through the same check but reports under its own module number, 100.
    EXPECT_EQ(KyrDownloadOpen(&err), nullptr);
    EXPECT_EQ(err, 1u);
    rec = LastError();
    EXPECT_EQ(rec.module, 100);
    EXPECT_EQ(rec.number, 18);
    EXPECT_THAT(rec.text, HasSubstr(c.named));
  }
  EXPECT_EQ(Log(), "") << "no server was loaded";
}

// An existing empty file is a microscope without components.
TEST_F(HandleTest, EmptyLogicalConfigurationFileOpensAnEmptyMicroscope) {
  WriteKit("");
  // WriteKit first creates the rest of the kit; then the logical configuration is replaced by a
  // file of no bytes, without even a section heading.
  kit.WriteFile("kyr.ini", "");
  KyrHandle* h = KyrOpn(&err);
  ASSERT_NE(h, nullptr) << LastError().text;
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(KyrGetComponentHandle(h, "Focus", &err), nullptr);
  EXPECT_EQ(LastError().number, 37);
  KyrClo(h, &err);
  EXPECT_EQ(err, 0u);
}

TEST_F(HandleTest, ConfiguredSlotsGetHandlesOthersGiveErrors37And5) {
  StandInFamily family;
  // PER is a peripheral and DEV belongs to the stand, which is what KyrIsStandComponent tells
  // apart below. None as a device counts as not configured.
  WriteKit("Lamp1=PER COM1 0\nStage=DEV COM3 0\nFocus=None\n");
  KyrHandle* h = family.Open(&err);
  ASSERT_NE(h, nullptr) << LastError().text;
  EXPECT_EQ(err, 0u);

  void* lamp = KyrGetComponentHandle(h, "Lamp1", &err);
  EXPECT_NE(lamp, nullptr);
  EXPECT_EQ(LmpGetHardwareMode(lamp, &err), 0);
  EXPECT_NE(KyrGetComponentHandle(h, "Stage", &err), nullptr);

  EXPECT_EQ(KyrGetComponentHandle(h, "Focus", &err), nullptr);
  EXPECT_EQ(err, 1u);
  ErrorRecord rec = LastError();
  // Number 37 means a valid slot name without a component. Foo below is no slot name at all and
  // gives 5.
  EXPECT_EQ(rec.number, 37);
  EXPECT_EQ(rec.module, 10);
  EXPECT_THAT(rec.text, HasSubstr("Focus"));

  EXPECT_EQ(KyrGetComponentHandle(h, "Foo", &err), nullptr);
  rec = LastError();
  EXPECT_EQ(rec.number, 5);
  EXPECT_THAT(rec.text, HasSubstr("Foo"));
  EXPECT_EQ(KyrGetComponentHandle(h, "lamp1", &err), nullptr) << "names are case-sensitive";

  EXPECT_EQ(KyrIsStandComponent(h, "Lamp1", &err), 0);
  EXPECT_EQ(KyrIsStandComponent(h, "Stage", &err), 1);
  // Both kinds of failure return -1, so a caller must not read any non-zero result as a stand
  // component.
  EXPECT_EQ(KyrIsStandComponent(h, "Focus", &err), -1);
  EXPECT_EQ(KyrIsStandComponent(h, "Foo", &err), -1);
  EXPECT_EQ(LastError().number, 5);

  char buf[32] = {};
  EXPECT_EQ(KyrGetPortName(h, "Stage", buf, sizeof(buf), &err), 1);
  // The port is the second word of the slot's line, here "DEV COM3 0".
  EXPECT_STREQ(buf, "COM3");
  EXPECT_EQ(KyrGetPortName(h, "Foo", buf, sizeof(buf), &err), 0);
  EXPECT_EQ(LastError().number, 5);
  EXPECT_EQ(KyrGetStandName(h, buf, sizeof(buf), &err), 1);
  EXPECT_STREQ(buf, "KEV2");

  EXPECT_EQ(Log(), "") << "mode 0 loads no server";
  KyrClo(h, &err);
  EXPECT_EQ(err, 0u);
  // The components were closed in slot order, and Focus, which had none, is missing from the list.
  EXPECT_EQ(Behaviour().closed, (std::vector<std::string>{"Lamp1", "Stage"}));
}

TEST_F(HandleTest, NothingConfiguredOpensEmptyHandle) {
  WriteKit("");
  KyrHandle* h = KyrOpn(&err);
  ASSERT_NE(h, nullptr);
  // Walks the whole slot table, so a slot added later is covered without a change here.
  for (const kyr::SlotOps& slot : kyr::kSlots) {
    EXPECT_EQ(KyrGetComponentHandle(h, slot.name, &err), nullptr);
    EXPECT_EQ(LastError().number, 37);
  }
  KyrClo(h, &err);
  EXPECT_EQ(err, 0u);
  KyrClearUp(&err);
}

TEST_F(HandleTest, NullHandleGivesError17AndTheFailureValue) {
  char buf[16] = {};
  std::int32_t value = 0;
  // The rows adapt functions of different signatures to one form: a buffer, a value and the error
  // flag. Functions returning a pointer are turned into a comparison with null, so their failure
  // value is 0.
  const struct {
    const char* name;
    std::int64_t (*call)(char*, std::int32_t*, std::uint32_t*);
    std::int64_t failure;
  } cases[] = {
      {"KyrGetComponentHandle", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrGetComponentHandle(nullptr, "Lamp1", e) != nullptr; }, 0},
      {"KyrReopnComponent", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrReopnComponent(nullptr, "Lamp1", e) != nullptr; }, 0},
      {"KyrIsStandComponent", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrIsStandComponent(nullptr, "Lamp1", e); }, -1},
      {"KyrGetStandName", [](char* b, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrGetStandName(nullptr, b, 16, e); }, 0},
      {"KyrGetPortName", [](char* b, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrGetPortName(nullptr, "Lamp1", b, 16, e); }, 0},
      {"KyrGetImagePaths", [](char* b, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrGetImagePaths(nullptr, b, 16, e); }, 0},
      {"KyrSetStandManualControl", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrSetStandManualControl(nullptr, 1, e); }, -1},
      {"KyrGetStandManualControl", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrGetStandManualControl(nullptr, e); }, -1},
      {"KyrSetStandAckMode", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrSetStandAckMode(nullptr, 1, e); }, -1},
      {"KyrGetStandAckMode", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrGetStandAckMode(nullptr, e); }, -1},
      {"KyrSetStandTimeout", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrSetStandTimeout(nullptr, 5, e); }, -1},
      {"KyrGetStandTimeout", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrGetStandTimeout(nullptr, e); }, -1},
      {"KyrSetStandUserSettings", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrSetStandUserSettings(nullptr, 2, e); }, 0},
      {"KyrGetStandUserSettings", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrGetStandUserSettings(nullptr, e); }, -1},
      {"KyrByPass", [](char* b, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrByPass(nullptr, "70001", nullptr, b, e); }, 0},
      {"KyrGetStandEpromVersion", [](char* b, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrGetStandEpromVersion(nullptr, b, 16, e); }, 0},
      {"KyrGetChg", [](char*, std::int32_t* v, std::uint32_t* e) -> std::int64_t { return KyrGetChg(nullptr, v, e); }, 0},
      {"KyrGetDescription", [](char* b, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrGetDescription(nullptr, b, 16, e); }, 0},
      {"KyrInitialize", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrInitialize(nullptr, e); }, 0},
      {"KyrBreak", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrBreak(nullptr, e); }, 0},
      {"KyrSetAllTLMethods", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrSetAllTLMethods(nullptr, 1, e); }, 0},
      {"KyrGetAllTLMethods", [](char*, std::int32_t* v, std::uint32_t* e) -> std::int64_t { return KyrGetAllTLMethods(nullptr, v, e); }, 0},
      {"KyrSetCurrentTLMethod", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrSetCurrentTLMethod(nullptr, 1, e); }, 0},
      {"KyrGetCurrentTLMethod", [](char*, std::int32_t* v, std::uint32_t* e) -> std::int64_t { return KyrGetCurrentTLMethod(nullptr, v, e); }, 0},
      {"KyrDownloadClose", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrDownloadClose(nullptr, e); }, 0},
      {"KyrGetEventHandle", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return KyrGetEventHandle(nullptr, e) != nullptr; }, 0},
      {"KyrClo", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { KyrClo(nullptr, e); return 0; }, 0},
      {"FloGetHardwareMode", [](char*, std::int32_t*, std::uint32_t* e) -> std::int64_t { return FloGetHardwareMode(nullptr, e); }, -1},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so a function that does not set the flag cannot pass on the 1 left by
    // the row before.
    err = 0;
    EXPECT_EQ(c.call(buf, &value, &err), c.failure) << c.name;
    EXPECT_EQ(err, 1u) << c.name;
    // Some rows have 0 as their failure value, and KyrClo returns nothing at all, so the error
    // flag and number 17 are what really prove the refusal.
    EXPECT_EQ(LastError().number, 17) << c.name;
  }
}

TEST_F(HandleTest, StandServerIsBoundForTheFirstStandComponentWithNonZeroMode) {
  StandInFamily family;
  // Lamp1 belongs to the stand but is in mode 0, and Lamp2 is in mode 1 but a peripheral. Focus is
  // the first to meet both conditions, and Stage comes too late.
  WriteKit("Lamp1=DEV COM1 0\nLamp2=PER COM1 1\nFocus=DEV COM1 1\nStage=DEV COM1 1\n");
  KyrHandle* h = family.Open(&err);
  ASSERT_NE(h, nullptr) << LastError().text;
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("Open(Lamp2) 1\n"));
  // The server is opened twice for Focus: once for the component as module 1, then for the stand
  // as module 10, before Stage is opened.
  EXPECT_THAT(log, HasSubstr("Open(Focus) 1\nOpen(Focus) 10\n"));
  EXPECT_THAT(log, Not(HasSubstr("Open(Stage) 10")));
  EXPECT_THAT(log, Not(HasSubstr("Open(Lamp1)")));
  FakeReset();
  KyrClo(h, &err);
  EXPECT_EQ(err, 0u);
  // The three components in mode 1 close first and the stand's own connection last. Lamp1 in mode
  // 0 has no server and adds no line.
  EXPECT_EQ(Log(), "Close() 1\nClose() 1\nClose() 1\nClose() 10\n");
}

TEST_F(HandleTest, StandComponentsInModeZeroBindNoStandServer) {
  StandInFamily family;
  WriteKit("Lamp1=DEV COM1 0\nFocus=DEV COM1 0\n");
  KyrHandle* h = family.Open(&err);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Log(), "");
  // Without a stand server the command goes nowhere: the result is 0 but no error is raised.
  EXPECT_EQ(KyrByPass(h, "70001", nullptr, nullptr, &err), 0);
  EXPECT_EQ(err, 0u);
  KyrClo(h, &err);
}

// The common open sequence reports the first missing piece, in order.
TEST_F(HandleTest, ComponentOpenErrorsComeInSequenceOrder) {
  // Each row is missing one piece, and where later pieces are bad as well the earlier one must be
  // reported. Row two has the unusable names x.so and y, but its None in the device line gives 11
  // first.
  const struct {
    const char* device;     // device line in the slot's section
    const char* section;    // the server section BadSrv
    std::int32_t mode;
    std::int32_t number;
    const char* insert;
  } cases[] = {
      {"BAD=a b - BadSrv G O", "Server=KyrFakeServer.so\nServerApi=mic\\fake.api\n", 1, 10, "Lamp1"},
      {"BAD=a b - BadSrv None O", "ServerData=mic\\data.ini\nServer=x.so\nServerApi=y\n", 1, 11, "Lamp1"},
      {"BAD=a b - BadSrv G None", "ServerData=mic\\data.ini\nServer=x.so\nServerApi=y\n", 1, 12, "Lamp1"},
      {"BAD=a b - BadSrv G O", "ServerData=mic\\data.ini\nServer=KyrFakeServer.so\n", 1, 6, "Lamp1"},
      {"BAD=a b - BadSrv G O", "ServerData=mic\\data.ini\nServerApi=mic\\fake.api\n", 0, 7, "Lamp1"},
      {"BAD=a b - BadSrv G O", "ServerData=mic\\data.ini\nServerApi=mic\\fake.api\nServer=NoSuchServer.so\n", 1, 8,
       "NoSuchServer.so"},
      {"BAD=a b - NO G O", "", 1, 10, "Lamp1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // The extra lines have to be set before WriteKit, which puts them into the files it writes.
    extraDevices = std::string(c.device) + "\n";
    extraPhys = std::string("\n[BadSrv]\n") + c.section;
    WriteKit("Lamp1=BAD COM1 " + std::to_string(c.mode) + "\n");
    err = 0;
    EXPECT_EQ(kyrtest::TestOpen("Lamp1", c.mode, &err), nullptr);
    EXPECT_EQ(err, 1u);
    const ErrorRecord rec = LastError();
    EXPECT_EQ(rec.module, 1);
    EXPECT_EQ(rec.errClass, 3);
    // A missing Server key gives 7 even in mode 0, where no server would be loaded. A key that is
    // present but empty is accepted in another test.
    EXPECT_EQ(rec.number, c.number);
    EXPECT_THAT(rec.text, HasSubstr(c.insert));
  }
  // Every row stops before a server's Open is reached, even the one whose library name cannot be
  // loaded.
  EXPECT_EQ(Log(), "") << "no server was opened";
}

TEST_F(HandleTest, MissingRequiredTagIsError9WithTheExportNameAsRead) {
  const struct {
    const char* tag;
    const char* value;
    const char* text;
  } cases[] = {
      {"SetLamp", nullptr, "Could not find function  in executable file"},
      {"SetLamp", "NoSuchExport", "Could not find function NoSuchExport in executable file"},
      {"Close", "Missing", "Could not find function Missing in"},
  };
  WriteKit("Lamp1=DEV COM1 1\n");
  for (const auto& c : cases) {
    // A null value leaves the tag out of the file; a text replaces the export name the tag stands
    // for.
    kit.WriteFile("mic/fake.api", kyrtest::FakeApi({{c.tag, c.value}}));
    err = 0;
    EXPECT_EQ(kyrtest::TestOpen("Lamp1", 1, &err), nullptr);
    const ErrorRecord rec = LastError();
    EXPECT_EQ(rec.number, 9);
    // With the tag left out the name is empty, which is why the first expected text has two blanks
    // in a row.
    EXPECT_THAT(rec.text, HasSubstr(c.text));
    EXPECT_THAT(rec.text, HasSubstr("KyrFakeServer.so"));
  }
  // An optional tag may be missing.
  kit.WriteFile("mic/fake.api", kyrtest::FakeApi({{"GetLamp", nullptr}}));
  err = 0;
  void* rec = kyrtest::TestOpen("Lamp1", 1, &err);
  ASSERT_NE(rec, nullptr);
  // The absent optional function stays a null pointer in the record, so code using it has to test
  // it first, while SetLamp is filled in as usual.
  EXPECT_EQ(static_cast<kyrtest::TestRecord*>(rec)->server.GetLamp, nullptr);
  EXPECT_NE(static_cast<kyrtest::TestRecord*>(rec)->server.SetLamp, nullptr);
  kyrtest::TestClose(rec, &err);
  EXPECT_EQ(Log(), "Open(Lamp1) 1\nClose() 1\n");
}

TEST_F(HandleTest, ServerOpenReturningZeroLeavesItsOwnError) {
  WriteKit("Lamp1=DEV COM1 1\n");
  FakeSetResult("Open", 0);
  EXPECT_EQ(kyrtest::TestOpen("Lamp1", 1, &err), nullptr);
  // A null handle does not imply a set error flag: a server that returns 0 without reporting
  // anything leaves err at 0, so callers must test the handle as well.
  EXPECT_EQ(err, 0u) << "no error of its own";
  FakeSetFailure("Open", 503);
  EXPECT_EQ(kyrtest::TestOpen("Lamp1", 1, &err), nullptr);
  EXPECT_EQ(err, 1u);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.number, 503);
  // Class 2 marks an error reported by the server; the errors the open raises itself in the tests
  // above have class 3.
  EXPECT_EQ(rec.errClass, 2);
  // The server's Open did not succeed, so there is nothing to close.
  EXPECT_THAT(Log(), Not(HasSubstr("Close")));
}

TEST_F(HandleTest, ModeOneWithEmptyServerNameRunsWithoutServer) {
  extraDevices = "EMPTY=a b - EmptySrv G O\n";
  // The key exists with an empty value. That means no server and is different from a missing key,
  // which fails with 7.
  extraPhys = "\n[EmptySrv]\nServerData=mic\\data.ini\nServerApi=mic\\fake.api\nServer=\n";
  WriteKit("Lamp1=EMPTY COM1 1\n");
  void* rec = kyrtest::TestOpen("Lamp1", 1, &err);
  ASSERT_NE(rec, nullptr) << LastError().text;
  EXPECT_EQ(static_cast<kyr::ComponentBase*>(rec)->bound, 0);
  // The handle keeps the configured mode 1 although nothing is bound, so the mode alone does not
  // tell whether there is a server; bound does.
  EXPECT_EQ(FloGetHardwareMode(rec, &err), 1);
  kyrtest::TestClose(rec, &err);
  EXPECT_EQ(Log(), "");
}

TEST_F(HandleTest, StandBindingFailureClosesTheComponentsAgain) {
  StandInFamily family;
  WriteKit("Lamp1=DEV COM1 1\n");
  // The component binds without GetTimeout; the stand needs it.
  kit.WriteFile("mic/fake.api", kyrtest::FakeApi({{"GetTimeout", "NoGetTimeout"}}));
  EXPECT_EQ(family.Open(&err), nullptr);
  EXPECT_EQ(err, 1u);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.module, 10);
  EXPECT_EQ(rec.number, 9);
  EXPECT_THAT(rec.text, HasSubstr("NoGetTimeout"));
  // Lamp1 was opened and is closed again. There is no line for module 10, since the missing
  // function is found before the stand's own Open.
  EXPECT_EQ(Log(), "Open(Lamp1) 1\nClose() 1\n");

  // Optional stand tags may be missing.
  FakeReset();
  kit.WriteFile("mic/fake.api", kyrtest::FakeApi({{"GetStandDescription", nullptr}, {"BreakStand", nullptr}}));
  KyrHandle* h = family.Open(&err);
  ASSERT_NE(h, nullptr);
  // The open went through without the optional function, and the call that needs it fails with 28.
  EXPECT_EQ(KyrBreak(h, &err), 0);
  EXPECT_EQ(LastError().number, 28);
  KyrClo(h, &err);
}

TEST_F(HandleTest, CloseGoesOnAfterAFailedCloseAndReportsTheFirstError) {
  StandInFamily family;
  // Focus is in mode 0, so it appears in the list of closed components but adds no Close line to
  // the log.
  WriteKit("Lamp1=DEV COM1 1\nLamp2=DEV COM1 1\nFocus=DEV COM1 0\n");
  KyrHandle* h = family.Open(&err);
  ASSERT_NE(h, nullptr);
  Behaviour().failClose = "Lamp1";
  FakeReset();
  KyrClo(h, &err);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(Behaviour().closed, (std::vector<std::string>{"Lamp1", "Lamp2", "Focus"}));
  // Lamp1's server is closed even though its component reports a failure, and the stand still
  // comes last.
  EXPECT_EQ(Log(), "Close() 1\nClose() 1\nClose() 10\n");
  const ErrorRecord rec = LastError();
  // Number 16 with module 1 is Lamp1's failure; the successful closes after it must not overwrite
  // it.
  EXPECT_EQ(rec.number, 16);
  EXPECT_EQ(rec.module, 1);
  EXPECT_THAT(rec.text, HasSubstr("Logical error"));
}

TEST_F(HandleTest, CloseKeepsTheFirstErrorWhenLaterClosesFailToo) {
  StandInFamily family;
  WriteKit("Lamp1=DEV COM1 1\n");
  KyrHandle* h = family.Open(&err);
  ASSERT_NE(h, nullptr);
  // One planted failure hits both closes with the same number, so the module is what tells which
  // error was kept.
  FakeSetFailure("Close", 777);  // the component's and then the stand's close
  KyrClo(h, &err);
  EXPECT_EQ(err, 1u);
  EXPECT_THAT(Log(), HasSubstr("Close() 1\nClose() 10\n"));
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.number, 777);
  EXPECT_EQ(rec.module, 1) << "the component's failure, not the stand's";
}

TEST_F(HandleTest, OpenReturningAHandleWithErrorIsClosedAndKeepsItsError) {
  StandInFamily family;
  WriteKit("Lamp1=DEV COM1 1\nLamp2=PER COM1 1\n");
  // Lamp2's open will return a usable handle together with an error, and the error has to count:
  // the handle must be neither kept nor lost.
  Behaviour().returnWithError = "Lamp2";
  EXPECT_EQ(family.Open(&err), nullptr);
  EXPECT_EQ(err, 1u);
  // The component that failed is closed first, then the one opened before it.
  EXPECT_EQ(Behaviour().closed, (std::vector<std::string>{"Lamp2", "Lamp1"}));
  const std::string log = Log();
  // Opens and closes must balance over all modules, or the failed open would leave a server
  // connection behind.
  EXPECT_EQ(Count(log, "Open("), Count(log, "Close("));
  const ErrorRecord rec = LastError();
  // The closes during the clean-up must not replace the error that caused it.
  EXPECT_EQ(rec.number, 13);
  EXPECT_EQ(rec.module, 1);
}

TEST_F(HandleTest, ReopenComponent) {
  StandInFamily family;
  WriteKit("Lamp1=DEV COM1 1\nLamp2=PER COM1 0\n");
  KyrHandle* h = family.Open(&err);
  ASSERT_NE(h, nullptr);
  FakeReset();
  // The component is closed before it is opened again, and the handle held before is no longer
  // valid: callers have to take the returned one.
  void* lamp = KyrReopnComponent(h, "Lamp1", &err);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(KyrGetComponentHandle(h, "Lamp1", &err), lamp);
  EXPECT_EQ(Log(), "Close() 1\nOpen(Lamp1) 1\n") << "the stand server stays bound";
  EXPECT_EQ(KyrIsStandComponent(h, "Lamp1", &err), 1);

  EXPECT_EQ(KyrReopnComponent(h, "Foo", &err), nullptr);
  ErrorRecord rec = LastError();
  // An unknown name gives 3 here, while KyrGetComponentHandle reports 5 for the same mistake.
  EXPECT_EQ(rec.number, 3);
  EXPECT_THAT(rec.text, HasSubstr("Foo"));

  Behaviour().returnWithError = "Lamp2";
  EXPECT_EQ(KyrReopnComponent(h, "Lamp2", &err), nullptr);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 13);
  // The old component was closed before the new open failed, so the slot is now empty.
  EXPECT_EQ(KyrGetComponentHandle(h, "Lamp2", &err), nullptr);
  // The failed reopen has added entries of its own; clearing them leaves the list to the final
  // close, which must skip the empty slot.
  Behaviour().closed.clear();
  KyrClo(h, &err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Behaviour().closed, (std::vector<std::string>{"Lamp1"}));
}

// The opens of a logical microscope run as one start-up of their own, which
// ends with the open, so that the servers answer a question among them
// from the answer they got; a reopen runs within the program's start-up
// when one is under way. KyrSetStartUp begins and ends the program's own.
TEST_F(HandleTest, OpensRunAsAStartUpAndTheProgramBeginsAndEndsItsOwn) {
  StandInFamily family;
  WriteKit("Lamp1=DEV COM1 1\nLamp2=PER COM1 1\n");
  KyrHandle* h = family.Open(&err);
  ASSERT_NE(h, nullptr);
  // Each component open noted the start-up under way at that moment; 0 means there was none.
  const std::vector<std::uint64_t> opens = Behaviour().startUps;
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_NE(opens[0], 0u);
  EXPECT_EQ(opens[1], opens[0]) << "one start-up for every open";
  EXPECT_EQ(qzu::StartUpUnderWay(), 0u) << "it ends with the open";

  EXPECT_EQ(KyrSetStartUp(1, &err), 1);
  const std::uint64_t program = qzu::StartUpUnderWay();
  EXPECT_NE(program, 0u);
  EXPECT_NE(program, opens[0]) << "another start-up keeps nothing of the last";
  // A reopen joins the start-up the program began, as the recorded number shows, and leaves it
  // running.
  ASSERT_NE(KyrReopnComponent(h, "Lamp1", &err), nullptr);
  EXPECT_EQ(Behaviour().startUps.back(), program);
  EXPECT_EQ(qzu::StartUpUnderWay(), program) << "the reopen ends no start-up of the program";
  EXPECT_EQ(KyrSetStartUp(0, &err), 1);
  EXPECT_EQ(qzu::StartUpUnderWay(), 0u);

  // The program ends only the start-ups it began.
  qzu::BeginStartUp();
  EXPECT_EQ(KyrSetStartUp(0, &err), 1);
  EXPECT_NE(qzu::StartUpUnderWay(), 0u);
  qzu::EndStartUp();

  EXPECT_EQ(KyrSetStartUp(2, &err), 0);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 17);
  KyrClo(h, &err);
}

TEST_F(HandleTest, ImagePaths) {
  StandInFamily family;
  // Each path is a name followed by as many devices as ImagePathDeviceCount says. Stage and Focus
  // may be named although this kit does not configure them.
  WriteKit("Lamp1=PER COM1 0\n", "ImagePathCount=2\nImagePathDeviceCount=2\nP1=Vis Lamp1 Null\nP2=Cam Stage Focus\n");
  KyrHandle* h = family.Open(&err);
  ASSERT_NE(h, nullptr) << LastError().text;
  ASSERT_EQ(h->imagePaths.size(), 2u);
  // The devices are stored as slot indexes: Lamp1 is 0, Focus 2 and Stage 5, and the word Null
  // becomes -1.
  EXPECT_EQ(h->imagePaths[0].devices, (std::vector<std::int32_t>{0, -1}));
  EXPECT_EQ(h->imagePaths[1].devices, (std::vector<std::int32_t>{5, 2}));
  char buf[8];
  // "Vis Cam" has 7 characters and needs 8 bytes with its terminator, so this size just fits.
  EXPECT_EQ(KyrGetImagePaths(h, buf, 8, &err), 7);
  EXPECT_STREQ(buf, "Vis Cam");
  EXPECT_EQ(KyrGetImagePaths(h, buf, 7, &err), -1);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 4);
  // With 7 bytes the list is cut at a whole name and stays terminated; the caller learns of the
  // cut from -1 and error 4.
  EXPECT_STREQ(buf, "Vis");
  KyrClo(h, &err);
}

TEST_F(HandleTest, BadImagePathsFailTheOpenWithError2) {
  StandInFamily family;
  // The first text names a slot that does not exist, the second gives one device where two are
  // announced, and the third announces two paths but has one.
  for (const char* paths : {"ImagePathCount=1\nImagePathDeviceCount=2\nP1=Vis Lamp1 Foo\n",
                            "ImagePathCount=1\nImagePathDeviceCount=2\nP1=Vis Lamp1\n",
                            "ImagePathCount=2\nImagePathDeviceCount=1\nP1=Vis Lamp1\n"}) {
    SCOPED_TRACE(paths);
    WriteKit("Lamp1=PER COM1 0\n", paths);
    Behaviour().closed.clear();
    EXPECT_EQ(family.Open(&err), nullptr);
    EXPECT_EQ(LastError().number, 2);
    // The paths are checked after the components are open, so the failure has to close Lamp1
    // again.
    EXPECT_EQ(Behaviour().closed, (std::vector<std::string>{"Lamp1"}));
  }
  // A count of 0 does not fail the open. Asking for the paths then gives error 2 and empties the
  // buffer, which held "x" before.
  WriteKit("Lamp1=PER COM1 0\n", "ImagePathCount=0\n");
  KyrHandle* h = family.Open(&err);
  ASSERT_NE(h, nullptr);
  char buf[8] = "x";
  EXPECT_EQ(KyrGetImagePaths(h, buf, sizeof(buf), &err), 0);
  EXPECT_EQ(LastError().number, 2);
  EXPECT_STREQ(buf, "");
  KyrClo(h, &err);
}

// The overrides last for the life of the process, so the private opens run
// in a child process that reports what it saw, one line per check.
TEST_F(HandleTest, PrivateOpenAppliesOverridesOrFailsWith17) {
  WriteKit("");
  // The registry names no kit: only the overrides lead to it.
  ASSERT_TRUE(qztest::TempKit::SetRegistry("None", "None", "None", "ENG", "FALSE"));
  const std::string root = kit.root();
  // The child collects its findings as text and the parent compares them in one go, because
  // results of checks made in the child would not reach the parent's test.
  const qztest::ChildOutcome outcome = qztest::RunInChildWithText([&](std::string& text) {
    std::uint32_t e = 0;
    const KyrHandle* refused = KyrPrivateOpn(nullptr, nullptr, nullptr, "FRA", &e);
    ErrorRecord rec = LastError();
    text += std::to_string(refused == nullptr) + " " + std::to_string(e) + " " + std::to_string(rec.module) + "/" +
            std::to_string(rec.number) + "\n";
    // A logical configuration file that is not there: error 18 with its path.
    const KyrHandle* missing = KyrPrivateOpn(root.c_str(), "nokyr.ini", "phys.ini", nullptr, &e);
    // This call also passed null, but for the language alone, and got as far as looking for the
    // file: an omitted language is no reason for error 17.
    rec = LastError();
    text += std::to_string(missing == nullptr) + " " + std::to_string(e) + " " + std::to_string(rec.number) + " " +
            rec.text + "\n";
    KyrHandle* h = KyrPrivateOpn(root.c_str(), "kyr.ini", "phys.ini", "GER", &e);
    if (h == nullptr) {
      text += LastError().text;
      // The status makes the parent fail and print the text, which then ends with the open's
      // error.
      return 1;
    }
    char buf[16] = {};
    const std::int32_t named = KyrGetStandName(h, buf, sizeof(buf), &e);
    text += std::to_string(named) + " " + buf + "\n";
    char lang[8] = {};
    // Read through the general language function, which shows that the override reaches beyond the
    // handle.
    GetOrviaLang(lang, sizeof(lang));
    text += std::string(lang) + "\n";
    KyrClo(h, &e);
    text += std::to_string(e);
    return 0;
  });
  EXPECT_EQ(outcome.status, 0) << outcome.text;
  // In order: the refused call with 17, the missing file with its path, the stand name read
  // through the overridden files, the language, and the error flag of the close.
  EXPECT_EQ(outcome.text, "1 1 10/17\n1 1 18 File " + root + "\\nokyr.ini could not be found.\n1 KEV2\nGER\n0");
}

TEST_F(HandleTest, GetLastErrorCopiesThenClears) {
  WriteKit("");
  KyrHandle* h = KyrOpn(&err);
  ASSERT_NE(h, nullptr);
  KyrGetComponentHandle(h, "Foo", &err);
  ErrorRecord first{};
  EXPECT_EQ(KyrGetLastError(&first), 0);
  EXPECT_EQ(first.module, 10);
  EXPECT_EQ(first.number, 5);
  EXPECT_STREQ(first.text, "Foo is not a valid component name.");
  ErrorRecord second;
  // Filled with a pattern first, so the zeros found below must have been written by the call.
  std::memset(&second, 0xAB, sizeof(second));
  KyrGetLastError(&second);
  EXPECT_EQ(second.module, 0);
  EXPECT_EQ(second.errClass, 0);
  EXPECT_EQ(second.number, 0);
  // The whole text array is compared and not just its first character, so nothing of the earlier
  // message may remain behind the terminator.
  EXPECT_EQ(std::string(second.text, sizeof(second.text)), std::string(sizeof(second.text), '\0'));
  KyrClo(h, &err);
}

TEST_F(HandleTest, OperationalSectionNameLongerThanOneSectionIsKeptWhole) {
  // Two section names and "$" (the XY stage's form) fit the base record.
  const std::string oper = std::string(29, 'X') + "$" + std::string(29, 'Y');
  extraDevices = "LONG=a b - Srv G " + oper + "\n";
  WriteKit("Lamp1=LONG COM1 0\n");
  void* rec = kyrtest::TestOpen("Lamp1", 0, &err);
  ASSERT_NE(rec, nullptr) << LastError().text;
  // The name is 29 + 1 + 29 = 59 characters long. A field sized for a single section name would
  // lose part of the Y half, and the lookup in the data file would go to a wrong section.
  EXPECT_EQ(std::string(static_cast<kyr::ComponentBase*>(rec)->operSection), oper);
  kyrtest::TestClose(rec, &err);
}

}  // namespace
