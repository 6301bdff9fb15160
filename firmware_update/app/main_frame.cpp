#include "firmware_update/app/main_frame.h"

#include "firmware_update/app/jorvekt_strings.h"
#include "firmware_update/app/program_setup.h"
#include "firmware_update/text_paths.h"

namespace jorvekt {

MainFrame::MainFrame(CUpdateWorker& worker, CJournal& journal, qz::KyrApi& kyr, const qzui::Services& services)
    : worker_(worker), journal_(journal), kyr_(kyr), services_(services) {
  title_ = services_.strings.Text(kIdsAppTitle);
}

void MainFrame::OnCreate() {
  if (created_) return;
  created_ = true;
  journalPath_ = PrepareJournalPath(worker_.session(), journal_);
  if (journalPath_.empty()) {
    TellNoKit();
  } else {
    LoadJournalFile(journal_, journalPath_);
    journal_.KeepOnDisk(journalPath_);
  }
  AddStartEntries(journal_, kyr_);
  services_.timers.Set(kWindowId, kStatusTimer, kStatusTimerMs, [this] { RefreshConnection(); });
  worker_.StartUpdateWorker();
}

void MainFrame::OnDestroy() {
  if (!created_ || destroyed_) return;
  destroyed_ = true;
  services_.timers.Kill(kWindowId, kStatusTimer);
  if (!journalPath_.empty()) SaveJournalFile(journal_, journalPath_);
  worker_.StopUpdateWorker();
  journal_.KeepOnDisk({});
}

void MainFrame::TellNoKit() {
  const std::string root = UpdateRoot(worker_.session());
  qzui::MessageRequest request;
  request.text = IsAbsolutePath(root.c_str()) ? FormatText(services_.strings.Text(kIdsNoKitRoot), {root})
                                               : services_.strings.Text(kIdsNoKit);
  request.caption = services_.strings.Text(kIdsAppTitle);
  request.icon = qzui::MessageIcon::Warning;
  services_.messages.Show(request);
}

void MainFrame::SetDocumentTitle(const std::string& documentTitle) {
  documentTitle_ = documentTitle;
  ShowDocumentTitle();
}

void MainFrame::ShowDocumentTitle() {
  const std::string app = services_.strings.Text(kIdsAppTitle);
  SetTitleText(documentTitle_.empty() ? app : documentTitle_ + " - " + app);
}

void MainFrame::SetTitleText(const std::string& text) {
  if (title_ == text) return;
  title_ = text;
  Changed();
}

void MainFrame::RefreshConnection() {
  connected_ = worker_.IsStandConnected();
  Changed();
}

void MainFrame::Changed() {
  if (onChanged_) onChanged_();
}

}  // namespace jorvekt
