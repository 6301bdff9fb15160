// CUJO2ProcedureSwitchPPage1: the procedure change-over sheet's first page
// ("Adjust Procedure Settings"). The user picks an objective; four LEDs
// show which methods it allows and which one the stand uses now, and the
// method tabs below show and edit the engine's settings of that objective.
// The page keeps the tab of the stand's current method in front.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app_common/procedure_pages/method_tab.h"
#include "app_common/procedure_pages/page_decor.h"
#include "app_common/procedure_pages/sheet_page.h"
#include "app_common/procedures/procedure_engine.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/hot_tab_model.h"
#include "app_common/ui/services.h"

namespace qz {

namespace page1ctl {
inline constexpr qzui::ControlId kObjectiveCombo = 1428;
inline constexpr qzui::ControlId kTabControl = 1063;
inline constexpr qzui::ControlId kLedBF = 1422;
inline constexpr qzui::ControlId kLedDF = 1423;
inline constexpr qzui::ControlId kLedPH = 1424;
inline constexpr qzui::ControlId kLedDIC = 1425;
}  // namespace page1ctl

inline constexpr qzui::WindowId kProcedureSelectionDialog = 423;
inline constexpr std::int32_t kRefreshTimerId = 1;
inline constexpr std::uint32_t kRefreshIntervalMs = 250;
// The tab icons: bitmap 425, four images 19 pixels wide on blue.
inline constexpr int kTabIconsBitmap = 425;
inline constexpr int kTabIconWidth = 19;
inline constexpr qzui::ColorRef kTabIconMask = qzui::Rgb(0, 0, 255);
inline constexpr qzui::ColorRef kSelectedTabText = qzui::Rgb(0, 128, 0);
inline constexpr qzui::ColorRef kTabHover = qzui::Rgb(255, 0, 0);

// The LED of a method 1..4 on both procedure pages.
qzui::ControlId MethodLed(int method);

// The page's hot-tracking tab control without its window: the tabs are its
// children; selecting a tab hides the child in front and shows the new one
// (their show notifications run the tabs' loading).
class MethodTabControl : public MethodTabSelector {
 public:
  // Told after tabs were added, a tab was selected or a colour changed.
  void SetListener(std::function<void()> listener) { listener_ = std::move(listener); }

  int AddTab(ProcedureMethodTab* tab, const std::string& caption, int image);
  bool SelectTab(int index) override;
  // The user's click on a tab.
  bool UserSelect(int index);
  void SetSelectedTextColor(qzui::ColorRef c);
  void SetHoverColor(qzui::ColorRef c);

  int Count() const { return model_.Count(); }
  int Selection() const { return model_.Selection(); }
  const qzui::HotTabModel::Tab& TabAt(int index) const { return model_.TabAt(index); }
  qzui::ColorRef SelectedTextColor() const { return selectedText_; }
  qzui::ColorRef HoverColor() const { return hover_; }

 private:
  void Apply(const qzui::HotTabEffects& fx);

  qzui::HotTabModel model_;
  std::vector<ProcedureMethodTab*> tabs_;
  qzui::ColorRef selectedText_ = qzui::kDefaultColor;
  qzui::ColorRef hover_ = qzui::kDefaultColor;
  std::function<void()> listener_;
};

// Where the control program's page and the setup wizard's differ.
struct ProcedurePageBuild {
  const MethodTabFamily* tabs[kMethodCount];
  bool startsTimerAtInit;                  // the wizard starts it on activation
  bool loadsBrightfieldOnObjectiveChange;  // the wizard's brightfield tab shows the new objective's data
};
extern const ProcedurePageBuild kControlProcedurePage;
extern const ProcedurePageBuild kWizardProcedurePage;

class CUJO2ProcedureSwitchPPage1 : public SheetPage {
 public:
  static constexpr const char* kCaption = "Adjust Procedure Settings";
  static constexpr const char* kPreferredObjectivesDeleted =
      "Attention! Because returning to page 1 your preferred objective settings on page 2 was deleted.\n"
      "To save your preferred objectives go to page2, adjust your settings and leave the dialog without "
      "returning to page 1!";

  // ui and help are the sheet's, kept by reference.
  CUJO2ProcedureSwitchPPage1(qzui::Services& ui, const PageHelp& help,
                             const ProcedurePageBuild& build = kControlProcedurePage);
  ~CUJO2ProcedureSwitchPPage1() override;

  // Links, not owned, set before the page's window is made.
  void SetLinks(CUJO2VerfahrensUmschaltung* engine, int* activePageCell, int* activeTabCell);

  void OnInitDialog() override;
  void OnTimer(std::int32_t timerId);
  virtual void OnClose();
  void OnSetfocusObjectiveCombobox();
  void OnKillfocusObjectiveCombobox();

  // For the main window's polling timer.
  void StartRefreshTimer();
  void StopRefreshTimer();
  bool IsActivePage() const;
  bool IsActiveTab(int n) const;
  void UpdateComponent();

  void RefillObjectiveCombo();
  void UpdateMethodLeds();

  // Tab 1 brightfield .. 4 DIC.
  ProcedureMethodTab& Tab(int n);
  MethodTabControl& tabControl() { return tabControl_; }
  qzui::ControlView& view() { return view_; }
  PageDecor& decor() { return decor_; }
  const PageDecor& decor() const { return decor_; }
  std::int32_t timerId() const { return timerId_; }
  int EnableState(int n) const;

 protected:
  void OnPageActive() override;
  void OnShowWindow(bool show) override;
  // The page's copy takes the engine's live data.
  void KeepLiveCopy();

 private:
  void OnSelchangeObjectiveCombobox();
  bool Linked() const { return engine_ != nullptr; }

  qzui::Services& ui_;
  const ProcedurePageBuild& build_;
  qzui::ControlView view_;
  PageDecor decor_;
  CUJO2VerfahrensUmschaltung copy_;
  CUJO2VerfahrensUmschaltung* engine_ = nullptr;
  int* activePage_ = nullptr;
  int* activeTab_ = nullptr;
  std::int32_t timerId_ = 0;
  int shownStandMethod_ = 0;  // the stand's method at the last refresh
  CUJO2ProcedureSwitchPP1_Tab1 tab1_;
  CUJO2ProcedureSwitchPP1_Tab2 tab2_;
  CUJO2ProcedureSwitchPP1_Tab3 tab3_;
  CUJO2ProcedureSwitchPP1_Tab4 tab4_;
  std::array<int, kMethodCount> enableCells_{};
  MethodTabControl tabControl_;
};

}  // namespace qz
