// CWizPage13: the stage's motor type and pitch (772).
#pragma once

#include <string>

#include "wizard/shell/pages/component_page.h"

namespace sundrell {

namespace stagectl {
inline constexpr qzui::ControlId kMotor = 1014;
inline constexpr qzui::ControlId kPitch = 1005;
inline constexpr qzui::ControlId kSpeed = 1106;
inline constexpr qzui::ControlId kInit = 1105;
}  // namespace stagectl

class CWizPage13 : public ComponentPage {
 public:
  CWizPage13();
  void OnInitDialog() override;
  bool OnSetActive() override;
  // The maximum speed text of a motor type and pitch.
  static std::string SpeedText(int motorType, int pitch);
  static constexpr const char* kNotReported = "not reported by the stage";
  static constexpr const char* kChooseBoth = "(choose the motor type and the pitch)";
  static constexpr const char* kNotTaken = "not taken by the stage";
  int motorType() const { return motorType_; }
  int pitch() const { return pitch_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  void Apply();
  int changed_ = 0;
  int motorType_ = -1;
  int pitch_ = -1;
};

}  // namespace sundrell
