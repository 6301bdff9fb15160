// The stand model: stand types, opening and loading, the error reporter,
// lists, user settings, the list file and the autofocus data.
#include <sys/stat.h>

#include <fstream>

#include "app_common/kyr_api/testing/failed_open_texts.h"
#include "platform/ini.h"
#include "platform/testsupport/held_port.h"
#include "platform/testsupport/temp_dir.h"
#include "platform/testsupport/test_env.h"
#include "wizard/tests/wizard_test_support.h"

namespace {

using namespace wiztest;
using sundrell::CStand;

// Checks a stand model that reaches the microscope through a scripted kit API: how a name becomes
// a type code, what follows from that code, and how opening, error reports, lists, user settings
// and data files behave. The load tests script a stand by name, add failing or special answers,
// call Init and then read the recorded calls, progress events and message boxes. Scripting has to
// come before Init, because Init fetches the handles and fills the lists and settings. Where
// recorded calls or state would carry over between table rows, each row gets a rig of its own.
TEST(StandTypeCode, FirstMatchingSubstringInTheWizardsOrderDecides) {
  struct Case {
    const char* name;
    const char* firmware;
    int code;
  };
  // Several names hold more than one of the searched substrings and so pin the order of the tests:
  // "QZ KEV2" also holds "KEV" but gives 102, and "PEJ" gives 21 although "PE" alone gives 20.
  // "OSKA" also holds "SKA"; there the firmware decides, with 3.01 and V2.70 giving 6, while 2.3
  // and an empty text give 3.
  const Case cases[] = {
      {"QZ KEV2", "", 102},   {"KEV", "", 1},   {"KEM", "", 2},       {"OSKA", "3.01", 6}, {"OSKA", "V2.70", 6},
      {"OSKA", "2.3", 3},     {"OSKA", "", 3},  {"SKA", "3.0", 4},    {"ZEB", "", 5},      {"PEJ", "", 21},
      {"PE", "", 20},         {"PGYV", "", 91}, {"GY", "", 90},       {"UJO2", "", 302},  // before "JO"
      {"HU2", "", 112},       {"HU", "", 11},   {"HU2 PE", "", 20},                       // "PE" is tested before "HU2"
      {"XJ-SERIES", "", 500}, {"JO", "", 2},    {"GYV UJO2", "", 91},                     // "GYV" before "UJO2"
      {"UNKNOWN", "", 0},     {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int asked = 0;
    // The firmware comes through a callback so that it is asked for only when needed. The counter
    // proves it: "SKA" with firmware "3.0" gives 4 without a single query.
    const int code = CStand::StandTypeCode(c.name, [&] {
      ++asked;
      return std::string(c.firmware);
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(asked, std::string(c.name).find("OSKA") != std::string::npos ? 1 : 0) << "firmware only for OSKA";
  }
}

TEST(StandPredicates, ReadOnlyTheStandTypeCode) {
  WizardRig rig;
  // The code is written straight into standType without Init, so no predicate can lean on a handle
  // or on anything else the load sets.
  CStand& s = rig.stand;
  struct Case {
    int code;
    std::set<std::string> holds;
  };
  // Each set is complete: a predicate that is not named in it must be false for that code. The
  // groups overlap in part only: 112 counts as KemOrHu but not as Hu, and 302 as Kev2OrUjo2 but
  // not as Kev2OrHu2.
  const Case cases[] = {
      {0, {}},
      {1, {}},
      {2, {"KemOrHu"}},
      {3, {"Oska", "MotorizedOrOska"}},
      {6, {"Oska", "MotorizedOrOska"}},
      {11, {"KemOrHu", "Hu"}},
      {20, {"Motorized", "MotorizedOrOska", "Pe", "PeOrPgyv"}},
      {21, {"Motorized", "MotorizedOrOska", "Pe", "PeOrPgyv"}},
      {91, {"Motorized", "MotorizedOrOska", "Pgyv", "PeOrPgyv"}},
      {102, {"Kev2", "Kev2OrHu2", "Kev2OrUjo2", "Generation2", "Motorized", "MotorizedOrOska"}},
      {112, {"Hu2", "Kev2OrHu2", "Generation2", "Motorized", "MotorizedOrOska", "KemOrHu"}},
      {302, {"Kev2OrUjo2", "Generation2", "Motorized", "MotorizedOrOska", "Ujo2"}},
      {500, {"XjSeries"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    s.standType = c.code;
    const std::map<std::string, bool> actual{{"Hu2", s.IsHu2Stand()},
                                             {"Kev2", s.IsKev2Stand()},
                                             {"Kev2OrHu2", s.IsKev2OrHu2Stand()},
                                             {"Kev2OrUjo2", s.IsKev2OrUjo2Stand()},
                                             {"Generation2", s.IsGeneration2Stand()},
                                             {"Motorized", s.IsMotorizedStand()},
                                             {"Oska", s.IsOskaStand()},
                                             {"MotorizedOrOska", s.IsMotorizedOrOskaStand()},
                                             {"KemOrHu", s.IsKemOrHuFamilyStand()},
                                             {"Hu", s.IsHuStand()},
                                             {"XjSeries", s.IsXjSeriesStand()},
                                             {"Pe", s.IsPeStand()},
                                             {"Pgyv", s.IsPgyvStand()},
                                             {"PeOrPgyv", s.IsPeOrPgyvStand()},
                                             {"Ujo2", s.IsUjo2Stand()}};
    for (const auto& [name, value] : actual) EXPECT_EQ(value, c.holds.count(name) != 0) << name;
  }
}

TEST(MagnificationEntry, TextWithoutTrailingZerosAndPoint) {
  // Zeros may go only behind the decimal point, so 10, 100 and 250 must keep theirs. Values as
  // close to zero as 1e-9, of either sign, take the text given for an empty place, which a
  // comparison with exactly 0 would miss.
  const std::pair<double, const char*> cases[] = {{1.25, "1.25"}, {10, "10"},   {0.63, "0.63"},  {2, "2"},
                                                  {100, "100"},   {0, "Empty"}, {1e-9, "Empty"}, {-1e-9, "Empty"},
                                                  {250, "250"},   {0.5, "0.5"}};
  for (const auto& [magnification, text] : cases) {
    SCOPED_TRACE(magnification);
    EXPECT_EQ(sundrell::MagnificationEntry(magnification, 1, "Empty").text, text);
  }
}

// ---- opening and loading

TEST(StandInit, OpensFetchesEveryHandleAndReportsProgressInOrder) {
  WizardRig rig;
  rig.ScriptStand("QZ KEV2");
  ASSERT_TRUE(rig.stand.Init());
  EXPECT_EQ(rig.Calls("KyrGetComponentHandle"),
            (std::vector<std::string>{"Turret", "Focus", "Stage", "Lamp1", "Lamp2", "Lens", "Tube", "Tubeoptic",
                                      "Trdiamod", "Fluomod", "ICTurret"}));
  // Progress follows the order of loading, not that of the handles: Focus is the second handle
  // fetched, but its step is 60. Several components, such as the lamps and the IC turret, have no
  // step of their own.
  EXPECT_EQ(rig.dialog.events,
            (std::vector<std::string>{
                "10 Initializing Microscope Server", "microscope Microscope: QZ QZ KEV2", "20 Initializing Nosepiece",
                "30 Initializing Fluorescence Module", "40 Initializing Tube optic", "50 Initializing Tube",
                "60 Initializing Focus-Drive", "70 Initializing Stage", "100 Initializing completed"}));
  EXPECT_EQ(rig.stand.standType, 102);
  EXPECT_EQ(rig.stand.firstLoad, 0);
  EXPECT_TRUE(rig.boxes().empty());
  // Generation 2: user settings read; motorized: focus in microns and the
  // nosepiece's operation mode 0.
  EXPECT_EQ(rig.kyr.CallCount("KyrGetStandUserSettings"), 1);
  EXPECT_EQ(rig.Calls("ZdrSelectUnits"), std::vector<std::string>{"Microns"});
  EXPECT_EQ(rig.Calls("TurSetOperMode"), std::vector<std::string>{"0"});
  EXPECT_EQ(rig.kyr.CallCount("TurSetImmDryMode"), 0);
}

TEST(StandInit, StandSpecificStepsOfTheLoad) {
  struct Case {
    const char* name;
    bool userSettings;
    std::vector<std::string> operModes;
    std::vector<std::string> immDry;
    int ackModeSets;
    bool micronsSelected;
  };
  // The vectors hold the arguments of all calls expected, so an empty one means that the call must
  // not be made at all. PGYV is the one row with operation mode 2 and a call to TurSetImmDryMode;
  // UJO2 gets mode 0 and no such call.
  const Case cases[] = {
      {"PGYV", false, {"2"}, {"0"}, 0, true}, {"KEV", true, {}, {}, 0, false},  {"OSKA", false, {}, {}, 1, false},
      {"UJO2", true, {"0"}, {}, 0, true},     {"ZEB", false, {}, {}, 0, false}, {"NOTHING", false, {}, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WizardRig rig;
    rig.ScriptStand(c.name);
    ASSERT_TRUE(rig.stand.Init());
    EXPECT_EQ(rig.kyr.CallCount("KyrGetStandUserSettings"), c.userSettings ? 1 : 0);
    EXPECT_EQ(rig.Calls("TurSetOperMode"), c.operModes);
    EXPECT_EQ(rig.Calls("TurSetImmDryMode"), c.immDry);
    EXPECT_EQ(rig.kyr.CallCount("KyrSetStandAckMode"), c.ackModeSets);
    EXPECT_EQ(rig.kyr.CallCount("ZdrSelectUnits"), c.micronsSelected ? 1 : 0);
  }
}

// A failed open is said as every program says it: captioned by the
// connection to the stand, with what to do (for a port or protocol failure
// the stand and its port, else the kit's configuration).
TEST(StandInit, WithoutLogicalMicroscopeReportsClosesTheMainWindowAndFails) {
  WizardRig rig;
  // The arguments are module, class, number and text. Module 10 is otherwise captioned "Logical
  // microscope"; a failed open carries the caption of the connection instead.
  rig.kyr.On("KyrOpn").Default(Failure(10, 3, 18, "no logical configuration"));
  EXPECT_FALSE(rig.stand.Init());
  EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{"Connection to the stand: no logical configuration\n\n" +
                                                     qz::testing::kConfigurationAdvice});
  // Step 10 is followed directly by the close: after a failed open no further step is shown and no
  // handle is asked for.
  EXPECT_EQ(rig.dialog.events, (std::vector<std::string>{"10 Initializing Microscope Server", "close"}));
  EXPECT_EQ(rig.kyr.CallCount("KyrGetComponentHandle"), 0);
}

// A language module's texts of the wizard's own never stand in for the
// failed open's: the ids are apart.
TEST(StandInit, ALanguagesTextsOfTheWizardNeverSayAFailedOpen) {
  WizardRig rig;
  // The expected box is word for word the one without a language, so an id shared by both sets of
  // texts would show up as German words in it.
  rig.strings.SetLanguage({{sundrell::text::kStageFactorNotReported, "nicht gemeldet"},
                           {sundrell::text::kStageFactorChooseBoth, "beide waehlen"},
                           {sundrell::text::kStageFactorNotTaken, "nicht uebernommen"}});
  rig.kyr.On("KyrOpn").Default(Failure(10, 3, 18, "no logical configuration"));
  EXPECT_FALSE(rig.stand.Init());
  EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{"Connection to the stand: no logical configuration\n\n" +
                                                     qz::testing::kConfigurationAdvice});
}

TEST(StandInit, AStandThatIsNotThereIsAFailedConnection) {
  qztest::TempDir dir;
  const std::string gone = dir.Path("no-stand");
  // Maps COM1 to a path in the temporary folder that is never created, which is where the "No such
  // file or directory" comes from. It has to be set before Init and stay set during it, since the
  // report looks at the port behind the name.
  const qztest::ScopedEnv port("QZ_COMPORT_1", gone.c_str());
  WizardRig rig;
  rig.kyr.On("KyrOpn").Default(Failure(1, 1, 501, "Cannot open port COM1."));
  EXPECT_FALSE(rig.stand.Init());
  EXPECT_EQ(rig.BoxTexts(),
            std::vector<std::string>{"Connection to the stand: Cannot open port COM1 (" + gone + "). " + gone +
                                     ": No such file or directory.\n\n" + qz::testing::kConnectionAdvice});
}

TEST(StandInit, APortAnotherProgramHoldsNamesIt) {
  qztest::TempDir dir;
  // Keeps a port occupied until the test ends, so it has to outlive Init. If it cannot be held
  // there is nothing to test, hence the ASSERT below.
  qztest::HeldPort held;
  ASSERT_TRUE(held.ok());
  WizardRig rig;
  rig.kyr.On("KyrOpn").Default(Failure(1, 1, 501, "Cannot open port COM1."));
  EXPECT_FALSE(rig.stand.Init());
  ASSERT_EQ(rig.BoxTexts().size(), 1u);
  const std::string text = rig.BoxTexts()[0];
  // Only the advice part is compared, with the holder's name taken from the held port itself; the
  // full text is printed if the check fails.
  EXPECT_EQ(qz::testing::AdviceOf(text), qz::testing::HeldPortAdvice(held.Holder())) << text;
}

TEST(StandInit, OnlyTheLensOrAStageWithoutVersionIsNotEnough) {
  WizardRig rig;
  // The second argument names the only components this stand has. The failing version call then
  // costs the stage its handle, which leaves the lens alone, and that is too little for Init to
  // succeed.
  rig.ScriptStand("KEV2", {"Lens", "Stage"});
  rig.kyr.On("StgGetVersion").Default(Failure(5, 1, 502, "stage does not answer"));
  EXPECT_FALSE(rig.stand.Init());
  // A line that does not answer says so and what to do; error 37 is silent.
  EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{"Stage: stage does not answer\n\n" +
                                                     rig.strings.Text(sundrell::text::kStandDoesNotAnswer)});
  EXPECT_EQ(rig.stand.stageHandle, nullptr);
  EXPECT_EQ(rig.dialog.events.back(), "close");
  EXPECT_EQ(rig.kyr.CallCount("KyrClo"), 1) << "the failed start leaves no microscope open";
  EXPECT_EQ(rig.stand.micHandle, nullptr);
}

TEST(StandInit, AStageThatAnswersItsVersionStaysAndSuffices) {
  WizardRig rig;
  // The counterpart of the test above: the stage is the only component, but its version call does
  // not fail, so its handle stays and Init succeeds without a nosepiece.
  rig.ScriptStand("KEV2", {"Stage"});
  EXPECT_TRUE(rig.stand.Init());
  EXPECT_NE(rig.stand.stageHandle, nullptr);
  EXPECT_EQ(rig.stand.turretHandle, nullptr);
  EXPECT_EQ(rig.kyr.CallCount("KyrClo"), 0);
}

TEST(StandInit, ExtendedAutofocusNeedsTheEnabledComponentAndTheExtendedVariant) {
  // Runs all four combinations; only 1 and 1 may set the flag. A component that is not enabled
  // must not even be asked for its variant, so the number of af_IsExtended calls equals the value
  // of enabled.
  for (int enabled : {0, 1}) {
    for (int extended : {0, 1}) {
      SCOPED_TRACE(std::to_string(enabled) + std::to_string(extended));
      WizardRig rig;
      rig.ScriptStand("KEV2");
      rig.kyr.On("GetKyrServerEnabled").Returns(enabled);
      rig.kyr.On("af_IsExtended").Returns(extended);
      ASSERT_TRUE(rig.stand.Init());
      EXPECT_EQ(rig.stand.extendedAutofocus, enabled && extended ? 1 : 0);
      EXPECT_EQ(rig.kyr.CallCount("af_IsExtended"), enabled);
      // Once for the data files kept for a restore, once more for the
      // autofocus settings.
      int autofocusReads = 0;
      // GetZovServerData serves other components too, so only the calls for "Autofocus" are
      // counted; each match adds 1.
      for (const FakeCall& c : rig.kyr.CallsTo("GetZovServerData")) autofocusReads += c.Arg("comp") == "Autofocus";
      EXPECT_EQ(autofocusReads, enabled && extended ? 2 : 1) << "autofocus data read";
    }
  }
}

TEST(StandInit, ATubeFailureDisablesTheTubeOnceAndTheSecondInitKeepsIt) {
  WizardRig rig;
  rig.ScriptStand("KEV2");
  // The failure arrives as the text of the description and not as a failed call, so the model has
  // to recognise it in the string. Init still succeeds, with the tube's handle dropped and its
  // exits not read.
  rig.kyr.On("TubGetDescription").Default(Result(nullptr).Text("buf", "TUBE FAILURE 3"));
  ASSERT_TRUE(rig.stand.Init());
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.boxes()[0].text, rig.strings.Text(sundrell::text::kTubeFailure));
  EXPECT_EQ(rig.boxes()[0].modality, qzui::MessageModality::System);
  EXPECT_EQ(rig.stand.tubeHandle, nullptr);
  EXPECT_EQ(rig.kyr.CallCount("TubGetAllExits"), 0);

  // Forgets everything recorded by the first Init, so that the checks below speak of the second
  // one alone.
  rig.recorded.messages.shown.clear();
  rig.dialog.events.clear();
  rig.kyr.ClearCalls();
  ASSERT_TRUE(rig.stand.Init());
  EXPECT_EQ(rig.CallsAmong({"KyrClo", "KyrOpn"}), (std::vector<std::string>{"KyrClo", "KyrOpn"}))
      << "the microscope opened before is closed first";
  EXPECT_TRUE(rig.boxes().empty());
  EXPECT_EQ(rig.kyr.CallCount("TubGetDescription"), 0) << "the tube loads only at the first initialisation";
  EXPECT_EQ(std::count(rig.dialog.events.begin(), rig.dialog.events.end(), "50 Initializing Tube"), 0);
}

TEST(StandInit, ClearsTheChangeFlagsAndSkipsTheTubeOpticOnTheStereoSeries) {
  WizardRig rig;
  rig.ScriptStand("XJ-SERIES");
  // Filled with a value other than 0, so that the loop below can tell cleared flags from flags
  // that were never set.
  rig.stand.changeFlags.fill(1);
  ASSERT_TRUE(rig.stand.Init());
  for (int flag : rig.stand.changeFlags) EXPECT_EQ(flag, 0);
  EXPECT_EQ(rig.kyr.CallCount("TopGetNoOfPositions"), 0);
}

TEST(StandInit, ProgressOnlyWhileTheMainDialogIsShown) {
  WizardRig rig;
  // The load itself must not depend on the dialog: Init still succeeds, but neither the steps nor
  // the microscope's name are sent to it.
  rig.dialog.visible = false;
  rig.ScriptStand("KEV2");
  ASSERT_TRUE(rig.stand.Init());
  EXPECT_TRUE(rig.dialog.events.empty());
}

// ---- error reporter

TEST(StandReportKyrError, CaptionByModuleAndSilentForError37) {
  // The last three rows fall back to the general caption: 0, the gap at 11 between two known
  // modules, and 700, far beyond the known ones.
  const std::pair<int, const char*> captions[] = {{1, "Lamp"},
                                                  {2, "Focus"},
                                                  {3, "Nosepiece"},
                                                  {4, "Lens"},
                                                  {5, "Stage"},
                                                  {6, "Tube"},
                                                  {7, "Tube Optic"},
                                                  {8, "Fluorescence module"},
                                                  {9, "Transmission diaphragm module"},
                                                  {10, "Logical microscope"},
                                                  {12, "IC Turret"},
                                                  {0, "Not localizable component"},
                                                  {11, "Not localizable component"},
                                                  {700, "Not localizable component"}};
  for (const auto& [module, caption] : captions) {
    SCOPED_TRACE(module);
    WizardRig rig;
    ErrorRecord record{};
    record.module = module;
    record.errClass = 2;
    record.number = 801;
    std::snprintf(record.text, sizeof record.text, "broken");
    // Puts the error in place directly, with no failing call before it, so the test covers only
    // how the reporter fetches, shows and clears a record.
    rig.kyr.SetPendingError(record);
    EXPECT_EQ(rig.stand.ReportKyrError(), 1);
    ASSERT_EQ(rig.boxes().size(), 1u);
    EXPECT_EQ(rig.boxes()[0].caption, caption);
    EXPECT_EQ(rig.boxes()[0].text, "broken");
    EXPECT_EQ(rig.boxes()[0].buttons, qzui::MessageButtons::Ok);
    EXPECT_EQ(rig.boxes()[0].owner, qzui::kNoOwner);
    EXPECT_EQ(rig.kyr.pendingError().number, 0) << "the record is taken";
  }
  // Error 37 stays silent whatever its class, but the reporter still returns 1, just as it does
  // for an error it has shown.
  for (int errClass : {1, 2, 3}) {
    WizardRig rig;
    ErrorRecord record{};
    record.module = 3;
    record.errClass = errClass;
    record.number = 37;
    rig.kyr.SetPendingError(record);
    EXPECT_EQ(rig.stand.ReportKyrError(), 1);
    EXPECT_TRUE(rig.boxes().empty());
  }
}

TEST(StandCall, AFailedCallIsReportedByTheStandsReporter) {
  WizardRig rig;
  TurHandle* turret = FakeKyrApi::Handle<TurHandle>(3);
  // The outcomes are used up in order: the first TurSetPos succeeds, the second fails.
  rig.kyr.On("TurSetPos").Then(Result(1)).Then(Failure(3, 2, 801, "Nosepiece blocked"));
  EXPECT_TRUE(rig.stand.call()(&qz::KyrApi::TurSetPos, turret, 2));
  EXPECT_TRUE(rig.boxes().empty());
  EXPECT_FALSE(rig.stand.call()(&qz::KyrApi::TurSetPos, turret, 3));
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.boxes()[0].text, "Nosepiece blocked");
  EXPECT_EQ(rig.boxes()[0].caption, "Nosepiece");
  EXPECT_EQ(rig.stand.reportedErrors, 1);
  // The last error is fetched once, after the failed call. A successful call must not cost an
  // extra query.
  EXPECT_EQ(rig.kyr.CallNames(), (std::vector<std::string>{"TurSetPos", "TurSetPos", "KyrGetLastError"}));
}

// A stand that no longer answers is one episode: the first failure is shown
// with what to do, the others of other components are not, until a call on
// a component that failed so succeeds again; a failure of another kind is
// shown as ever.
TEST(StandReportKyrError, ALineThatNoLongerAnswersIsShownOncePerEpisode) {
  // Put together by hand, with the write journal between the stand and the fake: the stand calls
  // the journal, which wraps kyr. The order of the declarations matters, because each later object
  // is built from earlier ones.
  FakeKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  sundrell::SundrellStringTable strings;
  qzui::Services ui{recorded.messages,  recorded.beeper, recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock,  strings,       recorded.timers};
  sundrell::StandWriteJournal journal(kyr);
  sundrell::CStand stand(journal, ui);
  stand.SetWriteJournal(&journal);
  FloHandle* flo = FakeKyrApi::Handle<FloHandle>(8);
  StgHandle* stage = FakeKyrApi::Handle<StgHandle>(5);
  // The line the kit names for the fluorescence module.
  qztest::PtyPair line;
  // COM2 is mapped to a pseudo-terminal that exists, unlike the missing path in the test of an
  // absent stand. The box can therefore name the line and say that its port reports an error.
  const qztest::ScopedEnv port("QZ_COMPORT_2", line.slavePath().c_str());
  kyr.On("GetKyrPort").Default(Result(4).Text("dst", "COM2"));
  // The failures 502 and 503 are those of a line that does not answer, on two different
  // components. The 801 of FloGetPos is the component's own error and must come through even
  // during an episode.
  kyr.On("FloSetPos").Default(Failure(8, 1, 502, "Device QZ5000 reports port error 5."));
  kyr.On("StgGetFactor").Default(Failure(5, 1, 503, "Device QZ5000 timed out."));
  kyr.On("FloGetPos").Default(Failure(8, 2, 801, "Filter block blocked"));
  const qz::KyrCaller& call = stand.call();
  // Four failing calls give two boxes. The first FloSetPos opens the episode and is shown, the
  // second FloSetPos and StgGetFactor are held back, and FloGetPos is shown because its failure is
  // of another kind.
  call(&qz::KyrApi::FloSetPos, flo, 3);
  call(&qz::KyrApi::FloSetPos, flo, 4);
  std::int32_t x = 0;
  std::int32_t y = 0;
  call(&qz::KyrApi::StgGetFactor, stage, &x, &y);
  call(&qz::KyrApi::FloGetPos, flo);
  ASSERT_EQ(recorded.messages.shown.size(), 2u);
  EXPECT_EQ(recorded.messages.shown[0].caption, "Fluorescence module");
  EXPECT_EQ(recorded.messages.shown[0].text, "Device QZ5000 reports port error 5.\nThe stand's line COM2 (" +
                                                 line.slavePath() + "): its port reports an error.\n\n" +
                                                 strings.Text(sundrell::text::kStandDoesNotAnswer));
  EXPECT_EQ(recorded.messages.shown[1].text, "Filter block blocked") << "no line named: a stand's own error";
  // The stage answers again: the episode is over.
  kyr.On("StgGetFactor").Default(Result(1));
  // The stage's own failure was held back, yet it counts for the episode, so its success is enough
  // to end it. The next failure of FloSetPos is then shown again as the third box.
  call(&qz::KyrApi::StgGetFactor, stage, &x, &y);
  call(&qz::KyrApi::FloSetPos, flo, 5);
  ASSERT_EQ(recorded.messages.shown.size(), 3u);
  EXPECT_EQ(recorded.messages.shown[2].text.rfind("Device QZ5000 reports port error 5.", 0), 0u);
}

// ---- lists

TEST(StandLists, FocusStepAndDipDepthNamesByStandType) {
  struct Case {
    const char* name;
    std::size_t steps;
    const char* first;
    std::size_t dips;
  };
  // "NOTHING" matches no known name and gets the same short list as ZEB, which starts at S1
  // instead of S0. Of these stands only PGYV has dip depths. The magnification list has the same
  // 22 entries for each of them.
  const Case cases[] = {{"KEV", 4, "S0 (0.05µm)", 0},      {"OSKA", 4, "S0 (0.05µm)", 0},
                        {"KEV2", 5, "S0 (63 - 150 x)", 0}, {"PGYV", 5, "S0 (63 - 150 x)", 4},
                        {"ZEB", 3, "S1 (0.1µm)", 0},       {"NOTHING", 3, "S1 (0.1µm)", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WizardRig rig;
    rig.ScriptStand(c.name);
    ASSERT_TRUE(rig.stand.Init());
    ASSERT_EQ(rig.stand.focusStepNames.size(), c.steps);
    EXPECT_EQ(rig.stand.focusStepNames[0], c.first);
    EXPECT_EQ(rig.stand.dipDepthNames.size(), c.dips);
    EXPECT_EQ(rig.stand.magnifications.size(), 22u);
  }
}

TEST(StandLists, MagnificationListTextsAndFlags) {
  WizardRig rig;
  rig.Open("KEV2");
  // The list is not sorted by value: 0.63 at index 19 comes after 250 at index 17. The flags 3 of
  // the empty entry hold both the 1 of entry 17 and the 2 of entry 21.
  const auto& list = rig.stand.magnifications;
  ASSERT_EQ(list.size(), 22u);
  EXPECT_EQ(list[0].text, "Empty");
  EXPECT_EQ(list[0].flags, 3);
  EXPECT_EQ(list[2].text, "1.25");
  EXPECT_EQ(list[17].text, "250");
  EXPECT_EQ(list[17].flags, 1);
  EXPECT_EQ(list[19].text, "0.63");
  EXPECT_EQ(list[21].text, "2");
  EXPECT_EQ(list[21].flags, 2);
}

TEST(StandLists, MakersFilterNamesFromTheTableTheModuleUses) {
  struct Case {
    int advanced;
    const char* names;
    int count;
    std::vector<std::string> expected;
  };
  // Names are split at commas and at blanks, and "-" or "--" turns into "Undefined". The returned
  // count, not the text, fixes the length: a count of 3 with the single name "R01" gives two empty
  // entries after it.
  const Case cases[] = {
      {0, "R01,R02,R03", 3, {"R01", "R02", "R03"}},
      {1, "--,R01 R02", 3, {"Undefined", "R01", "R02"}},
      {0, "-,R01,R02,R03", 2, {"Undefined", "R01"}},  // tokens beyond the count are ignored
      {0, "R01", 3, {"R01", "", ""}},
      {0, "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    WizardRig rig;
    rig.ScriptStand("KEV2");
    rig.kyr.On("FloAdvancedOrviaFilterNameHandling").Returns(c.advanced);
    rig.kyr.On("FloGetAllOrviaNames").Default(Result(c.count).Text("buf", c.names));
    ASSERT_TRUE(rig.stand.Init());
    EXPECT_EQ(rig.stand.orviaFilterNames, c.expected);
    // The list type has to match the handling the module reports: 5 for the advanced one, 4
    // otherwise. If the names were never asked for, at(0) throws and the test fails instead of
    // reading past the end.
    EXPECT_EQ(rig.kyr.CallsTo("FloGetAllOrviaNames").at(0).Arg("listType"), c.advanced != 0 ? "5" : "4");
  }
}

// ---- user settings

TEST(StandUserSettings, CodesMapToTheThreeSettingsAndBack) {
  // The table is read in both directions: code 3 has to load as {0, 1, 1}, and saving these
  // settings has to send 3 again.
  const std::pair<int, sundrell::UserSettings> table[] = {
      {1, {1, 0, 1}}, {2, {1, 0, 0}}, {3, {0, 1, 1}}, {4, {0, 1, 0}}};
  for (const auto& [code, settings] : table) {
    SCOPED_TRACE(code);
    WizardRig rig;
    rig.ScriptStand("KEV2");
    rig.kyr.On("KyrGetStandUserSettings").Returns(code);
    ASSERT_TRUE(rig.stand.Init());
    EXPECT_EQ(rig.stand.userSettings, settings);
    EXPECT_EQ(rig.stand.loadedUserSettings, settings);
    rig.kyr.ClearCalls();
    // Nothing has changed since the load, and the code is still sent: saving does not compare with
    // loadedUserSettings first.
    rig.stand.SaveUserSettings();
    EXPECT_EQ(rig.Calls("KyrSetStandUserSettings"), std::vector<std::string>{std::to_string(code)});
  }
}

// A code the wizard does not know, or one not read, gives settings that are
// none: no save, no restore writes them.
TEST(StandUserSettings, AnotherCodeIsNoSettingsAndAnOddCombinationSendsNothing) {
  for (const bool fails : {false, true}) {
    WizardRig rig;
    rig.ScriptStand("KEV2");
    // Valid settings, those of code 3, are put in beforehand. If Init left them standing after an
    // unknown or unread code, the save below would send 3 to the stand.
    rig.stand.userSettings = {0, 1, 1};
    if (fails)
      rig.kyr.On("KyrGetStandUserSettings").Default(Failure(10, 1, 523, "garbled"));
    else
      rig.kyr.On("KyrGetStandUserSettings").Returns(7);
    ASSERT_TRUE(rig.stand.Init());
    EXPECT_EQ(rig.stand.userSettings, sundrell::kUnreadUserSettings) << fails;
    EXPECT_EQ(rig.stand.loadedUserSettings, sundrell::kUnreadUserSettings) << fails;
    rig.kyr.ClearCalls();
    rig.stand.SaveUserSettings();
    EXPECT_EQ(rig.kyr.CallCount("KyrSetStandUserSettings"), 0) << fails;
  }
  WizardRig rig;
  rig.ScriptStand("KEV2");
  ASSERT_TRUE(rig.stand.Init());
  // This combination is in none of the four rows of the table above, so there is no code to send
  // and the call has to be left out.
  rig.stand.userSettings = {1, 1, 0};
  rig.stand.SaveUserSettings();
  EXPECT_EQ(rig.kyr.CallCount("KyrSetStandUserSettings"), 0);
  // A valid combination again, code 4, so that the call is really made and its failure reaches a
  // box.
  rig.stand.userSettings = {0, 1, 0};
  rig.kyr.On("KyrSetStandUserSettings").Default(Failure(10, 1, 510, "time-out"));
  rig.stand.SaveUserSettings();
  EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{"Logical microscope: time-out"});
}

// ---- list file and autofocus data

class StandFilesTest : public ::testing::Test {
 protected:
  // Binary mode here and in Read keeps the line ends as they are, which lets the tests compare
  // whole files character by character.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir.Path(name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir.Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  qztest::TempDir dir;
  WizardRig rig;
};

TEST_F(StandFilesTest, ListFileBelowTheMicFolderWithOneSeparator) {
  // The root comes bare, with a backslash and with a slash at its end. A separator at the end has
  // to be cut off before "\mic" is added, so all three give the same folder.
  for (const std::string& root : {dir.path(), dir.path() + "\\", dir.path() + "/"}) {
    SCOPED_TRACE(root);
    WizardRig r;
    r.kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", root));
    r.ScriptStand("KEV2");
    ASSERT_TRUE(r.stand.Init());
    const std::string trimmed = dir.path();
    EXPECT_EQ(r.stand.micFolder, trimmed + "\\mic");
    EXPECT_EQ(r.stand.listFile, trimmed + "\\mic\\fluochr.dat");
  }
}

TEST_F(StandFilesTest, FillComboFromListFile) {
  // Both sections promise one entry more than they hold: "Dyes" has NoE=3 but no E3, and "Broken"
  // has NoE=2 but no E2. The missing entry has to show up as "-" in the list.
  Write("fluochr.dat", "[Dyes]\nNoE=3\nE1=DAPI\nE2=FITC\n\n[Broken]\nNoE=2\nE1=Cy3\n");
  rig.stand.listFile = dir.Path("fluochr.dat");
  qzui::ControlView view;
  view.Declare(1, qzui::ControlKind::ComboBox);
  struct Case {
    const char* list;
    const char* current;
    int index;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Dyes", "FITC", 2, {"Undefined", "DAPI", "FITC", "-"}},
      {"Dyes", "DAPI", 1, {"Undefined", "DAPI", "FITC", "-"}},
      {"Dyes", "Cy5", -1, {"Undefined", "DAPI", "FITC", "-"}},
      {"Dyes", "Nicht definiert", 0, {"Undefined", "DAPI", "FITC", "-"}},
      {"Dyes", "--", 0, {"Undefined", "DAPI", "FITC", "-"}},
      {"Dyes", "Unbekannt", 0, {"Undefined", "DAPI", "FITC", "-"}},
      {"Dyes", "-", 3, {"Undefined", "DAPI", "FITC", "-"}},  // the default of a missing entry
      {"Broken", "Cy3", 1, {"Undefined", "Cy3", "-"}},
      {"Missing", "Undefined", 0, {"Undefined"}},
      {"Missing", "DAPI", -1, {"Undefined"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " " + c.current);
    // Puts an old line into the combo box before every fill; it must be gone afterwards, so the
    // fill has to empty the box first.
    view.AddString(1, "left over");
    EXPECT_EQ(rig.stand.FillComboFromListFile(c.list, c.current, view, 1), c.index);
    std::vector<std::string> lines;
    for (int i = 0; i < view.Count(1); ++i) lines.push_back(view.ItemText(1, i));
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(StandFilesTest, AutofocusOperDataReadAndWritten) {
  Write("af.dat", "[AutoFocusOperData]\nSystemType=Meteor\nDigitizerNumber=2\nVideoFormat=PAL\nROI=0 0 1 1\n");
  rig.kyr.On("GetZovServerData").Default(Result(1).Text("dst", dir.Path("af.dat")));
  ASSERT_TRUE(rig.stand.ReadAutofocusOperData());
  EXPECT_EQ(rig.stand.afSystemType, "Meteor");
  EXPECT_EQ(rig.stand.afDigitizerNumber, "2");
  EXPECT_EQ(rig.stand.afVideoFormat, "PAL");
  rig.stand.afDigitizerNumber = "3";
  ASSERT_TRUE(rig.stand.WriteAutofocusOperData());
  // Known keys are changed where they stand, and ROI, which the model does not touch, survives.
  // SystemNumber was not in the file, so it is added at the end, and it gets the digitizer's
  // number, 3.
  EXPECT_EQ(Read("af.dat"),
            "[AutoFocusOperData]\nSystemType=Meteor\nDigitizerNumber=3\nVideoFormat=PAL\nROI=0 0 1 1\n"
            "SystemNumber=3\n");
}

// A data file that a save's batch cannot write at its end is reported as
// the library reports a failed write, and the file stays as it was.
TEST_F(StandFilesTest, ADataFileASaveCannotWriteAtItsEndIsReportedAsAFailedWrite) {
  Write("tube.dat", "[Exits]\n");
  // Lets SetError run in the production library, so that the failed write leaves a real error
  // record for the stand's reporter to show.
  rig.kyr.PassThrough(rig.production, {"SetError"});
  const std::string file = dir.Path("tube.dat");
  // While the batch is open, a write only notes the change: the call below returns success
  // although the file on disk keeps its old content until CommitWrites.
  plat::ProfileWriteBatch batch;
  ASSERT_TRUE(plat::WritePrivateProfileString("Exits", "Exit1", "Camera", file.c_str()));
  // Moves the file aside and puts a folder in its place, which cannot be written as a file. The
  // moved file can then still be read, to show that the pending entry never reached it.
  ASSERT_EQ(::rename(file.c_str(), dir.Path("moved.dat").c_str()), 0);
  ASSERT_EQ(::mkdir(file.c_str(), 0777), 0);
  EXPECT_FALSE(rig.stand.CommitWrites(batch, qz::server::kTypeTube));
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].text, "Could not  write data into file " + file + ".");
  EXPECT_EQ(rig.recorded.messages.shown[0].caption,
            rig.strings.Text(sundrell::CStand::ModuleCaptionId(qz::server::kTypeTube)));
  EXPECT_EQ(Read("moved.dat"), "[Exits]\n");
  // The failed commit has dropped its pending write, so a second one has nothing to do and
  // succeeds. The change is not tried again and would have to be written anew.
  EXPECT_TRUE(rig.stand.CommitWrites(batch, qz::server::kTypeTube)) << "nothing is left to write";
}

TEST_F(StandFilesTest, AModelThatNeverReadWritesMinusOneForAllFourKeys) {
  // An empty file shows that the section is created when it is missing and in which order the keys
  // are written. The -1 is what the model holds before any read.
  Write("af.dat", "");
  rig.kyr.On("GetZovServerData").Default(Result(1).Text("dst", dir.Path("af.dat")));
  ASSERT_TRUE(rig.stand.WriteAutofocusOperData());
  EXPECT_EQ(Read("af.dat"),
            "[AutoFocusOperData]\nSystemType=-1\nDigitizerNumber=-1\nSystemNumber=-1\nVideoFormat=-1\n");
}

TEST_F(StandFilesTest, WithoutAutofocusDataFileNeitherOperationUsesAFile) {
  // Three ways of having no data file: the call returns 0, it names the file "NONE", or it gives
  // an empty name. All three must make reading and writing fail and leave the system type at -1.
  for (const FakeOutcome& outcome : {Result(0), Result(1).Text("dst", "NONE"), Result(1).Text("dst", "")}) {
    WizardRig r;
    // The test for "NONE" runs in the production library, so the real comparison decides and not a
    // scripted answer.
    r.kyr.PassThrough(r.production, {"TestNoneString"});
    r.kyr.On("GetZovServerData").Default(outcome);
    EXPECT_FALSE(r.stand.ReadAutofocusOperData());
    EXPECT_FALSE(r.stand.WriteAutofocusOperData());
    EXPECT_EQ(r.stand.afSystemType, "-1");
  }
}

}  // namespace
