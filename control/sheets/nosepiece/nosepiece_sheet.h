// The nosepiece sheet (CTURsheet) and its pages: the control page CTURno1
// (dialog 160) with the one objective change, the objective setup page
// CTURsetup (161), the learn pages CTURparf, CTURhome (293) and CTURkoehler
// (292), the IC turret page CTURicprism (771), the change-objective prompt
// CChangeObjectiveDlg (775) and the lamp memory per objective.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/ui/colors.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/property_sheet_model.h"
#include "app_common/ui/services.h"
#include "control/sheets/nosepiece/learn_pages.h"
#include "control/sheets/nosepiece/nosepiece_page_host.h"
#include "control/sheets/nosepiece/objective_setup_page.h"
#include "control/shell/modeless_window.h"
#include "control/shell/sheet_hooks.h"

namespace pelvoran {

class CStandSetupData;
struct ObjectiveRecord;

namespace turids {
inline constexpr qzui::ControlId kObjectiveTabs = 1060;
inline constexpr qzui::ControlId kImmDryTabs = 1170;
inline constexpr qzui::ControlId kDescription = 1171;
inline constexpr qzui::ControlId kModeText = 1177;
inline constexpr qzui::ControlId kHigher = 1199;
inline constexpr qzui::ControlId kLower = 1200;
inline constexpr qzui::ControlId kLast = 1201;
inline constexpr qzui::ControlId kModeGroup = 1249;
inline constexpr qzui::ControlId kMagGroup = 1250;
inline constexpr qzui::ControlId kHigherLabel = 1251;
inline constexpr qzui::ControlId kLowerLabel = 1252;
inline constexpr qzui::ControlId kModeText2 = 1259;
inline constexpr qzui::ControlId kIcWarning = 1260;
inline constexpr qzui::ControlId kIcObjective = 1261;
inline constexpr qzui::ControlId kIcTurret = 1262;
inline constexpr qzui::ControlId kIcGroup = 1263;
inline constexpr qzui::ControlId kIcTurretLabel = 1264;
inline constexpr qzui::ControlId kIcObjectiveLabel = 1266;
inline constexpr qzui::ControlId kChangeOnly = 1283;
inline constexpr qzui::ControlId kChangeOnlyGroup = 1284;
inline constexpr qzui::ControlId kChangeOnlyFrame = 1285;
inline constexpr qzui::ControlId kChangeOnlyWarning = 1286;
inline constexpr qzui::ControlId kHandTurnedNote = 1290;
inline constexpr qzui::ControlId kHelp = 57670;
}  // namespace turids

namespace turtext {
inline constexpr std::int32_t kNosepiece = 59143;
inline constexpr std::int32_t kNosepiece2 = 59170;
inline constexpr std::int32_t kImmersion = 59180;
inline constexpr std::int32_t kDry = 59181;
inline constexpr std::int32_t kImmersionObjectives = 59182;
inline constexpr std::int32_t kDryObjectives = 59183;
inline constexpr std::int32_t kObjectives = 59221;
inline constexpr std::int32_t kSelectedPosition = 59222;
inline constexpr std::int32_t kTurnedByHand = 59290;
inline constexpr std::int32_t kParfocalityBrightness = 59259;
inline constexpr std::int32_t kParfocalityBrightnessAperture = 59260;
inline constexpr std::int32_t kHomePosition = 59261;
}  // namespace turtext

inline constexpr qzui::WindowId kNosepieceControlDialog = 160;
inline constexpr qzui::WindowId kIcTurretDialog = 771;
inline constexpr qzui::WindowId kChangeObjectiveDialog = 775;
inline constexpr int kIconHigher = 294;
inline constexpr int kIconLower = 295;

// The tab text of an objective: the magnification text (" x" after it for
// a filled hole) centred in 20 characters.
std::string ObjectiveTabText(const std::string& magnificationText, int mag);
// Whether turning the short way from hole `from` to hole `to` of n holes
// passes (or reaches) an immersion objective (DIM 0, Mag above 0); the
// holes visited are returned in `visited` when given.
bool PassesImmersionObjective(int from, int to, int n, const std::vector<ObjectiveRecord>& objectives,
                              std::vector<int>* visited = nullptr);

class CChangeObjectiveDlg;

// ---- Control page -----------------------------------------------------------------

class CTURno1 : public qzui::PropertyPage, public NosepiecePageHost {
 public:
  CTURno1();
  ~CTURno1() override;

  void SetLinks(const SheetLinks& links) { links_ = links; }
  qzui::ControlView& view() { return view_; }

  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnKillActive() override;

  void ChangeObjective(int hole) override;
  void OnNosepieceChanged();
  void OnImmDryModeChanged(int code);
  void ShowIcPrismForObjective();
  void RestoreLoweredFocus() override;
  void LowerFocusByRetract() override;
  void RaiseFocusBack() override;
  void HideChangeObjectivePrompt() override;

  void OnObjectiveTabSelected();
  void OnObjectiveTabsReleased();
  void OnImmDrySelected();
  void OnHigherMagnification();
  void OnLowerMagnification();
  void OnLastObjective();
  void OnChangeOnly();
  // The IC prism line for objective hole p and IC turret position c.
  void ShowIcPrismLine(int p, int c);
  // The tab of a hole (1..n), -1 when it has none.
  int TabOfHole(int hole) const;
  void BuildObjectiveTabs();

  int lastObjective() const { return lastObjective_; }
  int retractDistance() const override { return retract_; }
  void setRetractDistance(int distance) override { retract_ = distance; }
  int focusLowered() const { return focusLowered_; }
  int changeOnly() const { return changeOnly_; }
  int holeCount() const { return holeCount_; }
  bool active() const { return active_; }
  CChangeObjectiveDlg* prompt() const { return prompt_.get(); }
  // The window side makes the prompt's window (set before the first request).
  std::function<void(CChangeObjectiveDlg&)> onPromptCreated;

 private:
  void OnCommand(const qzui::Notification& n);
  void SetModeText(int mode);
  int Stand() const;
  bool Motorised() const;
  bool Is(std::initializer_list<int> codes) const;
  bool HasIcLine() const;
  void SelectHoleTab(int hole);
  void ChangeToTab(int tab);
  ObjectiveRecord* Record(int hole) const;

  SheetLinks links_;
  qzui::ControlView view_;
  bool active_ = false;
  int lastObjective_ = -1;
  int hardwareMode_ = -1;
  std::vector<std::int16_t> tabClasses_;
  int holeCount_ = 0;
  int retract_ = 40000;
  int changeOnly_ = 0;
  int operMode_ = -1;
  int focusLowered_ = 0;
  int loweredPosition_ = -1;
  std::unique_ptr<CChangeObjectiveDlg> prompt_;
};

// ---- IC turret page ---------------------------------------------------------------

class CTURicprism : public qzui::PropertyPage {
 public:
  CTURicprism();
  void SetLinks(const SheetLinks& links) { links_ = links; }
  qzui::ControlView& view() { return view_; }
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnKillActive() override;
  void OnIcTurretChanged();
  // F1: the page's help (it has no Help button), its dialog number.
  void OnHelp() const;
  bool active() const { return active_; }
  bool modified() const { return !changedRows_.empty(); }
  // Rows shown: one per IC turret position, at most four.
  int Rows() const;

 private:
  SheetLinks links_;
  qzui::ControlView view_;
  bool active_ = false;
  // The rows (0-based) whose prism the user chose since the activation.
  std::set<int> changedRows_;
};

// ---- Change-objective prompt -------------------------------------------------------

class CChangeObjectiveDlg {
 public:
  CChangeObjectiveDlg(qz::KyrApi& kyr, qzui::Services& ui);
  ~CChangeObjectiveDlg();

  void SetNosepiece(TurHandle* turret) { turret_ = turret; }
  void ShowRequest(int objective);
  void OnTimer();
  // Stops the timer and hides the prompt.
  void Stop();

  ModelessWindow& window() { return window_; }
  qzui::ControlView& view() { return view_; }
  int requested() const { return requested_; }
  int current() const { return current_; }
  int matches() const { return matches_; }
  bool timerRunning() const { return timerRunning_; }
  qzui::ColorRef currentColour() const { return currentColour_; }
  qzui::ColorRef requestedColour() const { return qzui::Rgb(0, 0, 255); }
  // The window side brings the prompt to the top and makes it active.
  std::function<void()> onRaise;
  std::function<void()> onColours;

 private:
  qz::KyrApi& kyr_;
  qzui::Services& ui_;
  ModelessWindow window_;
  qzui::ControlView view_;
  TurHandle* turret_ = nullptr;
  bool timerRunning_ = false;
  int requested_ = -1;
  int current_ = -1;
  int matches_ = 0;
  qzui::ColorRef currentColour_ = qzui::Rgb(0, 0, 255);
};

// ---- Sheet ---------------------------------------------------------------------------

class CTURsheet : public NosepieceSheetHooks {
 public:
  CTURsheet();
  ~CTURsheet() override;

  void InitSheet() override;
  void OnNosepieceChanged() override { control_.OnNosepieceChanged(); }
  void OnImmDryModeChanged(int code) override { control_.OnImmDryModeChanged(code); }
  void ShowIcPrismForObjective() override { control_.ShowIcPrismForObjective(); }
  bool IsSetupPageActive() const override;
  void OnSetupNosepieceChanged() override;
  void OnIcTurretChanged() override { icPrism_.OnIcTurretChanged(); }

  CTURno1& controlPage() { return control_; }
  CTURsetup& setupPage() { return setup_; }
  CTURicprism& icPrismPage() { return icPrism_; }
  CTURparf& parfocalityPage() { return parf_; }
  CTURhome& homePage() { return home_; }
  CTURkoehler& koehlerPage() { return koehler_; }
  int hardwareMode() const { return hardwareMode_; }

 private:
  CTURno1 control_;
  CTURsetup setup_;
  CTURparf parf_;
  CTURhome home_;
  CTURkoehler koehler_;
  CTURicprism icPrism_;
  int hardwareMode_ = -1;
};

}  // namespace pelvoran
