// The ways a user leaves the page a sheet shows, as the sheets' leaving
// tests sweep them: another tab chosen; the sheet's close box (Escape closes
// it so); and the sheet closed from the main window (its button, and the
// program's end: Exit, Escape or the close box of the main window and the
// end of the session close every shown sheet so). Each writing page's
// edit is to be stored whichever way it is left.
//   INSTANTIATE_TEST_SUITE_P(Ways, MyLeavingTest, ::testing::ValuesIn(kLeavingWays), LeavingWayName);
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "control/shell/sheet_hooks.h"

namespace pelvoran::testing {

struct LeavingWay {
  const char* name;
  // Leaves the shown sheet's page; otherPage is a page to switch to.
  void (*leave)(ComponentSheet& sheet, int otherPage);
  // The sheet is closed afterwards (the tab switch keeps it shown).
  bool closes;
};

inline constexpr LeavingWay kLeavingWays[] = {
    {"AnotherTab", [](ComponentSheet& s, int other) { s.sheet().SetActivePage(other); }, false},
    {"TheCloseBox", [](ComponentSheet& s, int) { s.sheet().Close(); }, true},
    {"TheMainWindow", [](ComponentSheet& s, int) { s.CloseSheet(); }, true},
};

inline std::string LeavingWayName(const ::testing::TestParamInfo<LeavingWay>& info) { return info.param.name; }

inline void PrintTo(const LeavingWay& way, std::ostream* os) { *os << way.name; }

}  // namespace pelvoran::testing
