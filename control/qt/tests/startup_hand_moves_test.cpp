// The control program started on the kit of a simulated stand (the current
// upright stand and the simplest older stand) whose nosepiece, focus, lamp,
// stage and cube are changed by hand while the program starts: each right
// after the open read it, so that every later read of the start-up is
// answered from what the open read. After the start-up, and after further
// changes by hand between two ticks, the sheets show what the stand holds
// (the program's real sheets offscreen, the timers stepped by hand, the
// stand on a simulator of the test's own).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "control/qt/control_windows.h"
#include "control/qt/tests/program_on_kit.h"
#include "control/sheets/fluorescence/fluorescence_sheet.h"
#include "control/sheets/focus/focus_sheet.h"
#include "control/sheets/lamp/lamp_sheet.h"
#include "control/sheets/nosepiece/nosepiece_sheet.h"
#include "control/sheets/stage/stage_sheet.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"
#include "simulator/qz_simulator.h"
#include "ZOV/stand_link/answer_memo.h"

namespace {

using namespace pelvoran;

// A change by hand: a quantity of a unit, moved by `by` (or, for a
// position counted in steps, to another one) when the device takes a
// command of the code.
struct HandChange {
  const char* code;
  int unit;
  const char* key;
  std::int64_t by;
};

struct Stand {
  const char* name;
  std::vector<HandChange> duringStartUp;
  // Changed by hand between two ticks, alone: a value the polling reads
  // without a change poll before it (the stage map's position).
  std::vector<HandChange> afterStartUp;
  int nosepieceUnit;
};

void PrintTo(const Stand& stand, std::ostream* out) { *out << stand.name; }

class StartupHandMoves : public pelvoran::testing::OnSimulatedKit<Stand> {
 protected:
  std::int64_t Value(int unit, const char* key) {
    const std::optional<std::int64_t> v = stand_->Value(unit, key);
    EXPECT_TRUE(v.has_value()) << unit << " " << key;
    return v.value_or(0);
  }

  std::unique_ptr<qzsim::Simulator> stand_;
};

TEST_P(StartupHandMoves, TheSheetsShowWhatTheStandHoldsAfterItWasChangedByHandDuringTheStartUp) {
  const Stand& param = GetParam();
  const auto made = MakeKit(param.name);
  ASSERT_TRUE(made->ok()) << made->error();
  qzsim::SimulatorOptions options;
  options.motionScale = 0;
  std::string error;
  stand_ = qzsim::Simulator::Start(param.name, options, &error);
  ASSERT_NE(stand_, nullptr) << error;
  qztest::ScopedEnv com1("QZ_COMPORT_1", stand_->slavePath().c_str());

  const auto valueAfter = [this](const HandChange& c) {
    const std::int64_t now = Value(c.unit, c.key);
    return c.by == 0 ? (now == 1 ? 2 : 1) : now + c.by;
  };
  std::vector<std::pair<const HandChange*, std::int64_t>> changed;  // the value each change sets
  for (const HandChange& c : param.duringStartUp) {
    const std::int64_t to = valueAfter(c);
    ASSERT_TRUE(stand_->SetValueAt(c.code, c.unit, c.key, to)) << c.code;
    changed.emplace_back(&c, to);
  }

  pelvoran::testing::ProgramOnKit program(env.dir().Path("micini.dat"));
  CTest1Dlg& model = program.model();
  ASSERT_EQ(model.OnInitDialog(), 1);
  program.window.show();
  for (const auto& [c, to] : changed)
    EXPECT_EQ(Value(c->unit, c->key), to) << "changed by hand when " << c->code << " came";
  for (qzui::ControlId id : {mainids::kNosepieceButton, mainids::kFocusButton, mainids::kLampButton,
                             mainids::kStageButton, mainids::kFluorescenceButton}) {
    if (model.view().IsEnabled(id)) model.view().UserClick(id);
  }
  qzui::testing::ProcessEvents();

  CMicSession& session = model.session();
  qz::KyrApi& kyr = program.kyr;
  const auto expectShown = [&](const std::string& when) {
    SCOPED_TRACE(when);
    for (int tick = 0; tick < 3; ++tick) model.OnTimer();
    qzui::testing::ProcessEvents();
    // The values to compare with are read from the stand after a pause of
    // the line, after which no server answers from what it kept.
    std::this_thread::sleep_for(qzlink::AnswerMemo::kPause + std::chrono::milliseconds(100));
    std::uint32_t err = 0;
    if (auto* nosepiece = dynamic_cast<CTURsheet*>(model.nosepieceSheet())) {
      CTURno1& page = nosepiece->controlPage();
      const int hole = static_cast<int>(Value(param.nosepieceUnit, "pos"));
      EXPECT_EQ(page.view().CurSel(turids::kObjectiveTabs), page.TabOfHole(hole)) << "hole " << hole;
    }
    if (auto* focus = dynamic_cast<CZsheet*>(model.focusSheet())) {
      const std::int32_t position = kyr.ZdrGetPos(session.focus, 1, &err);
      ASSERT_EQ(err, 0u);
      EXPECT_EQ(focus->controlPage().position(), position);
    }
    if (auto* lamp = dynamic_cast<CLRsheet*>(model.lampSheet())) {
      const std::int32_t brightness = kyr.LmpGetBrightness(session.lamp1, &err);
      ASSERT_EQ(err, 0u);
      // The seven-segment text ends with a blank.
      EXPECT_EQ(lamp->controlPage().valueText(), lamp->controlPage().FormatValue(brightness) + " ");
    }
    if (auto* stage = dynamic_cast<CStageSheet*>(model.stageSheet())) {
      ASSERT_TRUE(stage->controlPage().map().IsCreated());
      const std::int32_t x = kyr.StgGetPosX(session.stage, &err);
      const std::int32_t y = kyr.StgGetPosY(session.stage, &err);
      ASSERT_EQ(err, 0u);
      EXPECT_EQ(stage->controlPage().map().positionX(), x);
      EXPECT_EQ(stage->controlPage().map().positionY(), y);
    }
    if (auto* fluorescence = dynamic_cast<CFLOsheet*>(model.fluorescenceSheet())) {
      CFLOcontrolPage& cubes = session.fluorescencePositions == 8
                                   ? static_cast<CFLOcontrolPage&>(fluorescence->control8Page())
                                   : fluorescence->controlPage();
      EXPECT_EQ(cubes.view().CurSel(floids::kCubeTabs), Value(78, "fb") - 1);
    }
  };
  expectShown("changed by hand during the start-up");

  // Changed by hand again while the program runs: the next ticks show it.
  for (const HandChange& c : param.afterStartUp) ASSERT_TRUE(stand_->SetValue(c.unit, c.key, valueAfter(c)));
  expectShown("changed by hand after the start-up");
  EXPECT_TRUE(program.recorded.messages.shown.empty()) << qzui::testing::ShownBoxes(program.recorded.messages);
  model.OnCancel();
}

INSTANTIATE_TEST_SUITE_P(
    Stands, StartupHandMoves,
    ::testing::Values(
        // The current upright stand: each unit right after its open read
        // it, when its report mask is switched off.
        Stand{"qzkev2",
              {{"76003", 76, "pos", 0},
               {"71003", 71, "pos", 1200},
               {"77003", 77, "intensity", 40},
               {"72003", 72, "pos", 5000},
               {"73003", 73, "pos", -3000},
               {"78003", 78, "fb", 0}},
              {{"", 72, "pos", 2000}, {"", 73, "pos", 1000}},
              76},
        // The simplest older stand: its open reads the nosepiece, its
        // identity, the lamp and the focus one after the other; the focus
        // step width is written last.
        Stand{"kem",
              {{"50020", 63, "pos", 0}, {"50008", 68, "intensity", 30}, {"50004", 60, "pos", 700}},
              {{"", 63, "pos", 0}},
              63}),
    [](const ::testing::TestParamInfo<Stand>& info) { return std::string(info.param.name); });

}  // namespace
