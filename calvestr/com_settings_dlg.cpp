/*
 * Lets the user change a baud rate and a log flag kept in an INI file whose name is itself looked
 * up in another INI file, and deletes log files. The constructor declares the controls and looks
 * for logs; OnInitDialog must follow to set the slider's range and load the stored values. After
 * that, notifications from the view change the two members, and OK writes them. Both members are
 * -1 until loaded or chosen, and nothing is written while either is negative. Deleting logs takes
 * effect at once, so Cancel does not bring them back.
 */
#include "calvestr/com_settings_dlg.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "calvestr/calvestr_strings.h"
#include "calvestr/config_text.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace calvestr {

namespace {

// The log folder itself, never a link to one: -1 when there is none.
int OpenLogFolder(const std::string& folderKitPath) {
  const std::string folder = plat::MapPath(folderKitPath);
  if (folder.empty()) return -1;
  // O_NOFOLLOW refuses a link only in the last part of the path; links further up are still
  // followed. The caller owns the descriptor and must close it.
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names of the regular "*.LOG" files in the folder (no links).
std::vector<std::string> LogFiles(int folder) {
  std::vector<std::string> files;
  // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate and
  // the caller's stays usable. The two share one read position: a second listing through the same
  // descriptor would start at the end, so open the folder anew for each listing.
  const int listed = ::dup(folder);
  DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (dir == nullptr) {
    // A failed fdopendir does not take over the descriptor, so it is closed here.
    if (listed >= 0) ::close(listed);
    return files;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat st {};
    // The name needs at least one character before the ending: "a.LOG" counts, a file named just
    // ".log" does not.
    if (name.size() > 4 && plat::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".log") &&
        ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      files.push_back(name);
  }
  ::closedir(dir);
  return files;
}

bool HasLogFiles(const std::string& folderKitPath) {
  const int folder = OpenLogFolder(folderKitPath);
  if (folder < 0) return false;
  const bool any = !LogFiles(folder).empty();
  ::close(folder);
  return any;
}

}  // namespace

CComSettingsDlg::CComSettingsDlg(qz::KyrApi& kyr, qzui::Services& ui, std::string standName)
    : kyr_(kyr), ui_(ui), standName_(std::move(standName)) {
  using qzui::ControlKind;
  view_.Declare(comctl::kSlider, ControlKind::Trackbar);
  for (qzui::ControlId id : {comctl::kMinText, comctl::kMaxText, comctl::kBaudText, comctl::kSpeedGroup,
                             comctl::kLogGroup})
    view_.Declare(id, ControlKind::Static);
  view_.Declare(comctl::kLogBox, ControlKind::CheckBox);
  for (qzui::ControlId id : {comctl::kDeleteAll, comctl::kOk, comctl::kCancel})
    view_.Declare(id, ControlKind::PushButton);
  // The handler holds a pointer to this object, so the dialog must stay where it was built; the
  // header deletes copying.
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
  // The template's texts.
  const std::pair<qzui::ControlId, const char*> texts[] = {
      {comctl::kSpeedGroup, "Speed"}, {comctl::kLogGroup, "Log Files"}, {comctl::kLogBox, "Log communication traffic"},
      {comctl::kDeleteAll, "Delete All"}, {comctl::kOk, "OK"}, {comctl::kCancel, "Cancel"},
      {comctl::kMinText, "min"}, {comctl::kMaxText, "max"}};
  for (const auto& [id, text] : texts) view_.SetText(id, text);

  const std::string root = Root(260);
  // Joined only for a known root, because an empty one would give "\LOG", a path outside the kit.
  if (!root.empty()) logFolder_ = JoinKitPath(root, "LOG");
  logFilesPresent_ = !logFolder_.empty() && HasLogFiles(logFolder_);
}

std::string CComSettingsDlg::Root(std::int32_t size) const {
  // The buffer starts as zeros and strnlen stops at its end, so an untouched buffer reads as ""
  // and one filled without a terminator is not overrun.
  std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
  kyr_.GetOrviaRootDir(buffer.data(), size);
  return UsableRoot(std::string(buffer.data(), strnlen(buffer.data(), buffer.size())));
}

void CComSettingsDlg::OnInitDialog() {
  view_.Enable(comctl::kDeleteAll, logFilesPresent_);
  view_.SetRange(comctl::kSlider, 0, static_cast<int>(kBaudRates.size()) - 1);
  // A wheel notch moves a quarter page: one table step.
  view_.SetPageSize(comctl::kSlider, 4);
  view_.SetText(comctl::kMinText, std::to_string(kBaudRates.front()));
  view_.SetText(comctl::kMaxText, std::to_string(kBaudRates.back()));
  // Shown in case nothing can be read: the text then stays at 0 while baudRate_ keeps -1, which
  // stops OK from writing it.
  ShowBaudRate(0);
  if (!ReadSettings()) return;
  ShowBaudRate(baudRate_);
  const auto it = std::find(kBaudRates.begin(), kBaudRates.end(), baudRate_);
  // The position is the index in the table, so 9600 gives 4. A stored rate that is not in the
  // table still appears in the text and is written back unchanged unless the slider is moved.
  if (it != kBaudRates.end()) view_.SetPos(comctl::kSlider, static_cast<int>(it - kBaudRates.begin()));
  view_.SetCheck(comctl::kLogBox, logFlag_ != 0 ? 1 : 0);
}

void CComSettingsDlg::ShowBaudRate(std::int32_t baud) {
  view_.SetText(comctl::kBaudText, FormatText(ui_.strings.Text(text::kBaud), std::to_string(baud)));
}

// Two lookups lead to the file: the library names the physical configuration, and its section "S"
// plus the stand name holds the data file under "ServerData". Both names are relative to the root.
// An empty name or "None" at either step ends the search with "".
std::string CComSettingsDlg::ServerDataFile() const {
  const std::string root = Root(256);
  if (root.empty()) return std::string();
  char name[260] = {};
  kyr_.GetOrviaPhyConfFile(name, sizeof(name));
  const std::string physicalName(name, strnlen(name, sizeof(name)));
  if (physicalName.empty() || physicalName == kNone) return std::string();
  const ProfileFile physical(JoinKitPath(root, physicalName));
  const std::string value = physical.Read("S" + standName_, "ServerData", kNone);
  if (value.empty() || value == kNone) return std::string();
  return JoinKitPath(root, value);
}

bool CComSettingsDlg::ReadSettings() {
  const std::string file = ServerDataFile();
  if (file.empty()) return false;
  const ProfileFile data(file);
  const std::int32_t baud = data.ReadInt(kSection, "ServerOprBaudRate", -1);
  const std::int32_t log = data.ReadInt(kSection, "LogDataTraffic", -1);
  // A missing key comes back as -1. Both values are checked before either is stored, so a failed
  // read leaves the members as they were.
  if (baud < 0 || log < 0) return false;
  baudRate_ = baud;
  logFlag_ = log;
  return true;
}

bool CComSettingsDlg::WriteSettings() const {
  const std::string file = ServerDataFile();
  if (file.empty() || baudRate_ < 0 || logFlag_ < 0) return false;
  return WriteSettingsTo(file);
}

bool CComSettingsDlg::WriteSettingsTo(const std::string& file) const {
  const ProfileFile data(file);
  plat::ProfileWriteBatch batch;
  const bool baudWritten = data.Write(kSection, "ServerOprBaudRate", std::to_string(baudRate_));
  const bool logWritten = data.Write(kSection, "LogDataTraffic", std::to_string(logFlag_));
  // Commit comes first in the condition so that it runs even when one of the writes returned
  // false.
  return batch.Commit() && baudWritten && logWritten;
}

void CComSettingsDlg::TakeSliderPosition() {
  // Clamped because the position becomes an array index; position 5, for example, selects 19200.
  const int pos = std::clamp(view_.Pos(comctl::kSlider), 0, static_cast<int>(kBaudRates.size()) - 1);
  baudRate_ = kBaudRates[static_cast<std::size_t>(pos)];
  ShowBaudRate(baudRate_);
}

void CComSettingsDlg::OnSliderCaptureReleased() { TakeSliderPosition(); }

void CComSettingsDlg::OnSliderWheel() { TakeSliderPosition(); }

void CComSettingsDlg::OnDeleteAll() {
  {
    qzui::ScopedWaitCursor wait(ui_.waitCursor);
    // Only regular files inside the kit's own folder: a link there, or a
    // LOG that is a link, is neither followed nor removed.
    if (const int folder = OpenLogFolder(logFolder_); folder >= 0) {
      for (const std::string& name : LogFiles(folder)) {
        // The type is checked again just before removal, since the entry may have changed since
        // the listing. Working from the descriptor keeps the removal in the folder that was
        // opened, even if its path now leads elsewhere.
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
          ::unlinkat(folder, name.c_str(), 0);
      }
      ::close(folder);
      // Fails while other files remain, and for a link put there meanwhile.
      ::rmdir(plat::MapPath(logFolder_).c_str());
    }
  }
  logFilesPresent_ = false;
  view_.Enable(comctl::kDeleteAll, false);
}

void CComSettingsDlg::End() {
  if (ended_) return;
  // Set before the callback, so that an onEnd that calls back into End returns at once.
  ended_ = true;
  if (onEnd) onEnd();
}

void CComSettingsDlg::OnOK() {
  if (ended_) return;
  const std::string file = ServerDataFile();
  // WriteSettings is not used here because its false covers both unknown settings and a failed
  // write. Only a failed write keeps the dialog open; with no file or an unknown value it closes
  // without writing.
  if (!file.empty() && baudRate_ >= 0 && logFlag_ >= 0 && !WriteSettingsTo(file)) {
    // Reported with the file's path; the dialog stays open with the choices.
    qzui::MessageRequest box;
    box.caption = "COM Settings";
    box.text = FormatText(ui_.strings.Text(text::kFileNotWritten), plat::ShownPath(file));
    box.icon = qzui::MessageIcon::Error;
    ui_.messages.Show(box);
    return;
  }
  End();
}

void CComSettingsDlg::OnCancel() { End(); }

void CComSettingsDlg::OnHelp() { ui_.help.ShowContext(helpFile_, kComSettingsHelpContext); }

void CComSettingsDlg::OnNotify(const qzui::Notification& n) {
  // However the slider moved (keys, mouse, wheel), the rate follows it.
  if (n.code == qzui::NotifyCode::Scroll && n.id == comctl::kSlider) return TakeSliderPosition();
  if (n.code != qzui::NotifyCode::Clicked) return;
  switch (n.id) {
    case comctl::kLogBox:
      // Stored as 0 or 1 whatever the file held; another nonzero flag read from the file survives
      // only until the box is clicked.
      logFlag_ = view_.Check(comctl::kLogBox) == 1 ? 1 : 0;
      break;
    case comctl::kDeleteAll:
      OnDeleteAll();
      break;
    case comctl::kOk:
      OnOK();
      break;
    case comctl::kHelp:
      OnHelp();
      break;
    case comctl::kCancel:
      OnCancel();
      break;
    default:
      break;
  }
}

}  // namespace calvestr
