// The component test against the scripted logical microscope.
#include <gtest/gtest.h>

#include "app_common/kyr_api/testing/failed_open_texts.h"
#include "calvestr/tests/calvestr_test_support.h"
#include "platform/serial/serialport.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using namespace calvestr;
using calvestr::testing::CalvestrRig;
using qz::testing::Failure;
using qz::testing::FakeKyrApi;
using qz::testing::Result;

// The row constants are ints, while the table is indexed with size_t. There is no range check, so
// a row must be one of the table's.
const ComponentRowSpec& Spec(int row) { return kComponentRows[static_cast<std::size_t>(row)]; }

// The ports are set before Open because the port boxes are filled when the dialog starts. All
// three ports named in kLogical are there, so each configured row shows its own.
struct TestRig : CalvestrRig {
  TestRig() {
    probe.ports = {"COM1", "COM2", "COM3"};
    Open();
  }
};

// What a failed open adds after its text: a port or protocol failure sends
// the user to the stand and its port, any other to the kit's configuration.
const std::string kConnectionAdvice = "\n\n" + qz::testing::kConnectionAdvice;
const std::string kConfigurationAdvice = "\n\n" + qz::testing::kConfigurationAdvice;

TEST(ComponentTest, EachRowOpensAndClosesItsComponentUnderItsOwnName) {
  struct Case {
    const char* name;
    const char* open;
    const char* close;
  } cases[] = {
      {"Lamp1", "LmpOpn", "LmpClo"},   {"Lamp2", "LmpOpn", "LmpClo"},   {"Focus", "ZdrOpn", "ZdrClo"},
      {"Turret", "TurOpn", "TurClo"},  {"Turret2", "TurOpn", "TurClo"}, {"Stage", "StgOpn", "StgClo"},
      {"Tube", "TubOpn", "TubClo"},    {"Tubeoptic", "TopOpn", "TopClo"}, {"Fluomod", "FloOpn", "FloClo"},
      {"Trdiamod", "TrdOpn", "TrdClo"}, {"Photo", "PhoOpn", "PhoClo"},  {"ICTurret", "IctOpn", "IctClo"},
  };
  // A new rig per component keeps the call counts and messages apart. Trdiamod and ICTurret have
  // no line in kLogical and are opened all the same.
  for (const Case& c : cases) {
    TestRig rig;
    rig.kyr.On(c.open).Returns(FakeKyrApi::Handle(7));
    // Any mode but 0 would do for the plain text; 0 adds the hint about missing hardware.
    rig.kyr.On("GetKyrMode").Returns(1);
    EXPECT_TRUE(rig.dlg().TestComponent(c.name)) << c.name;
    ASSERT_EQ(rig.kyr.CallCount(c.open), 1) << c.name;
    // Pairs such as Lamp1 and Lamp2 share one open function, so the name passed is what tells them
    // apart.
    EXPECT_EQ(rig.kyr.CallsTo(c.open)[0].Arg("name"), c.name);
    EXPECT_EQ(rig.kyr.CallsTo(c.open)[0].IntArg("mode"), 1);
    ASSERT_EQ(rig.kyr.CallCount(c.close), 1) << c.name;
    EXPECT_EQ(rig.Texts(), (std::vector<std::string>{std::string("The component ") + c.name + " works properly!"}));
    EXPECT_EQ(rig.recorded.messages.shown[0].icon, qzui::MessageIcon::Information) << c.name << ": a success";
    EXPECT_EQ(rig.recorded.waitCursor.begun, 1);
    // A depth of 0 shows that the wait cursor was ended as well as begun.
    EXPECT_EQ(rig.recorded.waitCursor.depth, 0);
  }
}

TEST(ComponentTest, WritesTheCurrentChoicesButNotTheLensEntryBeforeOpening) {
  TestRig rig;
  // Changes the row from COM2 to None, so the line on disk differs from the choice until the test
  // writes it.
  rig.Choose(kComponentRows[kRowStage].portList, "None");
  // The file is read inside the scripted open. A check after TestComponent would pass even if the
  // writing came after the opening.
  rig.kyr.On("StgOpn").Handle([&](const qz::testing::FakeCall&) {
    EXPECT_EQ(rig.Line("Stage"), "Stage=            VUD              None     0");
    // The Stage line comes back in padded columns, while Lens keeps its tight original form, which
    // shows that it was not rewritten.
    EXPECT_EQ(rig.Line("Lens"), "Lens=OBJ COM1 0");
    return Result(FakeKyrApi::Handle(2));
  });
  rig.dlg().TestComponent("Stage");
  EXPECT_EQ(rig.kyr.CallCount("SetOrviaLang"), 1);
}

TEST(ComponentTest, ModeZeroAddsTheNoHardwareHint) {
  TestRig rig;
  rig.kyr.On("ZdrOpn").Returns(FakeKyrApi::Handle(1));
  rig.kyr.On("GetKyrMode").Returns(0);
  // Goes through the row's button, not TestComponent, so the link from button to component is
  // covered too.
  rig.view().UserClick(kComponentRows[kRowFocus].testButton);
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].text,
            "The component Focus works properly!\n\nHint: The test was performed without hardware connection!");
  EXPECT_EQ(rig.recorded.messages.shown[0].icon, qzui::MessageIcon::Information);
}

// Under the caption of every program's failed open, with what to do.
TEST(ComponentTest, AFailedOpenShowsTitleClassTextAndTheRecordsText) {
  // A port or protocol failure names the tested row's line (its device is
  // the rig's own).
  const std::string line = "{line}";
  // Focus is the component tested in each case, so the title must come from the module number in
  // the error record: 11 gives Photo Module and 42, which has no title, an empty one. The class
  // picks the second part, and 65535 drops it altogether. Class 1 alone leads to the connection
  // advice; even a hardware error, class 2, gets the configuration advice. Number 39 adds a
  // sentence of its own.
  struct Case {
    std::int32_t module, errClass, number;
    std::string expected;
  } cases[] = {
      {2, 1, 8, "Focus Error: Communication Error\n\nServer library missing." + line + kConnectionAdvice},
      {9, 2, 801,
       "Transmission Diaphraghma Module Error: Hardware Error\n\nServer library missing." + kConfigurationAdvice},
      {700, 3, 5, "Autofocus Error: General Error\n\nServer library missing." + kConfigurationAdvice},
      {11, 0, 5, "Photo Module Error: Unknown Error Class\n\nServer library missing." + kConfigurationAdvice},
      {12, 3, 39,
       "Interference Contrast Module Error: General Error\n\nServer library missing.\r\n"
       "The selected component is not installed. It can be ordered separately!" +
           kConfigurationAdvice},
      {65535, 7, 5, "Unspecific ErrorServer library missing." + kConfigurationAdvice},
      {42, 1, 5, ": Communication Error\n\nServer library missing." + line + kConnectionAdvice},
  };
  for (const Case& c : cases) {
    TestRig rig;
    rig.kyr.On("GetKyrMode").Returns(1);
    rig.kyr.On("ZdrOpn").Default(Failure(c.module, c.errClass, c.number, "Server library missing."));
    EXPECT_FALSE(rig.dlg().TestComponent("Focus"));
    std::string expected = c.expected;
    // Expected texts without the mark stay as they are.
    if (const std::size_t at = expected.find(line); at != std::string::npos)
      expected.replace(at, line.size(), "\nThe stand's line: COM1 (" + plat::serial::DevicePathOf("COM1") + ").");
    EXPECT_EQ(rig.Texts(), (std::vector<std::string>{expected})) << c.module;
    ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
    EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Connection to the stand") << c.module;
    EXPECT_EQ(rig.recorded.messages.shown[0].icon, qzui::MessageIcon::Warning);
    // Closing is tied to having a handle, not to having tried to open.
    EXPECT_EQ(rig.kyr.CallCount("ZdrClo"), 0) << "no handle came back";
  }
}

// No stand on the port a component is tested on: the port named with its
// device and the system's reason, and what to check.
TEST(ComponentTest, AStandThatIsNotThereIsAFailedConnection) {
  qztest::TestEnv env;
  // A path in a fresh folder that is never created, so opening it fails with a known system
  // reason.
  const std::string gone = env.dir().Path("no-stand");
  // Makes COM1 stand for that path for as long as the test runs.
  const qztest::ScopedEnv port("QZ_COMPORT_1", gone.c_str());
  TestRig rig;
  rig.kyr.On("GetKyrMode").Returns(1);
  // This text names the port itself, so the device goes in behind it: "port COM1." becomes "port
  // COM1 (path)." and the system's reason follows. No separate line about the stand's port is
  // added.
  rig.kyr.On("LmpOpn").Default(Failure(1, 1, 501, "Cannot open port COM1."));
  EXPECT_FALSE(rig.dlg().TestComponent("Lamp1"));
  EXPECT_EQ(rig.Texts(), (std::vector<std::string>{"Lamp Error: Communication Error\n\nCannot open port COM1 (" + gone +
                                                   "). " + gone + ": No such file or directory." + kConnectionAdvice}));
  EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Connection to the stand");
}

// A port another program holds: that program named, and to close it, not
// the stand's cable and power.
TEST(ComponentTest, APortAnotherProgramHoldsNamesIt) {
  qztest::TestEnv env;
  // Keeps the port taken until the test ends. It must come before the component test, which looks
  // for the holder while the port is in use.
  qztest::HeldPort held;
  ASSERT_TRUE(held.ok());
  TestRig rig;
  rig.kyr.On("GetKyrMode").Returns(1);
  rig.kyr.On("LmpOpn").Default(Failure(1, 1, 501, "Cannot open port COM1."));
  EXPECT_FALSE(rig.dlg().TestComponent("Lamp1"));
  ASSERT_EQ(rig.Texts().size(), 1u);
  const std::string text = rig.Texts()[0];
  // The advice is compared with the name the holder reports at run time, so no process name is
  // fixed here.
  EXPECT_EQ(qz::testing::AdviceOf(text), qz::testing::HeldPortAdvice(held.Holder())) << text;
  EXPECT_NE(text.find("Device or resource busy"), std::string::npos) << text;
}

// A test whose port did not open names it as the row shows it: a row whose
// port box is empty (its port was not found at start-up) says so; a row that
// shows its port needs no word more.
TEST(ComponentTest, APortTheRowDoesNotShowIsSaidToBeSo) {
  qztest::TestEnv env;
  const std::string gone = env.dir().Path("no-line");
  const qztest::ScopedEnv com2("QZ_COMPORT_2", gone.c_str());
  const qztest::ScopedEnv com3("QZ_COMPORT_3", gone.c_str());
  // The plain rig is used because TestRig opens its dialog at once, with COM3 among the ports.
  CalvestrRig rig;  // Photo: QZWU on COM3, Stage: QZVUD on COM2
  rig.probe.ports = {"COM1", "COM2"};
  rig.Open();
  // These two checks secure the setup: one row with an empty box and one that shows its port. Both
  // devices point to the same missing path, so the display is the one difference that can change
  // the message.
  ASSERT_EQ(rig.Selected(Spec(kRowPhoto).portList), "<none>");
  ASSERT_EQ(rig.Selected(Spec(kRowStage).portList), "COM2");
  rig.kyr.On("GetKyrMode").Returns(1);
  rig.kyr.On("PhoOpn").Default(Failure(11, 1, 501, "Cannot open port COM3."));
  rig.kyr.On("StgOpn").Default(Failure(5, 1, 501, "Cannot open port COM2."));
  const std::string missing = "(" + gone + "). " + gone + ": No such file or directory.";
  // Photo is tested first, which fixes the order of the two expected messages.
  EXPECT_FALSE(rig.dlg().TestComponent("Photo"));
  EXPECT_FALSE(rig.dlg().TestComponent("Stage"));
  EXPECT_EQ(rig.Texts(),
            (std::vector<std::string>{
                "Photo Module Error: Communication Error\n\nCannot open port COM3 " + missing +
                    "\n\nThe port box of Photo Module is empty: the port it is configured with, COM3, was not found "
                    "on this PC when the Configuration Editor started." +
                    kConnectionAdvice,
                "Stage Error: Communication Error\n\nCannot open port COM2 " + missing + kConnectionAdvice}));
}

// An open that fails but still hands out a handle: the handle is closed
// and the test stays failed.
TEST(ComponentTest, AFailedOpenStaysFailedWhenItsHandleClosesCleanly) {
  TestRig rig;
  // The error record and a handle come back together, so the result cannot be judged by the handle
  // alone.
  rig.kyr.On("TurOpn").Default(Failure(3, 3, 16, "Bad position.").Returns(FakeKyrApi::Handle(3)));
  EXPECT_FALSE(rig.dlg().TestComponent("Turret"));
  // Without this close the component would stay open after the test. Its success must not turn the
  // result into a pass.
  EXPECT_EQ(rig.kyr.CallCount("TurClo"), 1);
  EXPECT_EQ(rig.Texts(),
            (std::vector<std::string>{"Lens Turret Error: General Error\n\nBad position." + kConfigurationAdvice}));
}

TEST(ComponentTest, AFailedCloseEndsTheTestWithoutAnyMessage) {
  TestRig rig;
  rig.kyr.On("LmpOpn").Returns(FakeKyrApi::Handle(1));
  // The open succeeded, so a success message would be wrong if it were shown before the close. The
  // test returns false and stays silent.
  rig.kyr.On("LmpClo").Default(Failure(1, 1, 514, "Close failed."));
  EXPECT_FALSE(rig.dlg().TestComponent("Lamp1"));
  EXPECT_TRUE(rig.Texts().empty());
}

TEST(ComponentTest, AutofocusOpensAWholeMicroscopeAndClosesEverything) {
  // Runs once for each way of opening the autofocus; af_IsExtended decides which one is called.
  for (int extended : {0, 1}) {
    TestRig rig;
    KyrHandle* mic = FakeKyrApi::Handle<KyrHandle>(1);
    rig.kyr.On("KyrOpn").Returns(static_cast<const void*>(mic));
    rig.kyr.On("KyrGetComponentHandle").Handle([](const qz::testing::FakeCall& call) {
      // Focus gets handle 2 and any other component 3, so focus and turret swapped in the call
      // would be noticed.
      return Result(FakeKyrApi::Handle(call.Arg("name") == "Focus" ? 2 : 3));
    });
    rig.kyr.On("af_IsExtended").Returns(extended);
    // For these two calls a value other than 0 is a success; the failing case further down returns
    // 0.
    rig.kyr.On(extended ? "af_OpenEx" : "af_Open").Returns(5);
    rig.kyr.On("GetKyrMode").Returns(1);
    EXPECT_TRUE(rig.dlg().TestComponent("Autofocus"));
    const char* open = extended ? "af_OpenEx" : "af_Open";
    ASSERT_EQ(rig.kyr.CallCount(open), 1);
    EXPECT_EQ(rig.kyr.CallsTo(open)[0].Arg("zdr"), FakeKyrApi::Describe(FakeKyrApi::Handle(2)));
    EXPECT_EQ(rig.kyr.CallsTo(open)[0].Arg("tur"), FakeKyrApi::Describe(FakeKyrApi::Handle(3)));
    // The plain af_Open is not checked for this argument.
    if (extended) {
      EXPECT_EQ(rig.kyr.CallsTo(open)[0].IntArg("user"), 0);
    }
    // The autofocus and the microscope are closed once each. The counts do not check which goes
    // first.
    EXPECT_EQ(rig.kyr.CallCount("af_Close"), 1);
    EXPECT_EQ(rig.kyr.CallCount("KyrClo"), 1);
    EXPECT_EQ(rig.Texts(), (std::vector<std::string>{"The component Autofocus works properly!"}));
    EXPECT_EQ(rig.recorded.messages.shown[0].icon, qzui::MessageIcon::Information);
  }
}

TEST(ComponentTest, AutofocusWithoutAFocusDriveReportsItAndClosesTheMicroscope) {
  TestRig rig;
  rig.kyr.On("KyrOpn").Returns(static_cast<const void*>(FakeKyrApi::Handle(1)));
  // Each request for a component fails, so the test cannot get as far as opening the autofocus.
  rig.kyr.On("KyrGetComponentHandle").Default(Failure(10, 3, 37, "Component Focus is not configured."));
  EXPECT_FALSE(rig.dlg().TestComponent("Autofocus"));
  // The microscope did open, so this later failure is shown without the advice that a failed
  // KyrOpn gets.
  EXPECT_EQ(rig.Texts(), (std::vector<std::string>{"Logmic Error: General Error\n\nComponent Focus is not configured."}));
  EXPECT_EQ(rig.kyr.CallCount("KyrClo"), 1);
  EXPECT_EQ(rig.kyr.CallCount("af_Open"), 0);
}

TEST(ComponentTest, AutofocusOpenErrorIsReportedFromItsOwnRecord) {
  TestRig rig;
  rig.kyr.On("KyrOpn").Returns(static_cast<const void*>(FakeKyrApi::Handle(1)));
  rig.kyr.On("KyrGetComponentHandle").Returns(FakeKyrApi::Handle(2));
  // The 0 means that no autofocus was opened, hence no af_Close below. Class 1 brings no
  // connection advice here, unlike in a row's own failed open.
  rig.kyr.On("af_Open").Default(Failure(701, 1, 513, "No camera.").Returns(0));
  EXPECT_FALSE(rig.dlg().TestComponent("Autofocus"));
  EXPECT_EQ(rig.Texts(), (std::vector<std::string>{"Autofocus Error: Communication Error\n\nNo camera."}));
  EXPECT_EQ(rig.kyr.CallCount("af_Close"), 0);
  // The microscope was opened before the autofocus failed, so it still has to be closed.
  EXPECT_EQ(rig.kyr.CallCount("KyrClo"), 1);
}

TEST(ComponentTest, AutofocusWhenTheMicroscopeDoesNotOpen) {
  TestRig rig;
  rig.kyr.On("KyrOpn").Default(Failure(10, 3, 18, "No logical configuration."));
  EXPECT_FALSE(rig.dlg().TestComponent("Autofocus"));
  // With KyrOpn itself failing, the message gets the advice and the caption of a failed open;
  // class 3 selects the configuration advice.
  EXPECT_EQ(rig.Texts(), (std::vector<std::string>{"Logmic Error: General Error\n\nNo logical configuration." +
                                                   kConfigurationAdvice}));
  EXPECT_EQ(rig.recorded.messages.shown[0].caption, "Connection to the stand");
  // Without a microscope handle there is nothing to ask for components and nothing to close.
  EXPECT_EQ(rig.kyr.CallCount("KyrGetComponentHandle"), 0);
  EXPECT_EQ(rig.kyr.CallCount("KyrClo"), 0);
}

}  // namespace
