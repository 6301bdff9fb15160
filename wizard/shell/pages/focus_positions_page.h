// CWizPage4: the focus position and the thresholds of the focus drive
// (108).
#pragma once

#include <cstdint>

#include "wizard/shell/pages/component_page.h"

namespace sundrell {

namespace focusctl {
inline constexpr qzui::ControlId kSetFocus = 1091;
inline constexpr qzui::ControlId kSetLower = 1009;
inline constexpr qzui::ControlId kDelete = 1122;
// Each mark and its text start hidden and are switched as a pair through ShowMark().
inline constexpr qzui::ControlId kFocusMark = 1124;
inline constexpr qzui::ControlId kFocusText = 1131;
inline constexpr qzui::ControlId kLowerMark = 1121;
inline constexpr qzui::ControlId kLowerText = 1132;
inline constexpr qzui::ControlId kWarning = 1134;
inline constexpr qzui::ControlId kExplanation1 = 1172;
inline constexpr qzui::ControlId kExplanation2 = 1173;
// The drive's value for a threshold that was never set, compared in the "Control" unit;
// OnSetActive() replaces it with 0 on motorized stands.
inline constexpr std::int32_t kUnset = 9999999;
}  // namespace focusctl

class CWizPage4 : public ComponentPage {
 public:
  CWizPage4();
  void OnInitDialog() override;
  bool OnSetActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  void ShowMark(qzui::ControlId picture, qzui::ControlId text, bool show);
  void SetFocusPosition();
  void SetLowerThreshold();
  void DeleteParfocality();
  void Units(const char* unit);
  // Absolute position from the host's Z-drive window, or -1 without a host; callers take -1 as no
  // position.
  std::int32_t WindowPosition();
  // 1 from activation until OnShowWindow() has brought up the Z-drive window, otherwise 0.
  int showPending_ = 0;
};

}  // namespace sundrell
