// The stereo control program's page model on a stereo stand whose focus
// drive and tube optic are served by Boq, on the simulated stereo line: it
// drives a focus and a zoom move through the production logical microscope
// and Boq.so.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ZOV/devices/boq/tests/boq_unit.h"
#include "ZOV/server_test_rigs/kit_on_simulator.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/kyr_api/testing/failed_open_texts.h"
#include "app_common/ui/testing/recording_services.h"
#include "logical_microscope/qz_kyr.h"
#include "stereo_control/sarvik.h"

namespace {

using Lines = std::vector<std::string>;

using SarvikOnBoqTest = boqtest::BoqKitTest;

// The stereo control on the production logical microscope, its boxes and
// timers recorded.
struct StereoControl {
  // Opens the dialog, which shows no box.
  void Start() {
    ASSERT_EQ(dialog.OnInitDialog(), 1);
    ASSERT_TRUE(recorded.messages.shown.empty()) << recorded.messages.shown.front().text;
  }
  // One tick of the dialog's timer.
  bool Tick() { return recorded.timers.Fire(sarvik::CSarvikDlg::kDialogId, sarvik::CSarvikDlg::kTimerId); }

  qz::ProductionKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  qzui::Services ui = recorded.view();
  sarvik::CSarvikDlg dialog{kyr, ui};
};

TEST_F(SarvikOnBoqTest, TheStereoControlMovesFocusAndZoomThroughBoq) {
  // Positions kept in the hand control units' first memories.
  ASSERT_TRUE(stand.sim().SetValue(71, "slot1", 1500));
  ASSERT_TRUE(stand.sim().SetValue(61, "slot1", 2500));
  StereoControl program;
  ASSERT_NO_FATAL_FAILURE(program.Start());
  sarvik::CSarvikDlg& dialog = program.dialog;
  qzui::testing::RecordingServices& recorded = program.recorded;
  EXPECT_TRUE(dialog.focusEnabled()) << "the focus names itself ORVIA BOQ 31/34";
  EXPECT_TRUE(dialog.zoomEnabled()) << "the zoom names itself ORVIA XJ16A";
  EXPECT_TRUE(dialog.focusHandUnitOpen());
  EXPECT_TRUE(dialog.zoomHandUnitOpen());
  EXPECT_EQ(dialog.view().Text(sarvik::ctl::kFocusMemory1), "1500 \xC2\xB5m");
  EXPECT_EQ(dialog.view().Text(sarvik::ctl::kZoomMemory1), "2.500 x");

  // The first memories are checked: go to both.
  stand.sim().ClearTranscript();
  dialog.OnFocusGo();
  EXPECT_EQ(Sent({"71045 ", "70 33 1000", "70 30 1500"}), (Lines{"71045 ", "70 33 1000", "70 30 1500"}));
  EXPECT_EQ(stand.sim().Value(70, "pos"), 1500);
  stand.sim().ClearTranscript();
  dialog.OnZoomGo();
  EXPECT_EQ(stand.HostLines(), (Lines{"61045 ", "60030 2500"}));
  EXPECT_EQ(stand.sim().Value(60, "pos"), 2500);

  // The timer shows both positions.
  ASSERT_TRUE(program.Tick());
  EXPECT_EQ(dialog.view().Text(sarvik::ctl::kFocusText), "1500");
  EXPECT_EQ(dialog.view().Text(sarvik::ctl::kZoomText), "2.500");

  // An objective of 1.6x goes to the zoom in thousandths.
  dialog.view().SetCurSel(sarvik::ctl::kObjective1List,
                          dialog.view().FindStringExact(sarvik::ctl::kObjective1List, -1, "1.60"));
  dialog.OnObjectiveStore();
  EXPECT_EQ(stand.sim().Value(60, "objective"), 1600);
  EXPECT_TRUE(recorded.messages.shown.empty()) << recorded.messages.shown.front().text;

  stand.sim().ClearTranscript();
  dialog.DestroyWindow();
  EXPECT_EQ(Sent({"70 12"}), Lines{"70 12"});
}

// The stereo line stops answering while the program runs: one box, which
// names the line and both units, no value shown or stored, the controls
// disabled; when the line answers again, the values and the controls come
// back.
TEST_F(SarvikOnBoqTest, AStereoLineThatStopsAnsweringIsShownOnceAndNothingFailedIsStored) {
  ASSERT_TRUE(stand.sim().SetValue(71, "slot1", 1500));
  StereoControl program;
  ASSERT_NO_FATAL_FAILURE(program.Start());
  sarvik::CSarvikDlg& dialog = program.dialog;
  qzui::testing::RecordingServices& recorded = program.recorded;
  ASSERT_TRUE(program.Tick());
  const std::string focusText = dialog.view().Text(sarvik::ctl::kFocusText);
  const std::string zoomText = dialog.view().Text(sarvik::ctl::kZoomText);
  ASSERT_NE(focusText, "-");
  ASSERT_EQ(zoomText, "1.000");

  stand.sim().SetSilent(true);
  for (int i = 0; i < qz::LineWatchKyrApi::kSilentAfter; ++i) program.Tick();
  ASSERT_EQ(recorded.messages.shown.size(), 1u) << "one box for the line";
  // No hardware went away: the stand does not answer on its line, neither
  // the focus nor the zoom.
  EXPECT_EQ(recorded.messages.shown[0].caption, "Connection to the stand");
  EXPECT_EQ(recorded.messages.shown[0].text,
            "No answer on the stand's line COM1 (" + stand.sim().slavePath() +
                ") from the focus drive and the zoom: their controls stay disabled until they answer again.\n\n" +
                qz::testing::kConnectionAdvice);
  EXPECT_EQ(dialog.view().Text(sarvik::ctl::kFocusText), "-");
  EXPECT_EQ(dialog.view().Text(sarvik::ctl::kZoomText), "-");
  for (qzui::ControlId id : {sarvik::ctl::kFocusPlus, sarvik::ctl::kFocusStore, sarvik::ctl::kFocusGo,
                             sarvik::ctl::kZoomPlus, sarvik::ctl::kZoomStore, sarvik::ctl::kPresetGo,
                             sarvik::ctl::kObjectiveStore}) {
    EXPECT_FALSE(dialog.view().IsEnabled(id)) << id;
  }
  dialog.OnFocusStore();  // memory 1 is checked
  EXPECT_EQ(dialog.view().Text(sarvik::ctl::kFocusMemory1), "1500 \xC2\xB5m");
  EXPECT_EQ(recorded.messages.shown.size(), 1u);

  stand.sim().SetSilent(false);
  program.Tick();
  EXPECT_EQ(dialog.view().Text(sarvik::ctl::kFocusText), focusText);
  EXPECT_EQ(dialog.view().Text(sarvik::ctl::kZoomText), zoomText);
  EXPECT_TRUE(dialog.view().IsEnabled(sarvik::ctl::kFocusStore));
  EXPECT_TRUE(dialog.view().IsEnabled(sarvik::ctl::kZoomPlus));
  EXPECT_EQ(stand.sim().Value(71, "slot1"), 1500) << "nothing failed was stored";
  EXPECT_EQ(recorded.messages.shown.size(), 1u);
  dialog.DestroyWindow();
}

// A noisy stereo line: 3 % of the replies lost or garbled at random while
// the timer runs with focus + held down. A reply lost or garbled is read
// again at the next tick: no box, no control disabled, the held move never
// stopped, and every position shown is one the stand holds (the zoom stays
// where it is; the focus shows a number).
TEST_F(SarvikOnBoqTest, ALostOrGarbledReplyIsReadAgainAtTheNextTick) {
  constexpr int kNoisyTicks = 200;
  StereoControl program;
  ASSERT_NO_FATAL_FAILURE(program.Start());
  sarvik::CSarvikDlg& dialog = program.dialog;
  qzui::testing::RecordingServices& recorded = program.recorded;
  ASSERT_TRUE(program.Tick());
  ASSERT_EQ(dialog.view().Text(sarvik::ctl::kZoomText), "1.000");

  stand.sim().SetFaultRate(0.03);
  dialog.SetPressed(sarvik::ctl::kFocusPlus, true);
  stand.sim().ClearTranscript();
  std::set<std::string> zoomShown;
  std::vector<std::string> focusNotANumber;
  std::set<qzui::ControlId> disabled;
  for (int i = 0; i < kNoisyTicks; ++i) {
    program.Tick();
    zoomShown.insert(dialog.view().Text(sarvik::ctl::kZoomText));
    const std::string focus = dialog.view().Text(sarvik::ctl::kFocusText);
    if (focus.empty() || focus.find_first_not_of("-0123456789") != std::string::npos || focus == "-")
      focusNotANumber.push_back(focus);
    for (qzui::ControlId id : {sarvik::ctl::kFocusPlus, sarvik::ctl::kFocusStore, sarvik::ctl::kZoomPlus,
                               sarvik::ctl::kZoomStore, sarvik::ctl::kPresetGo})
      if (!dialog.view().IsEnabled(id)) disabled.insert(id);
  }
  const std::vector<std::string> sent = stand.HostLines();
  stand.sim().SetFaultRate(0);
  const qzsim::RandomFaultCount faults = stand.sim().RandomFaults();
  EXPECT_GE(faults.lost, 4u);
  EXPECT_GE(faults.garbled, 4u);
  std::string boxes;
  for (const auto& box : recorded.messages.shown) boxes += "[" + box.caption + "] " + box.text + "\n";
  EXPECT_EQ(boxes, "") << faults.lost << " replies lost and " << faults.garbled << " garbled";
  EXPECT_EQ(zoomShown, std::set<std::string>{"1.000"});
  EXPECT_EQ(focusNotANumber, std::vector<std::string>{});
  EXPECT_EQ(disabled, std::set<qzui::ControlId>{});
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "70 12"), 0) << "the held move went on";
  dialog.SetPressed(sarvik::ctl::kFocusPlus, false);
  EXPECT_EQ(Sent({"70 12"}).back(), "70 12") << "let go, it stops";
  dialog.DestroyWindow();
}

// The objective stored in the zoom unit is what the next start shows (the
// stand has no turret to keep lens data), and Go on a memory the hand unit
// holds nothing in says so.
TEST_F(SarvikOnBoqTest, TheStoredObjectiveIsShownAfterARestartAndAnEmptyMemorySaysSo) {
  qz::ProductionKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  qzui::Services ui = recorded.view();
  {
    sarvik::CSarvikDlg first(kyr, ui);
    ASSERT_EQ(first.OnInitDialog(), 1);
    first.view().UserSelect(sarvik::ctl::kObjective1List,
                            first.view().FindStringExact(sarvik::ctl::kObjective1List, -1, "1.60"));
    first.view().UserClick(sarvik::ctl::kObjectiveStore);
    EXPECT_EQ(stand.sim().Value(60, "objective"), 1600);
    first.DestroyWindow();
  }
  sarvik::CSarvikDlg second(kyr, ui);
  stand.sim().ClearTranscript();
  ASSERT_EQ(second.OnInitDialog(), 1);
  const sarvik::CSarvikDlg& shown = second;
  const int selected = shown.view().CurSel(sarvik::ctl::kObjective1List);
  ASSERT_GE(selected, 0);
  EXPECT_EQ(shown.view().ItemText(sarvik::ctl::kObjective1List, selected), "1.60") << "what the zoom unit holds";
  second.view().UserClick(sarvik::ctl::kObjectiveStore);
  EXPECT_EQ(stand.sim().Value(60, "objective"), 1600) << "not overwritten";

  second.view().UserClick(sarvik::ctl::kFocusMemory1 + 1);  // memory 2: nothing stored
  stand.sim().ClearTranscript();
  second.view().UserClick(sarvik::ctl::kFocusGo);
  EXPECT_EQ(stand.HostLines(), Lines{"71046 "}) << "asked, nothing moved";
  ASSERT_EQ(recorded.messages.shown.size(), 1u);
  EXPECT_EQ(recorded.messages.shown[0].text, "Focus memory 2 is empty: no position is stored in it.");
  second.DestroyWindow();
}

}  // namespace
