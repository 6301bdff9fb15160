// The inverted stand UJO2's pages in the wizard: their place in the run,
// the procedure page's activation and leaving, and the condenser pages'
// reading and writing.
#include <gtest/gtest.h>

#include <map>

#include "wizard/shell/tests/shell_test_support.h"

namespace {

using namespace wiztest;

struct Ujo2Rig : MainRig {
  Ujo2Rig() {
    ServeTrdiamodBy("Trdia8");
    kyr.On("TurGetUpperLimit").Returns(6);
    kyr.On("TurGetPos").Returns(1);
    // The fluorescence module turns where it is told (the filter cube page
    // checks it).
    kyr.On("FloSetPos").Handle([this](const FakeCall& call) {
      cubePosition = static_cast<int>(call.IntArg("pos"));
      return Result(1);
    });
    kyr.On("FloGetPos").Handle([this](const FakeCall&) { return Result(cubePosition); });
    ScriptStand("UJO2", {"Turret", "Trdiamod", "Fluomod", "Lamp1"});
    dlg->OnShowWindow(true);
    EXPECT_EQ(dlg->OpenStandModel(), 1);
    kyr.ClearCalls();
    recorded.messages.shown.clear();
  }
  int cubePosition = 1;
  sundrell::InvertedStandPages& pages() { return dlg->invertedStandPages(); }
  sundrell::CWizSheet& sheet() { return dlg->sheet(); }
  // Runs the sheet with the actions, then cancels it.
  void Run(const std::function<void(sundrell::CWizSheet&)>& actions) {
    sheet().SetModalLoop([actions](sundrell::WizardFrame& f) {
      auto& s = static_cast<sundrell::CWizSheet&>(f);
      actions(s);
      if (!s.HasEnded()) s.PressCancel();
    });
    sheet().DoModal();
  }
  // Steps with Next until the page is active.
  static void GoTo(sundrell::CWizSheet& s, sundrell::WizardPage* page) {
    for (int i = 0; i < 20 && s.GetActivePage() != page; ++i) {
      s.DeliverPosted();
      s.PressNext();
    }
    ASSERT_EQ(s.GetActivePage(), page);
  }
  std::vector<std::string> ManualControl() const { return Calls("TurSetManualControl"); }
};

TEST(InvertedStandPages, PagesOfTheUjo2WithTrdia8) {
  Ujo2Rig rig;
  EXPECT_EQ(rig.sheet().PageNames(),
            (std::vector<std::string>{"CWizPageFactorySettings", "CUJO2PCOReset2Default", "CWizPage2", "CWizPage3",
                                      "CWizPageInfo3", "CUJO2CondensorPPage1", "CUJO2CondensorPPage2",
                                      "CWizPage7", "CUJO2ProcedureSwitchPPage1", "CWizPageInfo2"}));
}

TEST(InvertedStandPages, ProcedurePageActivationAndLeaving) {
  Ujo2Rig rig;
  auto& p = rig.pages();
  rig.Run([&](sundrell::CWizSheet& s) {
    Ujo2Rig::GoTo(s, &p.procedure);
    // The note first, then the busy cursor, manual control off, the timer.
    ASSERT_FALSE(rig.boxes().empty());
    EXPECT_EQ(rig.boxes().front().text.rfind("This is to inform you that it needs some seconds", 0), 0u);
    EXPECT_EQ(rig.boxes().front().icon, qzui::MessageIcon::Information);
    EXPECT_EQ(rig.ManualControl(), (std::vector<std::string>{"0"}));
    EXPECT_TRUE(rig.recorded.timers.IsSet(qz::kProcedureSelectionDialog, qz::kRefreshTimerId));
    EXPECT_EQ(p.procedureActivePage, 1);
    EXPECT_EQ(p.activeTab, 1);
    // The busy cursor went off when the page showed.
    EXPECT_EQ(rig.recorded.waitCursor.depth, 0);
    // Back: manual control on, timer stopped, page hidden.
    rig.kyr.ClearCalls();
    s.DeliverPosted();
    s.PressBack();
    EXPECT_EQ(rig.ManualControl(), (std::vector<std::string>{"1"}));
    EXPECT_FALSE(rig.recorded.timers.IsSet(qz::kProcedureSelectionDialog, qz::kRefreshTimerId));
    EXPECT_EQ(p.procedureActivePage, 0);
    // Next again: the note and manual control off again.
    rig.recorded.messages.shown.clear();
    rig.kyr.ClearCalls();
    s.DeliverPosted();
    s.PressNext();
    ASSERT_EQ(s.GetActivePage(), &p.procedure);
    EXPECT_EQ(rig.boxes().size(), 1u);
    EXPECT_EQ(rig.ManualControl(), (std::vector<std::string>{"0"}));
    // Cancel on the page gives manual control back and stops the polling.
    rig.kyr.ClearCalls();
    s.PressCancel();
    EXPECT_EQ(rig.ManualControl(), (std::vector<std::string>{"1"}));
    EXPECT_FALSE(s.IsPolling());
    EXPECT_EQ(p.activeTab, 0);
  });
}

TEST(InvertedStandPages, ProcedurePageShowingEndsWithACopyOfTheLiveData) {
  Ujo2Rig rig;
  auto& p = rig.pages();
  auto& engine = rig.dlg->engine();
  rig.Run([&](sundrell::CWizSheet& s) {
    Ujo2Rig::GoTo(s, &p.procedure);
    engine.SetFirstLoading(false);
    // A change the page's own refresh has not seen, then a showing while the
    // page does not count as active (its refresh does nothing then).
    engine.SetCondensorHead(1, qz::kMethodBF, "changed");
    p.procedureActivePage = 0;
    p.procedureModel.OnSetActive();
    EXPECT_EQ(p.procedureActivePage, 1);
    // The showing's last copy holds the change: the refresh finds nothing
    // new and leaves the objective list as it is.
    ASSERT_TRUE(p.procedureModel.view().SetCurSel(qz::page1ctl::kObjectiveCombo, 3));
    p.procedureModel.UpdateComponent();
    EXPECT_EQ(p.procedureModel.view().CurSel(qz::page1ctl::kObjectiveCombo), 3);
    // A later change is found and the list is read again.
    engine.SetCondensorHead(2, qz::kMethodBF, "changed");
    p.procedureModel.UpdateComponent();
    EXPECT_EQ(p.procedureModel.view().CurSel(qz::page1ctl::kObjectiveCombo), 0);
  });
}

TEST(InvertedStandPages, ClosingTheProcedurePage) {
  Ujo2Rig rig;
  auto& p = rig.pages();
  rig.Run([&](sundrell::CWizSheet& s) {
    Ujo2Rig::GoTo(s, &p.procedure);
    ASSERT_TRUE(rig.recorded.timers.IsSet(qz::kProcedureSelectionDialog, qz::kRefreshTimerId));
    p.activeTab = 3;
    rig.kyr.ClearCalls();
    p.procedureModel.OnClose();
    EXPECT_FALSE(rig.recorded.timers.IsSet(qz::kProcedureSelectionDialog, qz::kRefreshTimerId));
    EXPECT_EQ(p.procedureModel.timerId(), 0);
    EXPECT_EQ(p.activeTab, 0);
    EXPECT_EQ(p.procedureActivePage, 0);
    EXPECT_EQ(rig.ManualControl(), (std::vector<std::string>{"1"}));
  });
}

TEST(InvertedStandPages, HeadChoiceIsWrittenAtOnceWithoutAQuestion) {
  Ujo2Rig rig;
  auto& p = rig.pages();
  rig.Run([&](sundrell::CWizSheet& s) {
    Ujo2Rig::GoTo(s, &p.head);
    EXPECT_EQ(p.headModel.decor().Picture(qz::headctl::kPicture), sundrell::kWizardCondenserHeadsBitmap);
    rig.kyr.ClearCalls();
    rig.recorded.messages.shown.clear();
    p.headModel.view().UserClick(qz::headctl::kNone);
    EXPECT_EQ(rig.Calls("TrdSetTopLensType"), (std::vector<std::string>{"0"}));
    EXPECT_TRUE(rig.boxes().empty());
    EXPECT_EQ(p.selectedHead, 6);
  });
}

TEST(InvertedStandPages, CondenserPagesReadTheStandOnlyWithHardware) {
  for (int hardware : {0, 1}) {
    SCOPED_TRACE(hardware);
    Ujo2Rig rig;
    rig.kyr.On("TrdGetHardwareMode").Returns(hardware);
    rig.Run([&](sundrell::CWizSheet& s) {
      rig.kyr.ClearCalls();
      Ujo2Rig::GoTo(s, &rig.pages().head);
      EXPECT_EQ(rig.kyr.CallCount("TrdGetTopLensType"), hardware);
    });
  }
}

TEST(InvertedStandPages, NoServerTableWritesTheWizardsResetTextsAtTheFirstChoice) {
  Ujo2Rig rig;
  rig.kyr.On("TrdGetHardwareMode").Returns(0);
  auto& p = rig.pages();
  rig.Run([&](sundrell::CWizSheet& s) {
    Ujo2Rig::GoTo(s, &p.head);
    rig.kyr.ClearCalls();
    p.headModel.view().UserClick(qz::headctl::kDry);
    std::map<std::string, std::string> names;
    for (const FakeCall& c : rig.kyr.CallsTo("TrdSetCondDiskPosFiltername")) names[c.Arg("pos")] = c.Arg("name");
    ASSERT_FALSE(names.empty());
    for (const auto& [hole, name] : names) EXPECT_EQ(name, hole == "1" ? "BF" : "-E-") << hole;
  });
}

TEST(InvertedStandPages, WizardTabsHideTheirHelpAndKeepPlaceholdersWithADemoNosepiece) {
  Ujo2Rig rig;
  rig.kyr.On("TurGetHardwareMode").Returns(0);
  auto& p = rig.pages();
  rig.Run([&](sundrell::CWizSheet& s) {
    Ujo2Rig::GoTo(s, &p.procedure);
    for (int n = 1; n <= 4; ++n) {
      SCOPED_TRACE(n);
      qz::ProcedureMethodTab& tab = p.procedureModel.Tab(n);
      EXPECT_FALSE(tab.view().IsVisible(qz::tabctl::kHelp));
      tab.view().UserClick(qz::tabctl::kHelp);
      if (n == 1) continue;  // the brightfield tab reloads its lists
      p.procedureModel.tabControl().UserSelect(n - 1);
      EXPECT_EQ(tab.view().ItemText(qz::tabctl::kICDisc, 3), "D");
      EXPECT_EQ(tab.view().Count(qz::tabctl::kFilterCube), 4);
      EXPECT_EQ(tab.view().ItemText(qz::tabctl::kFilterCube, 0), "FC-UV");
    }
    EXPECT_TRUE(rig.recorded.help.requests.empty());
  });
}

TEST(InvertedStandPages, HelpContextsOfThePages) {
  Ujo2Rig rig;
  auto& p = rig.pages();
  EXPECT_EQ(p.reset.HelpContext(), 5020);
  EXPECT_EQ(p.head.HelpContext(), 5000);
  EXPECT_EQ(p.turret.HelpContext(), 5010);
  EXPECT_EQ(p.procedure.HelpContext(), 5030);
  EXPECT_FALSE(p.turretModel.view().IsVisible(qz::turretctl::kHelp));
  EXPECT_EQ(rig.sheet().page3.HelpContext(), 106);
  EXPECT_EQ(rig.sheet().pagePeParf.HelpContext(), 109);
  EXPECT_EQ(rig.sheet().pageGyvParf.HelpContext(), 109);
  EXPECT_EQ(rig.sheet().pageFactory.HelpContext(), 104);
  // The video autofocus page has a section of its own: its dialog number.
  EXPECT_EQ(rig.sheet().pageAfMatrox.HelpContext(), 198);
  rig.sheet().ShowHelp(p.head.HelpContext());
  ASSERT_EQ(rig.recorded.help.requests.size(), 1u);
  EXPECT_EQ(rig.recorded.help.requests[0].first, rig.app.helpFilePath());
  EXPECT_NE(rig.app.helpFilePath().find("WizEng.hlp"), std::string::npos);
  EXPECT_EQ(rig.recorded.help.requests[0].second, 5000);
}

}  // namespace
