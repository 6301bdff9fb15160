// Sorted combo and list boxes, prefix and exact search, item data per line.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "app_common/ui/ui_model.h"

using namespace qzui;
using ::testing::ElementsAre;

namespace {

constexpr ControlId kList = 7;

// Reads the lines back by index, so a test sees the order the list itself keeps.
std::vector<std::string> Lines(const ControlView& view) {
  std::vector<std::string> out;
  for (int i = 0; i < view.Count(kList); ++i) out.push_back(view.ItemText(kList, i));
  return out;
}

class SortedListTest : public ::testing::Test {
 protected:
  SortedListTest() {
    view.Declare(kList, ControlKind::ListBox);
    // Sorting is switched on while the list is still empty; tests of unsorted lists switch it off
    // again before they add a line.
    view.SetSorted(kList, true);
  }
  ControlView view;
};

TEST_F(SortedListTest, LinesSortIgnoringCaseWithTheEmptyTextFirst) {
  for (const char* s : {"Plan-Neofluar", "achroplan", "", "EC Plan", "Achromat", "ec epi"}) view.AddString(kList, s);
  // With case ignored, "Achromat" comes before "achroplan" because m precedes p. Plain byte order
  // would put "achroplan" behind the capitals.
  EXPECT_THAT(Lines(view), ElementsAre("", "Achromat", "achroplan", "ec epi", "EC Plan", "Plan-Neofluar"));
}

TEST_F(SortedListTest, AddReturnsTheSortedIndexAndDataStaysWithItsLine) {
  EXPECT_EQ(view.AddString(kList, "m"), 0);
  view.SetItemData(kList, 0, 13);
  // "a" goes in front and moves "m" from index 0 to 1, and the 13 must move with it. The list ends
  // as a, m, M, z with the data 0, 13, 0, 0.
  EXPECT_EQ(view.AddString(kList, "a"), 0);
  EXPECT_EQ(view.AddString(kList, "z"), 2);
  EXPECT_EQ(view.AddString(kList, "M"), 2) << "equal texts go after the ones already there";
  EXPECT_EQ(view.ItemData(kList, 1), 13);
  EXPECT_EQ(view.ItemData(kList, 2), 0);
}

TEST_F(SortedListTest, UnsortedListsKeepTheOrderOfAdding) {
  view.SetSorted(kList, false);
  for (const char* s : {"b", "a", "C"}) view.AddString(kList, s);
  EXPECT_THAT(Lines(view), ElementsAre("b", "a", "C"));
}

// The search begins on the line after start, so -1 begins at the top. A hit is a line index, or -1
// for none.
struct SearchCase {
  int start;
  std::string text;
  int prefixHit;
  int exactHit;
};

// WithParamInterface adds the parameter to a fixture that is already a Test; TestWithParam would
// bring in a second Test base.
class SearchTest : public SortedListTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTest, SearchesIgnoreCaseAndWrapAfterTheStart) {
  view.SetSorted(kList, false);
  for (const char* s : {"Filter 1", "filter 10", "DAPI", "Filter 1"}) view.AddString(kList, s);
  const SearchCase& c = GetParam();
  EXPECT_EQ(view.FindString(kList, c.start, c.text), c.prefixHit);
  EXPECT_EQ(view.FindStringExact(kList, c.start, c.text), c.exactHit);
}

INSTANTIATE_TEST_SUITE_P(Table, SearchTest,
                         ::testing::Values(SearchCase{-1, "filter", 0, -1},       // prefix only
                                           SearchCase{-1, "FILTER 1", 0, 0},      // both, case ignored
                                           SearchCase{0, "filter 1", 1, 3},       // after the start line
                                           SearchCase{3, "filter 1", 0, 0},       // wraps round to the top
                                           SearchCase{-1, "dapi", 2, 2},
                                           SearchCase{-1, "", -1, -1},            // empty text matches nothing as prefix
                                           SearchCase{-1, "Cy3", -1, -1},
                                           SearchCase{99, "DAPI", 2, 2}));        // a start beyond the end: from the top

TEST(SortedItems, EmptyPrefixMatchesNothingButEmptyLineMatchesExactly) {
  ItemList items;
  items.Add("", false);
  items.Add("x", false);
  EXPECT_EQ(items.FindPrefix(-1, ""), -1);
  EXPECT_EQ(items.FindExact(-1, ""), 0);
  // With no lines there is nothing to wrap round to, and the search gives -1.
  EXPECT_EQ(ItemList().FindExact(-1, "x"), -1);
}

}  // namespace
