// CWizPage8: the position of the tube optic (112).
#pragma once

#include <cstdint>

#include "wizard/shell/pages/component_page.h"

namespace sundrell {

namespace topticctl {
// The offset from this id is the position counted from 0, so 1033 stands for position 3 of the
// stand.
inline constexpr qzui::ControlId kFirst = 1031;  // 1031..1034
}

class CWizPage8 : public ComponentPage {
 public:
  CWizPage8();
  bool OnSetActive() override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  int selection_ = -1;
  // Last position read from or saved to the stand, which a failed save returns to.
  int written_ = -1;
};

}  // namespace sundrell
