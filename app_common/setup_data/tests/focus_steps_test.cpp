// The focus step widths: the labels each program writes, and the stands
// whose drive takes the step index.
#include "app_common/setup_data/focus_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_common/setup_data/stand_types.h"

namespace {

using qzsetup::FocusStepLabel;
using qzsetup::FocusSteps;
using Style = qzsetup::FocusStepLabelStyle;

// Collects the labels of steps 0 to 4 in index order, S0 first and SC last. The same motorised
// flag goes to the step table and to the label, so both speak of the same drive.
std::vector<std::string> Labels(int stand, bool motorised, Style style) {
  std::vector<std::string> labels;
  for (int i = 0; i < 5; ++i)
    labels.push_back(FocusStepLabel(i, FocusSteps(stand, motorised)[static_cast<std::size_t>(i)], motorised, style));
  return labels;
}

TEST(FocusSteps, LabelsAsEachProgramWritesThem) {
  using L = std::vector<std::string>;
  // \xC2\xB5 is the micro sign in UTF-8. The "m" may follow directly because it is no hex digit
  // and so ends the escape.
  EXPECT_EQ(Labels(qzsetup::kStandKev, false, Style::Control),
            (L{"S0 (0.05 \xC2\xB5m)", "S1 (0.1 \xC2\xB5m)", "S2 (0.7 \xC2\xB5m)", "S3 (1.5 \xC2\xB5m)",
               "SC (15 \xC2\xB5m)"}));
  // Only SC is compared here: it is 12 on this stand against 15 on the KEV stand above.
  EXPECT_EQ(Labels(qzsetup::kStandHu, false, Style::Control)[4], "SC (12 \xC2\xB5m)");
  // With a motorised drive the labels give magnification ranges instead of widths, and the control
  // program pads them with extra blanks.
  EXPECT_EQ(Labels(qzsetup::kStandKev2, true, Style::Control),
            (L{" S0  (63 - 150 x)", " S1  (40 - 50 x)", " S2  (20 - 25 x)", " S3  (10 - 16 x)",
               " SC  (1.6 - 5 x)"}));
  EXPECT_EQ(Labels(qzsetup::kStandKev, false, Style::Wizard),
            (L{"S0 (0.05\xC2\xB5m)", "S1 (0.1\xC2\xB5m)", "S2 (0.7\xC2\xB5m)", "S3 (1.5\xC2\xB5m)", "SC (15\xC2\xB5m)"}));
  EXPECT_EQ(Labels(qzsetup::kStandKev2, true, Style::Wizard),
            (L{"S0 (63-150x)", "S1 (40-50x)", "S2 (20-25x)", "S3 (10-16x)", "SC (1.6-5x)"}));
  // Index 5 is one past SC and gives an empty label, even though the step passed with it is a
  // valid one.
  EXPECT_EQ(FocusStepLabel(5, FocusSteps(1, false)[0], false, Style::Control), "");
}

// A line is the width on the label and a page ten times it, wherever the
// label names a width.
TEST(FocusSteps, WidthsMoveByTheirLabel) {
  // The motorised flag stays false because motorised labels name no width to compare with.
  for (int stand : {0, 1, 2, 3, 6, 11, 90}) {
    for (const qzsetup::FocusStep& step : FocusSteps(stand, false)) {
      EXPECT_GT(step.lineMicrons, 0) << stand;
      EXPECT_DOUBLE_EQ(step.pageMicrons, 10 * step.lineMicrons) << stand;
    }
  }
}

TEST(FocusSteps, OnlyTheOlderStandsDrivesTakeTheIndex) {
  // Together the two lists hold every StandCode value, so a new code needs a place in one of them.
  for (int stand : {1, 2, 3, 4, 5, 6, 11}) EXPECT_TRUE(qzsetup::FocusDriveTakesStepIndex(stand)) << stand;
  for (int stand : {0, 20, 21, 90, 91, 102, 112, 302, 500}) EXPECT_FALSE(qzsetup::FocusDriveTakesStepIndex(stand)) << stand;
}

}  // namespace
