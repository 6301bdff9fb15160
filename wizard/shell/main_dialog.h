// CSundrellDlg: the wizard's main dialog (102). It owns the stand model,
// the wizard sheet with its pages and component windows, the inverted
// stand's procedure engine and condenser table, and the restore dialog, and
// performs the program's one wizard run: open the stand model, run the
// sheet, offer the restore after a Cancel, send the stereo stand its
// magnifications, close the stand and end the program.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/kyr_api/line_watch.h"
#include "app_common/procedures/condenser_settings.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/services.h"
#include "wizard/shell/busy_cursor.h"
#include "wizard/shell/pages/inverted_stand_pages.h"
#include "wizard/shell/restore_dialog.h"
#include "wizard/shell/sundrell_app.h"
#include "wizard/shell/wizard_sheet.h"
#include "wizard/stand_model.h"
#include "wizard/wizard_procedures.h"
#include "wizard/write_journal.h"

namespace sundrell {

namespace mainctl {
inline constexpr qzui::ControlId kStart = 1001;
inline constexpr qzui::ControlId kExit = 1;
inline constexpr qzui::ControlId kVersion = 1121;
inline constexpr qzui::ControlId kTitle = 1122;
inline constexpr qzui::ControlId kMicroscope = 1125;
inline constexpr qzui::ControlId kProgress = 1126;
inline constexpr qzui::ControlId kStatus = 1011;
inline constexpr qzui::ControlId kHelp = 57670;
}  // namespace mainctl

// The help of the main window and of the restore dialog: their dialog numbers.
inline constexpr std::int32_t kMainDialogHelpContext = 102;
inline constexpr std::int32_t kRestoreHelpContext = 164;

inline constexpr int kMainBackgroundBitmap = 170;
inline constexpr int kMainIcon = 128;

// What the main dialog needs around it.
struct MainDialogEnvironment {
  qz::KyrApi* kyr = nullptr;
  qzui::Services* ui = nullptr;
  CSundrellApp* app = nullptr;
  BusyCursor* busy = nullptr;
  qzui::Timers* timers = nullptr;  // guarded timers
  qz::FileDialogs* fileDialogs = nullptr;
  // Puts the mouse cursor on the middle of a component window's control.
  std::function<void(qzui::ControlId)> centreCursorOn;
};

class CSundrellDlg : public WizardMainDialog {
 public:
  explicit CSundrellDlg(const MainDialogEnvironment& env);
  ~CSundrellDlg() override;
  CSundrellDlg(const CSundrellDlg&) = delete;
  CSundrellDlg& operator=(const CSundrellDlg&) = delete;

  void OnInitDialog();
  // After the default handling of the window being shown.
  void OnShowWindow(bool show);
  // Start (1001): the wizard run.
  void OnStart();
  // Exit (1) before Start.
  void OnExit();
  // Help: the help of the main window (F1 in its restore question: the
  // restore's).
  void OnHelp();
  // The application's help at a context.
  void ShowHelp(std::int32_t context);
  int OpenStandModel();
  int AskRestoreOriginalSettings();
  void UpdateXjZoomMagnification();

  // WizardMainDialog
  bool IsVisible() const override { return visible_; }
  void ShowProgress(const std::string& text, int percent) override;
  void SetMicroscopeText(const std::string& text) override;
  // Closes the main window once; later calls do nothing. While the sheet
  // runs, the sheet ends with Cancel first and the window closes after.
  void CloseMainWindow() override;
  bool closing() const { return closing_; }

  // The window side: closes the window (posted, so it is safe from inside
  // any loop), and runs the restore dialog modally.
  void SetCloseWindow(std::function<void()> close) { closeWindow_ = std::move(close); }
  void SetRestoreRunner(std::function<void(CRestoreSettingsDlg&)> run) { runRestore_ = std::move(run); }

  qzui::ControlView& view() { return view_; }
  CStand& stand() { return stand_; }
  CWizSheet& sheet() { return sheet_; }
  CRestoreSettingsDlg& restoreDialog() { return restore_; }
  InvertedStandPages& invertedStandPages() { return *inverted_; }
  qz::CUJO2VerfahrensUmschaltung& engine() { return engine_; }
  int sheetResult() const { return sheetResult_; }
  // True when Start could not open the logical microscope.
  bool startupFailed() const { return startupFailed_; }
  const std::string& microscopeText() const { return microscopeText_; }
  bool boldFonts() const { return boldFonts_; }

 private:
  void OnNotify(const qzui::Notification& n);
  void UpdateData();

  MainDialogEnvironment env_;
  // Behind the journal: tells a reply lost or garbled now and then from a
  // line that stays silent (the stand's components share its one line).
  qz::LineWatchKyrApi line_;
  // Every call of the run to the logical microscope passes it.
  StandWriteJournal journal_;
  CRestoreSettingsDlg restore_;
  std::string microscopeText_;
  CStand stand_;
  ComponentWindowLinks links_;
  CWizSheet sheet_;
  qz::CUJO2CondensorSettings condenserSettings_{qz::CUJO2CondensorSettings::WizardTexts{}};
  WizardProcedurePolicy policy_;
  qz::CUJO2VerfahrensUmschaltung engine_;
  std::unique_ptr<InvertedStandPages> inverted_;
  qzui::ControlView view_;
  bool visible_ = false;
  bool boldFonts_ = false;
  bool running_ = false;
  bool closing_ = false;
  int sheetResult_ = 0;
  bool startupFailed_ = false;
  bool askingRestore_ = false;  // the restore question is up
  std::function<void()> closeWindow_;
  std::function<void(CRestoreSettingsDlg&)> runRestore_;
};

}  // namespace sundrell
