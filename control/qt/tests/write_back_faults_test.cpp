// The control program's pages that read what the stand keeps and write it
// back (on closing, on OK, or with a change of one value that carries the
// others), on the kits of simulated stands, through the program's main
// dialog with its real sheets (offscreen), the stand on a simulator of the
// test's own: one reply to a read of the page lost, or garbled, and the
// user's way to the write-back taken. What the stand holds for that read
// stays as it was; where the user asked for a write that cannot include it,
// a box says so.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_common/procedure_pages/method_tab.h"
#include "app_common/procedure_pages/procedure_sheet.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "control/qt/tests/program_on_kit.h"
#include "control/sheets/inverted/inverted_sheets.h"
#include "control/shell/main_setup.h"
#include "simulator/qz_simulator.h"
#include "simulator/read_faults.h"

namespace {

using namespace pelvoran;

// The program and its stand, for a page's steps.
struct OnStand {
  qzsim::Simulator& stand;
  pelvoran::testing::ProgramOnKit& program;
  CTest1Dlg& model;
};

// The value of "key" of unit "[UnitNN]" in a stand's state; empty when it
// has none.
std::string StateValue(const std::string& state, int unit, const std::string& key) {
  const std::string section = "[Unit" + std::to_string(unit) + "]\n";
  std::size_t at = state.find(section);
  if (at == std::string::npos) return {};
  const std::size_t end = std::min(state.find("\n[", at + 1), state.size());
  at = state.find("\n" + key + "=", at);
  if (at == std::string::npos || at > end) return {};
  at += key.size() + 2;
  return state.substr(at, state.find('\n', at) - at);
}

qz::CUJO2ProcedureSwitchPS& ProcedureSheet(OnStand& run) {
  auto* sheet = dynamic_cast<Ujo2ProcedureSheet*>(run.model.procedureSheet());
  EXPECT_NE(sheet, nullptr);
  return *sheet->procedureSheet();
}

// The nosepiece position in the light path.
std::string ObjectiveInPlace(qzsim::Simulator& stand) { return std::to_string(stand.Value(76, "pos").value_or(1)); }

// The handwheel's direction changed on the main setup dialog, and OK: the
// stand's code carries the keys' sides too.
void ChangeTheHandwheelAndOk(OnStand& run) {
  qzui::ControlView& view = run.model.mainSetup().view();
  view.UserSelect(setupids::kHandwheel, view.CurSel(setupids::kHandwheel) == 1 ? 0 : 1);
  view.UserClick(setupids::kOk);
}

struct WriteBackPage {
  const char* name;
  const char* stand;
  // The start of the reply that is lost or garbled, given the stand.
  std::function<std::string(qzsim::Simulator&)> reply;
  // What the stand keeps of it: unit and key of its state.
  int unit;
  std::function<std::string(qzsim::Simulator&)> key;
  std::function<void(qzsim::Simulator&)> prepare;  // what the stand holds first (none: as it starts)
  std::function<void(OnStand&)> open;              // the page shown: its read
  std::function<void(OnStand&)> leave;             // the user's change and way to the write-back
  const char* told;                                // a box that says what is not written; nullptr: none needed
  bool userChangesIt = false;                      // read whole, the user's change writes another value
};

const WriteBackPage kPages[] = {
    // The stand answers a name without the position asked for.
    {"CondenserDiscName", "revar2",
     [](qzsim::Simulator& stand) { return "82027 " + StateValue(stand.StateText(), 82, "name.3"); }, 82,
     [](qzsim::Simulator&) { return std::string("name.3"); }, nullptr,
     [](OnStand& run) { run.model.view().UserClick(mainids::kTransmittedLightButton); },
     [](OnStand& run) {
       // The sheet's closing question: Yes.
       run.program.recorded.messages.answers.push_back(qzui::MessageResult::Yes);
       run.model.view().UserClick(mainids::kTransmittedLightButton);
     },
     "condensor disc position 3"},
    {"ProcedureCondenserHoles", "revar2",
     [](qzsim::Simulator& stand) { return "82032 " + ObjectiveInPlace(stand) + " 12 "; }, 82,
     [](qzsim::Simulator& stand) { return "settings." + ObjectiveInPlace(stand) + ".12"; }, nullptr,
     [](OnStand& run) { run.model.view().UserClick(mainids::kPcoButton); },
     [](OnStand& run) {
       // Another condenser hole for brightfield: the write carries the other
       // methods' holes too.
       qz::ProcedureMethodTab& tab = ProcedureSheet(run).page1().Tab(1);
       const int shown = tab.view().CurSel(qz::tabctl::kCondenserDisc);
       tab.view().UserSelect(qz::tabctl::kCondenserDisc, shown == 2 ? 3 : 2);
       run.model.view().UserClick(mainids::kPcoButton);
     },
     "objective", true},
    {"ProcedurePolariser", "revar2",
     [](qzsim::Simulator& stand) { return "82032 " + ObjectiveInPlace(stand) + " 16 "; }, 82,
     [](qzsim::Simulator& stand) { return "settings." + ObjectiveInPlace(stand) + ".16"; }, nullptr,
     [](OnStand& run) { run.model.view().UserClick(mainids::kPcoButton); },
     [](OnStand& run) {
       ProcedureSheet(run).page1().Tab(1).view().UserClick(qz::tabctl::kPolariserOn);
       run.model.view().UserClick(mainids::kPcoButton);
     },
     "objective", true},
    // The hand-wheel's half of the stand's settings: not read, the dialog
    // writes none.
    {"StandUserSettings", "qzkev2", [](qzsim::Simulator&) { return std::string("86021 "); }, 86,
     [](qzsim::Simulator&) { return std::string("switch1"); }, nullptr,
     [](OnStand& run) { run.model.view().UserClick(mainids::kMainSetup); }, ChangeTheHandwheelAndOk, nullptr, true},
    {"StandUserSettings", "kev", [](qzsim::Simulator&) { return std::string("50037501"); }, 50,
     [](qzsim::Simulator&) { return std::string("record.501"); }, nullptr,
     [](OnStand& run) { run.model.view().UserClick(mainids::kMainSetup); }, ChangeTheHandwheelAndOk, nullptr, true},
    // Shown again, the page reads the drive's step width and sends it.
    {"FocusStepWidth", "kev", [](qzsim::Simulator&) { return std::string("60019"); }, 60,
     [](qzsim::Simulator&) { return std::string("step"); },
     [](qzsim::Simulator& stand) { ASSERT_TRUE(stand.SetValue(60, "step", 3)); },
     [](OnStand& run) {
       for (int i = 0; i < 3; ++i) run.model.view().UserClick(mainids::kFocusButton);
     },
     [](OnStand&) {}, nullptr},
};

using Case = std::pair<const WriteBackPage*, qzsim::ReadFault>;

class WriteBackFaults : public pelvoran::testing::OnSimulatedKit<Case> {};

TEST_P(WriteBackFaults, AValueNotReadIsNotWrittenBack) {
  const WriteBackPage& page = *GetParam().first;
  const auto made = MakeKit(page.stand);
  ASSERT_TRUE(made->ok()) << made->error();
  // A lost reply is waited for 150 ms.
  ASSERT_TRUE(made->SetReplyTimeout(150));
  std::string error;
  auto stand = qzsim::Simulator::Start(page.stand, {}, &error);
  ASSERT_NE(stand, nullptr) << error;
  qztest::ScopedEnv com1("QZ_COMPORT_1", stand->slavePath().c_str());
  pelvoran::testing::ProgramOnKit program(env.dir().Path("micini.dat"));
  CTest1Dlg& model = program.model();
  ASSERT_EQ(model.OnInitDialog(), 1);
  OnStand run{*stand, program, model};

  if (page.prepare) page.prepare(*stand);
  const std::string key = page.key(*stand);
  const std::string before = StateValue(stand->StateText(), page.unit, key);
  const std::string reply = page.reply(*stand);
  const qzsim::ReadFault kind = GetParam().second;
  stand->Inject(qzsim::ReadFaultFor(kind, reply));
  page.open(run);
  qzui::testing::ProcessEvents();
  ASSERT_EQ(stand->PendingFaults(), 0u) << "the page reads what \"" << reply << "\" answers";
  const std::size_t boxes = program.recorded.messages.shown.size();
  page.leave(run);
  qzui::testing::ProcessEvents();

  const std::string after = StateValue(stand->StateText(), page.unit, key);
  const std::string shown = qzui::testing::ShownBoxes(program.recorded.messages, boxes);
  if (kind == qzsim::ReadFault::kWhole) {
    if (page.userChangesIt) {
      EXPECT_NE(after, before) << "[Unit" << page.unit << "] " << key << ": read whole, the user's change is written";
    } else {
      EXPECT_EQ(after, before) << "[Unit" << page.unit << "] " << key;
    }
    if (page.told != nullptr) {
      EXPECT_EQ(shown.find(page.told), std::string::npos) << shown;
    }
  } else {
    EXPECT_EQ(after, before) << "[Unit" << page.unit << "] " << key
                             << ": the stand's value, which the page could not read";
    if (page.told != nullptr) {
      EXPECT_NE(shown.find(page.told), std::string::npos) << shown;
    }
  }
  model.OnCancel();
}

INSTANTIATE_TEST_SUITE_P(Pages, WriteBackFaults, ::testing::ValuesIn(qzsim::ReadFaultCases(kPages)),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return qzsim::ReadFaultCaseName(info.param);
                         });

}  // namespace
