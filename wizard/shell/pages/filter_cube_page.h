// CWizPage7: the filter cubes at the loading opening (111).
#pragma once

#include <cstdint>

#include "wizard/shell/pages/component_page.h"

namespace sundrell {

class CFiltercube;

namespace cubectl {
inline constexpr qzui::ControlId kDesignation = 1030;
inline constexpr qzui::ControlId kDescription = 1013;
inline constexpr qzui::ControlId kIcon = 1068;
}  // namespace cubectl

class CWizPage7 : public ComponentPage {
 public:
  CWizPage7();
  void OnInitDialog() override;
  bool OnSetActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  bool HasItemBefore() const override { return cube_ > 1; }
  bool HoldsUnstoredChoice() const override { return changed_ != 0; }
  // The module position turned to the loading opening for cube k.
  static int LoadingPosition(int standType, int positions, int k);
  int cube() const { return cube_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  void LoadCube();
  void FillDescriptions(const CFiltercube& cube);
  bool SaveIfChanged();
  void SetTitle();
  int cube_ = 1;
  int changed_ = 0;
  int titlePending_ = 0;
};

}  // namespace sundrell
