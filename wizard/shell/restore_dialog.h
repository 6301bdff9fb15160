// CRestoreSettingsDlg: the modal dialog (164, "Restore Original Settings")
// that writes back, group by group, the values the stand model loaded at the
// start of the run, for every group a page changed; then every setting the
// run wrote as it was before, and the kit's data files. What it writes is
// listed first and kept in the kit's restore journal while it writes
// (qzsetup::RunningSetupRestore), so that a restore ended on the way is
// finished by the next start.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app_common/setup_data/setup_restore.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/services.h"
#include "wizard/write_journal.h"

namespace sundrell {

class CStand;

namespace restorectl {
inline constexpr qzui::ControlId kText = 1095;
inline constexpr qzui::ControlId kWarning = -4;  // static without an id
inline constexpr qzui::ControlId kContinue = 1096;
inline constexpr qzui::ControlId kProgress = 1094;
}  // namespace restorectl

class CRestoreSettingsDlg {
 public:
  static constexpr const char* kTitle = "Restore Original Settings";
  static constexpr const char* kAnnouncement = "The program will now restore the original settings.";
  static constexpr const char* kWarningText =
      "This can take several seconds. Please do not terminate this process and do not manipulate the microscope "
      "for this time !";

  explicit CRestoreSettingsDlg(qzui::Services& ui);

  void SetStand(CStand* stand) { stand_ = stand; }
  void OnInitDialog();
  // Lists what the restore writes and marks it in the kit's restore
  // journal before anything asks about it: a run ended while the question
  // or this dialog is shown leaves the restore to the next start. Once.
  void MarkInKit();
  // The restore is not wanted (or has ended): the mark goes.
  void Unmark();
  // Continue: the restore (marked first, unless it is), then the dialog
  // ends with OK.
  void OnContinue();

  qzui::ControlView& view() { return view_; }
  // Every position the progress bar took (for the window and tests).
  const std::vector<int>& progressSteps() const { return progress_; }
  bool ended() const { return ended_; }
  // The window side ends its modal loop.
  void SetOnEnd(std::function<void()> onEnd) { onEnd_ = std::move(onEnd); }

 private:
  // The bar's position; while the restore's writes are being listed, the
  // place in the list where it is to take it.
  void Progress(int percent);
  void RestoreUserSettings();
  void RestoreObjectives();
  void RestoreFocusThresholds();
  void RestoreFilterCubes();
  void RestoreTubeExits();

  qzui::Services& ui_;
  CStand* stand_ = nullptr;
  // What the restore writes, as listed: the groups' writes first.
  bool marked_ = false;
  std::vector<qzsetup::SettingWrite> writes_;
  std::size_t groupWrites_ = 0;
  std::vector<StandWriteJournal::Failure> notPutBack_;  // settings it cannot put back
  std::unique_ptr<qzsetup::RunningSetupRestore> running_;
  std::string unmarked_;  // why it could not be marked, for the end box
  std::vector<qzsetup::SettingWrite>* listing_ = nullptr;
  std::vector<std::pair<std::size_t, int>> progressAt_;  // write index, position
  qzui::ControlView view_;
  std::vector<int> progress_;
  bool ended_ = false;
  std::function<void()> onEnd_;
};

}  // namespace sundrell
