// The setup wizard's pages that write back what they read, and the restore
// of the original settings, on the kits of simulated stands, the stand on a
// simulator of the test's own: the reply to one read of the page (or of the
// stand model's load) lost, or garbled, then the user's change on the page
// and Next (or Cancel and the restore). What the stand holds for that read
// stays as it was; where the user asked for a write that cannot include it,
// a box says so. With the reply whole, the user's change is written.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_common/kyr_api/forwarding_kyr_api.h"
#include "app_common/procedure_pages/condenser_pages.h"
#include "app_common/procedure_pages/method_tab.h"
#include "app_common/procedure_pages/procedure_selection_page.h"
#include "simulator/qz_simulator.h"
#include "simulator/read_faults.h"
#include "wizard/shell/pages/focus_positions_page.h"
#include "wizard/shell/pages/hosted_page.h"
#include "wizard/shell/pages/ic_turret_page.h"
#include "wizard/shell/pages/manual_stand_page.h"
#include "wizard/shell/pages/parfocality_page.h"
#include "wizard/shell/tests/simulated_kit_rig.h"
#include "wizard/wizard_strings.h"

namespace {

using wiztest::WizardProgram;
using Page = sundrell::SundrellPage;
using Sim = qzsim::Simulator;

// The facade in front of the program: the fault goes to the stand right
// before the first call of the function named after it was armed.
class ArmedFault : public qz::ForwardingKyrApi {
 public:
  explicit ArmedFault(qz::KyrApi& next) : ForwardingKyrApi(next) {}
  void Arm(std::string function, std::function<void()> inject) {
    function_ = std::move(function);
    inject_ = std::move(inject);
  }

  std::int32_t KyrGetStandUserSettings(KyrHandle* h, std::uint32_t* err) override {
    Hit("KyrGetStandUserSettings");
    return ForwardingKyrApi::KyrGetStandUserSettings(h, err);
  }
  std::int32_t ZdrGetUpperThreshold(ZdrHandle* h, std::uint32_t* err) override {
    Hit("ZdrGetUpperThreshold");
    return ForwardingKyrApi::ZdrGetUpperThreshold(h, err);
  }
  std::int32_t IctGetPosData(IctHandle* h, std::int32_t source, std::int32_t pos, std::int32_t* data,
                             std::uint32_t* err) override {
    Hit("IctGetPosData");
    return ForwardingKyrApi::IctGetPosData(h, source, pos, data, err);
  }
  std::int32_t TurGetLensPosDataCM(TurHandle* h, std::int32_t source, std::int32_t pos, const char* key,
                                   std::int32_t* v1, std::int32_t* v2, std::int32_t* v3, std::int32_t* v4,
                                   std::int32_t* v5, std::uint32_t* err) override {
    Hit("TurGetLensPosDataCM");
    return ForwardingKyrApi::TurGetLensPosDataCM(h, source, pos, key, v1, v2, v3, v4, v5, err);
  }

 private:
  void Hit(const char* function) {
    if (function_ != function) return;
    function_.clear();
    inject_();
  }
  std::string function_;
  std::function<void()> inject_;
};

// The lines of "[UnitNN]" whose keys begin with one of the prefixes
// ("a|b"), a line each.
std::string StateLines(const std::string& state, int unit, const std::string& prefixes) {
  std::vector<std::string> starts;
  for (std::size_t at = 0; at <= prefixes.size();) {
    const std::size_t bar = std::min(prefixes.find('|', at), prefixes.size());
    starts.push_back(prefixes.substr(at, bar - at));
    at = bar + 1;
  }
  const std::string section = "[Unit" + std::to_string(unit) + "]\n";
  std::size_t at = state.find(section);
  if (at == std::string::npos) return {};
  at += section.size();
  std::string lines;
  while (at < state.size() && state[at] != '[') {
    const std::size_t end = std::min(state.find('\n', at), state.size());
    const std::string line = state.substr(at, end - at);
    for (const std::string& start : starts)
      if (line.rfind(start, 0) == 0) {
        lines += line + "\n";
        break;
      }
    at = end + 1;
  }
  return lines;
}

sundrell::ComponentPage& Component(sundrell::SundrellPage& page) {
  auto* p = dynamic_cast<sundrell::ComponentPage*>(&page);
  EXPECT_NE(p, nullptr);
  return *p;
}

template <class Inner>
Inner& Hosted(sundrell::SundrellPage& page) {
  auto* hosted = dynamic_cast<sundrell::HostedPage*>(&page);
  EXPECT_NE(hosted, nullptr);
  auto* inner = dynamic_cast<Inner*>(&hosted->page());
  EXPECT_NE(inner, nullptr);
  return *inner;
}

// Another entry of a list than the one it shows (none shown: the second).
void SelectAnother(qzui::ControlView& view, qzui::ControlId list) {
  const int now = view.CurSel(list);
  view.UserSelect(list, now == 1 ? 2 : 1);
}

// After the change: Next; Next, then Cancel and the restore; or nothing
// (the change writes).
enum class Way { kNext, kCancelAndRestore, kStay };

struct WriteBackPage {
  const char* name;
  const char* stand;
  const char* armAt;     // the class of the page whose showing arms the fault; "": before the start
  const char* function;  // the facade call whose reply it meets; "": the next reply that begins so
  std::function<std::string(qzsim::Simulator&)> reply;  // the start of the reply lost or garbled
  int unit;
  // The state keys of what it keeps ("a|b": their prefixes), given the
  // stand as the fault is armed.
  std::function<std::string(qzsim::Simulator&)> keys;
  std::function<void(qzsim::Profile&)> prepare;  // what the stand holds at the start (none: its profile's)
  const char* page;                              // the class of the page the user changes
  std::function<void(sundrell::SundrellPage&, qzsim::Simulator&)> change;
  Way way;
  const char* told;    // a box that says what is not written; nullptr: none needed
  bool userChangesIt;  // read whole, the user's change writes other values for the keys
};

std::string ObjectiveInPlace(qzsim::Simulator& stand) { return std::to_string(stand.Value(76, "pos").value_or(1)); }

const WriteBackPage kPages[] = {
    // The Z-drive buttons' side chosen: the stand's code carries the
    // hand-wheel's direction too, which it could not report.
    {"ManualStandControl", "qzkev2", "", "KyrGetStandUserSettings", [](Sim&) { return "86021 "; }, 86,
     [](Sim&) { return "switch1"; }, [](qzsim::Profile& p) { p.Unit(86)->keys.Set("Switch1", "1"); }, "CWizPage2",
     [](Page& p, Sim&) { SelectAnother(Component(p).view(), sundrell::manualctl::kZSide); }, Way::kNext,
     "manual control settings could not be read", false},
    // The older stand keeps the two halves in records 500 and 501.
    {"ManualStandControl", "kev", "", "KyrGetStandUserSettings", [](Sim&) { return "50037501"; }, 50,
     [](Sim&) { return "record.501"; }, [](qzsim::Profile& p) { p.Unit(50)->keys.Set("Setting501", "1"); }, "CWizPage2",
     [](Page& p, Sim&) { SelectAnother(Component(p).view(), sundrell::manualctl::kZSide); }, Way::kNext,
     "manual control settings could not be read", false},
    {"IcTurretCodes", "revar2", "", "IctGetPosData", [](Sim&) { return "85024 2 "; }, 85,
     [](Sim&) { return "prism.2"; }, nullptr, "CWizPage21",
     [](Page& p, Sim&) { SelectAnother(Component(p).view(), sundrell::icctl::kListFirst); }, Way::kNext, nullptr,
     false},
    {"FocusLevel", "qzkev2", "CWizPage4", "", [](Sim&) { return "71023 "; }, 71, [](Sim&) { return "upper"; }, nullptr,
     "CWizPage4", [](Page& p, Sim&) { Component(p).view().UserClick(sundrell::focusctl::kSetFocus); }, Way::kStay,
     nullptr, true},
    // The lower threshold set, then Cancel: the restore puts back the
    // thresholds the load read, and only those.
    {"FocusThresholdsRestore", "qzkev2", "", "ZdrGetUpperThreshold", [](Sim&) { return "71029 "; }, 71,
     [](Sim&) { return "upper"; }, nullptr, "CWizPage4",
     [](Page& p, Sim&) { Component(p).view().UserClick(sundrell::focusctl::kSetLower); }, Way::kCancelAndRestore,
     nullptr, false},
    // The home position learned from the upper threshold and the position:
    // the objective's focus and lamp data (its settings 10 to 12).
    {"LearnHome", "qzpgyv", "CWizQZPGYVparf", "", [](Sim&) { return "71029 "; }, 76,
     [](Sim& s) {
       const std::string at = "objective.1." + ObjectiveInPlace(s) + ".1";
       return at + "0|" + at + "1|" + at + "2";
     },
     // Every objective with a focus low the learning would change.
     [](qzsim::Profile& p) {
       for (int n = 1; n <= 6; ++n) p.Unit(76)->keys.Set("Objective" + std::to_string(n) + "Extra", "0,7000,0");
     },
     "CWizQZPGYVparf",
     [](Page& p, Sim& s) {
       // The focus turned down by hand from the home position first.
       ASSERT_TRUE(s.SetValue(71, "pos", s.Value(71, "pos").value_or(0) - 5000));
       Component(p).view().UserClick(sundrell::parfctl::kHome);
     },
     Way::kStay, nullptr, true},
    // The turret page reads the disc's names when it shows; a name chosen
    // for hole 2 saves the table.
    {"CondenserDiscNames", "revar2", "CUJO2CondensorPPage1", "",
     [](Sim& s) { return "82027 " + StateLines(s.StateText(), 82, "name.3=").substr(7, 5); }, 82,
     [](Sim&) { return "name.3"; }, nullptr, "CUJO2CondensorPPage2",
     [](Page& p, Sim&) { SelectAnother(Hosted<qz::CUJO2CondensorPPage2>(p).view(), qz::TurretCombo(2)); }, Way::kStay,
     "condensor disc position 3", false},
    // The procedure page reads the stand's table when it shows; another
    // condenser hole for brightfield writes the item with all four methods.
    {"ProcedureCondenserHoles", "revar2", "CWizPage7", "TurGetLensPosDataCM",
     [](Sim& s) { return "82032 " + ObjectiveInPlace(s) + " 12 "; }, 82,
     [](Sim& s) { return "settings." + ObjectiveInPlace(s) + ".12"; }, nullptr, "CUJO2ProcedureSwitchPPage1",
     [](Page& p, Sim&) {
       SelectAnother(Hosted<qz::CUJO2ProcedureSwitchPPage1>(p).Tab(1).view(), qz::tabctl::kCondenserDisc);
     },
     Way::kStay, "objective", true},
};

using Case = std::pair<const WriteBackPage*, qzsim::ReadFault>;

class WizardWriteBackFaults : public ::testing::TestWithParam<Case> {
 protected:
  qztest::TestEnv env;
  std::string root = env.dir().Path("kit");
};

TEST_P(WizardWriteBackFaults, AValueNotReadIsNotWrittenBack) {
  const WriteBackPage& row = *GetParam().first;
  const qzsim::ReadFault kind = GetParam().second;
  qztest::ScriptedKit kit(wiztest::kKitScript, QZ_BIN_PARENT, root, row.stand);
  ASSERT_TRUE(kit.ok()) << kit.error();
  ASSERT_TRUE(kit.SetReplyTimeout(150));
  std::string error;
  std::optional<qzsim::Profile> profile = qzsim::LoadProfile(row.stand, &error);
  ASSERT_TRUE(profile) << error;
  if (row.prepare) row.prepare(*profile);
  auto stand = qzsim::Simulator::Start(std::move(*profile), {}, &error);
  ASSERT_NE(stand, nullptr) << error;
  qztest::ScopedEnv com1("QZ_COMPORT_1", stand->slavePath().c_str());
  // (A setting the stand holds as it started may be left out of its state.)
  const std::string started = stand->StateText();
  std::string keys;

  ArmedFault* armed = nullptr;
  WizardProgram program([&](qz::KyrApi& next) {
    auto facade = std::make_unique<ArmedFault>(next);
    armed = facade.get();
    return facade;
  });
  // The restore is answered Yes where the row ends so; every other question No.
  const std::string askRestore = program.strings.Text(sundrell::text::kAskRestore);
  program.recorded.messages.defaultAnswer = qzui::MessageResult::No;
  program.recorded.messages.onShow = [&](const qzui::MessageRequest& box) {
    if (box.text == askRestore && row.way == Way::kCancelAndRestore)
      program.recorded.messages.answers.push_front(qzui::MessageResult::Yes);
  };
  const auto arm = [&] {
    keys = row.keys(*stand);
    const qzsim::Fault forReply = qzsim::ReadFaultFor(kind, row.reply(*stand));
    if (*row.function == '\0')
      stand->Inject(forReply);
    else
      armed->Arm(row.function, [&stand, forReply] { stand->Inject(forReply); });
  };
  if (*row.armAt == '\0') arm();
  std::size_t boxes = 0;
  bool changed = false;
  program.Run([&](sundrell::CWizSheet& sheet) {
    for (int step = 0; step < 80 && !sheet.HasEnded() && !changed; ++step) {
      sheet.DeliverPosted();
      auto* page = dynamic_cast<sundrell::SundrellPage*>(sheet.GetActivePage());
      ASSERT_NE(page, nullptr);
      const std::string shown = page->className();
      if (shown == row.armAt) arm();
      if (shown == row.page) {
        boxes = program.recorded.messages.shown.size();
        row.change(*page, *stand);
        sheet.DeliverPosted();
        if (row.way != Way::kStay) sheet.PressNext();
        changed = true;
        break;
      }
      if (sheet.FinishShown()) break;
      sheet.PressNext();
    }
    if (!sheet.HasEnded()) sheet.PressCancel();
  });
  ASSERT_TRUE(changed) << "no page " << row.page << " on " << row.stand;
  EXPECT_EQ(stand->PendingFaults(), 0u) << "the read of \"" << row.reply(*stand) << "\"";

  const std::string before = StateLines(started, row.unit, keys);
  const std::string after = StateLines(stand->StateText(), row.unit, keys);

  const std::string shown = qzui::testing::ShownBoxes(program.recorded.messages, boxes);
  if (kind == qzsim::ReadFault::kWhole) {
    if (row.userChangesIt) {
      EXPECT_NE(after, before) << "read whole, the user's change is written";
    } else {
      EXPECT_EQ(after, before);
    }
    if (row.told != nullptr) {
      EXPECT_EQ(shown.find(row.told), std::string::npos) << shown;
    }
  } else {
    EXPECT_EQ(after, before) << "[Unit" << row.unit << "] " << keys
                             << ": the stand's values, of which the wizard could not read one\n"
                             << shown;
    if (row.told != nullptr) {
      EXPECT_NE(shown.find(row.told), std::string::npos) << shown;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, WizardWriteBackFaults, ::testing::ValuesIn(qzsim::ReadFaultCases(kPages)),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return qzsim::ReadFaultCaseName(info.param);
                         });

}  // namespace
