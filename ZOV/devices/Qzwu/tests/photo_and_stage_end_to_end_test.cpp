// The logical microscope with a photo unit (COM2) and an XY stage
// controller (COM1) on the simulator: KyrOpn binds Qzwu and Qzvud through
// the demo kit's maps without error 9, and the Photo and Stage components
// are driven through QZ_KYR's exports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/server_test_rigs/kit_on_simulator.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "logical_microscope/qz_kyr.h"
#include "platform/qzdefs.h"

namespace {

using Lines = std::vector<std::string>;
using qzh2test::LastErrorText;
using qzh2test::SourceFile;

// The stage's simulator comes with SimulatedStand, the photo unit's is started by hand in SetUp.
// Both must run, and the kit's files must be written, before a test calls KyrOpn, which reads the
// maps and opens both ports.
class PhotoAndStageEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stage.running());
    qzsim::SimulatorOptions options;
    options.motionScale = 0.0;
    std::string error;
    photo = qzsim::Simulator::Start("qzwu", options, &error);
    // A fatal failure in SetUp keeps the test body from running, so the later uses of photo need
    // no null check.
    ASSERT_TRUE(photo != nullptr) << error;
    // COM2 leads to the simulator through this variable, so it has to be set before KyrOpn opens
    // the port.
    photoPort = std::make_unique<qztest::ScopedEnv>("QZ_COMPORT_2", photo->slavePath().c_str());

    const qztest::TempKit& kit = stage.kit();
    kit.WriteFile("kyr.ini",
                  "[Configuration]\nStage=QZVUD COM1 1\nPhoto=QZWU COM2 1\n\n"
                  "[OpticalPath]\nImagePathCount=0\nImagePathDeviceCount=0\n\n"
                  "[GeneralSettings]\nMultipleInstances=None\n");
    kit.WriteFile("phys.ini",
                  "[Stage]\nQZVUD=UNI QZVUD S QzvudStage StageGlobal StageX$StageY\n"
                  "[Photo]\nQZWU=UNI QZWU S QzwuPhoto PhotoGlobal PhotoOper\n\n"
                  "[QzvudStage]\nServer=Qzvud.dll\nServerApi=mic\\qzvud.api\nServerData=mic\\stage.dat\n"
                  "GlobalData=mic\\stage.dat\nOperData=mic\\stage.dat\nNextLayer=None\n\n"
                  "[QzwuPhoto]\nServer=Qzwu.dll\nServerApi=mic\\qzwu.api\nServerData=mic\\photo.dat\n"
                  "GlobalData=mic\\photo.dat\nOperData=mic\\photo.dat\nNextLayer=None\n");
    kit.WriteFile("mic/qzvud.api", SourceFile("kit/mic/qzvud.api"));
    kit.WriteFile("mic/qzwu.api", SourceFile("kit/mic/qzwu.api"));
    // Timeout stands in front of the demo data, since a section header in the kit's file would
    // otherwise claim it for another section.
    stage.WriteDataFile("mic/stage.dat", "Timeout=300\n\n" + SourceFile("kit/mic/stage_kev2.dat"));
    stage.WriteDataFile("mic/photo.dat", "Timeout=300\n\n" + SourceFile("kit/mic/photo.dat"));
    ErrorRecord ignored{};
    KyrGetLastError(&ignored);
  }

  qzh2test::SimulatedStand stage{"qzvud"};
  std::unique_ptr<qzsim::Simulator> photo;
  // Declared after photo and so destroyed before it: the variable goes while the simulator it
  // points to still exists.
  std::unique_ptr<qztest::ScopedEnv> photoPort;
  std::uint32_t err = 0;
};

TEST_F(PhotoAndStageEndToEndTest, KyrOpnBindsBothServersAndDrivesTheirComponents) {
  KyrHandle* mic = KyrOpn(&err);
  ASSERT_NE(mic, nullptr) << LastErrorText();
  ASSERT_EQ(err, 0u) << LastErrorText();
  EXPECT_EQ(stage.HostLines(), (Lines{"  ", "10001", "100351", "10018", "10016", "10017"}))
      << "identified, told the acknowledge, status and position read";
  EXPECT_EQ(photo->transcript().HostLines(), Lines{"  "});

  // The handles come back untyped; the names are the keys under [Configuration] in kyr.ini, and
  // each cast has to match its component.
  auto* xy = static_cast<StgHandle*>(KyrGetComponentHandle(mic, "Stage", &err));
  auto* pho = static_cast<PhoHandle*>(KyrGetComponentHandle(mic, "Photo", &err));
  ASSERT_NE(xy, nullptr);
  ASSERT_NE(pho, nullptr);

  // The stage, in micrometres of the data file (4 counts each).
  stage.sim().ClearTranscript();
  // At 4 counts per micrometre, 1000 and 2000 go out as 4000 and 8000; the result is in
  // micrometres again.
  EXPECT_EQ(StgSetPos(xy, 1000, 2000, &err), qz::MakeValuePair(1000, 2000));
  EXPECT_EQ(err, 0u) << LastErrorText();
  EXPECT_EQ(stage.sim().Value(10, "x"), 4000);
  EXPECT_EQ(stage.sim().Value(10, "y"), 8000);
  // Changes the simulator directly, past the server: 4000 counts read back as 1000, while the
  // program had set 2000.
  ASSERT_TRUE(stage.sim().SetValue(10, "y", 4000));  // moved by hand
  EXPECT_EQ(StgGetPos(xy, &err), qz::MakeValuePair(1000, 1000));
  std::int32_t changed[3] = {-1, -1, -1};
  EXPECT_EQ(StgGetChg(xy, &changed[0], &changed[1], &changed[2], &err), 1);
  EXPECT_EQ(changed[0], 2) << "set by the program";
  EXPECT_EQ(changed[1], 1) << "by hand";
  EXPECT_EQ(StgSetSpeed(xy, 100, 0, &err), 1);
  // The whole exchange since the transcript was cleared, in call order: it begins with 10002 and
  // the target in counts and ends with 10008 and the speed 100.
  EXPECT_EQ(stage.HostLines(),
            (Lines{"100024000 8000", "10016", "10017", "10019", "10016", "10017", "10018", "10008100"}));
  EXPECT_EQ(err, 0u) << LastErrorText();

  // A stage at its upper X end switch.
  ASSERT_TRUE(stage.sim().SetValue(10, "x", 1000000));
  EXPECT_EQ(StgGetHrdwError(xy, &err), qz::kErrStageUpperX);
  EXPECT_EQ(err, 1u);
  // The flag still holds the 1 of the end switch; cleared so that the next check for 0 judges only
  // the calls from here on.
  err = 0;
  char version[16] = {};
  EXPECT_EQ(StgGetVersion(xy, version, sizeof version, &err), 1);
  EXPECT_STREQ(version, "V1.4");

  // The photo unit.
  photo->ClearTranscript();
  EXPECT_EQ(PhoDefAsa(pho, 25, &err), 1);
  EXPECT_EQ(PhoAsaStat(pho, &err), 25);
  // Kind 1 sends the value with three decimals, 0.050. Kind 2 below sends no value, and its 0.0 is
  // ignored: the result is the 0.05 set here.
  EXPECT_EQ(PhoDefSens(pho, 1, 0.05, &err), 0.05);
  EXPECT_EQ(PhoDefSens(pho, 2, 0.0, &err), 0.05);
  // Slot and sensitivity are padded to two digits on the line, so 5, 3, 7 become 05 3 07.
  EXPECT_EQ(PhoFilmStore(pho, 5, 3, 7, "X", &err), 1);
  std::int32_t value = -1;
  std::int32_t sensitivity = -1;
  char film[21] = {};
  EXPECT_EQ(PhoFilmRecall(pho, 5, &value, &sensitivity, film, &err), 1);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(sensitivity, 7);
  EXPECT_STREQ(film, "X");
  EXPECT_EQ(err, 0u) << LastErrorText();
  EXPECT_EQ(photo->transcript().HostLines(), (Lines{"1104225", "11008", "1105410.050", "110542", "11067 05 3 07 X",
                                                    "11068 05 " + std::string(24, '0')}));

  // Refused before anything is sent; and a tag the unit has no command for.
  photo->ClearTranscript();
  // One above the highest accepted value, 40. The transcript checked at the end shows that neither
  // this call nor the next reached the unit.
  EXPECT_EQ(PhoDefAsa(pho, 41, &err), 0);
  EXPECT_EQ(err, 1u);
  ErrorRecord record{};
  KyrGetLastError(&record);
  EXPECT_EQ(record.module, 11);
  EXPECT_EQ(record.number, qz::kErrBadParameter);
  // Returns 1 although it fails, so only err and the error record tell the caller.
  EXPECT_EQ(PhoKalZoom(pho, 1, &err), 1);
  EXPECT_EQ(err, 1u);
  KyrGetLastError(&record);
  EXPECT_EQ(record.number, qz::kErrNotImplemented);
  EXPECT_TRUE(photo->transcript().HostLines().empty());

  err = 0;
  KyrClo(mic, &err);
  EXPECT_EQ(err, 0u) << LastErrorText();
}

}  // namespace
