// CWizPage6: the Koehler illumination per objective (110).
#pragma once

#include <cstdint>

#include "wizard/shell/pages/component_page.h"

namespace sundrell {

namespace koehlerctl {
inline constexpr qzui::ControlId kPosition = 1019;
inline constexpr qzui::ControlId kMagnification = 1020;
inline constexpr qzui::ControlId kMode = 1022;
inline constexpr qzui::ControlId kLearn = 1047;
}  // namespace koehlerctl

class CWizPage6 : public ComponentPage {
 public:
  CWizPage6();
  void OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  // While this is true, Back stays within the page and shows the objective before.
  bool HasItemBefore() const override { return position_ > 1; }
  bool HoldsUnstoredChoice() const override { return changed_ != 0; }
  bool OnWizardFinish() override;
  // The sheet's polling found changed objective data.
  void ReloadDisplay() override;
  int position() const { return position_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  void LoadPosition();
  void Learn();
  bool SaveIfChanged();
  void ShowNumberAndTitle();
  // 1 from Learn until SaveIfChanged has stored the objective; a failed save leaves it set.
  int changed_ = 0;
  // 1 from activation until the first OnShowWindow has filled the page, so that later shows do not
  // reload it.
  int titlePending_ = 0;
  // Turret position of the objective shown, counted from 1.
  int position_ = 1;
  // Number of turret positions, copied from the stand on activation.
  int count_ = 0;
};

}  // namespace sundrell
