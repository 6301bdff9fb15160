// The Information dialog on real kits through the logical microscope: the
// demo kit's camera exit is listed with its values, and a kit that has no
// tube optic by design shows its magnifications without an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/sheets/tube/tube_dialogs.h"
#include "control/stand_setup_data.h"
#include "control/tests/control_test_support.h"
#include "control/user_settings.h"
#include "platform/testsupport/qz_testsupport.h"
#include "platform/testsupport/temp_kit.h"

namespace {

using namespace pelvoran;

class InformationOnAKit : public ::testing::Test {
 protected:
  // Opens the kit the registry names and shows the dialog's values.
  void Open() {
    ASSERT_EQ(session.Open(), 1) << Boxes();
    ASSERT_EQ(data.Load(), 1) << Boxes();
    info.Create();
    info.SetLinks(SheetLinks{&settings, &session, &data, nullptr});
    info.InitList();
    info.UpdateValues();
  }
  std::string Boxes() const { return real.Boxes(); }
  std::vector<std::string> Column(int c) const {
    std::vector<std::string> cells;
    for (const auto& row : info.rows()) cells.push_back(row[static_cast<std::size_t>(c)]);
    return cells;
  }

  qztest::TestEnv env;
  pelvoran::testing::RealKitRig real;
  CMicSession& session = real.session;
  CMICINIdata settings{real.ui, env.dir().Path("micini.dat")};
  CStandSetupData data{session};
  CTubeInfoDlg info;
};

// The demo tube names its camera exit "Camera" (a photo-TV module with a
// 0.63x adapter and a 2/3" chip): it has its row, magnification and field.
TEST_F(InformationOnAKit, TheDemoKitsCameraExitIsListed) {
  qztest::TempKit::CopyKit(QZ_DEMO_KIT_DIR, env.dir().path());
  Open();
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Eyepieces", "Camera"}));
  ASSERT_EQ(info.rows().size(), 2u);
  EXPECT_NE(info.rows()[1][1], "not available");
  EXPECT_NE(info.rows()[1][1], "");
  EXPECT_NE(info.rows()[1][2].find("\xC2\xB5m"), std::string::npos) << info.rows()[1][2];
  EXPECT_EQ(info.view().Text(infoids::kMissing), "");
  EXPECT_EQ(Boxes(), "");
}

// The older upright stand's kit has no tube optic ([OpticalPath] names
// Null): no error, and the magnification of every exit.
TEST_F(InformationOnAKit, AKitWithoutTubeOpticShowsItsMagnificationsWithoutAnError) {
  qztest::ScriptedKit simulated{std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh", QZ_BIN_PARENT,
                                env.dir().Path("kit-sim"), "kev"};
  ASSERT_TRUE(simulated.ok()) << simulated.error();
  Open();
  EXPECT_EQ(session.tubeOptic, nullptr);
  EXPECT_EQ(info.view().Text(infoids::kMissing), "");
  EXPECT_EQ(info.view().Text(infoids::kTubeType).find("not enabled"), std::string::npos)
      << info.view().Text(infoids::kTubeType);
  ASSERT_FALSE(info.rows().empty());
  for (const auto& row : info.rows()) {
    EXPECT_NE(row[1], "") << row[0];
    EXPECT_NE(row[1], "not available") << row[0];
  }
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
