// The procedure method tabs against the recording fake: the family table,
// showing and loading, the edits and what each sends, and the refresh.
#include <memory>

#include "app_common/procedure_pages/tests/procedure_pages_test_kit.h"
#include "app_common/ui/scroll_models.h"

namespace {

using namespace pagetest;
using qz::ProcedureMethodTab;
namespace tc = qz::tabctl;

// Fixture for the method tabs. It owns what the tab works with: the recording selector, the number
// of the active tab and the enable-state cell. The tab gets pointers to these, so a test reads the
// tab's effect on the page straight from the fixture's members. The engine behind e() and the
// recording fake behind kyr() come from the base fixture.
class MethodTabTest : public PageTest {
 protected:
  // Stands in for the page's tab control: it records the requested index and reports success, but
  // brings no tab to the front. A test that needs another tab in front sets activeTab itself.
  struct Selector : qz::MethodTabSelector {
    bool SelectTab(int index) override {
      selected.push_back(index);
      return true;
    }
    std::vector<int> selected;
  };

  // A tab made and linked as the page does it.
  ProcedureMethodTab& Make(const qz::MethodTabFamily& family) {
    // Replaces and destroys a tab made before, so a reference returned by an earlier Make is dead
    // after this line. The tests that loop over families or cases therefore take a new reference
    // in each pass.
    tab = std::make_unique<ProcedureMethodTab>(family, help);
    // Initialisation runs before the links are set, so the controls must get their starting values
    // without an engine.
    tab->OnInitDialog();
    tab->SetLinks(&e(), &selector, &activeTab);
    tab->SetEnableStateCell(&enableCell);
    return *tab;
  }
  // Shown as a user's pick of the tab (the brightfield tab's first showing
  // at set-up loads nothing), the method allowed for the selected objective.
  ProcedureMethodTab& Shown(const qz::MethodTabFamily& family) {
    // Without this the showing would not switch the stand, because a tab shown for a method that
    // is not allowed sends no method command. Tests of that very case call ShownAsItIs instead.
    e().SetMethodAllowed(e().GetSelectedObjective(), family.method, true);
    return ShownAsItIs(family);
  }
  ProcedureMethodTab& ShownAsItIs(const qz::MethodTabFamily& family) {
    ProcedureMethodTab& t = Make(family);
    // Families that do not load on their first showing get one extra showing here. The recorded
    // calls are cleared after it, so what a test finds in kyr() comes from the loading showing and
    // from later steps, whichever family is used.
    if (!family.loadsOnFirstShow) t.OnShowWindow(true);
    kyr().ClearCalls();
    t.OnShowWindow(true);
    return t;
  }

  qz::PageHelp help{&kit.services.help, "PELVORAN.HLP"};
  std::unique_ptr<ProcedureMethodTab> tab;
  Selector selector;
  int activeTab = 1;
  int enableCell = 0;
};

// Checks the controls of the four families straight after initialisation, before a showing has
// loaded stored data. The apertureEnabled and fineEnabled columns decide several results at once:
// whether the slider is usable and which thumb it has, and for the aperture also the label colour.
TEST_F(MethodTabTest, FamilyTableAtInitialisation) {
  struct Row {
    const qz::MethodTabFamily* family;
    const char* apertureLabel;
    int aperturePos;
    bool apertureEnabled;
    const char* fineLabel;
    bool fineEnabled;
    bool enableUsable;
    int polariserOnChecked;
    const char* placeholder;
    std::int32_t help;
  };
  // Brightfield is the one row whose Enable button is unusable, in line with its counting as
  // allowed without being enabled. DIC is the one row with a usable fine slider, the polariser
  // preset to on and a different cube placeholder.
  const Row rows[] = {
      {&qz::kBrightfieldTab, "50 %", 50, true, "FIXED", false, false, 0, "--", 6001},
      {&qz::kDarkfieldTab, "FIXED", 100, false, "FIXED", false, true, 0, "--", 6002},
      {&qz::kPhaseContrastTab, "FIXED", 100, false, "FIXED", false, true, 0, "--", 6003},
      {&qz::kDicTab, "50 %", 50, true, "0", true, true, 1, "-E-", 6004},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.family->caption);
    ProcedureMethodTab& t = Make(*r.family);
    const qzui::ControlView& v = t.view();
    EXPECT_EQ(v.Text(tc::kApertureLabel), r.apertureLabel);
    EXPECT_EQ(t.decor().TextColor(tc::kApertureLabel), r.apertureEnabled ? qzui::kDefaultColor : qz::kFixedRed);
    EXPECT_EQ(v.Pos(tc::kApertureSlider), r.aperturePos);
    EXPECT_EQ(t.apertureValue(), r.aperturePos);
    EXPECT_EQ(v.IsEnabled(tc::kApertureSlider), r.apertureEnabled);
    EXPECT_EQ(v.Text(tc::kICFineLabel), r.fineLabel);
    EXPECT_EQ(v.IsEnabled(tc::kICFineSlider), r.fineEnabled);
    EXPECT_EQ(v.RangeMin(tc::kICFineSlider), -40);
    EXPECT_EQ(v.RangeMax(tc::kICFineSlider), 40);
    EXPECT_EQ(v.IsEnabled(r.family->enableButton), r.enableUsable);
    EXPECT_EQ(v.Text(r.family->enableButton), "Enable");
    EXPECT_EQ(v.Check(tc::kPolariserOn), r.polariserOnChecked);
    // On and off are two separate buttons that must show opposite states, so the expected value is
    // derived: 1 for on gives 0 for off.
    EXPECT_EQ(v.Check(tc::kPolariserOff), 1 - r.polariserOnChecked);
    EXPECT_EQ(v.Pos(tc::kLampSlider), 500);
    EXPECT_EQ(v.RangeMax(tc::kLampSlider), 1000);
    EXPECT_EQ(t.decor().Slider(tc::kLampSlider).thumb, qz::kLampThumb);
    EXPECT_EQ(t.decor().Slider(tc::kApertureSlider).thumb, r.apertureEnabled ? qz::kApertureThumb : qz::kGreyThumb);
    EXPECT_EQ(t.decor().Slider(tc::kICFineSlider).thumb, r.fineEnabled ? qz::kICFineThumb : qz::kGreyThumb);
    EXPECT_EQ(t.decor().TextColor(tc::kObjective), qz::kObjectiveText);
    // List rows count from 0 and holes from 1, so row 5 is the sixth hole.
    EXPECT_EQ(v.ItemText(tc::kCondenserDisc, 5), "K1");
    EXPECT_EQ(v.Count(tc::kICDisc), 4);
    EXPECT_EQ(v.ItemText(tc::kFilterCube, 3), r.placeholder);
    t.view().UserClick(tc::kHelp);
    EXPECT_EQ(kit.services.help.requests.back(), (std::pair<std::string, std::int32_t>{"PELVORAN.HLP", r.help}));
  }
  EXPECT_TRUE(ByPassCommands(kyr()).empty()) << "initialisation reaches no stand";
}

// Showing a method's tab switches the stand to it only when the objective
// allows it; it never stores the method as allowed. Enable does, and then
// switches and loads.
TEST_F(MethodTabTest, ShowingSwitchesAnAllowedMethodAndStoresNothingEnableAllowsIt) {
  // Both passes use the same engine, so all the data is stored anew each time. The first pass
  // leaves the method allowed, and the second has to withdraw that before its tab is shown.
  for (bool allowed : {true, false}) {
    SCOPED_TRACE(allowed ? "allowed" : "not allowed");
    Hardware();
    e().SetSelectedObjective(3);
    // The arguments after the name are the hole, the aperture and the polariser. Hole 4 must later
    // appear as row 3 of the condenser list and the 1 as polariser on, while the 100 does not
    // replace the FIXED label.
    e().SetCondensorData(3, kMethodDF, "DF", 4, 100, 1);
    e().SetLampValue(3, kMethodDF, 700);
    e().SetFilterCube(3, kMethodDF, 2, "FITC");
    e().SetMethodAllowed(3, kMethodDF, allowed);
    ProcedureMethodTab& t = ShownAsItIs(qz::kDarkfieldTab);

    EXPECT_EQ(e().IsMethodAllowed(3, kMethodDF), allowed);
    EXPECT_TRUE(CommandsStarting(kyr(), "82031").empty()) << "nothing stored in the stand's table";
    // The stand has its own method codes, which differ from the tab's method numbers: 0 for
    // brightfield, 2 for darkfield and 3 for DIC. StandCodeOfMethod does the conversion.
    EXPECT_EQ(CommandsStarting(kyr(), "82035"), allowed ? std::vector<std::string>{"82035 2"} : std::vector<std::string>{});
    EXPECT_EQ(kyr().CallCount("LmpSetBrightness"), allowed ? 1 : 0);
    EXPECT_EQ(activeTab, kMethodDF);
    EXPECT_EQ(enableCell, allowed ? 1 : 0);
    EXPECT_EQ(t.view().Check(tc::kEnableDF), allowed ? 1 : 0);
    EXPECT_EQ(t.view().Text(tc::kEnableDF), allowed ? "Disable" : "Enable");
    EXPECT_EQ(t.view().ItemText(tc::kCondenserDisc, 0), "BF") << "hole 1 is always listed as BF";
    // Depth 0 means that each start of the wait cursor was matched by an end, in the path that
    // switches the method as well as in the one that does not.
    EXPECT_EQ(kit.services.waitCursor.depth, 0);
    if (!allowed) {
      kyr().ClearCalls();
      t.view().UserClick(tc::kEnableDF);
      EXPECT_TRUE(e().IsMethodAllowed(3, kMethodDF));
      EXPECT_EQ(CommandsStarting(kyr(), "82031 3 4 "), (std::vector<std::string>{"82031 3 4 0000000000000101"}));
      EXPECT_EQ(CommandsStarting(kyr(), "82035"), (std::vector<std::string>{"82035 2"}));
      EXPECT_EQ(t.view().Text(tc::kEnableDF), "Disable");
    }
    // From here on both passes must agree: a method enabled by the click has to end up with the
    // same loaded controls as one that was allowed before the showing.
    EXPECT_EQ(e().GetSelectedMethod(), kMethodDF);
    EXPECT_EQ(t.view().Pos(tc::kLampSlider), 700);
    EXPECT_EQ(t.view().CurSel(tc::kCondenserDisc), 3);
    EXPECT_EQ(t.view().CurSel(tc::kFilterCube), 1);
    EXPECT_EQ(t.view().Check(tc::kPolariserOn), 1);
    EXPECT_EQ(t.decor().Picture(qz::kDarkfieldTab.condenserPicture), 447) << "hole 4, polariser in";
    EXPECT_EQ(t.view().Text(tc::kApertureLabel), "FIXED") << "darkfield keeps its fixed aperture";
  }
}

TEST_F(MethodTabTest, InDemoModeShowingChangesNeitherTheStandNorTheControls) {
  // Hardware mode 0 is demo mode. The stored lamp value of 900 must not reach the slider, which
  // keeps its initial 500, yet the tab still reports itself as the active one.
  kyr().On("TurGetHardwareMode").Returns(0);
  e().SetLampValue(3, kMethodPH, 900);
  ProcedureMethodTab& t = ShownAsItIs(qz::kPhaseContrastTab);
  EXPECT_TRUE(ByPassCommands(kyr()).empty());
  EXPECT_FALSE(e().IsMethodAllowed(3, kMethodPH));
  EXPECT_EQ(t.view().Pos(tc::kLampSlider), 500);
  EXPECT_EQ(activeTab, kMethodPH);
  EXPECT_EQ(enableCell, 0);
  EXPECT_EQ(t.view().Text(tc::kEnablePH), "Enable");
}

TEST_F(MethodTabTest, BrightfieldLoadsFromItsSecondShowingAndWaitsASecondAfterTheLamp) {
  Hardware();
  // Uses Make and not Shown, because the first showing is itself under test here and Shown would
  // already have spent it.
  ProcedureMethodTab& t = Make(qz::kBrightfieldTab);
  t.OnShowWindow(true);
  EXPECT_TRUE(kyr().calls().empty()) << "the showing at set-up loads nothing";
  EXPECT_EQ(activeTab, 1);
  e().SetLampValue(3, kMethodBF, 640);
  t.OnShowWindow(true);
  EXPECT_EQ(t.view().Pos(tc::kLampSlider), 640);
  // The clock is a fake that advances when code waits on it, so the pause can be checked exactly
  // without slowing the test.
  EXPECT_EQ(kit.services.clock.now, 1000u) << "the one-second wait after the lamp";
  EXPECT_EQ(enableCell, 1) << "brightfield always counts as allowed";
  EXPECT_EQ(CommandsStarting(kyr(), "82035"), (std::vector<std::string>{"82035 0"}));
}

// An odd slider value goes to the next even one in the direction of the move: from 50, a move to
// 53 gives 54 and a move to 47 gives 46. An even value such as 60 is taken as it is.
TEST_F(MethodTabTest, ApertureMovesInStepsOfTwoTowardsTheMove) {
  Hardware();
  ProcedureMethodTab& t = Shown(qz::kBrightfieldTab);
  struct Row {
    int stored, moved, expected;
  };
  // The direction is judged against the value stored in the engine, not the slider's last
  // position. The last row proves it: the slider still stands at 60 from the row before, but the
  // stored value is 0, so a move to 1 counts as upwards and gives 2. From a stored 50 the same
  // move gives 0.
  const Row rows[] = {{50, 53, 54}, {50, 47, 46}, {50, 99, 100}, {50, 1, 0}, {50, 60, 60}, {0, 1, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.moved);
    e().SetCondensorData(3, kMethodBF, "BF", 1, r.stored, 0);
    kyr().ClearCalls();
    t.view().UserScroll(tc::kApertureSlider, qzui::kSbThumbTrack, r.moved);
    EXPECT_EQ(e().GetApertureValue(3, kMethodBF), r.expected);
    EXPECT_EQ(t.view().Pos(tc::kApertureSlider), r.expected);
    EXPECT_EQ(t.view().Text(tc::kApertureLabel), std::to_string(r.expected) + " %");
    const auto moves = kyr().CallsTo("TrdSetApertureDiaPos");
    // An assertion that stops the test, since the next line reads the first element. It also holds
    // the tab to a single drive command for each scroll.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].IntArg("pos"), qz::CUJO2VerfahrensUmschaltung::ApertureValueToPosition(r.expected, 41));
    EXPECT_EQ(CommandsStarting(kyr(), "82031 3 11 ").size(), 0u) << "the aperture is driven directly";
  }
  EXPECT_FALSE(t.editFree());
}

// With a largest position of 0 or 1 there is no usable range to spread the percentage over. The 80
// % the user chose is still stored, and the drive is sent position 0.
TEST_F(MethodTabTest, ADiaphragmWithoutPositionsIsSentPositionZero) {
  Hardware();
  for (int largest : {0, 1}) {
    SCOPED_TRACE(largest);
    // The engine keeps the range it has read, so a new reply from the fake needs a new engine. The
    // tab is made anew as well, because it holds a pointer to its engine. This engine is on
    // objective 1, hence the 1 in the check below.
    qz::CUJO2VerfahrensUmschaltung engine;  // reads the range afresh
    engine.SetLinks(&owner(), &policy, kit.ui);
    kyr().On("TrdGetApertureDiaMinMaxPos").Default(Result(1).Out("first", largest).Out("second", 0));
    tab = std::make_unique<ProcedureMethodTab>(qz::kDicTab, help);
    tab->OnInitDialog();
    tab->SetLinks(&engine, &selector, &activeTab);
    kyr().ClearCalls();
    tab->view().UserScroll(tc::kApertureSlider, qzui::kSbThumbTrack, 80);
    EXPECT_EQ(engine.GetApertureValue(1, kMethodIC), 80);
    const auto moves = kyr().CallsTo("TrdSetApertureDiaPos");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].IntArg("pos"), 0);
  }
}

TEST_F(MethodTabTest, LampLabelReadsOffBelow208) {
  Hardware();
  kyr().On("LmpGetBrightness").Returns(1234);
  ProcedureMethodTab& t = Shown(qz::kDarkfieldTab);
  // 207 and 208 are the two sides of the limit. OFF changes the label and its colour but not the
  // data: 207 is stored as it is and not replaced by 0.
  t.view().UserScroll(tc::kLampSlider, qzui::kSbThumbTrack, 207);
  EXPECT_EQ(t.view().Text(tc::kLampLabel), "OFF");
  EXPECT_EQ(t.decor().TextColor(tc::kLampLabel), qz::kFixedRed);
  EXPECT_EQ(e().GetLampValue(3, kMethodDF), 207);
  t.view().UserScroll(tc::kLampSlider, qzui::kSbThumbTrack, 208);
  EXPECT_EQ(t.view().Text(tc::kLampLabel), e().GetLampVoltageText());
  EXPECT_EQ(t.decor().TextColor(tc::kLampLabel), qzui::kBlack);
  // A lower bound, because showing the tab sets the lamp too and that call is counted here as
  // well.
  EXPECT_GE(kyr().CallCount("LmpSetBrightness"), 2);
}

TEST_F(MethodTabTest, ChoosingACondenserHoleStoresThePolariserOff) {
  Hardware();
  for (const qz::MethodTabFamily* family : {&qz::kBrightfieldTab, &qz::kDicTab}) {
    SCOPED_TRACE(family->caption);
    const int m = family->method;
    // Stored before the tab is shown, so that loading brings in hole 4 with the polariser in. The
    // two assertions below confirm that starting point; otherwise a polariser that was off all
    // along would pass for one switched off by the choice.
    e().SetCondensorData(3, m, "PH2", 4, 40, 1);
    ProcedureMethodTab& t = Shown(*family);
    ASSERT_EQ(t.decor().Picture(family->condenserPicture), 447);
    ASSERT_EQ(t.view().Check(tc::kPolariserOn), 1);
    kyr().ClearCalls();
    // Row 1 is hole 2. The choice rewrites the hole and sets the polariser to 0 but must carry the
    // aperture over, so 40 is still there afterwards.
    t.view().UserSelect(tc::kCondenserDisc, 1);
    EXPECT_EQ(e().GetCondensorDiscHole(3, m), 2);
    EXPECT_EQ(e().GetPolarisator(3, m), 0);
    EXPECT_EQ(e().GetApertureValue(3, m), 40);
    EXPECT_EQ(t.PolariserFlag(3), 0);
    EXPECT_EQ(t.decor().Picture(family->condenserPicture), 444) << "hole 2 without polariser";
    EXPECT_EQ(CommandsStarting(kyr(), "82031 3 12 ").size(), 1u) << "the condenser item of the stand's table";
    // Only the DIC tab shows the polariser choice at once.
    EXPECT_EQ(t.view().Check(tc::kPolariserOn), family == &qz::kDicTab ? 0 : 1);
  }
}

TEST_F(MethodTabTest, PolariserAndListEditsWriteTheTabObjectiveAndApplyAtOnce) {
  Hardware();
  // The cube turret reports position 2, so the later choice of row 3, which is hole 4, asks for a
  // position other than the present one.
  kyr().On("FloGetPos").Returns(2);
  ProcedureMethodTab& t = Shown(qz::kDicTab);
  kyr().ClearCalls();
  t.view().UserClick(tc::kPolariserOn);
  EXPECT_EQ(e().GetPolarisator(3, kMethodIC), 1);
  EXPECT_EQ(t.polariserChoice(), 1);
  EXPECT_EQ(CommandsStarting(kyr(), "82031 3 16 ").size(), 1u);

  // Row 2 is hole 3, and ICDiscPicture gives 438 for hole 3.
  t.view().UserSelect(tc::kICDisc, 2);
  EXPECT_EQ(e().GetICDiscHole(3, kMethodIC), 3);
  EXPECT_EQ(t.decor().Picture(qz::kDicTab.icDiscPicture), 438);

  t.view().UserScroll(tc::kICFineSlider, qzui::kSbThumbTrack, -12);
  EXPECT_EQ(e().GetICDiscFinePos(3, kMethodIC), -12);
  EXPECT_EQ(t.view().Text(tc::kICFineLabel), "-12");

  kyr().ClearCalls();
  t.view().UserSelect(tc::kFilterCube, 3);
  EXPECT_EQ(e().GetFilterCubeHole(3, kMethodIC), 4);
  const auto cube = kyr().CallsTo("FloSetPos");
  ASSERT_EQ(cube.size(), 1u);
  EXPECT_EQ(cube[0].IntArg("pos"), 4);
  EXPECT_FALSE(t.editFree());
}

TEST_F(MethodTabTest, DisableClearsTheMethodOfTheObjectiveInTheLightPathAndBringsBrightfieldToTheFront) {
  Hardware();
  // The turret stands at objective 5 while the engine has 3 selected. The method is allowed for
  // both, so the checks can tell which of the two the button acts on.
  kyr().On("TurGetPos").Returns(5);
  e().SetSelectedObjective(3);
  e().SetMethodAllowed(3, kMethodDF, true);
  e().SetMethodAllowed(5, kMethodDF, true);
  ProcedureMethodTab& t = Shown(qz::kDarkfieldTab);
  ASSERT_EQ(enableCell, 1);
  kyr().ClearCalls();

  t.view().UserClick(tc::kEnableDF);
  EXPECT_FALSE(e().IsMethodAllowed(5, kMethodDF));
  EXPECT_TRUE(e().IsMethodAllowed(3, kMethodDF)) << "the tab's objective is not the one in the light path";
  // Item 4 of the stand's table ends in 001 here, with darkfield withdrawn. The showing test
  // expects 101 for the same item once darkfield is allowed.
  EXPECT_EQ(CommandsStarting(kyr(), "82031 5 4 "), (std::vector<std::string>{"82031 5 4 0000000000000001"}));
  // The selector takes an index from 0, so brightfield, method number 1, is index 0.
  EXPECT_EQ(selector.selected, (std::vector<int>{0}));
  EXPECT_EQ(t.view().Text(tc::kEnableDF), "Enable");
  EXPECT_EQ(enableCell, 0);

  // Enabling uses two objectives: the permission goes to 5, the one in the light path, while the
  // reload reads the data of 3, the one the tab shows. Hence the new lamp value is stored for 3.
  e().SetLampValue(3, kMethodDF, 333);
  t.view().UserClick(tc::kEnableDF);
  EXPECT_TRUE(e().IsMethodAllowed(5, kMethodDF));
  EXPECT_EQ(t.view().Text(tc::kEnableDF), "Disable");
  EXPECT_EQ(enableCell, 1);
  EXPECT_EQ(t.view().Pos(tc::kLampSlider), 333) << "enabling reloads the tab";
  EXPECT_FALSE(t.editFree());
}

TEST_F(MethodTabTest, RefreshReloadsChangesMadeElsewhereButNotOverAnEdit) {
  Hardware();
  ProcedureMethodTab& t = Shown(qz::kPhaseContrastTab);
  // Lets the tab take up whatever the set-up changed, so that the reload checked next comes from
  // the new lamp value alone.
  t.UpdateComponent();
  e().SetLampValue(3, kMethodPH, 800);
  t.UpdateComponent();
  EXPECT_EQ(t.view().Pos(tc::kLampSlider), 800) << "a change elsewhere reloads the tab";

  t.view().UserScroll(tc::kLampSlider, qzui::kSbThumbTrack, 300);
  // Hole 2 would show as row 1 after a reload, so the list must not stand there while the lamp
  // edit is pending.
  e().SetCondensorData(3, kMethodPH, "PH1", 2, 100, 0);
  t.UpdateComponent();
  EXPECT_EQ(t.view().Pos(tc::kLampSlider), 300) << "no reload over the user's edit";
  EXPECT_NE(t.view().CurSel(tc::kCondenserDisc), 1);
  // A set editFree() marks a pending edit and holds back the reload. The lamp slider leaves it
  // set, while the aperture, polariser and filter cube edits in the other tests end with it clear.
  EXPECT_TRUE(t.editFree());

  // An inactive tab keeps its copy: the change shows once it is in front again.
  activeTab = kMethodBF;
  e().SetLampValue(3, kMethodPH, 450);
  t.UpdateComponent();
  EXPECT_EQ(t.view().Pos(tc::kLampSlider), 300);
  // The reload to 450 also shows that the edit no longer counts as pending once the tab has been
  // behind another one; otherwise the slider would still stand at 300.
  activeTab = kMethodPH;
  t.UpdateComponent();
  EXPECT_EQ(t.view().Pos(tc::kLampSlider), 450);
}

TEST_F(MethodTabTest, BrightfieldRefreshesOnceAfterTheEnginesReset) {
  kyr().On("TurGetHardwareMode").Returns(0);
  ProcedureMethodTab& t = Make(qz::kBrightfieldTab);
  t.OnShowWindow(true);
  t.UpdateComponent();
  // The first refresh uses up the engine's first-loading flag. It must be clear here, so that
  // setting it again below is what causes the reload.
  ASSERT_FALSE(e().FirstLoading());
  t.view().UserScroll(tc::kLampSlider, qzui::kSbThumbTrack, 600);
  e().SetLampValue(3, kMethodBF, 250);
  e().SetFirstLoading(true);
  t.UpdateComponent();
  EXPECT_EQ(t.view().Pos(tc::kLampSlider), 250) << "the first-loading reload ignores a pending edit";
  EXPECT_FALSE(e().FirstLoading());
}

TEST_F(MethodTabTest, BrightfieldListsTheICHoleInTheLightPathAndPicturesTheStoredOne) {
  Hardware();
  // Two sources are kept apart: without the turret the list shows row 3, hole 4, while the picture
  // follows the stored hole 2, which is 437.
  owner().icTurret = nullptr;
  e().SetICDisc(3, kMethodBF, 2, "A", 0);
  ProcedureMethodTab& t = Shown(qz::kBrightfieldTab);
  EXPECT_EQ(t.view().CurSel(tc::kICDisc), 3) << "hole 4 without IC turret";
  EXPECT_EQ(t.decor().Picture(qz::kBrightfieldTab.icDiscPicture), 437);
}

TEST_F(MethodTabTest, AnObjectiveOutsideTheTableReadsNoPolariserAndSendsNothing) {
  Hardware();
  ProcedureMethodTab& t = Shown(qz::kBrightfieldTab);
  // Valid objectives are 1 to 6. The values lie just above, below and further above that range,
  // and the tab accepts each as its objective without correcting it.
  for (int ob : {9, -1, 7}) {
    SCOPED_TRACE(ob);
    e().SetSelectedObjective(ob);
    t.InsertDataToComponents(ob, kMethodBF);
    EXPECT_EQ(t.tabObjective(), ob);
    kyr().ClearCalls();
    t.view().UserClick(tc::kPolariserOn);
    EXPECT_EQ(t.PolariserFlag(ob), 0);
    EXPECT_TRUE(CommandsStarting(kyr(), "82031").empty());
    t.view().UserScroll(tc::kApertureSlider, qzui::kSbThumbTrack, 30);
    t.view().UserSelect(tc::kCondenserDisc, 2);
    EXPECT_TRUE(CommandsStarting(kyr(), "82031").empty());
  }
  // The clicks on invalid objectives must not have spilled into the flags of valid ones.
  for (int ob = 0; ob <= 6; ++ob) EXPECT_EQ(t.PolariserFlag(ob), 0) << ob;
}

TEST(MethodTabPictures, ByHoleAndPolariser) {
  // The index is the hole. Hole 0 shares the picture of hole 1, and the polariser flag picks the
  // table: hole 4 gives 442 without and 447 with the polariser. A hole outside 0 to 6, or a flag
  // of 2, gives 0, no picture.
  const int off[] = {445, 445, 444, 443, 442, 441, 449};
  const int on[] = {439, 439, 453, 451, 447, 446, 433};
  for (int hole = 0; hole <= 6; ++hole) {
    EXPECT_EQ(qz::CondenserPicture(hole, 0), off[hole]);
    EXPECT_EQ(qz::CondenserPicture(hole, 1), on[hole]);
    EXPECT_EQ(qz::CondenserPicture(hole, 2), 0);
  }
  EXPECT_EQ(qz::CondenserPicture(7, 0), 0);
  EXPECT_EQ(qz::CondenserPicture(-1, 1), 0);
  const int ic[] = {434, 434, 437, 438, 435};
  for (int hole = 0; hole <= 4; ++hole) EXPECT_EQ(qz::ICDiscPicture(hole), ic[hole]);
  EXPECT_EQ(qz::ICDiscPicture(5), 0);
}

}  // namespace
