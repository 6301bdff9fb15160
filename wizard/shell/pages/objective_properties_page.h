// CWizPage3: the properties of each objective (106).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wizard/shell/pages/component_page.h"

namespace qz {
class CUJO2VerfahrensUmschaltung;
}

namespace sundrell {

class CObjective;

namespace objctl {
inline constexpr qzui::ControlId kMagnification = 1012;
inline constexpr qzui::ControlId kOrderNumber = 1014;
inline constexpr qzui::ControlId kType = 1013;
// Holds focus step widths, or DIP distances on the GYV stand.
inline constexpr qzui::ControlId kStep = 1007;
inline constexpr qzui::ControlId kIcPrism = 1008;
inline constexpr qzui::ControlId kMode = 1009;
inline constexpr qzui::ControlId kPhase = 1010;
inline constexpr qzui::ControlId kIcon = 1067;
inline constexpr qzui::ControlId kGroup = 1083;
inline constexpr qzui::ControlId kStepLabel = 1084;
inline constexpr qzui::ControlId kIcLabel = 1085;
inline constexpr qzui::ControlId kModeLabel = 1086;
inline constexpr qzui::ControlId kPhaseLabel = 1087;
// OrderNumberTyped starts its lookup at exactly this length and cuts off longer input.
inline constexpr std::size_t kOrderNumberLength = 6;
}  // namespace objctl

// position_ may change only after SaveIfChanged has returned true; otherwise changed_ would refer
// to the wrong objective.
class CWizPage3 : public ComponentPage {
 public:
  CWizPage3();
  // The page keeps the bare pointer and does not delete it. Null is allowed: the brightfield step
  // then does nothing.
  void SetEngine(qz::CUJO2VerfahrensUmschaltung* engine) { engine_ = engine; }
  void OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  // Counts positions, whether or not they hold an objective.
  bool HasItemBefore() const override { return position_ > 1; }
  bool HoldsUnstoredChoice() const override { return changed_ != 0; }
  void ReloadDisplay() override;
  int position() const { return position_; }
  // The nosepiece position turned in while position p of n is edited.
  static int TurnedPosition(int standType, int p, int n);
  // The step width preset of a magnification code.
  static int StepForMagnification(int code);

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  // Can be null; callers check before use.
  CObjective* Current() const;
  void ShowPosition();
  void FillLensLists(int code);
  void ChooseMagnification(int entry);
  void ChooseRow(int row);
  void OrderNumberTyped();
  void ApplyLensData(const std::string& orderNumber);
  std::string LensData(const std::string& orderNumber, const char* key, std::int32_t size);
  // True when the objective was written (or there is none).
  bool SaveCurrent();
  bool SaveIfChanged();
  void EngineStep();
  void SetTitle();
  bool GroupShown() const;

  qz::CUJO2VerfahrensUmschaltung* engine_ = nullptr;
  // Counts from 1 and is reset in OnInitDialog alone, so a page entered again resumes where it was
  // left.
  int position_ = 1;
  // 1 while the current objective holds choices that are not yet saved.
  int changed_ = 0;
  // Set on activation, cleared once OnShowWindow has set the title.
  int titlePending_ = 0;
  // For each row of the magnification list, its index in the stand's magnification table.
  std::vector<int> magCodes_;
};

}  // namespace sundrell
