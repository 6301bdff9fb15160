// CWizPage51: the condenser's top lens (133).
#pragma once

#include <cstdint>

#include "wizard/shell/pages/component_page.h"

namespace sundrell {

namespace toplensctl {
// The ids are not consecutive, so a button's index comes from the ordered list kR1, kOil, kR15 in
// the code and not from subtracting a first id.
inline constexpr qzui::ControlId kR1 = 1031;
inline constexpr qzui::ControlId kOil = 1003;
inline constexpr qzui::ControlId kR15 = 1004;
}  // namespace toplensctl

class CWizPage51 : public ComponentPage {
 public:
  CWizPage51();
  bool OnSetActive() override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  bool HoldsUnstoredChoice() const override { return changed_ != 0; }
  int selection() const { return selection_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  bool Store();
  // Nonzero from a click on a different lens until a successful save or the next activation.
  int changed_ = 0;
  // Counted from 0, one below the lens type; -1 until the first activation.
  int selection_ = -1;
};

}  // namespace sundrell
