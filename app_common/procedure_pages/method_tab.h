// The procedure method tabs: one child dialog per transmitted-light contrast
// method on the procedure selection page. A tab shows the engine's settings
// of the selected objective for its method, writes every edit into the
// engine and applies it to the microscope at once through the engine;
// showing a tab switches the microscope to its method (not in demo mode).
//
// The four tabs are one design (ProcedureMethodTab); MethodTabFamily holds
// everything in which they differ.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app_common/procedure_pages/page_decor.h"
#include "app_common/procedure_pages/sheet_page.h"
#include "app_common/procedures/procedure_engine.h"
#include "app_common/ui/control_view.h"

namespace qz {

namespace tabctl {
inline constexpr qzui::ControlId kEnableBF = 1424;
inline constexpr qzui::ControlId kEnableDF = 1398;
inline constexpr qzui::ControlId kEnablePH = 1400;
inline constexpr qzui::ControlId kEnableDIC = 1402;
inline constexpr qzui::ControlId kHelp = 9;
inline constexpr qzui::ControlId kLampSlider = 1418;
inline constexpr qzui::ControlId kLampLabel = 1425;
inline constexpr qzui::ControlId kPolariserOff = 1389;
inline constexpr qzui::ControlId kPolariserOn = 1390;
inline constexpr qzui::ControlId kApertureSlider = 1239;
inline constexpr qzui::ControlId kApertureLabel = 1426;
inline constexpr qzui::ControlId kCondenserDisc = 1419;
inline constexpr qzui::ControlId kCondenserHead = 1416;
inline constexpr qzui::ControlId kObjective = 1417;
inline constexpr qzui::ControlId kICDisc = 1420;
inline constexpr qzui::ControlId kICFineSlider = 1240;
inline constexpr qzui::ControlId kICFineLabel = 1427;
inline constexpr qzui::ControlId kFilterCube = 1421;
}  // namespace tabctl

inline constexpr qzui::ColorRef kFixedRed = qzui::Rgb(200, 0, 0);
inline constexpr qzui::ColorRef kLampThumb = qzui::Rgb(141, 182, 3);
inline constexpr qzui::ColorRef kApertureThumb = qzui::Rgb(182, 141, 3);
inline constexpr qzui::ColorRef kICFineThumb = qzui::Rgb(3, 182, 141);
inline constexpr qzui::ColorRef kGreyThumb = qzui::Rgb(180, 180, 180);
inline constexpr qzui::ColorRef kObjectiveText = qzui::Rgb(0, 100, 142);
// Below this lamp value the lamp label reads "OFF".
inline constexpr int kLampOffBelow = 208;

// Where the four tabs differ.
struct MethodTabFamily {
  int method;                    // TLContrastMethod
  qzui::WindowId dialog;
  const char* caption;           // the tab's caption on the page
  qzui::ControlId enableButton;  // disabled on the brightfield tab
  bool enableButtonUsable;
  qzui::ControlId condenserPicture;
  qzui::ControlId icDiscPicture;
  bool apertureMovable;          // else "FIXED" at 100 %
  bool icFineMovable;            // else "FIXED"
  int polariserChoiceAtStart;
  const char* listPlaceholder;   // IC disc and filter cube placeholders
  bool loadsOnFirstShow;         // the brightfield tab's first showing loads nothing
  bool waitsAfterLamp;           // a one-second wait after the lamp is loaded
  bool icHoleFromMicroscope;     // IC disc list shows the hole in the light path
  bool clearsFirstLoading;       // reloads while the engine's first-loading flag is set
  bool lampOnButtonUp;           // a button release over the tab applies the lamp
  bool showsPolariserAtOnce;     // a picture change shows the polariser choice at once
  std::int32_t helpContext;
  // The setup wizard's build of the tabs:
  const char* const* icDiscPlaceholders = nullptr;      // four names, else listPlaceholder
  const char* const* filterCubePlaceholders = nullptr;  // four names, else listPlaceholder
  bool helpShown = true;                // the "?" button and its help
  bool refillsListsOnInsert = false;    // InsertDataToComponents loads the lists first
  bool setsBasisOnEnable = false;       // enabling a method loads its basic settings
  bool adjustsWithoutDataLoaded = false;  // AdjustMicroscope loads whether or not the data are
};

extern const MethodTabFamily kBrightfieldTab;
extern const MethodTabFamily kDarkfieldTab;
extern const MethodTabFamily kPhaseContrastTab;
extern const MethodTabFamily kDicTab;
// The setup wizard's tabs (dialogs 101, 207, 209, 210).
extern const MethodTabFamily kWizardBrightfieldTab;
extern const MethodTabFamily kWizardDarkfieldTab;
extern const MethodTabFamily kWizardPhaseContrastTab;
extern const MethodTabFamily kWizardDicTab;

// The condenser picture of a disc hole 0..6 with the polariser off (0) or
// on (1); 0 for anything else. The IC disc picture of a hole 0..4; 0 else.
int CondenserPicture(int hole, int polariser);
int ICDiscPicture(int hole);

// The tab control the tabs live in, as a tab sees it.
class MethodTabSelector {
 public:
  virtual ~MethodTabSelector() = default;
  // Brings tab index (0 brightfield) to the front; true when it is there.
  virtual bool SelectTab(int index) = 0;
};

class ProcedureMethodTab {
 public:
  // help: the sheet's, kept by reference.
  ProcedureMethodTab(const MethodTabFamily& family, const PageHelp& help);
  virtual ~ProcedureMethodTab() = default;
  ProcedureMethodTab(const ProcedureMethodTab&) = delete;
  ProcedureMethodTab& operator=(const ProcedureMethodTab&) = delete;

  const MethodTabFamily& family() const { return family_; }
  qzui::ControlView& view() { return view_; }
  const qzui::ControlView& view() const { return view_; }
  PageDecor& decor() { return decor_; }
  const PageDecor& decor() const { return decor_; }

  // Links, not owned; set by the page after the tab was created.
  void SetLinks(CUJO2VerfahrensUmschaltung* engine, MethodTabSelector* tabs, int* activeTabCell);
  void SetEnableStateCell(int* cell) { enableState_ = cell; }

  void OnInitDialog();
  void OnShowWindow(bool show);
  // The polling timer's refresh while this tab is in front.
  void UpdateComponent();
  void SetObjectiveName(const std::string& name);
  // Reloads the tab from the engine once the engine data are loaded.
  void AdjustMicroscope();
  // A left-button release over the tab's own surface.
  void OnLButtonUp();

  void LoadListValues();
  void InsertDataToComponents(int ob, int method);
  void ShowCondensorDiscImage(int hole);
  void ShowICDiscImage(int hole);

  void AdjustLamp();
  void AdjustApertureDiaSize();
  void AdjustPolarisator();
  void AdjustCondensor();
  void AdjustICDisc();
  void AdjustICDiscFinePosition();
  void AdjustFluoQube();

  int lampValue() const { return lampValue_; }
  int apertureValue() const { return apertureValue_; }
  int icFineValue() const { return icFineValue_; }
  int tabObjective() const { return tabObjective_; }
  int polariserChoice() const { return polariserChoice_; }
  // The polariser flag of objective 0..6; 0 for any other objective.
  int PolariserFlag(int ob) const;
  bool editFree() const { return editFree_; }

 private:
  void OnCommand(const qzui::Notification& n);
  void OnAbleToMakeMethod();
  void OnPolfilter(int on);
  void OnHScroll(qzui::ControlId id);
  void OnSelchangeCondensorDiscCombo();
  void OnSelchangeIcDiscCombo();
  void OnSelchangeFilterqubeCombo();
  void InitCondensorDiscCombo();
  void InitICDiscCombo();
  void InitFilterCubeCombo();
  void ShowLampLabel();
  void ShowEnableState(int allowed);
  void SetPolariserFlag(int ob, int flag);
  // Hole of a list's selection (0 without one).
  int SelectedHole(qzui::ControlId list) const { return view_.CurSel(list) + 1; }
  // The polariser choice to the radio pair.
  void UpdateData();
  bool Linked() const { return engine_ != nullptr; }
  int Method() const { return family_.method; }

  const MethodTabFamily& family_;
  const PageHelp& help_;
  qzui::ControlView view_;
  PageDecor decor_;
  CUJO2VerfahrensUmschaltung* engine_ = nullptr;
  MethodTabSelector* tabs_ = nullptr;
  int* activeTab_ = nullptr;
  int* enableState_ = nullptr;
  CUJO2VerfahrensUmschaltung copy_;
  int lampValue_ = 0;
  int apertureValue_ = 0;
  int icFineValue_ = 0;
  std::array<int, kObjectiveCount + 1> polariserFlags_{};
  int polariserChoice_ = 0;
  int tabObjective_ = 1;
  bool editFree_ = true;
  bool shownBefore_ = false;
};

class CUJO2ProcedureSwitchPP1_Tab1 : public ProcedureMethodTab {
 public:
  explicit CUJO2ProcedureSwitchPP1_Tab1(const PageHelp& help, const MethodTabFamily& family = kBrightfieldTab)
      : ProcedureMethodTab(family, help) {}
};
class CUJO2ProcedureSwitchPP1_Tab2 : public ProcedureMethodTab {
 public:
  explicit CUJO2ProcedureSwitchPP1_Tab2(const PageHelp& help, const MethodTabFamily& family = kDarkfieldTab)
      : ProcedureMethodTab(family, help) {}
};
class CUJO2ProcedureSwitchPP1_Tab3 : public ProcedureMethodTab {
 public:
  explicit CUJO2ProcedureSwitchPP1_Tab3(const PageHelp& help, const MethodTabFamily& family = kPhaseContrastTab)
      : ProcedureMethodTab(family, help) {}
};
class CUJO2ProcedureSwitchPP1_Tab4 : public ProcedureMethodTab {
 public:
  explicit CUJO2ProcedureSwitchPP1_Tab4(const PageHelp& help, const MethodTabFamily& family = kDicTab)
      : ProcedureMethodTab(family, help) {}
};

}  // namespace qz
