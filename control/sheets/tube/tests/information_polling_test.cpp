// The Information dialog under the main dialog: a failing magnification
// read shows no error box while polling is off, and none behind an open one.
#include <gtest/gtest.h>

#include "control/sheets/tube/tube_dialogs.h"
#include "control/shell/main_dialog.h"
#include "control/shell/tests/shell_test_support.h"

namespace pelvoran {
namespace {

TEST(InformationUnderTheMainDialog, NoBoxWhilePollingIsOffOrABoxIsOpen) {
  testing::ShellRig rig;
  ASSERT_EQ(rig.Start(), 1);
  CTest1Dlg& main = *rig.dlg;
  main.session().tubeCode = 1;
  main.setupData().topMagnification = 1;
  main.setupData().currentMagnification = 10;
  main.setupData().exits[1].present = 1;
  main.setupData().exits[1].exitName = "VIS_EXIT";
  CTubeInfoDlg info;
  info.Create();
  info.SetLinks(SheetLinks{&main.userSettings(), &main.session(), &main.setupData(), &main});
  info.InitList();
  rig.kyr.On("TubGetMag").Default(qz::testing::Failure(7, 3, 12, "no magnification").Returns(-1.0));
  const auto boxes = [&] { return static_cast<int>(rig.recorded.messages.shown.size()); };

  main.SuspendPolling();
  const int before = boxes();
  info.UpdateValues();
  EXPECT_EQ(boxes(), before);
  EXPECT_EQ(info.rows()[0][1], "not available");

  // With polling on each failing read is reported; while its box is up the
  // timer's refresh shows none (the reporter turns polling off meanwhile).
  main.ResumePolling();
  int nested = 0;
  rig.recorded.messages.onShow = [&](const qzui::MessageRequest&) {
    ++nested;
    if (nested == 1) info.UpdateValues();
  };
  info.UpdateValues();
  EXPECT_EQ(boxes(), before + 3);  // the top and left exits of the zoom tube, and the visual exit
  EXPECT_EQ(nested, 3);
  EXPECT_EQ(main.pollingEnabled, 1);
}

}  // namespace
}  // namespace pelvoran
