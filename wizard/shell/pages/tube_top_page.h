// CWizPage10: the top mounted on the tube (115), with the rebuild of the
// camera exits and of the pages after it.
#pragma once

#include <cstdint>

#include "wizard/shell/pages/component_page.h"

namespace sundrell {

namespace topctl {
inline constexpr qzui::ControlId kFirst = 3200;  // 3200..3204
inline constexpr qzui::ControlId kPicture = 1152;
}  // namespace topctl

class CWizPage10 : public ComponentPage {
 public:
  CWizPage10();
  bool OnSetActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  bool HoldsUnstoredChoice() const override { return selection_ >= 0 && selection_ != remembered_; }
  // Fits the tube's camera exits to the top of radio index `index`.
  void ApplyTop(int index);
  void RebuildTubePages();
  int selection() const { return selection_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  bool Leave();
  int selection_ = -1;
  int remembered_ = -1;
  int titlePending_ = 0;
};

}  // namespace sundrell
