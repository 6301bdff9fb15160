// The tube optic dialog CTubeOpticDlg (dialog 177) and the Information
// dialog CTubeInfoDlg (dialog 156) of the control program.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app_common/ui/control_view.h"
#include "app_common/ui/services.h"
#include "control/shell/sheet_hooks.h"

namespace pelvoran {

namespace topids {
inline constexpr qzui::ControlId kPosition1 = 1178;
inline constexpr qzui::ControlId kPosition2 = 1179;
inline constexpr qzui::ControlId kPosition3 = 483;
inline constexpr qzui::ControlId kPosition4 = 482;
inline constexpr qzui::ControlId kHelp = 57670;
}  // namespace topids

namespace infoids {
inline constexpr qzui::ControlId kTubeType = 1162;
inline constexpr qzui::ControlId kMissing = 1314;
inline constexpr qzui::ControlId kList = 374;
inline constexpr qzui::ControlId kHelp = 57670;
inline constexpr qzui::ControlId kCancel = 2;
}  // namespace infoids

inline constexpr std::int32_t kTubeOpticHelpContext = 177;
inline constexpr std::int32_t kInformationHelpContext = 156;

// The texts of the tube sheet and the tube optic and Information dialogs:
// their own English texts, else the program's table.
std::string SheetText(const qzui::StringTable& strings, std::int32_t id);

class CTubeOpticDlg : public TubeOpticDialogHooks {
 public:
  static constexpr std::array<qzui::ControlId, 4> kButtons{topids::kPosition1, topids::kPosition2,
                                                           topids::kPosition3, topids::kPosition4};
  CTubeOpticDlg();

  void LoadPositions() override;
  void RefreshFromHardware() override { Refresh(); }
  // The refresh; true when the stand was asked.
  bool Refresh();
  // A click on a position button (the view's radio group already moved).
  void SetPosition();
  void OnHelp();

  qzui::ControlView& view() { return view_; }
  int selected() const { return selected_; }
  const std::vector<double>& magnifications() const { return table_; }

 private:
  void ShowSelection();
  void ReadSelection();
  void RefreshInformation();

  qzui::ControlView view_;
  int selected_ = -1;
  std::vector<double> table_;
  bool hasTable_ = false;
  std::uint32_t lastRefresh_ = 0;
};

class CTubeInfoDlg : public InformationDialogHooks {
 public:
  static constexpr int kColumns = 4;
  using Row = std::array<std::string, kColumns>;

  CTubeInfoDlg();

  void Create() override;
  void Show() override;
  void InitList() override;
  void UpdateValues() override;
  void UpdateTubeAndExits() override;
  void OnHelp();

  qzui::ControlView& view() { return view_; }
  const std::vector<std::string>& columns() const { return columns_; }
  const std::vector<Row>& rows() const { return rows_; }
  int exitRows() const { return exitRows_; }
  // The window side redraws the list.
  std::function<void()> onListChanged;

  // The magnification and field texts: rounded to three decimals, with
  // one, two or three decimals as the value needs.
  static std::string FormatTrimmed(double value);

 private:
  void CreateColumns();
  void FillExitRows();
  void UpdateTubeLine();
  // No handle for a slot the kit configures.
  bool Failed(const void* handle, const char* slot) const;
  void ComputeMagnifications();
  void ShowMagnifications();
  void ComputeObjectFields();
  void ShowObjectFields();
  double Measure(const char* exitName, bool& invalid);
  void SetCell(int row, int column, const std::string& text);
  void ListChanged();
  std::string Text(std::int32_t id) const;

  qzui::ControlView view_;
  std::vector<std::string> columns_;
  std::vector<Row> rows_;
  int exitRows_ = 0;
  std::string unavailable_;
  bool baseInvalid_ = false;
  // visual, first camera, second camera, port 1, port 2
  std::array<double, 5> magnification_{};
  std::array<bool, 5> magInvalid_{};
  // first camera, second camera, port 1, port 2
  std::array<double, 4> fieldX_{};
  std::array<double, 4> fieldY_{};
  std::array<bool, 4> fieldInvalid_{};
  bool reporting_ = false;
};

}  // namespace pelvoran
