// CWizPageFactorySettings: the reset of the motorized units to their
// factory settings (178).
#pragma once

#include <cstdint>

#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "wizard/shell/pages/component_page.h"

namespace sundrell {

namespace factoryctl {
inline constexpr qzui::ControlId kReset = 1127;
inline constexpr qzui::ControlId kExplanation = 1128;
inline constexpr qzui::ControlId kAttention = 1129;
inline constexpr qzui::ControlId kPicture = 1130;
inline constexpr qzui::ControlId kDone = 1138;
}  // namespace factoryctl

class CWizPageFactorySettings : public ComponentPage {
 public:
  // The function-unit query and the reset commands, in their order.
  static constexpr const char* kUnitQuery = qzcmd::stand::kDescription;
  static constexpr std::int32_t kResetTimeout = 80000;

  CWizPageFactorySettings();
  void SetAsianLanguage(bool asian) { asian_ = asian; }
  bool boldAttention() const { return boldAttention_; }

  void OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  std::int32_t HelpContext() const override { return 104; }
  // Button 1127: asks first (No is the default, the reset erases the data
  // stored in the stand), then resets on Yes.
  void OnResetClicked();
  // The reset itself; true when it was done.
  bool ResetMicroscope();
  static constexpr const char* kConfirmation =
      "The reset returns the microscope's motorized units to their factory settings: the data stored in the "
      "microscope (objectives, focus thresholds, filter cubes) will be lost.\n\nReset the microscope now?";

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  bool asian_ = false;
  bool boldAttention_ = false;
};

}  // namespace sundrell
