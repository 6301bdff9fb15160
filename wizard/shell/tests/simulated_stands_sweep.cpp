// The wizard on a kit of every simulated stand.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "app_common/kyr_api/forwarding_kyr_api.h"
#include "app_common/setup_data/setup_restore.h"
#include "control/startup.h"
#include "platform/paths.h"
#include "platform/testsupport/child_process.h"
#include "wizard/shell/pages/camera_exit_page.h"
#include "wizard/shell/pages/filter_cube_page.h"
#include "wizard/shell/pages/ic_turret_page.h"
#include "wizard/shell/pages/objective_properties_page.h"
#include "wizard/shell/pages/stage_page.h"
#include "wizard/shell/tests/page_changes.h"
#include "wizard/shell/tests/simulated_kit_rig.h"

namespace {

using wiztest::SimulatedKitRig;
using wiztest::WizardProgram;
using wiztest::ChangePage;

class SimulatedStand : public SimulatedKitRig {
 protected:
  void SwitchOffTheStand() {
    std::ifstream pidFile(root + "/simulator.pid");
    int pid = 0;
    pidFile >> pid;
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
  }
};

// Where the stand is, not what it keeps: positions of its axes, the lamp's
// intensity, the inverted stand's current contrast method; and the marks of
// the session: the photo unit's flag that a stand link has it open, the
// older stands' count of setup changes. A restore does not move the stand.
bool IsNotKept(const std::string& unit, const std::string& key) {
  return key == "pos" || key == "fb" || key == "fine" || key == "zoom" || key == "x" || key == "y" ||
         key == "intensity" || key == "method" || (unit == "[Unit11]" && key == "c70") ||
         (unit == "[Unit50]" && key == "setup");
}

// As IsNotKept, and the nosepieces' operating and immersion modes, which the
// wizard switches as it drives the stand (put back only by a restore).
bool IsNotKeptOrMode(const std::string& unit, const std::string& key) {
  return IsNotKept(unit, key) || key == "imm" || (unit == "[Unit76]" && key == "mode");
}

// For each page and each item of a page in turn (each press of Next of a
// run without changes), on a kit made afresh: that page's controls changed,
// then Cancel. A page holding a choice it has not stored yet asks first:
// No keeps it, and the page is left with Next, then Cancel again. A page
// that does not ask is changed and left with Next in a second run: its
// Next stores nothing the change had not written already. What was written,
// to the kit or the stand, makes the restore question come; Yes puts back
// every file of the kit and everything the stand keeps as they were before
// the program started, and says it did. Without a question, the kit and
// what the stand keeps are as the start left them. No library error is
// shown.
TEST_P(SimulatedStand, CancelWithTheRestoreLeavesTheKitAndTheStandAsTheyWere) {
  simulated.reset();
  int visits = 0;
  int retried = 0;
  const std::string unstored = sundrell::SundrellStringTable().Text(sundrell::text::kUnstoredChoice);
  const std::string askRestore = sundrell::SundrellStringTable().Text(sundrell::text::kAskRestore);
  for (int visit = 0; visit < 80; ++visit) {
    bool beyondTheLastPage = false;
    bool again = false;
    // Run 0 cancels right after the change; run 1 (for a page that did not
    // ask) leaves the page with Next first.
    for (int run = 0; run < 2 && !beyondTheLastPage; ++run) {
      const bool nextFirst = run == 1;
      std::filesystem::remove_all(root);
      qztest::ScriptedKit kit(wiztest::kKitScript, QZ_BIN_PARENT, root, GetParam());
      ASSERT_TRUE(kit.ok()) << kit.error();
      const std::map<std::string, std::string> files = Files();
      const std::string state = kit.StandState();
      WizardProgram program;
      program.recorded.messages.defaultAnswer = qzui::MessageResult::Yes;
      program.recorded.messages.onShow = [&](const qzui::MessageRequest& box) {
        if (box.text == unstored) program.recorded.messages.answers.push_front(qzui::MessageResult::No);
      };
      bool keptByTheQuestion = false;
      std::string changedOn;
      std::string started;
      std::string byTheChange;
      std::string written;
      const auto writtenSoFar = [&] {
        return wiztest::KitDifferences(files, Files()) +
               wiztest::StateDifferences(started, kit.StandState(), IsNotKeptOrMode);
      };
      program.Run([&](sundrell::CWizSheet& sheet) {
        started = kit.StandState();
        for (int step = 0; step < visit && !sheet.HasEnded() && !beyondTheLastPage; ++step) {
          sheet.DeliverPosted();
          if (sheet.FinishShown()) beyondTheLastPage = true;
          if (!beyondTheLastPage) sheet.PressNext();
        }
        sheet.DeliverPosted();
        if (beyondTheLastPage || sheet.FinishShown() || sheet.HasEnded()) {
          beyondTheLastPage = true;
          sheet.PressCancel();
          return;
        }
        auto* page = dynamic_cast<sundrell::SundrellPage*>(sheet.GetActivePage());
        ASSERT_NE(page, nullptr);
        changedOn = std::string(page->className()) + " \"" + sheet.Title() + "\"";
        ChangePage(*page);
        sheet.DeliverPosted();
        byTheChange = writtenSoFar();
        if (!nextFirst && !sheet.HasEnded()) {
          const std::size_t before = program.recorded.messages.shown.size();
          sheet.PressCancel();
          keptByTheQuestion = !sheet.HasEnded();
          if (keptByTheQuestion) {
            EXPECT_EQ(program.Boxes(before), "SETUP interrupted: " + unstored + "\n");
            EXPECT_EQ(sheet.GetActivePage(), page) << "No keeps the page";
          }
        }
        if (!sheet.HasEnded()) sheet.PressNext();
        sheet.DeliverPosted();
        written = writtenSoFar();
        if (!sheet.HasEnded()) sheet.PressCancel();
      });
      if (beyondTheLastPage) break;
      // A line the start could not open is the machine's (a pseudo-terminal
      // of the run before still going away), not the wizard's: once more.
      if (program.Boxes().find("Cannot open port") != std::string::npos && retried++ == 0) {
        again = true;
        break;
      }
      retried = 0;
      if (run == 0) ++visits;
      SCOPED_TRACE("changed on " + changedOn + (nextFirst ? ", then Next" : ", then Cancel"));
      const std::string boxes = program.Boxes();
      if (nextFirst) {
        // Next may end a mode of the page (its manual control); what it
        // wrote besides is a choice the page held.
        std::string stored;
        std::size_t at = 0;
        while (at < written.size()) {
          const std::size_t end = std::min(written.find('\n', at), written.size());
          const std::string line = written.substr(at, end - at + 1);
          if (byTheChange.find(line) == std::string::npos) stored += line;
          at = end + 1;
        }
        EXPECT_EQ(stored, "") << "Next stored a choice that Cancel dropped without asking\n" << boxes;
      }
      const bool asked = boxes.find(askRestore) != std::string::npos;
      if (!written.empty()) {
        EXPECT_TRUE(asked) << "written:\n" << written << boxes;
      }
      const std::string left = asked ? wiztest::KitDifferences(files, Files()) +
                                           wiztest::StateDifferences(state, kit.StandState(), IsNotKept)
                                     : wiztest::KitDifferences(files, Files()) +
                                           wiztest::StateDifferences(started, kit.StandState(), IsNotKeptOrMode);
      EXPECT_EQ(left, "") << (asked ? "after the restore" : "without a restore") << "\n" << boxes;
      if (asked) {
        EXPECT_EQ(program.dialog->restoreDialog().view().Text(sundrell::restorectl::kText),
                  "Restore was completed successfully.")
            << boxes;
      }
      // The boxes a run shows by design: the questions, the restore's end, the
      // focus page's and the learn pages' own notes; a box without a caption
      // of its own is shown under the program's name, as the windows show it.
      static const std::set<std::string> kByDesign{"SETUP interrupted", "Information", "Reset to Factory Settings",
                                                   "ERROR", "Sundrell"};
      for (const qzui::MessageRequest& box : program.recorded.messages.shown) {
        const std::string caption =
            box.caption.empty() ? program.strings.Text(qzui::kProgramTitleString) : box.caption;
        EXPECT_TRUE(kByDesign.count(caption) == 1) << caption << ": " << box.text;
      }
      // A page that asked was left with Next in this run already.
      if (keptByTheQuestion) break;
    }
    if (again) --visit;
  }
  RecordProperty("visits", visits);
}

// What a list shows: the text of its entry chosen, or what an editable
// box's field holds.
std::string Shown(const qzui::ControlView& view, qzui::ControlId id) {
  const int at = view.CurSel(id);
  return at >= 0 ? view.ItemText(id, at) : view.Text(id);
}

// The lists of the page shown that are filled from the stand and show
// something else than what the stand (its model) holds, or that show
// nothing of their entries: one line each.
std::string ListFaults(sundrell::CWizSheet& sheet) {
  std::string faults;
  auto* page = dynamic_cast<sundrell::SundrellPage*>(sheet.GetActivePage());
  if (page == nullptr) return faults;
  const std::string where = std::string(page->className()) + " \"" + sheet.Title() + "\": ";
  const auto expect = [&](const qzui::ControlView& view, qzui::ControlId id, const std::string& held,
                          const std::string& what) {
    if (!view.IsVisible(id) || view.Count(id) == 0) return;
    const std::string shown = Shown(view, id);
    if (shown != held) faults += where + what + " shows \"" + shown + "\", the stand holds \"" + held + "\"\n";
  };
  sundrell::CStand& stand = *sheet.stand();
  // A stage that does not report its motor and pitch shows neither, and
  // says so.
  const bool unreported = dynamic_cast<sundrell::CWizPage13*>(page) != nullptr &&
                          dynamic_cast<sundrell::CWizPage13*>(page)->view().Text(sundrell::stagectl::kSpeed) ==
                              sundrell::CWizPage13::kNotReported;
  if (auto* p = dynamic_cast<sundrell::ComponentPage*>(page); p != nullptr && !unreported) {
    for (const sundrell::PageControl& c : p->layout()) {
      const qzui::ControlView& view = p->view();
      if (c.kind != qzui::ControlKind::ComboBox && c.kind != qzui::ControlKind::ListBox) continue;
      if (!view.IsVisible(c.id) || !view.IsEnabled(c.id) || view.Count(c.id) == 0) continue;
      if (Shown(view, c.id).empty())
        faults += where + "list " + std::to_string(c.id) + " shows none of its " + std::to_string(view.Count(c.id)) +
                  " entries\n";
    }
  }
  if (auto* p = dynamic_cast<sundrell::CWizPage7*>(page)) {
    // The cube shown is the one of the title's number.
    const std::string& title = sheet.Title();
    const int cube = std::atoi(title.substr(title.find_last_of(' ') + 1).c_str());
    if (const sundrell::CFiltercube* record = stand.fluoModule.Cube(cube - 1); record != nullptr && !record->name.empty())
      expect(p->view(), sundrell::cubectl::kDesignation, record->name, "the designation");
  }
  if (auto* p = dynamic_cast<sundrell::CWizPage21*>(page)) {
    for (int i = 0; i < 4 && i < static_cast<int>(stand.icTurret.codes.size()); ++i) {
      const std::string* name = stand.icTurret.PrismName(stand.icTurret.codes[static_cast<std::size_t>(i)]);
      expect(p->view(), sundrell::icctl::kListFirst + i, name != nullptr ? *name : "(none)",
             "position " + std::to_string(i + 1));
    }
  }
  if (auto* p = dynamic_cast<sundrell::CWizPage3*>(page); p != nullptr && p->view().IsVisible(sundrell::objctl::kIcPrism)) {
    if (const sundrell::CObjective* o = stand.turret.Objective(p->position())) {
      const std::string* name = stand.icTurret.PrismName(o->icPrism == -1 ? 0 : o->icPrism);
      expect(p->view(), sundrell::objctl::kIcPrism, name != nullptr ? *name : "(none)", "the IC prism");
    }
  }
  if (auto* p = dynamic_cast<sundrell::CameraExitPage*>(page)) {
    const int current = p->current();
    if (current >= 0 && current < sundrell::kMaxTubeExits) {
      if (const sundrell::CTubeExit* e = stand.tube.currentExits[static_cast<std::size_t>(current)]) {
        for (const auto& [id, held] : {std::pair{sundrell::camctl::kChips, e->cameraChipName},
                                       std::pair{sundrell::camctl::kAdapters, e->constantAdapterName}}) {
          if (!p->view().Has(id) || !p->view().IsEnabled(id) || held.empty()) continue;
          expect(p->view(), id, held, id == sundrell::camctl::kChips ? "the camera chip" : "the adapter");
        }
      }
    }
  }
  if (auto* hosted = dynamic_cast<sundrell::HostedPage*>(page)) {
    const auto none = [&](const qzui::ControlView& view, qzui::ControlId id, const std::string& what) {
      if (view.IsVisible(id) && view.Count(id) > 0 && Shown(view, id).empty())
        faults += where + what + " shows none of its " + std::to_string(view.Count(id)) + " entries\n";
    };
    if (auto* procedure = dynamic_cast<qz::CUJO2ProcedureSwitchPPage1*>(&hosted->page())) {
      none(procedure->view(), qz::page1ctl::kObjectiveCombo, "the objective");
      const qzui::ControlView& tab = procedure->Tab(1).view();
      none(tab, qz::tabctl::kCondenserDisc, "the condenser disc");
      none(tab, qz::tabctl::kICDisc, "the IC disc");
      none(tab, qz::tabctl::kFilterCube, "the filter cube");
    }
    if (auto* turret = dynamic_cast<qz::CUJO2CondensorPPage2*>(&hosted->page())) {
      for (int hole = 2; hole <= 6; ++hole) {
        const std::string held = turret->LabelText(hole);
        if (held == "-?-") continue;  // the stand holds no name there
        expect(turret->view(), qz::TurretCombo(hole), held, "hole " + std::to_string(hole));
      }
    }
  }
  return faults;
}

// Next through every page and every item of a page, nothing changed: each
// list filled from what the stand holds (the condenser disc's names, the
// filter cubes, the IC prisms, the tube's camera chips and adapters) shows
// it, and no list shows none of its entries.
TEST_P(SimulatedStand, ListPagesShowWhatTheStandHolds) {
  WizardProgram program;
  std::string faults;
  int pages = 0;
  program.Run([&](sundrell::CWizSheet& sheet) {
    for (int i = 0; i < 80 && !sheet.HasEnded(); ++i) {
      sheet.DeliverPosted();
      faults += ListFaults(sheet);
      ++pages;
      if (sheet.FinishShown()) break;
      sheet.PressNext();
    }
    sheet.PressCancel();
  });
  EXPECT_GE(pages, 1);
  EXPECT_EQ(faults, "") << program.Boxes();
}

// Once armed, the process killed (SIGKILL) when the n-th write of a
// setting has come back; n below 1 never; n = kAtTheFirstWrite: as it is
// to make its first write once the restore's journal is in the kit (before
// the call reaches the stand).
constexpr int kAtTheFirstWrite = -1;
// Killed while the question "SETUP interrupted" is shown, or while the
// restore's dialog waits for Continue: nothing of the restore written.
constexpr int kAtTheQuestion = -2;
constexpr int kAtContinue = -3;
class KillAfterWrites : public qz::ForwardingKyrApi {
 public:
  KillAfterWrites(qz::KyrApi& next, std::string journal) : ForwardingKyrApi(next), journal_(std::move(journal)) {}
  void Arm(int n) {
    armed_ = true;
    left_ = n;
  }
  int made = 0;  // writes since armed

#define QZ_KILL_AT_THE_FIRST(Name, Params, Args) \
  std::int32_t Name Params override {            \
    Entering();                                  \
    return ForwardingKyrApi::Name Args;          \
  }
  QZ_KILL_AT_THE_FIRST(KyrSetStandUserSettings, (KyrHandle * h, std::int32_t v, std::uint32_t* e), (h, v, e))
  QZ_KILL_AT_THE_FIRST(KyrSetAllTLMethods, (KyrHandle * h, std::int32_t v, std::uint32_t* e), (h, v, e))
  QZ_KILL_AT_THE_FIRST(KyrByPass, (KyrHandle * h, const char* c, const char* p, char* a, std::uint32_t* e),
                       (h, c, p, a, e))
  QZ_KILL_AT_THE_FIRST(ZdrSetLowThreshold, (ZdrHandle * h, std::int32_t v, std::uint32_t* e), (h, v, e))
  QZ_KILL_AT_THE_FIRST(ZdrSetUpperThreshold, (ZdrHandle * h, std::int32_t v, std::uint32_t* e), (h, v, e))
  QZ_KILL_AT_THE_FIRST(TurSetOperMode, (TurHandle * h, std::int32_t v, std::uint32_t* e), (h, v, e))
  QZ_KILL_AT_THE_FIRST(TurSetImmDryMode, (TurHandle * h, std::int32_t v, std::uint32_t* e), (h, v, e))
  QZ_KILL_AT_THE_FIRST(TurSetLensPosData,
                       (TurHandle * h, std::int32_t s, std::int32_t p, const char* k, std::int32_t v,
                        std::uint32_t* e),
                       (h, s, p, k, v, e))
  QZ_KILL_AT_THE_FIRST(TurSetLensPosDataCM,
                       (TurHandle * h, std::int32_t s, std::int32_t p, const char* k, std::int32_t v1,
                        std::int32_t v2, std::int32_t v3, std::int32_t v4, std::int32_t v5, std::uint32_t* e),
                       (h, s, p, k, v1, v2, v3, v4, v5, e))
  QZ_KILL_AT_THE_FIRST(IctSetPosData, (IctHandle * h, std::int32_t s, std::int32_t p, std::int32_t c, std::uint32_t* e),
                       (h, s, p, c, e))
  QZ_KILL_AT_THE_FIRST(StgSetSpeed, (StgHandle * h, std::int32_t x, std::int32_t y, std::uint32_t* e), (h, x, y, e))
  QZ_KILL_AT_THE_FIRST(StgSetFactor, (StgHandle * h, std::int32_t x, std::int32_t y, std::uint32_t* e), (h, x, y, e))
  QZ_KILL_AT_THE_FIRST(TubSetMagFactor, (TubHandle * h, std::int32_t v, std::uint32_t* e), (h, v, e))
  QZ_KILL_AT_THE_FIRST(TubSetExitData, (TubHandle * h, const char* n, const char* f, const char* v, std::uint32_t* e),
                       (h, n, f, v, e))
  QZ_KILL_AT_THE_FIRST(TubCreateNewExit, (TubHandle * h, const char* n, std::uint32_t* e), (h, n, e))
  QZ_KILL_AT_THE_FIRST(TubDeleteExit, (TubHandle * h, const char* n, std::uint32_t* e), (h, n, e))
  QZ_KILL_AT_THE_FIRST(TopSetCurrentPos, (TopHandle * h, std::int32_t v, std::uint32_t* e), (h, v, e))
  QZ_KILL_AT_THE_FIRST(FloSetPosName, (FloHandle * h, std::int32_t s, std::int32_t p, const char* n, std::uint32_t* e),
                       (h, s, p, n, e))
  QZ_KILL_AT_THE_FIRST(FloSetPosDescription, (FloHandle * h, std::int32_t p, const char* t, std::uint32_t* e),
                       (h, p, t, e))
  QZ_KILL_AT_THE_FIRST(TrdSetTopLensType, (TrdHandle * h, std::int32_t v, std::uint32_t* e), (h, v, e))
  QZ_KILL_AT_THE_FIRST(TrdSetCondDiskPosFiltername,
                       (TrdHandle * h, std::int32_t s, std::int32_t p, const char* n, std::uint32_t* e),
                       (h, s, p, n, e))
#undef QZ_KILL_AT_THE_FIRST

 protected:
  void Returned(const void*, const char* function, const std::uint32_t*) override {
    static const std::set<std::string> kWrites{
        "KyrSetStandUserSettings", "KyrSetAllTLMethods", "KyrByPass",        "ZdrSetLowThreshold",
        "ZdrSetUpperThreshold",    "TurSetOperMode",     "TurSetImmDryMode", "TurSetLensPosData",
        "TurSetLensPosDataCM",     "IctSetPosData",      "StgSetSpeed",      "StgSetFactor",
        "TubSetMagFactor",         "TubSetExitData",     "TubCreateNewExit", "TubDeleteExit",
        "TopSetCurrentPos",        "FloSetPosName",      "FloSetPosDescription", "TrdSetTopLensType",
        "TrdSetCondDiskPosFiltername"};
    if (!armed_ || kWrites.count(function) == 0) return;
    ++made;
    if (left_ > 0 && --left_ == 0) ::kill(::getpid(), SIGKILL);
  }

 private:
  void Entering() {
    if (armed_ && left_ == kAtTheFirstWrite && std::filesystem::exists(journal_)) ::kill(::getpid(), SIGKILL);
  }
  std::string journal_;
  bool armed_ = false;
  int left_ = 0;
};

// A run that changes every page and leaves it with Next, then Cancel, Yes,
// and the restore, killed (kill -9) after the n-th of its writes (n below
// 1: it ends; kAtTheFirstWrite: as it is to make the first; kAtTheQuestion,
// kAtContinue: while the question or the restore's dialog is up). Gives
// the writes the restore made.
int RunChangingEveryPageAndKillTheRestore(int n, const std::string& journal) {
  KillAfterWrites* killer = nullptr;
  WizardProgram program([&](qz::KyrApi& production) {
    auto facade = std::make_unique<KillAfterWrites>(production, journal);
    killer = facade.get();
    return facade;
  });
  program.recorded.messages.defaultAnswer = qzui::MessageResult::Yes;
  program.recorded.messages.onShow = [&](const qzui::MessageRequest& box) {
    if (n == kAtTheQuestion && box.caption == "SETUP interrupted") ::kill(::getpid(), SIGKILL);
  };
  program.dialog->SetRestoreRunner([&](sundrell::CRestoreSettingsDlg& restore) {
    if (n == kAtContinue) ::kill(::getpid(), SIGKILL);
    killer->Arm(n);
    restore.OnContinue();
  });
  program.Run([&](sundrell::CWizSheet& sheet) {
    for (int i = 0; i < 80 && !sheet.HasEnded(); ++i) {
      sheet.DeliverPosted();
      if (sheet.FinishShown()) break;
      if (auto* page = dynamic_cast<sundrell::SundrellPage*>(sheet.GetActivePage())) ChangePage(*page);
      sheet.DeliverPosted();
      if (!sheet.HasEnded()) sheet.PressNext();
    }
    if (!sheet.HasEnded()) sheet.PressCancel();
  });
  return killer->made;
}

// The restore after a Cancel killed at steps of its writes (while the
// question "SETUP interrupted" is up, and then the next start, of the
// wizard or of the control program, killed while it offers the restore;
// while its dialog waits for Continue, with its journal written and nothing
// written back; after the first, the second, a quarter, half, three
// quarters of them, all but the last, all of them but the data files; and
// not at all). The next start,
// of the wizard or (every other step) of the control program, offers to
// finish it; Yes puts the kit and what the stand keeps back as they were
// before the first run, and says so. No (once, at the control program's
// start) leaves them as the killed restore left them. Either way nothing is
// offered after; an ended restore leaves nothing to offer.
TEST_P(SimulatedStand, ARestoreKilledOnTheWayIsFinishedByTheNextStart) {
  simulated.reset();
  const std::string journal = plat::MapPath(qzsetup::SetupRestoreJournalPath(root));
  struct Step {
    int n;         // the write the restore is killed after, 0 none
    bool control;  // the control program starts next, else the wizard
    bool yes;      // the answer to the offer
  };
  int writes = -1;
  std::vector<Step> steps{{0, false, true}, {0, true, true}};
  for (std::size_t at = 0; at < steps.size(); ++at) {
    const Step step = steps[at];
    const int n = step.n;
    SCOPED_TRACE((n == 0                  ? std::string("the restore not killed")
                  : n == kAtTheFirstWrite ? std::string("killed as it was to make its first write")
                  : n == kAtTheQuestion   ? std::string("killed while its question was up")
                  : n == kAtContinue      ? std::string("killed while its Continue waited")
                                          : "killed after write " + std::to_string(n)) +
                 (step.control ? ", then the control program" : ", then the wizard") + (step.yes ? "" : ", No"));
    std::filesystem::remove_all(root);
    qztest::ScriptedKit kit(wiztest::kKitScript, QZ_BIN_PARENT, root, GetParam());
    ASSERT_TRUE(kit.ok()) << kit.error();
    const std::map<std::string, std::string> files = Files();
    const std::string state = kit.StandState();
    const qztest::ChildOutcome first = qztest::RunInChildWithText([&](std::string& text) {
      text = std::to_string(RunChangingEveryPageAndKillTheRestore(n, journal));
      return 0;
    });
    if (n == 0) {
      ASSERT_EQ(first.status, 0) << first.text;
      if (writes < 0) {
        writes = std::atoi(first.text.c_str());
        if (writes == 0) GTEST_SKIP() << "no restore on this stand";
        std::vector<int> ns{kAtTheQuestion, kAtContinue, kAtTheFirstWrite};
        for (int k : {1, 2, writes / 4, writes / 2, writes * 3 / 4, writes - 1, writes})
          if (k > 0 && std::find(ns.begin(), ns.end(), k) == ns.end()) ns.push_back(k);
        for (std::size_t i = 0; i < ns.size(); ++i) steps.push_back({ns[i], i % 2 == 1, true});
        steps.push_back({kAtTheQuestion, true, false});
        steps.push_back({kAtContinue, true, false});
        steps.push_back({ns[ns.size() / 2], true, false});
      }
    } else {
      ASSERT_EQ(first.status, 128 + SIGKILL) << "the restore made fewer writes than " << n << ": " << first.text;
      ASSERT_TRUE(std::filesystem::exists(journal));
    }
    EXPECT_EQ(std::filesystem::exists(journal), n != 0);
    // As the killed restore left them, its journal aside.
    std::map<std::string, std::string> killedFiles = Files();
    killedFiles.erase("mic/SundrellRestore.jnl");
    const std::string killedState = kit.StandState();

    // What the kit and the stand hold once the offer is answered, before
    // the run of the wizard's start loads the stand model (and switches the
    // nosepiece's modes as every run does).
    std::string answered = "(not answered)";
    std::string finished = "(not finished)";
    const auto onShow = [&](const qzui::MessageRequest& box) {
      if (box.text.rfind("The restore of the original settings was finished", 0) == 0)
        finished = wiztest::KitDifferences(files, Files()) +
                   wiztest::StateDifferences(state, kit.StandState(), IsNotKept);
    };
    std::string boxes;
    const auto nextStart = [&](bool yes) {
      if (step.control) {
        qz::ProductionKyrApi kyr;
        qzui::testing::RecordingServices recorded;
        recorded.messages.defaultAnswer = yes ? qzui::MessageResult::Yes : qzui::MessageResult::No;
        recorded.messages.onShow = onShow;
        pelvoran::CTest1App app(kyr, recorded.processes, recorded.messages);
        app.InitInstance([&] {
          answered = wiztest::KitDifferences(killedFiles, Files()) +
                     wiztest::StateDifferences(killedState, kit.StandState(), IsNotKept);
        });
        return qzui::testing::ShownBoxes(recorded.messages);
      }
      WizardProgram next;
      next.recorded.messages.defaultAnswer = yes ? qzui::MessageResult::Yes : qzui::MessageResult::No;
      next.recorded.messages.onShow = onShow;
      next.Run([](sundrell::CWizSheet& sheet) { sheet.PressCancel(); });
      return next.Boxes();
    };
    if (n == kAtTheQuestion) {
      // A start killed while its offer is up (of the program that starts
      // next) leaves the offer to the next.
      const auto killedAtTheOffer = [](qzui::testing::RecordingServices& recorded) {
        recorded.messages.onShow = [](const qzui::MessageRequest& box) {
          if (box.caption == qzsetup::kSetupRestoreCaption) ::kill(::getpid(), SIGKILL);
        };
      };
      const qztest::ChildOutcome offered = qztest::RunInChildWithText([&](std::string&) {
        if (!step.control) {
          WizardProgram wizard;
          killedAtTheOffer(wizard.recorded);
          wizard.Run([](sundrell::CWizSheet& sheet) { sheet.PressCancel(); });
          return 0;
        }
        qz::ProductionKyrApi kyr;
        qzui::testing::RecordingServices recorded;
        killedAtTheOffer(recorded);
        pelvoran::CTest1App app(kyr, recorded.processes, recorded.messages);
        app.InitInstance({});
        return 0;
      });
      EXPECT_EQ(offered.status, 128 + SIGKILL) << "the next start offered nothing";
      EXPECT_TRUE(std::filesystem::exists(journal)) << "a start killed while it offered the restore dropped it";
    }
    boxes = nextStart(step.yes);
    const bool offered =
        boxes.find(n == kAtTheQuestion || n == kAtContinue
                       ? "Restore Original Settings: The setup wizard was ended while it asked whether to restore the "
                         "original settings"
                       : "Restore Original Settings: The setup wizard was ended while it restored the original "
                         "settings") != std::string::npos;
    EXPECT_EQ(offered, n != 0) << boxes;
    EXPECT_EQ(boxes.find("Restore Original Settings: The restore of the original settings was finished.\n") !=
                  std::string::npos,
              n != 0 && step.yes)
        << boxes;
    EXPECT_FALSE(std::filesystem::exists(journal));
    if (n == 0) {
      EXPECT_EQ(wiztest::KitDifferences(files, Files()), "") << boxes;
    } else if (step.yes) {
      EXPECT_EQ(finished, "") << boxes;
    } else {
      EXPECT_EQ(answered, "") << boxes;
      EXPECT_NE(wiztest::KitDifferences(files, Files()) + wiztest::StateDifferences(state, kit.StandState(), IsNotKept),
                "")
          << "the killed restore had put everything back";
    }
    // The start after asks nothing.
    if (n != 0 && step.control) {
      const std::string again = nextStart(true);
      EXPECT_EQ(again.find(qzsetup::kSetupRestoreCaption), std::string::npos) << again;
    }
  }
  RecordProperty("writes", writes);
}

// What the window side sees of the sheet: the page shown, the title and the
// buttons.
class ShownPages : public sundrell::WizardFrameEvents {
 public:
  explicit ShownPages(const sundrell::WizardFrame& frame) : frame_(frame) {}
  void PageWindowCreated(sundrell::WizardPage&) override {}
  void PageWindowDestroyed(sundrell::WizardPage&) override {}
  void ActivePageChanged(sundrell::WizardPage* page) override {
    shown = page;
    titleOfShown = title;
  }
  void ButtonsChanged(int flags) override { buttons = flags; }
  void TitleChanged(const std::string& now) override {
    title = now;
    if (shown != nullptr && shown == frame_.GetActivePage()) titleOfShown = now;
  }
  void MessagePosted() override {}
  void Ended(int) override {}

  sundrell::WizardPage* shown = nullptr;
  std::string title;
  std::string titleOfShown;
  int buttons = -1;

 private:
  const sundrell::WizardFrame& frame_;
};

// The page the sheet shows, by its class, and its title (the item's number
// in it, on a page that steps through objectives, cubes or exits).
std::string PageShown(const sundrell::CWizSheet& sheet) {
  const auto* page = dynamic_cast<const sundrell::SundrellPage*>(sheet.GetActivePage());
  return std::string(page != nullptr ? page->className() : "(no page)") + " \"" + sheet.Title() + "\"";
}

// Next from the first page to the last through every item of a page, then
// Back from each page and each item in turn: Back lands on the page (or the
// item) shown before it, and the window shows Back on everywhere but on the
// first, where Back goes nowhere.
TEST_P(SimulatedStand, BackFromEveryPageLandsOnThePageBefore) {
  WizardProgram program;
  ShownPages window(program.dialog->sheet());
  std::vector<std::string> forward;
  program.Run([&](sundrell::CWizSheet& sheet) {
    sheet.SetWindowEvents(&window);
    for (int i = 0; i < 80 && !sheet.HasEnded(); ++i) {
      sheet.DeliverPosted();
      forward.push_back(PageShown(sheet));
      if (sheet.FinishShown()) break;
      sheet.PressNext();
    }
    ASSERT_TRUE(sheet.FinishShown()) << "the last page was not reached";
    for (std::size_t at = forward.size() - 1; at > 0 && !sheet.HasEnded(); --at) {
      const bool backShown = (window.buttons & sundrell::kWizBack) != 0;
      EXPECT_TRUE(backShown) << "Back is off on " << forward[at];
      sheet.PressBack();
      sheet.DeliverPosted();
      EXPECT_EQ(PageShown(sheet), forward[at - 1]) << "Back from " << forward[at];
    }
    EXPECT_EQ(window.buttons & sundrell::kWizBack, 0) << "Back is on on the first page, " << PageShown(sheet);
    sheet.PressCancel();
    sheet.SetWindowEvents(nullptr);
  });
  RecordProperty("steps", static_cast<int>(forward.size()));
  if (HasFailure()) {
    std::string walk;
    for (const std::string& page : forward) walk += "  " + page + "\n";
    ADD_FAILURE() << "the pages Next showed:\n" << walk;
  }
}

// The stand switched off while the wizard runs: every box that follows
// (over two pages and Cancel) is one, which says that the stand does not
// answer and what to do, and it stands under the title of the page shown.
TEST_P(SimulatedStand, AStandSwitchedOffIsOneBoxThatSaysWhatToDo) {
  WizardProgram program;
  ShownPages pages(program.dialog->sheet());
  std::vector<std::string> titlesAtBoxes;
  program.recorded.messages.onShow = [&](const qzui::MessageRequest&) {
    titlesAtBoxes.push_back(pages.title + " | shown: " + pages.titleOfShown);
  };
  std::size_t before = 0;
  program.Run([&](sundrell::CWizSheet& sheet) {
    sheet.SetWindowEvents(&pages);
    sheet.DeliverPosted();
    if (!sheet.FinishShown()) sheet.PressNext();
    sheet.DeliverPosted();
    before = program.recorded.messages.shown.size();
    titlesAtBoxes.clear();
    SwitchOffTheStand();
    for (int i = 0; i < 2 && !sheet.HasEnded() && !sheet.FinishShown(); ++i) {
      sheet.PressNext();
      sheet.DeliverPosted();
    }
    sheet.PressCancel();
    sheet.SetWindowEvents(nullptr);
  });
  const std::string doNext = program.strings.Text(sundrell::text::kStandDoesNotAnswer);
  std::size_t lost = 0;
  for (std::size_t i = before; i < program.recorded.messages.shown.size(); ++i) {
    const qzui::MessageRequest& box = program.recorded.messages.shown[i];
    EXPECT_NE(box.text.find(doNext), std::string::npos) << box.caption << ": " << box.text;
    lost += box.text.find(doNext) != std::string::npos ? 1 : 0;
  }
  EXPECT_LE(lost, 1u) << program.Boxes(before);
  for (const std::string& titles : titlesAtBoxes) {
    const std::size_t bar = titles.find(" | shown: ");
    EXPECT_EQ(titles.substr(0, bar), titles.substr(bar + 10)) << "the title of another page over the page shown";
  }
}

// The stand switched off while a filter cube page is shown: the next
// cube's page (the turret turned to it, its position read back) gives at
// most one box, the stand's, which says what to do.
TEST_P(SimulatedStand, AStandSwitchedOffOnAFilterCubePageIsOneBox) {
  WizardProgram program;
  std::size_t before = 0;
  bool reached = false;
  program.Run([&](sundrell::CWizSheet& sheet) {
    for (int i = 0; i < 60 && !sheet.HasEnded() && !sheet.FinishShown(); ++i) {
      if (dynamic_cast<sundrell::CWizPage7*>(sheet.GetActivePage()) != nullptr) {
        reached = true;
        break;
      }
      sheet.PressNext();
      sheet.DeliverPosted();
    }
    if (reached) {
      before = program.recorded.messages.shown.size();
      SwitchOffTheStand();
      sheet.PressNext();
      sheet.DeliverPosted();
    }
    sheet.PressCancel();
  });
  if (!reached) GTEST_SKIP() << "no filter cube page on this stand";
  const std::string doNext = program.strings.Text(sundrell::text::kStandDoesNotAnswer);
  const std::size_t shown = program.recorded.messages.shown.size();
  // The boxes of the next page (Cancel's own come after them).
  std::size_t lost = 0;
  for (std::size_t i = before; i < shown; ++i) {
    const qzui::MessageRequest& box = program.recorded.messages.shown[i];
    if (box.caption == "SETUP interrupted") break;
    EXPECT_NE(box.text.find(doNext), std::string::npos) << box.caption << ": " << box.text;
    ++lost;
  }
  EXPECT_LE(lost, 1u) << program.Boxes(before);
}

INSTANTIATE_TEST_SUITE_P(Stands, SimulatedStand, ::testing::ValuesIn(wiztest::SimulatedStands()),
                         [](const auto& info) { return info.param; });

}  // namespace
