// The control core on the bundled demo kit: every component in demo mode,
// opened through the real logical microscope.
#include <gtest/gtest.h>

#include <functional>

#include "app_common/procedures/procedure_engine.h"
#include "control/stand_setup_data.h"
#include "control/tests/control_test_support.h"
#include "platform/testsupport/file_replacements.h"
#include "platform/testsupport/temp_kit.h"
#include "platform/testsupport/test_env.h"

namespace {

// Copies the demo kit into a temporary directory for each test and drives the connection and the
// setup data on that copy, with message boxes recorded instead of shown. Tests that need the stand
// open the session themselves, and those of the setup data then load it from the open session.
// Results are checked through the library's getters or by loading again, and saves land in the
// copy, so tests share no kit files. TearDown closes the stand the session still holds.
class DemoKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root.empty());
    ErrorRecord ignored;
    production.KyrGetLastError(&ignored);
  }
  void TearDown() override {
    // Runs even when a fatal check ended the test early, so the stand may not have been opened; an
    // open one is closed before the members are destroyed.
    if (session.stand != nullptr) {
      std::uint32_t err = 0;
      production.KyrClo(session.stand, &err);
    }
  }

  std::string Boxes() {
    return qzui::testing::ShownBoxes(recorded.messages);
  }

  qztest::TestEnv env;
  // Needs env's directory, so it must stay declared after env: members are initialised in the
  // order of declaration.
  std::string root = qztest::TempKit::CopyKit(QZ_DEMO_KIT_DIR, env.dir().path());
  qz::ProductionKyrApi production;
  qzui::testing::RecordingServices recorded;
  pelvoran::ControlStringTable strings;
  qzui::Services ui{recorded.messages, recorded.beeper,  recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock, strings,       recorded.timers};
  pelvoran::testing::RecordingDialogs dialogs;
  pelvoran::CMicSession session{production, ui, dialogs};
};

TEST_F(DemoKitTest, ConnectsIdentifiesAndLoadsTheSetupDataWithoutAnError) {
  ASSERT_EQ(session.Open(), 1) << Boxes();
  EXPECT_EQ(session.standName, "KEV2");
  EXPECT_EQ(session.standType, 102);
  for (void* handle : {static_cast<void*>(session.turret), static_cast<void*>(session.focus),
                       static_cast<void*>(session.stage), static_cast<void*>(session.lamp1),
                       static_cast<void*>(session.lens), static_cast<void*>(session.tube),
                       static_cast<void*>(session.tubeOptic), static_cast<void*>(session.fluorescence),
                       static_cast<void*>(session.icTurret)})
    EXPECT_NE(handle, nullptr);
  EXPECT_GT(session.fluorescencePositions, 0);
  EXPECT_EQ(session.stageHardwareMode, 0);

  pelvoran::CStandSetupData data(session);
  EXPECT_EQ(data.Load(), 1);
  EXPECT_EQ(Boxes(), "");
  EXPECT_GT(data.holeCount, 0);
  EXPECT_EQ(data.objectives.size(), static_cast<std::size_t>(data.holeCount));
  EXPECT_EQ(data.positionNames.size(), static_cast<std::size_t>(session.fluorescencePositions));
  EXPECT_EQ(data.exits[1].exitName, "Eyepieces") << "the demo tube's visual exit";
  EXPECT_EQ(data.fluorochromeListPath, root + "\\mic\\fluochr.dat");
  std::uint32_t err = 0;
  EXPECT_EQ(production.KyrGetStandAckMode(session.stand, &err), 1) << "the connection leaves acknowledge on";
}

// The saved points are read and written in the stage's position unit: the
// kit's load and start positions lie inside its travel (the saved range in
// motor counts, through the axes' calibration) and the stage gets there.
TEST_F(DemoKitTest, SavedStagePointsLieInsideTheTravelAndAreReached) {
  ASSERT_EQ(session.Open(), 1) << Boxes();
  std::uint32_t err = 0;
  std::int32_t countsX = 0, countsY = 0;
  ASSERT_EQ(production.StgLoadRange(session.stage, &countsX, &countsY, &err), 1);
  // Axis 1 is x and axis 2 is y. The counts are converted first because saved points are compared
  // in position units; the results, 130000 and 85000, equal the upper ends the session keeps.
  const double travelX = production.StgMicronsFromControl(session.stage, 1, countsX, &err);
  const double travelY = production.StgMicronsFromControl(session.stage, 2, countsY, &err);
  EXPECT_EQ(travelX, 130000.0);
  EXPECT_EQ(travelY, 85000.0);
  // The connection keeps the travel of the stage's unit tables for the map.
  EXPECT_EQ(session.stageTravelLowX, 0);
  EXPECT_EQ(session.stageTravelLowY, 0);
  EXPECT_EQ(session.stageTravelHighX, 130000);
  EXPECT_EQ(session.stageTravelHighY, 85000);
  for (std::int32_t n : {0, 1}) {
    SCOPED_TRACE("point " + std::to_string(n));
    // Starts at -1 so that a coordinate the call left unwritten fails the lower-bound check.
    std::int32_t x = -1, y = -1;
    ASSERT_EQ(production.StgGetSavedPoint(session.stage, n, &x, &y, &err), 1);
    EXPECT_GE(x, 0);
    EXPECT_LE(x, travelX);
    EXPECT_GE(y, 0);
    EXPECT_LE(y, travelY);
    production.StgSetPosXY(session.stage, x, y, &err);
    EXPECT_EQ(production.StgGetPosX(session.stage, &err), x);
    EXPECT_EQ(production.StgGetPosY(session.stage, &err), y);
  }
}

TEST_F(DemoKitTest, SavedObjectiveDataReadsBackAfterAReload) {
  ASSERT_EQ(session.Open(), 1) << Boxes();
  pelvoran::CStandSetupData data(session);
  data.Load();
  ASSERT_FALSE(data.objectives.empty());
  pelvoran::ObjectiveRecord& r = data.objectives[0];
  r.phase = 3;
  r.apertDia = 95;  // beyond the library's range: stored as 90
  r.step = 2;
  std::uint32_t err = 0;
  // Open leaves mode 1, so mode 2 tells a save that restores the mode it found from one that just
  // sets 1 again.
  production.KyrSetStandAckMode(session.stand, 2, &err);
  EXPECT_EQ(data.SaveObjectiveData(0, 2), 1) << Boxes();
  EXPECT_EQ(production.KyrGetStandAckMode(session.stand, &err), 2);
  // Reads the records anew, so the checks see what was stored and not the values assigned above.
  data.LoadObjectiveData();
  EXPECT_EQ(data.objectives[0].phase, 3);
  EXPECT_EQ(data.objectives[0].apertDia, r.mag == 0 ? 0 : 90);
  EXPECT_EQ(data.objectives[0].step, 2);
  EXPECT_EQ(Boxes(), "");
}

TEST_F(DemoKitTest, SavingAnObjectiveWritesTheNosepiecesDataFileOnce) {
  ASSERT_EQ(session.Open(), 1) << Boxes();
  pelvoran::CStandSetupData data(session);
  data.Load();
  ASSERT_FALSE(data.objectives.empty());
  data.objectives[0].phase = 2;
  data.objectives[0].step = 1;
  data.objectives[0].apertDia = 25;
  // Into the data file (source 1): every datum of the hole.
  const int replaced = qztest::ReplacementsDuring(root + "/mic", [&] {
    EXPECT_EQ(data.SaveObjectiveData(0, 1), 1) << Boxes();
  })["turret_kev2.dat"];
  // Three fields changed but the file is replaced once; a replacement for each field would give 3,
  // and a save that wrote nothing would give 0.
  EXPECT_EQ(replaced, 1);
  std::int32_t value = 0;
  std::uint32_t err = 0;
  for (const auto& [key, expected] : {std::pair{"Phase", 2}, std::pair{"Step", 1}, std::pair{"ApertDia", 25}}) {
    // Source 1, position 1 is the record at index 0. The expected 2, 1 and 25 differ from each
    // other and from the initial 0, so a read that leaves value untouched fails.
    production.TurGetLensPosData(session.turret, 1, 1, key, &value, &err);
    EXPECT_EQ(value, expected) << key;
  }
  EXPECT_EQ(Boxes(), "");
}

TEST_F(DemoKitTest, SavingChangedFilterPositionsWritesTheFluorescenceDataFileOnce) {
  ASSERT_EQ(session.Open(), 1) << Boxes();
  pelvoran::CStandSetupData data(session);
  data.Load();
  data.LoadFluoPositionNames();
  data.LoadFluoPositionDescriptions();
  ASSERT_GE(data.positionDescriptions.size(), 2u);
  data.positionDescriptions[0] = "First changed";
  data.positionDescriptions[1] = "Second changed";
  const int replaced = qztest::ReplacementsDuring(root + "/mic", [&] {
    // The first list is empty, as only descriptions changed; the second holds positions counted
    // from 1, so {1, 2} stands for indexes 0 and 1.
    data.SaveFluoPositions({}, {1, 2});
  })["fluomod_kev2.dat"];
  EXPECT_EQ(replaced, 1);
  char text[256] = {};
  std::uint32_t err = 0;
  // Asked of the library and not of data, which holds the new text whether or not it was saved.
  production.FloGetPosDescription(session.fluorescence, 2, text, sizeof text, &err);
  EXPECT_STREQ(text, "Second changed");
  EXPECT_EQ(Boxes(), "");
}

// Asks for the configuration without opening the session: for the same "Trdiamod" one name is
// configured and the other is not, so both answers are covered.
TEST_F(DemoKitTest, ProcedureServicesReadTheLogicalConfiguration) {
  EXPECT_TRUE(qz::CUJO2VerfahrensUmschaltung::IsServerConfigured(production, "Trdiamod", "CONDENSER"));
  EXPECT_FALSE(qz::CUJO2VerfahrensUmschaltung::IsServerConfigured(production, "Trdiamod", "Trdia8"));
}

}  // namespace
