#include "firmware_update/app/module_list.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "app_common/kyr_api/failed_open.h"
#include "firmware_update/app/jorvekt_strings.h"
#include "firmware_update/app/start_dialog.h"
#include "firmware_update/app/update_progress.h"
#include "firmware_update/config_backup.h"
#include "firmware_update/journal.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace jorvekt {

// Forwards each stand reading from the worker's thread to the window thread.
class DownloadListView::Listener : public StandVersionListener {
 public:
  Listener(DownloadListView& view, WindowThread& window) : view_(view), window_(window) {}
  void OnStandVersionsRead(const Ref<StandModuleSet>& modules) override {
    DownloadListView* view = &view_;
    window_.Post([view, modules] { view->ApplyStandReading(modules); });
  }

 private:
  DownloadListView& view_;
  WindowThread& window_;
};

// Writes saved settings back to the stand on the worker's thread and tells
// the outcome on the window thread.
class DownloadListView::RestoreJob : public UpdateJob {
 public:
  RestoreJob(std::string file, CJournal* journal, SavedStateService* service, const qzui::Services& services,
             WindowThread& window)
      : file_(std::move(file)), journal_(journal), service_(service), services_(services), window_(window) {}
  bool Run(CStandSession& session, UpdateProgressView*) override {
    StandSessionLock lock(session);
    session.Open();
    std::string why;
    const bool restored = RestoreMicroscopeConfig(file_, session, nullptr, journal_, service_, &why);
    qzui::MessageRequest message;
    message.caption = services_.strings.Text(kIdsAppTitle);
    const std::string shown = plat::ShownPath(file_);
    message.text = restored ? FormatText(services_.strings.Text(kIdsRestoredAgain), {shown})
                            : FormatText(services_.strings.Text(kIdsNotRestoredAgain),
                                         {shown, why.empty() ? std::string("the module gave no reason") : why});
    message.icon = restored ? qzui::MessageIcon::Information : qzui::MessageIcon::Error;
    qzui::MessageBoxes* boxes = &services_.messages;
    window_.Post([boxes, message] { boxes->Show(message); });
    return restored;
  }

 private:
  std::string file_;
  CJournal* journal_;
  SavedStateService* service_;
  qzui::Services services_;
  WindowThread& window_;
};

namespace {

std::string DisplayName(const CFirmwareModule& module) {
  return module.GetModuleDescription().value_or(module.name());
}

int ImageOfVerdict(const CFirmwareModule* module) {
  if (module == nullptr) return kImageUnknown;
  switch (module->verdict()) {
    case kVerdictPackageNewer: return kImagePackageNewer;
    case kVerdictStandNewer: return kImageModule;
    case kVerdictSame: return kImageSameVersion;
    default: return kImageUnknown;
  }
}

// A journal time as local date and time ("2026-03-14 12:05").
std::string FileTimeText(std::uint64_t fileTime) {
  constexpr std::uint64_t kUnitsPerSecond = 10000000;
  constexpr std::uint64_t kSecondsTo1970 = 11644473600;
  const std::uint64_t seconds = fileTime / kUnitsPerSecond;
  return plat::LocalMinuteText(seconds > kSecondsTo1970 ? static_cast<std::time_t>(seconds - kSecondsTo1970) : 0);
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

DownloadListView::DownloadListView(CUpdateWorker& worker, PackageDocument& document, MainFrame& frame,
                                   const qzui::Services& services, WindowThread& window, StartDialogRunner& dialogs)
    : worker_(worker), document_(document), frame_(frame), services_(services), window_(window), dialogs_(dialogs) {}

DownloadListView::~DownloadListView() {
  if (listener_) worker_.SetListener(nullptr);
}

void DownloadListView::OnCreate() {
  listener_ = std::make_unique<Listener>(*this, window_);
  worker_.SetListener(listener_.get());
  std::lock_guard<std::mutex> lock(lock_);
  questionCounter_ = 0;
}

void DownloadListView::OnInitialUpdate() { frame_.SetStatusWindow(MainFrame::kStatusBarId); }

void DownloadListView::OnUpdate() {
  rows_.clear();
  CFirmwarePackage& package = document_.package();
  const auto& modules = package.modules();
  for (std::size_t i = 0; i < modules.Count(); ++i) {
    CFirmwareModule* module = modules.At(i);
    ModuleRow row;
    row.texts[kColumnModule] = DisplayName(*module);
    row.texts[kColumnVersion] = module->version();
    if (document_.expertMode() && module->ticketValue() > 0.0f) row.texts[kColumnVersion] += "*";
    row.texts[kColumnBanks] = module->GetBankListText();
    row.image = kImageModule;
    row.module = Ref<CFirmwareModule>::Retain(module);
    module->set_rowIndex(static_cast<std::int32_t>(i));
    rows_.push_back(std::move(row));
  }
  Changed();
}

void DownloadListView::ApplyStandReading(const Ref<StandModuleSet>& modules) {
  if (!modules || worker_.IsJobPending()) return;
  if (modules->identity() != nullptr)
    standIdentity_.Assign(*modules->identity());
  else
    standIdentity_.Clear();
  standMaster_.clear();
  for (ModuleRow& row : rows_) {
    row.texts[kColumnMicVersion].clear();
    if (row.module) row.module->AttachStandRecord(nullptr);
  }
  const auto& records = modules->modules();
  for (std::size_t r = 0; r < records.Count(); ++r) {
    const Ref<ModuleRecord> record = Ref<ModuleRecord>::Retain(records.At(r));
    if (record->id() == document_.package().masterId() && !record->IsBoot()) standMaster_ = record->name();
    std::string text = record->version();
    ModuleRow* target = nullptr;
    for (ModuleRow& row : rows_) {
      if (row.module && row.module->AttachStandRecord(record)) {
        target = &row;
        if (row.module->IsBoot() || record->IsBoot())
          text += FormatText(" (%s)", {services_.strings.Text(kIdsBoot)});
        break;
      }
    }
    if (target == nullptr) {
      for (ModuleRow& row : rows_) {
        if (StartsWith(row.texts[kColumnModule], record->name())) {
          target = &row;
          break;
        }
      }
    }
    if (target == nullptr) {
      ModuleRow row;
      row.texts[kColumnModule] = record->name();
      row.image = kImageUnknown;
      rows_.push_back(std::move(row));
      target = &rows_.back();
    }
    target->texts[kColumnMicVersion] = text;
  }
  int outOfDate = 0;
  for (ModuleRow& row : rows_) {
    row.image = ImageOfVerdict(row.module.get());
    if (row.module && row.module->verdict() == kVerdictPackageNewer) ++outOfDate;
  }
  Changed();
  if (outOfDate >= 1 && worker_.IsStandConnected()) {
    bool ask = false;
    {
      std::lock_guard<std::mutex> lock(lock_);
      ask = ++questionCounter_ == 1;
    }
    if (ask) window_.Post([this] { OnCommand(kCmdStartUpdate); });
  } else if (outOfDate == 0 && worker_.IsStandConnected()) {
    OfferUnwrittenBackup(*modules);
  }
}

int DownloadListView::SelectedCount() const {
  int n = 0;
  for (const ModuleRow& row : rows_) n += row.selected ? 1 : 0;
  return n;
}

void DownloadListView::UserSetSelected(int row, bool selected) {
  if (row < 0 || row >= RowCount()) return;
  rows_[static_cast<std::size_t>(row)].selected = selected;
}

void DownloadListView::SetRowStatus(int row, const std::string& status, int image) {
  if (row < 0 || row >= RowCount()) return;
  ModuleRow& r = rows_[static_cast<std::size_t>(row)];
  r.texts[kColumnStatus] = status;
  r.image = image;
  Changed();
}

int DownloadListView::questionCounter() const {
  std::lock_guard<std::mutex> lock(lock_);
  return questionCounter_;
}

bool DownloadListView::IsCommandEnabled(int command) const {
  switch (command) {
    case kCmdStartUpdate: return document_.package().modules().Count() > 0 && !worker_.IsJobPending();
    case kCmdFirmwareNotes: return document_.package().HasNotes();
    case kCmdOpen: return !worker_.IsJobPending();
    default: return true;
  }
}

void DownloadListView::OnCommand(int command) {
  if (command == kCmdStartUpdate) OnStartUpdate();
  if (command == kCmdFirmwareNotes) OnFirmwareNotes();
}

std::string DownloadListView::NoStandText() const {
  const qzui::StringTable& s = services_.strings;
  std::string text = s.Text(kIdsNoMicroscope);
  const ErrorRecord failure = worker_.noStandFailure();
  if (const std::string reason(failure.text, strnlen(failure.text, sizeof failure.text)); !reason.empty()) {
    text += "\n\n" + FormatText(s.Text(kIdsStandNotAnswering), {qz::WithPortDevice(failure, reason)});
    // The stand's line, and whether its reply was lost or garbled.
    const std::string line = qz::LineFaultText(failure, qz::LinePortOf(frame_.kyr(), failure.module), s);
    if (!line.empty()) text += "\n" + line;
  }
  const std::string held = qz::HeldPortAdvice(failure, s);
  if (!held.empty()) return text + "\n\n" + held;
  return text + "\n\n" +
         (failure.errClass == qz::kClassPort ? qz::FailedOpenAdvice(failure, s) : qz::FailedOpenAdvice(qz::kClassPort, s));
}

void DownloadListView::OnFirmwareNotes() { document_.ShowPackageNotes(); }

void DownloadListView::OnStartUpdate() {
  if (worker_.IsJobPending()) return;  // the running job keeps its progress object
  PausedPolling paused(worker_);
  const qzui::StringTable& s = services_.strings;
  if (!worker_.IsStandConnected()) {
    if (anotherUpdaterRuns_ || worker_.IsUpdateUnsupported()) {
      std::string text = s.Text(anotherUpdaterRuns_ ? kIdsAnotherUpdater : kIdsNotSupported);
      if (!anotherUpdaterRuns_ && NamesNoDownloadServer(worker_.noStandFailure()))
        text += "\r\n\r\n" + s.Text(kIdsNoDownloadServer);
      Message(text, s.Text(kIdsAppTitle), qzui::MessageIcon::Warning);
      return;
    }
    // A stand answers and lists no module: what it is, and why it cannot be updated.
    if (const std::optional<UnlistedStand> unlisted = worker_.unlistedStand()) {
      const std::string text =
          !unlisted->unit20Answer.empty()
              ? FormatText(s.Text(kIdsUnit20Stand), {unlisted->unit20Answer})
              : FormatText(s.Text(kIdsStandListsNoModules),
                           {unlisted->masterUnit,
                            unlisted->masterFailure.empty() ? std::string("its answer names none")
                                                            : unlisted->masterFailure,
                            unlisted->masterUnit});
      Message(text, s.Text(kIdsAppTitle), qzui::MessageIcon::Warning);
      return;
    }
    // No stand answers: the connection failed, as every program says it.
    Message(NoStandText(), qz::FailedOpenCaption(s), qzui::MessageIcon::Warning);
    return;
  }
  const int selected = SelectedCount();
  bool ask = false;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (questionCounter_ == 1) {
      questionCounter_ = 2;
      ask = true;
    }
  }
  if (ask) {
    qzui::MessageRequest question;
    question.text = s.Text(kIdsAskUpdate);
    question.caption = s.Text(kIdsWizardCaption);
    question.buttons = qzui::MessageButtons::YesNo;
    question.icon = qzui::MessageIcon::Information;
    if (services_.messages.Show(question) == qzui::MessageResult::No) return;
  }
  CFirmwarePackage& package = document_.package();
  StartUpdateDialog dialog(selected > 0, package.HasNotes(),
                           [this] { window_.Post([this] { OnCommand(kCmdFirmwareNotes); }); });
  if (dialogs_.Run(dialog) != kIdStart) return;
  const int choice = dialog.choice();
  if (choice == kChoiceAll || choice == kChoiceOutOfDate) SelectByChoice(choice);
  Changed();
  package.ClearUpdateMarks();
  package.SetUpdateOptions(choice != kChoiceSelected, choice == kChoiceOutOfDate);
  if (SelectedCount() == 0) {
    TellNothingStarted();
    return;
  }
  auto progress = std::make_unique<UpdateProgress>(*this, frame_, services_, window_);
  if (!ConfirmSelectedModules() || !ChooseBackup(package)) return;
  progress_ = std::move(progress);
  unwrittenOffered_ = false;  // an update that leaves its settings unwritten has them offered again
  worker_.QueueJob(&package, progress_.get());
}

// The choice found no module: says why and what the user can do. A
// package whose master module is not the stand's master is for another
// stand.
void DownloadListView::TellNothingStarted() {
  const qzui::StringTable& s = services_.strings;
  const CFirmwarePackage& package = document_.package();
  for (std::size_t i = 0; i < package.modules().Count(); ++i) {
    const CFirmwareModule* module = package.modules().At(i);
    if (module->id() != package.masterId() || module->verdict() != kVerdictUnknown) continue;
    if (standMaster_.empty() || standMaster_ == module->name()) break;
    Message(FormatText(s.Text(kIdsPackageForAnotherStand), {module->name(), standMaster_, standMaster_}),
            s.Text(kIdsAppTitle), qzui::MessageIcon::Information);
    return;
  }
  // Only the package's modules count: the rows of stand modules the
  // package does not hold have no state, and nothing could load them.
  const bool unknown = std::any_of(rows_.begin(), rows_.end(), [](const ModuleRow& row) {
    return row.module && row.module->verdict() == kVerdictUnknown;
  });
  const StringId text = !unknown ? kIdsNothingStartedNoneNewer
                        : document_.expertMode() ? kIdsNothingStartedExpert
                                                 : kIdsNothingStartedUnknown;
  Message(s.Text(text), s.Text(kIdsAppTitle), qzui::MessageIcon::Information);
}

void DownloadListView::OfferInterruptedRestore() {
  CFirmwarePackage& package = document_.package();
  SavedStateService* service = package.backup();
  if (service == nullptr || worker_.IsJobPending()) return;
  const std::optional<InterruptedRestore> interrupted = service->FindInterruptedRestore();
  if (!interrupted) return;
  qzui::MessageRequest question;
  question.text = FormatText(services_.strings.Text(kIdsRestoreInterrupted),
                             {plat::ShownPath(interrupted->file), interrupted->started});
  question.caption = services_.strings.Text(kIdsAppTitle);
  question.buttons = qzui::MessageButtons::YesNo;
  question.icon = qzui::MessageIcon::Warning;
  interruptedOffered_ = interrupted->file;
  if (services_.messages.Show(question) != qzui::MessageResult::Yes || interrupted->file.empty()) {
    service->ClearInterruptedRestore();
    return;
  }
  restoreJob_ = std::make_unique<RestoreJob>(interrupted->file, package.journal(), service, services_, window_);
  worker_.QueueJob(restoreJob_.get(), nullptr);
}

void DownloadListView::OfferUnwrittenBackup(const StandModuleSet& modules) {
  CFirmwarePackage& package = document_.package();
  CJournal* journal = package.journal();
  SavedStateService* service = package.backup();
  if (unwrittenOffered_ || journal == nullptr || service == nullptr || !standIdentity_.IsValid()) return;
  // A stand in its loader holds no settings to write back into.
  for (std::size_t i = 0; i < modules.modules().Count(); ++i)
    if (modules.modules().At(i)->IsBoot()) return;
  const JournalEntry* saved = FindSavedConfig(*journal, standIdentity_);
  if (saved == nullptr) return;
  const std::string file = static_cast<const JournalTextEntry*>(saved)->text;
  // Offered already as the restore that did not end.
  if (!interruptedOffered_.empty() && plat::ShownPath(interruptedOffered_) == plat::ShownPath(file)) return;
  unwrittenOffered_ = true;
  const std::string when = FileTimeText(saved->time);
  window_.Post([this, file, when, journal, service] {
    if (worker_.IsJobPending()) return;
    qzui::MessageRequest question;
    question.text = FormatText(services_.strings.Text(kIdsWriteBackNow), {plat::ShownPath(file), when});
    question.caption = services_.strings.Text(kIdsAppTitle);
    question.buttons = qzui::MessageButtons::YesNo;
    question.icon = qzui::MessageIcon::Warning;
    if (services_.messages.Show(question) != qzui::MessageResult::Yes || worker_.IsJobPending()) return;
    restoreJob_ = std::make_unique<RestoreJob>(file, journal, service, services_, window_);
    worker_.QueueJob(restoreJob_.get(), nullptr);
  });
}

// A saved file that an earlier update left unrestored is never taken
// silently: the user chooses it or a fresh save of the present settings.
// False when the user cancelled.
bool DownloadListView::ChooseBackup(CFirmwarePackage& package) {
  package.SetAcceptedBackup(std::string());
  CJournal* journal = package.journal();
  if (!package.saveAndRestore() || journal == nullptr || !standIdentity_.IsValid()) return true;
  const JournalEntry* saved = FindSavedConfig(*journal, standIdentity_);
  if (saved == nullptr) return true;
  const std::string& file = static_cast<const JournalTextEntry*>(saved)->text;
  qzui::MessageRequest question;
  question.text = FormatText(services_.strings.Text(kIdsReuseBackup), {plat::ShownPath(file), FileTimeText(saved->time)});
  question.caption = services_.strings.Text(kIdsAppTitle);
  question.buttons = qzui::MessageButtons::YesNoCancel;
  question.icon = qzui::MessageIcon::Question;
  switch (services_.messages.Show(question)) {
    case qzui::MessageResult::Yes: package.SetAcceptedBackup(file); return true;
    case qzui::MessageResult::No: return true;
    default: return false;
  }
}

void DownloadListView::SelectByChoice(int choice) {
  for (ModuleRow& row : rows_) {
    const std::uint32_t verdict = row.module ? row.module->verdict() : kVerdictUnknown;
    row.selected = choice == kChoiceAll ? verdict != kVerdictUnknown : verdict == kVerdictPackageNewer;
  }
}

bool DownloadListView::ConfirmSelectedModules() {
  const qzui::StringTable& s = services_.strings;
  for (ModuleRow& row : rows_) {
    if (!row.selected) continue;
    if (row.module) row.module->Select();
    const std::string name = row.module ? row.module->name() : row.texts[kColumnModule];
    const std::uint32_t verdict = row.module ? row.module->verdict() : kVerdictUnknown;
    std::string text;
    if (verdict == kVerdictStandNewer) text = FormatText(s.Text(kIdsStandNewer), {name});
    if (verdict == kVerdictUnknown) text = FormatText(s.Text(kIdsCannotLoad), {name});
    if (verdict == kVerdictSame) text = FormatText(s.Text(kIdsUpToDate), {name});
    if (text.empty()) continue;
    if (verdict == kVerdictUnknown && !document_.expertMode()) {
      Message(text, s.Text(kIdsAppTitle), qzui::MessageIcon::Warning);
      return false;
    }
    qzui::MessageRequest question;
    question.text = text + s.Text(kIdsReallyContinue);
    question.caption = s.Text(kIdsAppTitle);
    question.buttons = qzui::MessageButtons::YesNo;
    question.icon = qzui::MessageIcon::Question;
    question.defaultButton = 1;
    if (services_.messages.Show(question) == qzui::MessageResult::No) return false;
  }
  return true;
}

void DownloadListView::Message(const std::string& text, const std::string& caption, qzui::MessageIcon icon) {
  qzui::MessageRequest request;
  request.text = text;
  request.caption = caption;
  request.icon = icon;
  services_.messages.Show(request);
}

void DownloadListView::Changed() {
  if (onChanged_) onChanged_();
}

}  // namespace jorvekt
