// CWizPage21: the IC turret's prism code per position (771).
#pragma once

#include <cstdint>

#include "wizard/shell/pages/component_page.h"

namespace sundrell {

namespace icctl {
inline constexpr qzui::ControlId kListFirst = 1260;  // 1260..1263
inline constexpr qzui::ControlId kMarkFirst = 1265;  // 1265..1268
}  // namespace icctl

class CWizPage21 : public ComponentPage {
 public:
  CWizPage21();
  bool OnSetActive() override;
  bool OnKillActive() override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  bool HoldsUnstoredChoice() const override { return changed_ != 0; }
  // The IC turret reported a change: re-mark its position while shown.
  void ReloadDisplay() override;
  int changed() const { return changed_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  void MarkPosition();
  bool Save();
  bool active_ = false;
  int changed_ = 0;
};

}  // namespace sundrell
