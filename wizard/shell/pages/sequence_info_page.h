// CWizPageInfo3: the sequence of the objectives against the optimal one
// (143).
#pragma once

#include "wizard/shell/pages/component_page.h"

namespace sundrell {

namespace seqctl {
inline constexpr qzui::ControlId kNotOptimal = 1135;
inline constexpr qzui::ControlId kOptimal = 1136;
// Each row takes kPlaces ids in sequence from its first one, here 1180 to 1186. The starts lie ten
// apart, so more than ten places would make the rows overlap.
inline constexpr qzui::ControlId kCurrentSymbolFirst = 1180;
inline constexpr qzui::ControlId kCurrentTextFirst = 1190;
inline constexpr qzui::ControlId kOptimalSymbolFirst = 1200;
inline constexpr qzui::ControlId kOptimalTextFirst = 1210;
// Upper limit for both rows; positions beyond the seventh are not drawn.
inline constexpr int kPlaces = 7;
}  // namespace seqctl

class CWizPageInfo3 : public ComponentPage {
 public:
  CWizPageInfo3();
  void OnInitDialog() override;
  bool OnSetActive() override;
  void OnShowWindow(bool show) override;
  void ReloadDisplay() override;

 protected:
  // The page holds only texts and pictures, so there is no input to act on.
  void OnCommand(const qzui::Notification&) override {}

 private:
  void Draw();
};

}  // namespace sundrell
