// The lifecycle a page relies on in a modeless property sheet.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "app_common/ui/ui_model.h"

using namespace qzui;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Follows a property sheet from creation to destruction by the order of the calls it makes. Pages
// and the window listener write to this one journal, so a test can check how page calls and window
// events interleave. A page gets its window and OnInitDialog when first activated, OnSetActive on
// each activation, and OnKillActive when it is asked to leave. Tests empty the journal with Take,
// act on the sheet, and compare what has been added.
std::vector<std::string> journal;

class LoggingPage : public PropertyPage {
 public:
  explicit LoggingPage(std::string name) : name_(std::move(name)) {}
  void OnInitDialog() override { journal.push_back(name_ + ".init"); }
  void OnSetActive() override { journal.push_back(name_ + ".set"); }
  // The call is logged before the answer is given, so a refusal leaves a ".kill" entry too.
  bool OnKillActive() override {
    journal.push_back(name_ + ".kill");
    return mayLeave;
  }
  bool mayLeave = true;

 private:
  std::string name_;
};

// The two empty overrides keep their events out of the expected sequences. The window entries
// carry no page name; the page entries around them show whose window it is.
struct WindowLog : SheetWindowEvents {
  void PageWindowCreated(PropertyPage&) override { journal.push_back("window+"); }
  void PageWindowDestroyed(PropertyPage&) override { journal.push_back("window-"); }
  void ActivePageChanged(PropertyPage*) override {}
  void PagesChanged() override {}
  void VisibilityChanged(bool visible) override { journal.push_back(visible ? "shown" : "hidden"); }
  void TitleChanged(const std::string& t) override { journal.push_back("title " + t); }
};

class SheetTest : public ::testing::Test {
 protected:
  // The journal is global and outlives a fixture, so entries from an earlier test are cleared
  // first.
  SheetTest() {
    journal.clear();
    sheet.SetWindowEvents(&windows);
    sheet.AddPage(&a, "Control");
    sheet.AddPage(&b, "Setup");
    sheet.AddPage(&c, "Expert");
  }
  // Returns the entries and leaves the journal empty, so the next check sees only what happened
  // since.
  std::vector<std::string> Take() { return std::exchange(journal, {}); }

  WindowLog windows;
  LoggingPage a{"a"}, b{"b"}, c{"c"};
  // Declared last and therefore destroyed first: the sheet holds pointers to the pages and to
  // windows, and reports destroyed page windows from its destructor.
  PropertySheetModel sheet{"Focus Drive"};
};

TEST_F(SheetTest, CreateMakesAHiddenSheetWithOnlyTheStartPageInitialised) {
  EXPECT_THAT(Take(), IsEmpty()) << "adding pages to an uncreated sheet runs nothing";
  sheet.Create();
  EXPECT_FALSE(sheet.IsVisible());
  EXPECT_THAT(Take(), ElementsAre("window+", "a.init", "a.set"));
  EXPECT_TRUE(sheet.IsActivePage(&a));
  EXPECT_FALSE(sheet.HasWindow(&b));
}

TEST_F(SheetTest, StartPageChosenBeforeCreate) {
  // Before Create this only picks the start page; no page call runs and page 0 is never
  // initialised.
  EXPECT_TRUE(sheet.SetActivePage(2));
  sheet.Create();
  EXPECT_THAT(Take(), ElementsAre("window+", "c.init", "c.set"));
}

TEST_F(SheetTest, InitRunsOncePerWindowAndSetActiveOnEveryActivation) {
  sheet.Create();
  Take();
  sheet.SetActivePage(1);
  sheet.SetActivePage(0);
  sheet.SetActivePage(&b);
  // Three switches: a to b creates b's window, b to a and a to b again find both windows in place
  // and run only kill and set.
  EXPECT_THAT(Take(), ElementsAre("a.kill", "window+", "b.init", "b.set", "b.kill", "a.set", "a.kill", "b.set"));
  EXPECT_TRUE(sheet.SetActivePage(1));
  EXPECT_THAT(Take(), IsEmpty()) << "activating the active page again runs nothing";
}

TEST_F(SheetTest, KillActiveRunsOnlyWhenSwitchingNotWhenHiding) {
  sheet.Create();
  sheet.Show();
  Take();
  sheet.Hide();
  sheet.Show();
  // With no close check installed, Close does not ask the page either; it hides the sheet.
  sheet.Close();
  EXPECT_THAT(Take(), ElementsAre("hidden", "shown", "hidden"));
}

TEST_F(SheetTest, APageThatRefusesToLeaveStaysActive) {
  sheet.Create();
  a.mayLeave = false;
  Take();
  EXPECT_FALSE(sheet.SetActivePage(1));
  // The active page is asked before anything is done for the new one, so a refusal leaves no
  // window behind for b.
  EXPECT_THAT(Take(), ElementsAre("a.kill"));
  EXPECT_TRUE(sheet.IsActivePage(&a));
  EXPECT_FALSE(sheet.HasWindow(&b));
}

TEST_F(SheetTest, ARemovedAndReaddedPageRunsItsInitAgain) {
  sheet.Create();
  // c is visited once to give it a window; without that its removal would log nothing.
  sheet.SetActivePage(2);
  sheet.SetActivePage(0);
  Take();
  sheet.RemovePage(&c);
  EXPECT_THAT(Take(), ElementsAre("window-"));
  EXPECT_EQ(sheet.GetPageCount(), 2);
  sheet.AddPage(&c, "Expert");
  EXPECT_FALSE(sheet.HasWindow(&c));
  sheet.SetActivePage(&c);
  EXPECT_THAT(Take(), ElementsAre("a.kill", "window+", "c.init", "c.set"));
}

TEST_F(SheetTest, RemovingTheActivePageActivatesItsNeighbour) {
  sheet.Create();
  sheet.SetActivePage(1);
  Take();
  sheet.RemovePage(1);
  // The neighbour is activated before the removed page's window goes. If the neighbour has no
  // window yet, as c below, it is created in between.
  EXPECT_THAT(Take(), ElementsAre("b.kill", "a.set", "window-"));
  EXPECT_TRUE(sheet.IsActivePage(&a)) << "the page before it";

  sheet.RemovePage(0);
  EXPECT_THAT(Take(), ElementsAre("a.kill", "window+", "c.init", "c.set", "window-"));
  EXPECT_TRUE(sheet.IsActivePage(&c)) << "the first page's neighbour is the next one";
  // c was activated at index 1 and moves to 0 when a is taken out in front of it.
  EXPECT_EQ(sheet.GetActiveIndex(), 0);

  c.mayLeave = false;
  sheet.RemovePage(0);
  EXPECT_EQ(sheet.GetPageCount(), 0) << "a removed page goes even when it refuses to leave";
  EXPECT_EQ(sheet.GetActivePage(), nullptr);

  sheet.AddPage(&b, "Setup");
  EXPECT_TRUE(sheet.IsActivePage(&b)) << "a page added to an empty created sheet becomes active";
}

TEST_F(SheetTest, RemovingAnotherPageKeepsTheActiveOne) {
  sheet.Create();
  sheet.SetActivePage(2);
  Take();
  sheet.RemovePage(0);
  EXPECT_THAT(Take(), ElementsAre("window-"));
  EXPECT_TRUE(sheet.IsActivePage(&c));
  // The index drops from 2 to 1 with the page removed before it, while the active page itself gets
  // no call.
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
}

TEST_F(SheetTest, CloseBoxOnlyHidesAndTellsTheOwner) {
  int closed = 0;
  sheet.SetOnClose([&] { ++closed; });
  sheet.Create();
  sheet.Show();
  sheet.Close();
  EXPECT_FALSE(sheet.IsVisible());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(sheet.HasWindow(&a)) << "the pages keep their windows";
  Take();
  sheet.Show();
  EXPECT_THAT(Take(), ElementsAre("shown"));
}

TEST_F(SheetTest, ALeftPageIsToldOnceAndActivatedAgainWhenTheSheetShowsOrAPageIsChosen) {
  sheet.Create();
  sheet.SetActivePage(1);
  sheet.Show();
  Take();
  // The second call succeeds without asking b again, hence a single "b.kill". Showing the sheet
  // then activates b before the window appears.
  EXPECT_TRUE(sheet.LeaveActivePage());
  EXPECT_TRUE(sheet.LeaveActivePage());
  sheet.Hide();
  sheet.Show();
  EXPECT_THAT(Take(), ElementsAre("b.kill", "hidden", "b.set", "shown"));
  EXPECT_FALSE(sheet.IsPageLeft());

  sheet.LeaveActivePage();
  sheet.SetActivePage(0);
  sheet.LeaveActivePage();
  sheet.SetActivePage(0);
  EXPECT_THAT(Take(), ElementsAre("b.kill", "a.set", "a.kill", "a.set"))
      << "a left page is not told again when another page, or it once more, is chosen";

  sheet.LeaveActivePage();
  sheet.RemovePage(0);
  EXPECT_THAT(Take(), ElementsAre("a.kill", "b.set", "window-")) << "nor when it is removed";
}

TEST_F(SheetTest, APageThatRefusesToBeLeftStaysActiveAndTheCloseCheckKeepsTheSheet) {
  int closed = 0;
  sheet.SetOnClose([&] { ++closed; });
  // The check turns the page's refusal into a refusal to close: the sheet stays visible and the
  // close callback does not run.
  sheet.SetCloseCheck([&] { return sheet.LeaveActivePage(); });
  sheet.Create();
  sheet.Show();
  a.mayLeave = false;
  Take();
  EXPECT_FALSE(sheet.Close());
  EXPECT_TRUE(sheet.IsVisible());
  EXPECT_EQ(closed, 0);
  EXPECT_FALSE(sheet.IsPageLeft());
  EXPECT_FALSE(sheet.SetActivePage(1)) << "still the active page, asked again on a switch";
  a.mayLeave = true;
  EXPECT_TRUE(sheet.Close());
  EXPECT_FALSE(sheet.IsVisible());
  EXPECT_EQ(closed, 1);
  sheet.Show();
  // Three kills: the refused Close, the refused switch and the Close that went through. The page
  // was left by that last one, so Show activates it again.
  EXPECT_THAT(Take(), ElementsAre("a.kill", "a.kill", "a.kill", "hidden", "a.set", "shown"));
}

TEST_F(SheetTest, CaptionAndPageTitlesCanBeSet) {
  EXPECT_EQ(sheet.Title(), "Focus Drive");
  sheet.SetTitle("Focus Drive - Demo Mode");
  EXPECT_THAT(Take(), ElementsAre("title Focus Drive - Demo Mode"));
  sheet.SetPageCaption(1, "Settings");
  EXPECT_EQ(sheet.GetPageCaption(1), "Settings");
  // An index past the last page gives an empty caption.
  EXPECT_EQ(sheet.GetPageCaption(9), "");
}

TEST_F(SheetTest, DestroyingTheSheetDestroysThePageWindows) {
  {
    // This sheet shares pages a and b with the fixture's own, which is never created here and so
    // adds no entries.
    PropertySheetModel other;
    other.SetWindowEvents(&windows);
    other.AddPage(&a, "A");
    other.AddPage(&b, "B");
    other.Create();
    other.SetActivePage(1);
    Take();
  }
  // One entry for each page that had a window. Destruction does not ask the active page to leave,
  // so no kill appears.
  EXPECT_THAT(Take(), ElementsAre("window-", "window-"));
}

}  // namespace
