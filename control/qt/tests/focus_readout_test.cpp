// The focus sheet's readout on the kits of simulated stands of each family
// with a focus drive, through the program's main dialog with its real
// sheets (offscreen, the timers stepped by hand), the stand on a simulator
// of the test's own that takes the line's time: the focus turned by hand
// is shown at the next tick of the main timer, with the position of the
// reply that tick read: the readout asks for it once and shows that answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "control/qt/control_windows.h"
#include "control/qt/tests/program_on_kit.h"
#include "control/sheets/focus/focus_sheet.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"
#include "logical_microscope/qz_kyr.h"
#include "simulator/qz_simulator.h"

namespace {

using namespace pelvoran;

struct Stand {
  const char* name;
  int focusUnit;  // the simulator's unit of the focus drive
};

class FocusReadout : public pelvoran::testing::OnSimulatedKit<Stand> {
 protected:
  // The lines the host sent since the last look.
  std::vector<std::string> Sent() {
    std::vector<std::string> lines = stand_->transcript().HostLines();
    std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(seen_), lines.end());
    seen_ = lines.size();
    return fresh;
  }

  std::unique_ptr<qzsim::Simulator> stand_;
  std::size_t seen_ = 0;
};

TEST_P(FocusReadout, ShowsTheAnswerOfTheTicksOneQuestion) {
  const Stand& param = GetParam();
  const auto made = MakeKit(param.name);
  ASSERT_TRUE(made->ok()) << made->error();
  // The kit's stand on a simulator of the test's own, turned by hand below.
  qzsim::SimulatorOptions options;
  options.lineTime = true;
  std::string error;
  stand_ = qzsim::Simulator::Start(param.name, options, &error);
  ASSERT_NE(stand_, nullptr) << error;
  qztest::ScopedEnv com1("QZ_COMPORT_1", stand_->slavePath().c_str());

  pelvoran::testing::ProgramOnKit program(env.dir().Path("micini.dat"));
  CTest1Dlg& model = program.model();
  ASSERT_EQ(model.OnInitDialog(), 1);
  auto* focus = dynamic_cast<CZsheet*>(model.focusSheet());
  ASSERT_NE(focus, nullptr);
  model.view().UserClick(mainids::kFocusButton);
  for (int i = 0; i < 3; ++i) model.OnTimer();
  CZcontrol& page = focus->controlPage();
  const int before = page.position();
  const std::string shownBefore = page.displayText();

  // How often a tick asks for the position when nothing changed.
  Sent();
  model.OnTimer();
  const std::vector<std::string> idle = Sent();
  const std::int64_t absolute = *stand_->Value(param.focusUnit, "pos");
  for (const std::int64_t by : {1200, -450, 70}) {
    SCOPED_TRACE(by);
    ASSERT_TRUE(stand_->SetValue(param.focusUnit, "pos", absolute + by));
    Sent();
    model.OnTimer();
    const std::vector<std::string> tick = Sent();
    // What the stand holds now, asked directly; its first line asks the position.
    std::uint32_t err = 0;
    const std::int32_t now = program.kyr.ZdrGetPos(model.session().focus, ZDR_POS_RELATIVE_TO_UPPER, &err);
    ASSERT_EQ(err, 0u);
    const std::vector<std::string> direct = Sent();
    ASSERT_FALSE(direct.empty());
    EXPECT_NE(now, before);
    EXPECT_EQ(page.position(), now) << "the position the tick read";
    EXPECT_NE(page.displayText(), shownBefore);
    EXPECT_EQ(std::count(tick.begin(), tick.end(), direct.front()),
              std::count(idle.begin(), idle.end(), direct.front()) + 1)
        << "\"" << direct.front() << "\": the readout asks for the position once";
    const std::string shown = page.displayText();
    model.OnTimer();
    EXPECT_EQ(page.displayText(), shown) << "nothing new a tick later";
  }
  EXPECT_TRUE(program.recorded.messages.shown.empty());
  model.OnCancel();
}

INSTANTIATE_TEST_SUITE_P(Stands, FocusReadout,
                         ::testing::Values(Stand{"qzkev2", 71}, Stand{"qz5000", 71}, Stand{"revar2", 71},
                                           Stand{"kev", 60}),
                         [](const ::testing::TestParamInfo<Stand>& info) { return std::string(info.param.name); });

}  // namespace
