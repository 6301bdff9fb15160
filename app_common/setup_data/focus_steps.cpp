/*
 * Chooses the focus step table for a stand and writes the label of a step. The tables are built at
 * compile time and handed out by reference, so callers share them. Motorised stands are labelled
 * by magnification, the others by line width.
 */
#include "app_common/setup_data/focus_steps.h"

#include <cstdio>

#include "app_common/setup_data/stand_types.h"

namespace qzsetup {

namespace {

constexpr FocusStepTable Widths(double coarse) {
  FocusStepTable t{};
  const double widths[5] = {0.05, 0.1, 0.7, 1.5, coarse};
  // The magnifications stay 0, as these stands' labels do not use them.
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = FocusStep{widths[i], 10 * widths[i]};
  return t;
}

// The drive's hundredths of a micrometre: lines of 1, 1, 10, 100, 1000 and
// pages of 100, 100, 1000, 6000, 12000.
constexpr FocusStepTable kMotorised{{{0.01, 1, 63, 150}, {0.01, 1, 40, 50}, {0.1, 10, 20, 25}, {1, 60, 10, 16},
                                     {10, 120, 1.6, 5}}};
constexpr FocusStepTable kFine = Widths(15);
constexpr FocusStepTable kCoarse12 = Widths(12);

}  // namespace

const FocusStepTable& FocusSteps(int standType, bool motorised) {
  // Tested first, so the stand type does not matter on a motorised stand.
  if (motorised) return kMotorised;
  if (standType == kStandOska || standType == kStandNewerOska || standType == kStandHu) return kCoarse12;
  return kFine;
}

bool FocusDriveTakesStepIndex(int standType) {
  switch (standType) {
    case kStandKev:
    case kStandKem:
    case kStandOska:
    case kStandSka:
    case kStandZeb:
    case kStandNewerOska:
    case kStandHu: return true;
    default: return false;
  }
}

std::string FocusStepLabel(int index, const FocusStep& step, bool motorised, FocusStepLabelStyle style) {
  static const char* const kNames[5] = {"S0", "S1", "S2", "S3", "SC"};
  // Guards the name table: an index outside 0 to 4 gives an empty label.
  if (index < 0 || index > 4) return {};
  const bool control = style == FocusStepLabelStyle::Control;
  char text[64];
  if (motorised) {
    std::snprintf(text, sizeof text, control ? " %s  (%g - %g x)" : "%s (%g-%gx)", kNames[index], step.magLow,
                  step.magHigh);
  } else {
    // C2 B5 is the micro sign in UTF-8; %g drops trailing zeros, so 15.0 prints as 15.
    std::snprintf(text, sizeof text, control ? "%s (%g \xC2\xB5m)" : "%s (%g\xC2\xB5m)", kNames[index],
                  step.lineMicrons);
  }
  return text;
}

}  // namespace qzsetup
