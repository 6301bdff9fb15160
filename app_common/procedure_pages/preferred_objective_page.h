// CUJO2ProcedureSwitchPPage2: the procedure change-over sheet's second page
// ("Preferred Property"). Per method the user chooses the preferred
// objective among those that allow it (programmed into the stand at once),
// tests a method on its objective, and saves, loads or resets the engine's
// procedure data.
#pragma once

#include <array>
#include <string>

#include "app_common/procedure_pages/page_decor.h"
#include "app_common/procedure_pages/sheet_page.h"
#include "app_common/procedures/procedure_engine.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/services.h"

namespace qz {

namespace page2ctl {
inline constexpr qzui::ControlId kTestBF = 1429;
inline constexpr qzui::ControlId kTestDF = 347;
inline constexpr qzui::ControlId kTestPH = 348;
inline constexpr qzui::ControlId kTestDIC = 349;
inline constexpr qzui::ControlId kComboBF = 1434;  // .. 1437 DIC
inline constexpr qzui::ControlId kArrowBF = 1430;  // .. 1433 DIC
inline constexpr qzui::ControlId kLegendSelected = 1426;
inline constexpr qzui::ControlId kLegendPossible = 1427;
inline constexpr qzui::ControlId kLegendImpossible = 1428;
inline constexpr qzui::ControlId kSave = 381;
inline constexpr qzui::ControlId kLoad = 382;
inline constexpr qzui::ControlId kHelp = 9;
inline constexpr qzui::ControlId kToDefault = 10;
inline constexpr qzui::ControlId kGenerating = 1449;
inline constexpr qzui::ControlId kLoading = 1450;
inline constexpr qzui::ControlId kSaving = 1451;
}  // namespace page2ctl

inline constexpr int kTestArrowBitmap = 455;
inline constexpr std::int32_t kPreferredObjectiveHelp = 6005;

// The Test button and the combo box of a method 1..4.
qzui::ControlId TestButton(int method);
qzui::ControlId PreferredCombo(int method);
// The message shown when the objective chosen for method m was already
// chosen for method o.
std::string ConflictMessage(int m, int o);

class CUJO2ProcedureSwitchPPage2 : public SheetPage {
 public:
  static constexpr const char* kCaption = "Preferred Property";
  static constexpr const char* kNoAction = "No action if procedure selected !";
  static constexpr const char* kNotPossible = "Procedure actual not possible !";
  static constexpr const char* kSaveTitle = "Save the REVAR2 procedure change over file...";
  static constexpr const char* kLoadTitle = "Load a REVAR2 procedure change over file...";
  static constexpr const char* kBackupTitle = "Select the name of the file you like to make your data backup ...";
  static constexpr const char* kOverwriteQuestion =
      "You will overwrite now all(!) actual UJO2 Settings with default values! Are you sure to do that?";
  static constexpr const char* kBackupQuestion = "Would you like to save the old REVAR2 data?";
  static constexpr const char* kResetDone =
      "Your Microscope is now reseted to default values! Please start the configuration.";

  // One item of a method's combo box.
  struct Entry {
    std::string name = "?";
    int hole = -1;
  };
  static constexpr int kEntriesPerMethod = 7;

  // ui and help are the sheet's, kept by reference.
  CUJO2ProcedureSwitchPPage2(qzui::Services& ui, const PageHelp& help);

  void SetLinks(CUJO2VerfahrensUmschaltung* engine, int* activePageCell);

  void OnInitDialog() override;
  bool IsActivePage() const;
  void UpdateComponent();

  void LoadListValues();
  void ResetVerfahrensList();
  void ResetVerfahrenSelected();
  void SetLEDStatus(int method);
  void ShowAvailableProcedures();

  // Entry k of method m; outside the table an entry without objective.
  Entry GetEntry(int m, int k) const;
  bool MethodPossible(int m) const;
  bool reload() const { return reload_; }
  qzui::ControlView& view() { return view_; }
  PageDecor& decor() { return decor_; }
  const PageDecor& decor() const { return decor_; }

 protected:
  void OnPageActive() override;

 private:
  void OnCommand(const qzui::Notification& n);
  void OnTest(int m);
  void OnSelchangeCombo(int m);
  void OnSaveProcedureSettings();
  void OnLoadProcedureSettings();
  void OnToDefault();
  std::string SelectedText(int m) const;
  void UpdateData();
  bool Linked() const { return engine_ != nullptr; }

  qzui::Services& ui_;
  const PageHelp& help_;
  qzui::ControlView view_;
  PageDecor decor_;
  CUJO2VerfahrensUmschaltung copy_;
  CUJO2VerfahrensUmschaltung* engine_ = nullptr;
  int* activePage_ = nullptr;
  std::array<std::array<Entry, kEntriesPerMethod>, kMethodCount + 1> entries_{};
  int testGroup_ = -1;
  std::array<bool, kMethodCount + 1> methodPossible_{};
  bool reload_ = true;
};

}  // namespace qz
