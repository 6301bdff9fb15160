// The control program's start on a copy of the demo kit whose setup wizard
// was ended while it restored the original settings: the restore is
// offered before the main dialog opens the microscope, Yes finishes it (its
// writes made through the logical microscope, the data file put back), No
// leaves the kit as it is; a kit without one asks nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/setup_data/setup_restore.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/kit_stand_change.h"
#include "control/startup.h"
#include "platform/paths.h"
#include "platform/testsupport/temp_kit.h"
#include "platform/testsupport/test_env.h"

namespace {

using qz::testing::Result;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr const char* kOffer =
    "Restore Original Settings: The setup wizard was ended while it restored the original settings (begun "
    "2024-05-01 10:20)";

// A journal as a restore ended on the way leaves it: the data file it had
// still to put back changed, and a write of the first objective's
// magnification (6 in the demo kit) still to make.
struct LeftRestore {
  explicit LeftRestore(const std::string& kitRoot) : root(kitRoot) {
    lensBefore = Bytes(lens);
    turretBefore = Bytes(turret);
    std::ofstream(lens, std::ios::binary) << "changed by the setup\n";
    qzsetup::RestorePlan plan;
    plan.stand = "KEV2";
    plan.started = "2024-05-01 10:20";
    plan.writes = {{"TurSetLensPosData", "Turret", {"1", "1", "Mag", "7"}, "\"Mag\" of objective 1"}};
    plan.files = {{lens, lensBefore}};
    std::ofstream(journal, std::ios::binary) << qzsetup::EncodeRestorePlan(plan);
  }
  std::string root;
  std::string lens = root + "/mic/lens_kev2.dat";
  std::string turret = root + "/mic/turret_kev2.dat";
  std::string journal = plat::MapPath(qzsetup::SetupRestoreJournalPath(root));
  std::string lensBefore;
  std::string turretBefore;
};

TEST(SetupRestoreAtStart, OfferedBeforeTheMainDialogFinishedWithYesLeftAsItIsWithNo) {
  for (qzui::MessageResult answer : {qzui::MessageResult::Yes, qzui::MessageResult::No}) {
    const bool yes = answer == qzui::MessageResult::Yes;
    SCOPED_TRACE(yes ? "Yes" : "No");
    qztest::TestEnv env;
    const std::string root = qztest::TempKit::CopyKit(QZ_DEMO_KIT_DIR, env.dir().path());
    ASSERT_FALSE(root.empty());
    const LeftRestore left(root);
    ASSERT_FALSE(left.lensBefore.empty());
    ASSERT_EQ(left.turretBefore.find("O1=1,1,731003,7,0,"), std::string::npos) << "the demo kit changed";

    qz::ProductionKyrApi kyr;
    qzui::testing::RecordingServices recorded;
    recorded.messages.answers = {answer};
    pelvoran::CTest1App app(kyr, recorded.processes, recorded.messages);
    std::size_t boxesBeforeTheDialog = 0;
    bool dialogRan = false;
    EXPECT_EQ(app.InitInstance([&] {
      dialogRan = true;
      boxesBeforeTheDialog = recorded.messages.shown.size();
    }),
              0);
    EXPECT_TRUE(dialogRan);
    const std::string shown = qzui::testing::ShownBoxes(recorded.messages);
    EXPECT_EQ(shown.rfind(kOffer, 0), 0u) << shown;
    EXPECT_EQ(boxesBeforeTheDialog, recorded.messages.shown.size()) << shown;
    EXPECT_FALSE(std::filesystem::exists(left.journal));
    if (yes) {
      EXPECT_NE(shown.find("Restore Original Settings: The restore of the original settings was finished.\n"),
                std::string::npos)
          << shown;
      EXPECT_EQ(Bytes(left.lens), left.lensBefore);
      EXPECT_NE(Bytes(left.turret).find("O1=1,1,731003,7,0,"), std::string::npos) << Bytes(left.turret);
    } else {
      EXPECT_EQ(recorded.messages.shown.size(), 1u) << shown;
      EXPECT_EQ(Bytes(left.lens), "changed by the setup\n");
      EXPECT_EQ(Bytes(left.turret), left.turretBefore);
    }
    // Once finished or dropped, the next start says nothing.
    recorded.messages.shown.clear();
    pelvoran::CTest1App next(kyr, recorded.processes, recorded.messages);
    next.InitInstance([] {});
    EXPECT_TRUE(recorded.messages.shown.empty()) << qzui::testing::ShownBoxes(recorded.messages);
  }
}

TEST(SetupRestoreAtStart, AKitWithoutALeftRestoreAsksNothing) {
  qztest::TestEnv env;
  const std::string root = qztest::TempKit::CopyKit(QZ_DEMO_KIT_DIR, env.dir().path());
  ASSERT_FALSE(root.empty());
  qz::ProductionKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  pelvoran::CTest1App app(kyr, recorded.processes, recorded.messages);
  bool dialogRan = false;
  app.InitInstance([&] { dialogRan = true; });
  EXPECT_TRUE(dialogRan);
  EXPECT_TRUE(recorded.messages.shown.empty()) << qzui::testing::ShownBoxes(recorded.messages);
  EXPECT_FALSE(std::filesystem::exists(plat::MapPath(qzsetup::SetupRestoreJournalPath(root))));
}

// A stereo stand is handed over after the offer: the kit's settings are
// the wizard's whichever program drives the stand next. No opens nothing.
TEST(SetupRestoreAtStart, AStereoKitIsOfferedItBeforeTheHandOver) {
  qztest::TestEnv env;
  const std::string root = qztest::TempKit::CopyKit(QZ_DEMO_KIT_DIR, env.dir().path());
  ASSERT_FALSE(root.empty());
  const LeftRestore left(root);
  qz::testing::FakeKyrApi kyr;
  kyr.On("GetKyrStand").Default(Result(1).Text("dst", "XJ-SERIES 2"));
  kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", root));
  qzui::testing::RecordingServices recorded;
  recorded.messages.answers = {qzui::MessageResult::No};
  std::size_t startedAtTheOffer = 99;
  recorded.messages.onShow = [&](const qzui::MessageRequest&) {
    startedAtTheOffer = recorded.processes.started.size();
  };
  pelvoran::CTest1App app(kyr, recorded.processes, recorded.messages, [](const std::string&) { return false; });
  app.InitInstance([] { ADD_FAILURE() << "no main dialog on a stereo stand"; });
  const std::string shown = qzui::testing::ShownBoxes(recorded.messages);
  EXPECT_EQ(shown.rfind(kOffer, 0), 0u) << shown;
  EXPECT_EQ(startedAtTheOffer, 0u);
  ASSERT_EQ(recorded.processes.started.size(), 1u);
  EXPECT_EQ(kyr.CallCount("KyrOpn"), 0);
  EXPECT_FALSE(std::filesystem::exists(left.journal));
}

}  // namespace

namespace {

// A change of the kit's files and the stand that a kill left half made, on
// the demo kit: offered at the start before the main dialog (naming what
// may differ); Yes puts back the data file and the setting, No leaves both
// and does not ask again; a mark that cannot be read is said and dropped.
TEST(KitChangeAtStart, OfferedBeforeTheMainDialogPutBackWithYesLeftWithNo) {
  for (qzui::MessageResult answer : {qzui::MessageResult::Yes, qzui::MessageResult::No}) {
    const bool yes = answer == qzui::MessageResult::Yes;
    SCOPED_TRACE(yes ? "Yes" : "No");
    qztest::TestEnv env;
    const std::string root = qztest::TempKit::CopyKit(QZ_DEMO_KIT_DIR, env.dir().path());
    ASSERT_FALSE(root.empty());
    const std::string turret = root + "/mic/turret_kev2.dat";
    const std::string before = Bytes(turret);
    ASSERT_EQ(before.find("O1=1,1,731003,7,0,"), std::string::npos) << "the demo kit changed";
    std::ofstream(turret, std::ios::binary) << before << "; half written\n";
    qzsetup::RestorePlan plan;
    plan.stand = "KEV2";
    plan.started = "2024-05-01 10:20";
    plan.writes = {{"TurSetLensPosData", "Turret", {"1", "1", "Mag", "7"}, "the objective data of hole 1"}};
    plan.files = {{turret, before}};
    const std::string journal = plat::MapPath(qzsetup::SetupRestoreJournalPath(root, pelvoran::kKitChangeJournal));
    std::ofstream(journal, std::ios::binary) << qzsetup::EncodeRestorePlan(plan);

    qz::ProductionKyrApi kyr;
    qzui::testing::RecordingServices recorded;
    recorded.messages.answers = {answer};
    pelvoran::CTest1App app(kyr, recorded.processes, recorded.messages);
    std::size_t boxesBeforeTheDialog = 0;
    app.InitInstance([&] { boxesBeforeTheDialog = recorded.messages.shown.size(); });
    const std::string shown = qzui::testing::ShownBoxes(recorded.messages);
    EXPECT_EQ(boxesBeforeTheDialog, recorded.messages.shown.size()) << shown;
    EXPECT_NE(shown.find("may differ in:\n- the objective data of hole 1"), std::string::npos) << shown;
    EXPECT_FALSE(std::filesystem::exists(journal));
    if (yes) {
      EXPECT_NE(shown.find("hold what they held before the change"), std::string::npos) << shown;
      // The setting written (the demo kit's nosepiece keeps it in the file),
      // then the file put back as it was.
      EXPECT_EQ(Bytes(turret), before);
    } else {
      EXPECT_EQ(recorded.messages.shown.size(), 1u) << shown;
      EXPECT_NE(Bytes(turret).find("; half written"), std::string::npos);
    }
    recorded.messages.shown.clear();
    pelvoran::CTest1App next(kyr, recorded.processes, recorded.messages);
    next.InitInstance([] {});
    EXPECT_TRUE(recorded.messages.shown.empty()) << qzui::testing::ShownBoxes(recorded.messages);
  }

  qztest::TestEnv env;
  const std::string root = qztest::TempKit::CopyKit(QZ_DEMO_KIT_DIR, env.dir().path());
  const std::string journal = plat::MapPath(qzsetup::SetupRestoreJournalPath(root, pelvoran::kKitChangeJournal));
  std::ofstream(journal, std::ios::binary) << "cut short";
  qz::ProductionKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  pelvoran::CTest1App app(kyr, recorded.processes, recorded.messages);
  app.InitInstance([] {});
  ASSERT_EQ(recorded.messages.shown.size(), 1u);
  EXPECT_EQ(recorded.messages.shown[0].icon, qzui::MessageIcon::Warning);
  EXPECT_NE(recorded.messages.shown[0].text.find("cannot be read"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(journal));
}

}  // namespace
