// The control program's inverted-stand services: the shared engine and
// condenser table behind the main dialog's interfaces, on the connection's
// handles, the stand setup data's names and the one error reporter.
#include <gtest/gtest.h>

#include "control/inverted_stand_services.h"
#include "control/tests/control_test_support.h"

namespace {

using qz::testing::FakeCall;
using qz::testing::FakeKyrApi;
using qz::testing::Failure;
using qz::testing::Result;

// Wires the two services to a fake microscope without opening a connection: handles, objective
// names, prism codes and filter names are put straight into the session and the setup data, and
// both services get the same context pointing at them. Tests script the fake's answers, call a
// service, then look at the recorded calls, the boxes or the service's own tables. The handle
// numbers match the module numbers looked up for stand commands, for example 3 for the nosepiece.
struct Ujo2Rig : pelvoran::testing::ControlRig {
  Ujo2Rig() {
    session.standType = 302;
    session.stand = FakeKyrApi::Handle<KyrHandle>(10);
    session.turret = FakeKyrApi::Handle<TurHandle>(3);
    session.transmittedLight = FakeKyrApi::Handle<TrdHandle>(9);
    session.lamp1 = FakeKyrApi::Handle<LmpHandle>(1);
    session.icTurret = FakeKyrApi::Handle<IctHandle>(12);
    session.fluorescence = FakeKyrApi::Handle<FloHandle>(8);
    session.stage = FakeKyrApi::Handle<StgHandle>(5);
    data.objectives.resize(6);
    const char* names[] = {"PL 5x/0.12", "PL 10x/0.25", "PH1 20x", "PH2 40x", "63x oil", "100x oil"};
    for (int i = 0; i < 6; ++i) data.objectives[static_cast<std::size_t>(i)].description = names[i];
    // Letters are looked up by code, and codes by disc position from 1: position 2 has code 4,
    // which gives "C", and position 3 has code 0, which gives "--".
    data.icPrismLetters = {"--", "H", "A", "B", "C", "D", "E", "F"};
    data.icPrismCodes = {1, 4, 0, 2};
    data.positionNames = {"DAPI", "FITC", "TRITC", "Cy5"};
    qzproc::ProcedureContext context{nullptr, &data, &session};
    procedures.SetContext(context);
    condenser.SetContext(context);
  }

  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const FakeCall& call : kyr.CallsTo("KyrByPass")) out.push_back(call.Arg("command"));
    return out;
  }

  pelvoran::CStandSetupData data{session};
  pelvoran::Ujo2ProcedureEngine procedures;
  pelvoran::Ujo2CondenserSettings condenser;
};

TEST(InvertedStandServices, ShowingAndHidingTheProcedureDialogTalksToTheStand) {
  Ujo2Rig rig;
  qzproc::ProcedureEngine& engine = rig.procedures;
  engine.MicSetDialogActive(true);
  engine.MicSetManualControl(false);
  engine.SetComeFromPP2(true);
  engine.SetDialogVisible(true);
  engine.MicResetAllPreferredMethods();
  engine.LoadFromMicroscopeOneTime();
  engine.SetDataLoaded(true);
  engine.MicSetDialogActive(false);
  const std::vector<std::string> commands = rig.Commands();
  // One command sets the dialog flag, six follow before the reset, six begin with the reset's
  // 82038, six with the load's 82039, and one sets the flag back: 20 in all. The check is fatal
  // because the indexes below reach 13.
  ASSERT_EQ(commands.size(), 1u + 6u + 6u + 6u + 1u);
  // The flag is inverted: an active dialog sends 0 and an inactive one sends 1, as the last
  // command shows.
  EXPECT_EQ(commands[0], "82044 0");
  EXPECT_EQ(std::vector<std::string>(commands.begin() + 1, commands.begin() + 7),
            (std::vector<std::string>{"84005 1", "85005 1", "82050 1", "84005 0", "85005 0", "82050 0"}));
  EXPECT_EQ(commands[7], "82038 1 -1");
  EXPECT_EQ(commands[13], "82039 1");
  EXPECT_EQ(commands.back(), "82044 1");
  for (const FakeCall& call : rig.kyr.CallsTo("KyrByPass"))
    EXPECT_EQ(call.Arg("handle"), FakeKyrApi::Describe(rig.session.stand));
  EXPECT_EQ(rig.kyr.CallsTo("StgSetManualControl").at(0).IntArg("on"), 0);
  EXPECT_TRUE(rig.procedures.engine().IsDataLoaded());
}

TEST(InvertedStandServices, ComponentNamesComeFromTheStandSetupData) {
  Ujo2Rig rig;
  rig.kyr.On("TurGetHardwareMode").Returns(0);
  rig.kyr.On("IctGetHardwareMode").Returns(1);
  rig.kyr.On("TurGetUpperLimit").Returns(6);
  rig.kyr.On("TurGetPos").Returns(3);
  rig.procedures.ReadComponentNames();
  qz::CUJO2VerfahrensUmschaltung& e = rig.procedures.engine();
  // Positions count from 1: objective 3 is the name at index 2, and filter cube 4 below is the
  // name at index 3.
  EXPECT_EQ(e.GetObjectiveName(3), "PH1 20x");
  EXPECT_EQ(e.GetObjectiveDescription(6), "100x oil");
  EXPECT_EQ(e.GetICDiscName(1), "H");
  EXPECT_EQ(e.GetICDiscName(2), "C");
  EXPECT_EQ(e.GetICDiscName(3), "--");
  EXPECT_EQ(e.GetFilterCubeName(4), "Cy5");
}

// A raw stand command that fails is shown as the error of the component
// its unit belongs to, not of the logical microscope: the procedure
// dialog's flag ("82044") is the condenser's.
TEST(InvertedStandServices, ErrorsGoToTheConnectionsReporterUnderTheComponentsCaption) {
  Ujo2Rig rig;
  rig.kyr.On("KyrByPass").Then(Failure(10, 1, 506, "The stand does not answer."));
  rig.procedures.MicSetDialogActive(true);
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.boxes()[0].text, "The stand does not answer.");
  EXPECT_EQ(rig.boxes()[0].caption, "Transmission light module");
  // The unit is the command's first two digits: 76 gives the nosepiece, 3, and 84 the transmitted
  // light, 9. An empty command names no unit and gives 10, the same as the stand's own 70.
  EXPECT_EQ(qz::ModuleOfStandCommand("76005 1"), 3);
  EXPECT_EQ(qz::ModuleOfStandCommand("78005 0"), 8);
  EXPECT_EQ(qz::ModuleOfStandCommand("85005 0"), 12);
  EXPECT_EQ(qz::ModuleOfStandCommand("84005 0"), 9);
  EXPECT_EQ(qz::ModuleOfStandCommand("70001"), 10);
  EXPECT_EQ(qz::ModuleOfStandCommand(""), 10);
}

TEST(InvertedStandServices, CondenserTableReadsAndAsksThroughTheConnection) {
  Ujo2Rig rig;
  rig.kyr.On("TrdGetTopLensType").Returns(2);
  rig.kyr.On("TrdGetCondDiskMinMaxPos").Default(Result(1).Out("lower", 1).Out("upper", 6));
  // The same spaced text answers for each disc position; the table drops the spaces, so position
  // 4, inside the range 1 to 6, reads "PH2".
  rig.kyr.On("TrdGetCondDiskPosFiltername").Default(Result(1).Text("buf", "P H 2"));
  qzproc::CondenserSettings& settings = rig.condenser;
  settings.LoadFromMicroscope();
  settings.WriteDebugReport();
  EXPECT_EQ(rig.condenser.table().GetCondensorHead(), 2);
  EXPECT_EQ(rig.condenser.table().GetDescription(2, 4), "PH2");

  // Must be queued before the save, which asks first; after a No the top lens type is not written.
  rig.recorded.messages.answers = {qzui::MessageResult::No};
  rig.condenser.table().SaveToMicroscope();
  ASSERT_EQ(rig.boxes().size(), 1u);
  EXPECT_EQ(rig.kyr.CallCount("TrdSetTopLensType"), 0);
}

TEST(InvertedStandServices, WithoutAConnectionTheServicesStayUnlinked) {
  pelvoran::Ujo2ProcedureEngine procedures;
  procedures.SetContext({});
  procedures.MicSetDialogActive(true);
  procedures.LoadFromMicroscopeOneTime();
  pelvoran::Ujo2CondenserSettings condenser;
  condenser.SetContext({});
  condenser.LoadFromMicroscope();
  // With an empty context there is no session to reach, so the calls above have to return without
  // one; the lamp value still comes back as 9000.
  EXPECT_EQ(procedures.engine().GetLampValue(1, qz::kMethodBF), 9000);
}

}  // namespace
