// CWizPage9: the eyepieces of the tube's visual exit (114).
#pragma once

#include <cstdint>
#include <vector>

#include "wizard/shell/pages/component_page.h"

namespace sundrell {

class CTubeExit;

namespace visctl {
inline constexpr qzui::ControlId kFirst = 3000;  // 3000..3004
}

class CWizPage9 : public ComponentPage {
 public:
  CWizPage9();
  bool OnSetActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  bool HoldsUnstoredChoice() const override { return changed_ != 0; }
  // The eyepieces of the tube type.
  static std::vector<double> Eyepieces(int tubeType);
  int selection() const { return selection_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  // The exit this page edits, or null when the tube has none.
  CTubeExit* Exit() const;
  void Select();
  bool Save();
  // Index into Eyepieces and offset from kFirst; -1 when the exit matches no eyepiece.
  int selection_ = -1;
  // Set when a click has altered the exit object, cleared once it is saved.
  int changed_ = 0;
  // Set by activation and cleared by the first show.
  int titlePending_ = 0;
};

}  // namespace sundrell
