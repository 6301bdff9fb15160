// CTURsetup: the objective setup page "Objectives" (dialog 161): one row
// per hole, editors for the selected hole's record, written to the stand
// when the page is left.
#pragma once

#include <string>
#include <vector>

#include "app_common/ui/control_view.h"
#include "app_common/ui/property_sheet_model.h"
#include "app_common/ui/services.h"
#include "control/sheets/nosepiece/nosepiece_page_host.h"
#include "control/shell/sheet_hooks.h"

namespace pelvoran {

struct ObjectiveRecord;

namespace setupids {
inline constexpr qzui::ControlId kList = 1161;
inline constexpr qzui::ControlId kMagnification = 1165;
inline constexpr qzui::ControlId kDescription = 1166;
inline constexpr qzui::ControlId kMode = 1167;
inline constexpr qzui::ControlId kPhase = 1168;
inline constexpr qzui::ControlId kGroup = 1169;
inline constexpr qzui::ControlId kIcLabel = 1180;
inline constexpr qzui::ControlId kStepLabel = 1181;
inline constexpr qzui::ControlId kPhaseLabel = 1182;
inline constexpr qzui::ControlId kDiscard = 1189;
inline constexpr qzui::ControlId kModeLabel = 1258;
inline constexpr qzui::ControlId kChangeObjective = 1280;
inline constexpr qzui::ControlId kOrderNumber = 347;
inline constexpr qzui::ControlId kIcPrism = 484;
inline constexpr qzui::ControlId kStep = 485;
inline constexpr qzui::ControlId kHelp = 57670;
}  // namespace setupids

inline constexpr qzui::WindowId kObjectiveSetupDialog = 161;

// The step width preset for a magnification class on motorised stands.
int StepPresetForMagnification(int mag);

class CTURsetup : public qzui::PropertyPage {
 public:
  CTURsetup();
  void SetLinks(const SheetLinks& links, NosepiecePageHost* control) {
    links_ = links;
    control_ = control;
  }
  qzui::ControlView& view() { return view_; }

  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnKillActive() override;

  int IsActive() const { return active_ ? 1 : 0; }
  void OnNosepieceChanged();
  // A row chosen (NM_CLICK / NM_RCLICK, Space or Return on it; -1: none):
  // its record goes to the editors and, with "Change objective", its
  // objective is turned in. A row the keys only move to (chosen false) goes
  // to the editors: the nosepiece stays and nothing is written before the
  // page is left.
  void OnSelectRow(int row, bool chosen = true);

  void OnMagnification();
  void OnOrderNumberChosen();
  void OnDescriptionChosen();
  void OnOrderNumberTyped();
  void OnMode();
  void OnPhase();
  void OnStepWidth();
  void OnIcPrism();
  void OnChangeObjectiveCheck();
  void OnDiscard();
  void SelectCurrentObjective();
  void WriteChangedRecords();

  const std::vector<std::string>& columns() const { return columns_; }
  // The cell of a row under a column title; empty when the stand has no
  // such column.
  std::string Cell(int row, const std::string& column) const;
  int rowCount() const { return static_cast<int>(cells_.size()); }
  int selectedRow() const { return selected_; }
  int rowImage(int row) const;
  bool hardware() const { return hardware_; }
  // Rows or cells changed (the window side redraws the list).
  std::function<void()> onRowsChanged;

 private:
  void OnCommand(const qzui::Notification& n);
  int Stand() const;
  bool Motorised() const;
  bool Is(std::initializer_list<int> codes) const;
  bool HasIcPrism() const;
  // The stand and mode where the check box shows the user setting.
  bool ChangeObjectiveOffered() const;
  void FillIcCodes();
  void BuildColumns();
  void RebuildRows();
  void FillRow(int row);
  void SetCell(int row, const std::string& column, const std::string& text);
  void ShowRecord(int row);
  // "Change objective": the selected row's objective turned in.
  void TurnInSelected();
  void FillLensLists(int mag, int orderNumber);
  void ApplyLensData(const std::string& orderNumber);
  void DisableEditors();
  void EnableEditors();
  int NeighbourParf(int index) const;
  ObjectiveRecord* Selected();
  void Changed();

  SheetLinks links_;
  NosepiecePageHost* control_ = nullptr;
  qzui::ControlView view_;
  bool active_ = false;
  bool hardware_ = false;
  bool editorsEnabled_ = false;
  int selected_ = -1;
  int previous_ = -1;
  int savedImmDry_ = 0;
  int savedPosition_ = 0;
  int savedOperMode_ = 0;
  int loweredHere_ = 0;
  int savedRetract_ = 0;
  std::vector<std::string> columns_;
  std::vector<std::vector<std::string>> cells_;
  std::vector<int> images_;
};

}  // namespace pelvoran
