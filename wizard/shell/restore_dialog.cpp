#include "wizard/shell/restore_dialog.h"

#include <algorithm>

#include "app_common/setup_data/stand_types.h"
#include "wizard/buffer_text.h"
#include "wizard/stand_model.h"
#include "wizard/wizard_strings.h"

namespace sundrell {

using qzsetup::kStandKev;
using qzsetup::kStandNewerOska;

namespace {

bool NamedExit(const std::string& name) { return !name.empty() && name != "Undefined"; }

}  // namespace

CRestoreSettingsDlg::CRestoreSettingsDlg(qzui::Services& ui) : ui_(ui) {
  view_.Declare(restorectl::kText, qzui::ControlKind::Static);
  view_.SetText(restorectl::kText, kAnnouncement);
  view_.Declare(restorectl::kWarning, qzui::ControlKind::Static);
  view_.SetText(restorectl::kWarning, kWarningText);
  view_.Declare(restorectl::kContinue, qzui::ControlKind::PushButton);
  view_.SetText(restorectl::kContinue, "Continue");
  view_.Declare(restorectl::kProgress, qzui::ControlKind::Progress);
  view_.Show(restorectl::kProgress, false);
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.id == restorectl::kContinue && n.code == qzui::NotifyCode::Clicked) OnContinue();
  });
}

void CRestoreSettingsDlg::OnInitDialog() {
  view_.SetRange(restorectl::kProgress, 0, 100);
  view_.SetPos(restorectl::kProgress, 0);
}

void CRestoreSettingsDlg::Progress(int percent) {
  if (listing_ != nullptr) {
    progressAt_.emplace_back(listing_->size(), percent);
    return;
  }
  view_.SetPos(restorectl::kProgress, percent);
  progress_.push_back(percent);
}

void CRestoreSettingsDlg::RestoreUserSettings() {
  CStand& s = *stand_;
  const int t = s.standType;
  if (s.changeFlags[kChangedUserSettings] == 0 || !(t == kStandKev || t == kStandNewerOska || s.IsGeneration2Stand()))
    return;
  s.userSettings = s.loadedUserSettings;
  s.SaveUserSettings();
}

void CRestoreSettingsDlg::RestoreObjectives() {
  CStand& s = *stand_;
  if (s.changeFlags[kChangedObjectives] == 0) return;
  for (int n = 1; n <= s.turret.positionCount && n <= static_cast<int>(s.turret.loadedList.size()); ++n) {
    if (CObjective* kept = s.turret.loadedList[static_cast<std::size_t>(n - 1)]) kept->Save(n);
  }
}

void CRestoreSettingsDlg::RestoreFocusThresholds() {
  CStand& s = *stand_;
  const int t = s.standType;
  if (s.changeFlags[kChangedFocusThresholds] == 0 ||
      !(t == kStandKev || t == kStandNewerOska || s.IsGeneration2Stand()))
    return;
  if (s.focusHandle == nullptr) return;
  // A threshold the load could not read is not put back as another one.
  std::uint32_t err = 0;
  if (s.fDrive.lowerRead) {
    s.kyr().ZdrSetLowThreshold(s.focusHandle, s.fDrive.lowerThreshold, &err);
    s.ReportIfFailed(err);
  }
  if (s.fDrive.upperRead) {
    s.kyr().ZdrSetUpperThreshold(s.focusHandle, s.fDrive.upperThreshold, &err);
    s.ReportIfFailed(err);
  }
}

// Names the module keeps in its data file go back with the file, whole.
void CRestoreSettingsDlg::RestoreFilterCubes() {
  CStand& s = *stand_;
  if (s.changeFlags[kChangedFilterCubes] == 0 || s.fluoModule.NameSource() != 2) return;
  for (int n = 1; n <= s.fluoModule.positionCount; ++n) {
    if (CFiltercube* kept = s.fluoModule.LoadedCube(n - 1)) kept->Save(n);
  }
}

// The exits live in the tube's data file alone: the file as the run found
// it is put back whole. Without a kept file the exits are deleted and the
// kept ones made anew, each created before its fields are written.
void CRestoreSettingsDlg::RestoreTubeExits() {
  CStand& s = *stand_;
  CTube& tube = s.tube;
  const bool kept = std::any_of(s.keptDataFiles.begin(), s.keptDataFiles.end(),
                                [](const KeptDataFile& f) { return f.slot == "Tube"; });
  if (kept) {
    // Put back with the other data files at the end.
    Progress(80);
    return;
  }
  for (std::size_t i = 0; i < kMaxTubeExits; ++i) {
    const CTubeExit* e = tube.currentExits[i];
    if (e == nullptr || !NamedExit(e->name) || s.tubeHandle == nullptr) continue;
    std::uint32_t err = 0;
    s.kyr().TubDeleteExit(s.tubeHandle, e->name.c_str(), &err);
    s.ReportIfFailed(err);
  }
  Progress(80);
  for (std::size_t i = 0; i < kMaxTubeExits; ++i) {
    CTubeExit* record = tube.loadedExitList[i];
    if (record == nullptr || !NamedExit(record->name) || s.tubeHandle == nullptr) continue;
    s.call()(&qz::KyrApi::TubCreateNewExit, s.tubeHandle, record->name.c_str());
    record->Save();
  }
}

void CRestoreSettingsDlg::MarkInKit() {
  if (marked_ || stand_ == nullptr) return;
  marked_ = true;
  CStand& s = *stand_;
  // What the restore writes is listed before anything is written: the
  // groups' writes (the restore's own, not the run's), then every other
  // setting the run wrote as it was before its first write, then every
  // data file as the run found it, byte for byte.
  writes_.clear();
  notPutBack_.clear();
  progressAt_.clear();
  listing_ = &writes_;
  if (s.writeJournal != nullptr) s.writeJournal->RecordInto(&writes_);
  RestoreUserSettings();
  Progress(10);
  RestoreObjectives();
  Progress(40);
  RestoreFocusThresholds();
  Progress(50);
  if (s.changeFlags[kChangedIcTurret] != 0) s.icTurret.RestoreOriginal();
  Progress(60);
  RestoreFilterCubes();
  Progress(70);
  if (s.changeFlags[kChangedTubeExits] != 0)
    RestoreTubeExits();
  else
    Progress(80);
  groupWrites_ = writes_.size();
  if (s.writeJournal != nullptr) {
    s.writeJournal->RecordInto(nullptr);
    const std::vector<qzsetup::SettingWrite> back = s.writeJournal->PutBackWrites(&notPutBack_);
    writes_.insert(writes_.end(), back.begin(), back.end());
  }
  listing_ = nullptr;

  // Marked in the kit from now on, the question and this dialog's wait
  // included, until the restore has ended or is not wanted.
  qzsetup::RestorePlan plan;
  plan.stand = s.standName;
  plan.started = qzsetup::LocalTimeNow();
  plan.writing = false;
  plan.writes = writes_;
  for (const KeptDataFile& kept : s.keptDataFiles) plan.files.push_back({kept.path, kept.bytes});
  const std::string root = qzsetup::KitRoot(s.kyr());
  running_ = std::make_unique<qzsetup::RunningSetupRestore>(root);
  unmarked_.clear();
  if (!root.empty() && !running_->Begin(plan, &unmarked_))
    unmarked_ = "\n\nThe restore could not be marked as running in the kit (" + unmarked_ +
                "): had it been ended on the way, the next start would not have offered to finish it.";
  else
    unmarked_.clear();
}

void CRestoreSettingsDlg::Unmark() {
  running_.reset();
  marked_ = false;
}

void CRestoreSettingsDlg::OnContinue() {
  if (ended_ || stand_ == nullptr) return;
  CStand& s = *stand_;
  const int errorsBefore = s.reportedErrors;
  view_.SetText(restorectl::kText, ui_.strings.Text(text::kRestoring));
  view_.Show(restorectl::kContinue, false);
  view_.Show(restorectl::kProgress, true);
  MarkInKit();
  if (running_) running_->BeginWriting();
  const std::vector<qzsetup::SettingWrite>& writes = writes_;
  const std::size_t groupWrites = groupWrites_;
  std::vector<StandWriteJournal::Failure> notPutBack = notPutBack_;

  std::size_t marker = 0;
  for (std::size_t i = 0; i <= writes.size(); ++i) {
    for (; marker < progressAt_.size() && progressAt_[marker].first == i; ++marker) Progress(progressAt_[marker].second);
    if (i == writes.size()) break;
    std::uint32_t err = 0;
    if (s.writeJournal != nullptr) {
      s.writeJournal->Apply(writes[i], &err);
    } else {
      err = 1;
    }
    if (err == 0) continue;
    // A group's value is reported as the page's write would be; the
    // others are named at the end.
    if (i < groupWrites) {
      s.ReportKyrError();
    } else {
      ErrorRecord record{};
      s.kyr().KyrGetLastError(&record);
      const std::string text = BufferText(record.text, sizeof record.text);
      notPutBack.push_back({writes[i].what, text.empty() ? std::string("its unit is no longer open") : text});
    }
  }
  if (s.writeJournal != nullptr) s.writeJournal->Clear();
  s.PutBackDataFiles();
  Unmark();
  Progress(100);

  // A failed call is not a successful restore.
  const bool failed = s.reportedErrors != errorsBefore || !notPutBack.empty();
  view_.SetText(restorectl::kText, ui_.strings.Text(failed ? text::kRestoreHadErrors : text::kRestoreSucceeded));
  qzui::MessageRequest box;
  box.text = ui_.strings.Text(text::kRestoreFinished);
  box.icon = qzui::MessageIcon::Information;
  if (!notPutBack.empty()) {
    box.text += "\n\nNot put back:";
    for (const StandWriteJournal::Failure& f : notPutBack) box.text += "\n- " + f.what + ": " + f.why;
    box.icon = qzui::MessageIcon::Warning;
  }
  box.text += unmarked_;
  box.caption = ui_.strings.Text(text::kInformation);
  box.modality = qzui::MessageModality::Task;
  ui_.messages.Show(box);
  ended_ = true;
  if (onEnd_) onEnd_();
}

}  // namespace sundrell
