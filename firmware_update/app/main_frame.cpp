#include "firmware_update/app/main_frame.h"

#include "firmware_update/app/jorvekt_strings.h"
#include "firmware_update/app/program_setup.h"

namespace jorvekt {

MainFrame::MainFrame(CUpdateWorker& worker, CJournal& journal, qz::KyrApi& kyr, const qzui::Services& services)
    : worker_(worker), journal_(journal), kyr_(kyr), services_(services) {
  title_ = services_.strings.Text(kIdsAppTitle);
}

void MainFrame::OnCreate() {
  if (created_) return;
  created_ = true;
  journalPath_ = PrepareJournalPath(worker_.session(), journal_);
  LoadJournalFile(journal_, journalPath_);
  AddStartEntries(journal_, kyr_);
  services_.timers.Set(kWindowId, kStatusTimer, kStatusTimerMs, [this] { RefreshConnection(); });
  worker_.StartUpdateWorker();
}

void MainFrame::OnDestroy() {
  if (!created_ || destroyed_) return;
  destroyed_ = true;
  services_.timers.Kill(kWindowId, kStatusTimer);
  SaveJournalFile(journal_, journalPath_);
  worker_.StopUpdateWorker();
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
