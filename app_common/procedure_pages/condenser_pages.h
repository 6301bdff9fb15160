// The pages of the condenser sheet: the head page (which condenser head is
// mounted) and the turret page (what sits in each condenser disc hole for
// that head); the check page is in condenser_check_page.h. All work on the
// program's one condenser settings table; each keeps a private copy and
// refreshes on the main window's timer when the table changed.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app_common/procedure_pages/page_decor.h"
#include "app_common/procedure_pages/sheet_page.h"
#include "app_common/procedures/condenser_settings.h"
#include "app_common/ui/control_view.h"

namespace qz {

// The sheet's state cells the pages share.
struct CondenserSheetCells {
  int* selectedHead = nullptr;  // head index 0..6
  int* activePage = nullptr;    // 0 after set-up, then 1..3
};

// What every condenser page keeps: the table, the sheet's cells, a private
// copy of the table and the first-refresh flag.
class CondenserPage : public SheetPage {
 public:
  CondenserPage(int number, const PageHelp& help) : number_(number), help_(help) {}

  void SetLinks(CUJO2CondensorSettings* table, const CondenserSheetCells& cells);
  // The sheet's active-page number is this page's.
  bool IsActivePage() const;
  virtual void UpdateComponent() = 0;

  qzui::ControlView& view() { return view_; }
  const qzui::ControlView& view() const { return view_; }
  // Called after the user chose a head or a hole's entry (the setup wizard
  // writes every choice to the stand at once).
  std::function<void()> onUserChoice;
  PageDecor& decor() { return decor_; }
  const PageDecor& decor() const { return decor_; }
  int number() const { return number_; }

 protected:
  bool Linked() const { return table_ != nullptr && cells_.selectedHead != nullptr && cells_.activePage != nullptr; }
  void SetActivePageNumber() {
    if (cells_.activePage != nullptr) *cells_.activePage = number_;
  }
  int SelectedHead() const { return cells_.selectedHead != nullptr ? *cells_.selectedHead : 0; }
  // The table differs from the copy and the page was refreshed before.
  bool TableChanged() const { return firstRefreshDone_ && *table_ != copy_; }
  // Ends a refresh: flag set, copy taken.
  void TakeCopy();

  const int number_;
  const PageHelp& help_;
  qzui::ControlView view_;
  PageDecor decor_;
  CUJO2CondensorSettings* table_ = nullptr;
  CondenserSheetCells cells_;
  CUJO2CondensorSettings copy_;
  bool firstRefreshDone_ = false;
};

namespace headctl {
inline constexpr qzui::ControlId kGroup = 1355;
inline constexpr qzui::ControlId kPicture = 1348;
inline constexpr qzui::ControlId kDry = 1435;   // head 1
inline constexpr qzui::ControlId kOil = 1436;   // head 2
inline constexpr qzui::ControlId kR15 = 1437;   // head 3, disabled
inline constexpr qzui::ControlId kR23 = 1438;   // head 4
inline constexpr qzui::ControlId kR70 = 1439;   // head 5, disabled
inline constexpr qzui::ControlId kNone = 1039;  // head 6
}  // namespace headctl

inline constexpr int kCondenserHeadsBitmap = 401;

// The head page, dialog 107.
class CUJO2CondensorPPage1 : public CondenserPage {
 public:
  static constexpr const char* kCaption = "Specify the condensor head";
  explicit CUJO2CondensorPPage1(const PageHelp& help);

  void OnInitDialog() override;
  void UpdateComponent() override;
  // Index of the checked head button (head - 1), -1 for none.
  int checkedIndex() const { return checkedIndex_; }
  // F1: the page's help (it has no "?" button), its dialog number.
  void OnHelp() const { help_.Show(kHelpContext); }
  static constexpr std::int32_t kHelpContext = 107;

 protected:
  void OnPageActive() override;

 private:
  void OnHeadClicked(int head);
  void ShowTableHead();
  void UpdateData();

  int checkedIndex_ = -1;
};

namespace turretctl {
inline constexpr qzui::ControlId kDiscPicture = 1356;
inline constexpr qzui::ControlId kHeadPicture = 1369;
inline constexpr qzui::ControlId kHeadLabel = 1370;
inline constexpr qzui::ControlId kHint = 1368;
inline constexpr qzui::ControlId kHelp = 9;
}  // namespace turretctl

inline constexpr int kCondenserDiscBitmap = 409;
inline constexpr int kCondenserHeadBitmap = 410;
inline constexpr qzui::ColorRef kBrightfieldHoleText = qzui::Rgb(0, 128, 200);
inline constexpr std::int32_t kCondenserTurretHelp = 5001;

// The combo box of disc hole 2..6 (0 for another hole) and the label of
// hole 1..6.
qzui::ControlId TurretCombo(int hole);
qzui::ControlId TurretLabel(int hole);
// The names a hole can take with a head, in list order: holes 2 to 4 have
// one list, holes 5 and 6 another; R15, none and any other head none.
std::vector<std::string> TurretChoices(int head, int hole);
// The head label of the turret page for a head 1..6; empty for another.
std::string HeadName(int head);

// The turret page, dialog 407.
class CUJO2CondensorPPage2 : public CondenserPage {
 public:
  static constexpr const char* kCaption = "Specify the condensor turret";
  static constexpr const char* kHintText =
      "Adjust the devices for your condensor disk. The possible selections depends from the selected "
      "condensor head!";

  explicit CUJO2CondensorPPage2(const PageHelp& help);

  void OnInitDialog() override;
  void UpdateComponent() override;
  // The head's lists, each with the names the stand gave its hole that
  // the list lacks (as the page met them).
  void FillLists(int head);
  // The labels and the lists show the table's names: a hole's entry is
  // the one its name is, a name the list lacks is added to it and kept.
  void RefreshFromTable();
  // The text kept for hole 1..6.
  std::string LabelText(int hole) const;

 protected:
  void OnPageActive() override;

 private:
  void OnSelchangeHole(int hole);
  void ShowLabels();
  // Adds a name of the hole the list lacks, once, and keeps it for the
  // page's later lists (a name the user can choose again).
  void KeepName(int hole, const std::string& name);

  std::array<std::string, 7> labels_;
  std::array<std::vector<std::string>, 7> keptNames_;
};

}  // namespace qz
