// CWizPage2: the manual stand control, the stand's user settings (105).
#pragma once

#include <cstdint>

#include "wizard/shell/pages/component_page.h"

namespace sundrell {

namespace manualctl {
inline constexpr qzui::ControlId kZSide = 1004;
inline constexpr qzui::ControlId kNosepieceSide = 1033;
inline constexpr qzui::ControlId kHandwheel = 1006;
inline constexpr qzui::ControlId kFactory = 1034;
inline constexpr qzui::ControlId kIntro = 1159;
inline constexpr qzui::ControlId kNosepieceLabel = 1157;
}  // namespace manualctl

class CWizPage2 : public ComponentPage {
 public:
  CWizPage2();
  void OnInitDialog() override;
  bool OnSetActive() override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  // True from the first choice until Store has saved or turned down the settings, or the page is
  // activated again.
  bool HoldsUnstoredChoice() const override { return modified_ != 0; }
  int modified() const { return modified_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  // Next passes true to show the busy state during the save, Back passes false.
  bool Store(bool busy);
  // Set to 1 by OnCommand; at 0 Store returns at once.
  int modified_ = 0;
};

}  // namespace sundrell
