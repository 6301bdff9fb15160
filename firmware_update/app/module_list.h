// The module list (the document's view): one row per package module with
// its version, banks, the version found in the stand and a verdict image,
// and during an update the progress in the Status column. Stand readings
// arrive on the worker's thread and are handed to the window thread as the
// stand's module set; rows hold counted references to their modules, so
// nothing a row points at can go while the row exists. The Start Update
// command turns the user's choice into marks on the modules and queues the
// package's update job.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app_common/ui/services.h"
#include "firmware_update/app/main_frame.h"
#include "firmware_update/app/package_document.h"
#include "firmware_update/app/row_status.h"
#include "firmware_update/app/window_services.h"
#include "firmware_update/firmware_package.h"
#include "firmware_update/stand_identity.h"
#include "firmware_update/update_worker.h"

namespace jorvekt {

enum ListColumn : int { kColumnModule = 0, kColumnVersion, kColumnBanks, kColumnMicVersion, kColumnStatus, kColumns };

// Commands of the frame, the view and the context menu.
enum JorvektCommand : int {
  kCmdStartUpdate = 200,
  kCmdFirmwareNotes = 201,
  kCmdOpen = 57601,
  kCmdAbout = 57664,
};

struct ColumnSpec {
  std::int32_t title;  // string id
  enum Align { kLeft, kCenter } align;
  int width;
};
inline constexpr std::array<ColumnSpec, kColumns> kListColumns{{{401, ColumnSpec::kLeft, 160},
                                                                {402, ColumnSpec::kCenter, 80},
                                                                {403, ColumnSpec::kLeft, 60},
                                                                {404, ColumnSpec::kCenter, 80},
                                                                {405, ColumnSpec::kLeft, 160}}};

struct ModuleRow {
  std::array<std::string, kColumns> texts;
  int image = kImageModule;
  bool selected = false;
  Ref<CFirmwareModule> module;  // none for a stand module the package does not know
};

class UpdateProgress;

class DownloadListView : public RowStatusView {
 public:
  DownloadListView(CUpdateWorker& worker, PackageDocument& document, MainFrame& frame,
                   const qzui::Services& services, WindowThread& window, StartDialogRunner& dialogs);
  ~DownloadListView();
  DownloadListView(const DownloadListView&) = delete;
  DownloadListView& operator=(const DownloadListView&) = delete;

  // Registers the listener of stand readings.
  void OnCreate();
  // Hands the frame's status bar to the window side's keeping.
  void OnInitialUpdate();
  // Fills the list from the document's package.
  void OnUpdate();

  // A stand reading, on the window thread. Readings that arrive while an
  // update job is pending are stale and dropped.
  void ApplyStandReading(const Ref<StandModuleSet>& modules);

  void OnStartUpdate();
  void OnFirmwareNotes();
  // Another updater of this kit runs (it holds the stand): Start Update
  // says so when the stand does not answer here.
  void SetAnotherUpdaterRuns(bool runs) { anotherUpdaterRuns_ = runs; }
  // A restore of saved settings that did not end: asks whether to write
  // them to the stand again, and queues that (Yes) or forgets it (No).
  void OfferInterruptedRestore();
  // Settings an earlier update saved and never wrote back (it was killed
  // after its last module, or its write-back failed), while no module of
  // the package is out of date: asks once whether to write them back now,
  // alone, and queues that (Yes).
  void OfferUnwrittenBackup(const StandModuleSet& modules);
  bool IsCommandEnabled(int command) const;
  void OnCommand(int command);

  int RowCount() const { return static_cast<int>(rows_.size()); }
  const ModuleRow& Row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
  int SelectedCount() const;
  // The user's selection.
  void UserSetSelected(int row, bool selected);
  // Progress writes into a row (window thread); rows that are gone are left alone.
  void SetRowStatus(int row, const std::string& status, int image) override;

  int questionCounter() const;
  UpdateProgress* progress() const { return progress_.get(); }
  // Called whenever rows changed.
  void SetChangeHandler(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

 private:
  class Listener;
  class RestoreJob;

  void Changed();
  void TellNothingStarted();
  bool ChooseBackup(CFirmwarePackage& package);
  void SelectByChoice(int choice);
  // Marks the selected rows' modules; false when the user declined or a
  // module cannot be loaded.
  bool ConfirmSelectedModules();
  void Message(const std::string& text, const std::string& caption, qzui::MessageIcon icon);
  // No stand answered: what failed, with the reason the last poll was
  // given (a port that did not open named with its device), and what to
  // check.
  std::string NoStandText() const;

  CUpdateWorker& worker_;
  PackageDocument& document_;
  MainFrame& frame_;
  qzui::Services services_;
  WindowThread& window_;
  StartDialogRunner& dialogs_;
  std::vector<ModuleRow> rows_;
  StandIdentity standIdentity_;  // of the last reading; cleared when it had none
  std::string standMaster_;      // the name the master unit gave at the last reading
  bool anotherUpdaterRuns_ = false;
  std::string interruptedOffered_;  // the file of the interrupted restore offered at the start
  bool unwrittenOffered_ = false;   // asked since the start or the last update
  std::unique_ptr<RestoreJob> restoreJob_;
  std::unique_ptr<Listener> listener_;
  std::unique_ptr<UpdateProgress> progress_;
  mutable std::mutex lock_;
  int questionCounter_ = 0;
  std::function<void()> onChanged_;
};

}  // namespace jorvekt
