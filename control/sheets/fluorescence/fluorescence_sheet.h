// The fluorescence sheet CFLOsheet and its pages: the control pages
// CFLOcontrol (dialog 149, 4 positions) and CFLO8control (396, 8), the
// technical-data dialog CFilterCubeDataDlg (263), the setup pages CFLOsetup
// (150) and CFLO8setup (397), the filter cube list page CFLOcube (155) and
// the fluorochrome list page CFLOextensions (151).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_common/ui/control_view.h"
#include "app_common/ui/property_sheet_model.h"
#include "app_common/ui/services.h"
#include "control/shell/sheet_hooks.h"

namespace pelvoran {

namespace floids {
inline constexpr qzui::ControlId kCubeTabs = 336;
inline constexpr qzui::ControlId kShutterTabs = 334;
inline constexpr qzui::ControlId kLastPosition = 1183;
inline constexpr qzui::ControlId kPicture = 386;
inline constexpr qzui::ControlId kDetails = 1122;
inline constexpr qzui::ControlId kHelp = 57670;
// Technical data.
inline constexpr qzui::ControlId kName = 1123;
inline constexpr qzui::ControlId kOrder = 492;
inline constexpr qzui::ControlId kExcitationRange = 491;
inline constexpr qzui::ControlId kExcitationFilters = 1126;
inline constexpr qzui::ControlId kMirror = 1127;
inline constexpr qzui::ControlId kSuppression = 487;
inline constexpr qzui::ControlId kDazzle = 486;
// Setup rows.
inline constexpr std::array<qzui::ControlId, 8> kCubeBoxes{1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021};
inline constexpr std::array<qzui::ControlId, 8> kFluorochromeBoxes{371, 365, 360, 355, 356, 357, 358, 359};
// Filter cube list page.
inline constexpr qzui::ControlId kCubeList = 374;
inline constexpr qzui::ControlId kDelete = 489;
inline constexpr qzui::ControlId kNewGroup = 1186;
inline constexpr qzui::ControlId kAlias = 373;
inline constexpr std::array<qzui::ControlId, 5> kCubeTexts{1072, 363, 1073, 1074, 368};
inline constexpr qzui::ControlId kDazzleCheck = 1185;
inline constexpr qzui::ControlId kCreate = 1125;
inline constexpr qzui::ControlId kClearFields = 490;
inline constexpr qzui::ControlId kAdd = 1124;
// Fluorochrome page (list 374, edit 373, add 1124, delete 489 as above).
inline constexpr qzui::ControlId kCubeBox = 1014;
inline constexpr qzui::ControlId kCubeCaption = 1184;
}  // namespace floids

// The name of a free slot of the maker's filter list.
inline constexpr const char* kFreeCubeSlot = "--";

// The texts of the fluorescence sheet: its own English texts, else the
// program's table.
std::string FluoText(const qzui::StringTable& strings, std::int32_t id);

// The last cube positions a control page saw, newest last, at most ten,
// never the same twice in a row.
class CFloPositionHistory {
 public:
  int Current() const { return top_ < 0 ? -1 : entries_[static_cast<std::size_t>(top_)]; }
  int Previous() const { return top_ < 1 ? -1 : entries_[static_cast<std::size_t>(top_ - 1)]; }
  void Push(int p);
  int size() const { return top_ + 1; }
  int at(int i) const { return entries_[static_cast<std::size_t>(i)]; }

 private:
  std::array<int, 10> entries_{};
  int top_ = -1;
};

class FluoPage : public qzui::PropertyPage {
 public:
  explicit FluoPage(std::int32_t helpContext) : helpContext_(helpContext) {}
  void SetLinks(const SheetLinks& links) { links_ = links; }
  qzui::ControlView& view() { return view_; }

 protected:
  CMicSession* session() const { return links_.session; }
  CStandSetupData* data() const { return links_.setupData; }
  std::string Text(std::int32_t id) const;
  void ShowHelp();
  void ShowBox(const std::string& text, const std::string& caption);
  // Refuses texts unfit for the data files with a message; true when fit.
  bool CheckText(const std::string& text);

  SheetLinks links_;
  qzui::ControlView view_;

 private:
  std::int32_t helpContext_;
};

class CFilterCubeDataDlg {
 public:
  CFilterCubeDataDlg(CMicSession* session, CStandSetupData* data) : session_(session), data_(data) {}
  // 1 when a cube was found and read.
  int LoadCubeData();
  // False: the dialog ends at once.
  bool OnInitDialog();
  qzui::ControlView& view() { return view_; }
  // The window side ends the shown dialog with OK.
  std::function<void()> onEnd;

 private:
  CMicSession* session_;
  CStandSetupData* data_;
  qzui::ControlView view_;
};

// The control pages of 4 and 8 positions.
class CFLOcontrolPage : public FluoPage {
 public:
  explicit CFLOcontrolPage(int positions);
  void OnInitDialog() override;
  void OnSetActive() override;
  void OnFluoChanged(int code);
  void OnSelchangeCubeTab();
  void OnSelchangeShutterTab();
  void OnLastPosition();
  void OnDetails();

  bool IsDetailsDialogOpen() const { return detailsOpen_; }
  void EndDetailsDialog();
  CFilterCubeDataDlg* details() const { return details_.get(); }
  const CFloPositionHistory& history() const { return history_; }
  // The label of position i (0-based) as the cube tab shows it.
  std::string Label(int i) const;
  // Runs the technical-data dialog modally (the window side); returns
  // when it is closed. Without it the dialog opens and stays open until
  // EndDetailsDialog.
  std::function<void(CFilterCubeDataDlg&)> runDetails;

 private:
  bool Eight() const { return positions_ == 8; }
  bool SecondGeneration() const;
  void Report(bool show);
  int OpenBracket();
  void CloseBracket(int old);

  // The tabs show the cube position and the shutter the module last told
  // (-1: not told yet); a change that fails goes back to them.
  void ShowCube(int position);
  void ShowShutter(int position);

  int positions_;
  int firstActivation_ = 0;
  int knownCube_ = -1;
  int knownShutter_ = -1;
  bool detailsOpen_ = false;
  std::unique_ptr<CFilterCubeDataDlg> details_;
  CFloPositionHistory history_;
};

class CFLOcontrol : public CFLOcontrolPage {
 public:
  CFLOcontrol() : CFLOcontrolPage(4) {}
};
class CFLO8control : public CFLOcontrolPage {
 public:
  CFLO8control() : CFLOcontrolPage(8) {}
};

// The setup pages of 4 and 8 positions. Leaving the page stores only the
// names and descriptions the user changed; a stored description that the
// cube's fluorochrome list lacks is shown in its box as it is.
class CFLOsetupPage : public FluoPage {
 public:
  explicit CFLOsetupPage(int rows);
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnKillActive() override;
  void FillCubeBoxes();
  void FillFluorochromeBox(const std::string& cube, qzui::ControlId box);
  void OnSelchangeCubeBox(int row);
  int rows() const { return rows_; }

 private:
  // A row's name and description as leaving the page takes them.
  struct RowChoice {
    std::string name, description;
  };
  RowChoice Chosen(int row) const;
  // Selects the entry that begins with the text; a text the list lacks is
  // added and selected (an empty one selects nothing).
  void ShowDescription(qzui::ControlId box, const std::string& text);

  int rows_;
  int firstActivation_ = 0;
  std::vector<RowChoice> shown_;  // each row as last set from the module or stored
};

class CFLOsetup : public CFLOsetupPage {
 public:
  CFLOsetup() : CFLOsetupPage(4) {}
};
class CFLO8setup : public CFLOsetupPage {
 public:
  CFLO8setup() : CFLOsetupPage(8) {}
};

// The title of the form's group while no cube is being made.
inline constexpr char kNewGroupTitle[] = "New filtercube";

class CFLOcube : public FluoPage {
 public:
  CFLOcube();
  void OnInitDialog() override;
  void OnSetActive() override;
  void FillCubeList();
  void EnableFields();
  void DisableFields();
  void ClearFields();
  void OnCreate();
  void OnClearFields();
  void OnAddToList();
  void OnDeleteFromList();
  void OnSelchangeCubeList();
  void OnAliasTyped();
  const std::string& newCubeName() const { return newCube_; }
  int freeSlot() const { return freeSlot_; }
  int aliasLimit() const { return aliasLimit_; }

 private:
  int Scheme() const;
  void Reload();
  // False when a write failed (shown once, the cube taken back).
  bool WriteNewCube(const std::string& alias, const std::vector<std::string>& texts, const std::string& dazzle);
  std::string newCube_;
  int freeSlot_ = -1;
  int aliasLimit_ = 4;
};

// The fluorochrome lists of "fluochr.dat": one section per cube, "NoE"
// entries "E1".."En".
std::vector<std::string> ReadFluorochromes(const std::string& path, const std::string& cube);

class CFLOextensions : public FluoPage {
 public:
  CFLOextensions();
  void OnInitDialog() override;
  void OnSetActive() override;
  void FillCubeBox();
  void ReadFluorochromeList(const std::string& cube);
  int AddFluorochrome(const std::string& cube, const std::string& text, int n);
  int RewriteFluorochromeList(const std::string& cube);
  void OnSelchangeCubeBox();
  void OnAddToList();
  void OnDeleteFromList();
  // Where the page asks before it deletes (the page has no connection).
  void SetMessages(qzui::MessageBoxes* messages) { messages_ = messages; }

 private:
  std::string Path() const;
  bool WriteFluorochromes(const std::function<bool(const char* path)>& writes);
  qzui::MessageBoxes* messages_ = nullptr;
};

class CFLOsheet : public FluorescenceSheetHooks {
 public:
  CFLOsheet();
  void InitSheet() override;
  void ShowExpertPages(bool show) override;
  void OnFluoChanged(int code) override { control4_.OnFluoChanged(code); }
  void OnFluo8Changed(int code) override { control8_.OnFluoChanged(code); }
  bool IsDetailsDialogOpen() const override;
  void EndDetailsDialog() override;

  CFLOcontrol& controlPage() { return control4_; }
  CFLO8control& control8Page() { return control8_; }
  CFLOsetup& setupPage() { return setup4_; }
  CFLO8setup& setup8Page() { return setup8_; }
  CFLOextensions& fluorochromePage() { return extensions_; }
  CFLOcube& cubePage() { return cube_; }
  int hardwareMode() const { return hardwareMode_; }

 protected:
  virtual void AddSheetPage(FluoPage* page, const std::string& caption);

 private:
  void Add(FluoPage& page, const std::string& caption);
  std::string Text(std::int32_t id) const;

  CFLO8control control8_;
  CFLOcontrol control4_;
  CFLOsetup setup4_;
  CFLO8setup setup8_;
  CFLOextensions extensions_;
  CFLOcube cube_;
  int hardwareMode_ = 0;
};

}  // namespace pelvoran
