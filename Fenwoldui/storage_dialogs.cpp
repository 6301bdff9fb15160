/*
 * Moves text between the public fields of the storage and password-change dialogs and their
 * control views, and decides whether OK may close them. For Storage Info the save folder must be
 * set first: OnInitDialog proposes a file name from it, and OnOK looks there for a saved state of
 * the same name. OnOK copies the controls into the fields before checking them, and the first
 * check that fails sets focus, selection and message. A refused password change reports through
 * focus and selection alone.
 */
#include "Fenwoldui/storage_dialogs.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "app_common/ui/data_exchange.h"
#include "app_common/version/program_version.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace fenwoldui {

namespace {

constexpr std::size_t kNameRoom = 1024;

// Tries the login name, then the account of the effective user, then USER; empty when none is
// known. A process without a terminal may have no login name.
std::string LoggedOnUser() {
  char name[kNameRoom] = {};
  if (getlogin_r(name, sizeof name) == 0 && name[0] != '\0') return name;
  if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr) return entry->pw_name;
  const char* user = std::getenv("USER");
  return user != nullptr ? user : "";
}

std::string ComputerName() {
  char name[kNameRoom] = {};
  // One byte is held back because a truncated host name may come without its terminating zero.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string FormatDate(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  char text[64] = {};
  std::strftime(text, sizeof text, "%m/%d/%Y [%H:%M]", &local);
  return text;
}

bool KitFileExists(const std::string& kitPath) {
  const std::string mapped = plat::MapPath(kitPath);
  std::error_code ignored;
  return !mapped.empty() && std::filesystem::exists(mapped, ignored);
}

}  // namespace

// The delegated constructor has already declared the controls and set the date. Used directly with
// a given time, it leaves user and host name empty.
CStorageInfoDlg::CStorageInfoDlg() : CStorageInfoDlg(std::time(nullptr)) {
  userName = LoggedOnUser();
  hostName = ComputerName();
}

CStorageInfoDlg::CStorageInfoDlg(std::time_t now) : date(FormatDate(now)) { Declare(); }

void CStorageInfoDlg::Declare() {
  for (ControlId id : {kStorageSystem, kHostName, kUserName, kPassword, kConfirm, kFileName, kDate, kComment})
    view_.Declare(id, qzui::ControlKind::Edit);
  view_.Declare(kRefusal, qzui::ControlKind::Static);
}

// One list serves both directions, so a field added here is both shown and read back.
void CStorageInfoDlg::Exchange(qzui::ExchangeDirection direction) {
  qzui::DataExchange dx(view_, direction);
  dx.Text(kStorageSystem, storageSystem);
  dx.Text(kHostName, hostName);
  dx.Text(kUserName, userName);
  dx.Text(kPassword, password);
  dx.Text(kConfirm, confirmation);
  dx.Text(kFileName, fileName);
  dx.Text(kDate, date);
  dx.Text(kComment, comment);
}

void CStorageInfoDlg::ToControls() { Exchange(qzui::ExchangeDirection::ToControls); }

void CStorageInfoDlg::FromControls() { Exchange(qzui::ExchangeDirection::FromControls); }

void CStorageInfoDlg::OnInitDialog() {
  view_.Enable(kStorageSystem, false);
  view_.Enable(kHostName, false);
  view_.Enable(kDate, false);
  const std::string proposed = MakeNewStorageFileName();
  const std::size_t slash = proposed.find_last_of('\\');
  std::string name = slash == std::string::npos ? proposed : proposed.substr(slash + 1);
  // A proposal ending in "\L0A3F.QZS" is shown as "L0A3F"; an empty one leaves the field empty.
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".QZS") == 0) name.erase(name.size() - 4);
  fileName = name;
  ToControls();
}

// Creating the temporary file shows that the folder takes new files. The result is empty when the
// path cannot be mapped, the file cannot be created or the tries run out.
std::string CStorageInfoDlg::MakeNewStorageFileName() const {
  const std::string folder = plat::JoinKitPath(saveFolder, "");
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<unsigned> number(1, 0xFFFF);
  // 131072 tries for 65535 numbers: draws may repeat, and the loop must end even when no name is
  // free.
  for (int attempt = 0; attempt < 0x20000; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "L%04X.TMP", number(random));
    const std::string temporary = folder + name;
    const std::string mapped = plat::MapPath(temporary);
    if (mapped.empty()) return {};
    const int fd = plat::CreateNewFile(mapped, plat::kPrivateFileMode);
    if (fd < 0) {
      // A taken name costs only this try; other errors end the search.
      if (errno == EEXIST) continue;
      return {};
    }
    ::close(fd);
    ::unlink(mapped.c_str());
    std::string candidate = plat::Upper(temporary);
    candidate.replace(candidate.size() - 4, 4, ".QZS");
    // Only the name is upper-cased on this system; the folder keeps its case.
    candidate = folder + candidate.substr(folder.size());
    // The number was free as ".TMP", which says nothing about a ".QZS" file of the same number.
    if (!KitFileExists(candidate)) return candidate;
  }
  return {};
}

// An empty name passes, so OnOK tests for that first. The unsigned char keeps bytes from 0x80 up,
// as in UTF-8 letters, from turning negative and counting as control characters.
bool CStorageInfoDlg::IsPlainFileName(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos) return false;
  if (name.find("..") != std::string::npos) return false;
  return std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

void CStorageInfoDlg::Refuse(ControlId id, bool selectAll, const std::string& why) {
  focus_ = id;
  selectedAll_ = selectAll ? id : 0;
  view_.SetText(kRefusal, why);
}

bool CStorageInfoDlg::OnOK() {
  // Clears what an earlier refused OK left behind, so that focus, selection and message belong to
  // this attempt.
  focus_ = 0;
  selectedAll_ = 0;
  view_.SetText(kRefusal, "");
  FromControls();
  // The extension is the program's to add: "state1.QZS" names state1.
  if (fileName.size() >= 4 && plat::Upper(fileName.substr(fileName.size() - 4)) == ".QZS")
    fileName.erase(fileName.size() - 4);
  if (userName.empty()) {
    Refuse(kUserName, false, "Enter a user name.");
    return false;
  }
  if (password != confirmation) {
    confirmation.clear();
    // Shows the emptied confirmation, and the file name without its extension. Two empty passwords
    // are equal and do not get here.
    ToControls();
    Refuse(kPassword, true, "The password and its confirmation differ: type the password again and confirm it.");
    return false;
  }
  if (fileName.empty()) {
    Refuse(kFileName, true, "Enter a file name.");
    return false;
  }
  if (!IsPlainFileName(fileName)) {
    Refuse(kFileName, true,
           "A file name may not hold \"\\\", \"/\", \":\", \"..\" or control characters: it names a file of the "
           "save folder.");
    return false;
  }
  // Comes after the plain-name check, so only a name without folder parts is joined to the folder.
  if (KitFileExists(plat::JoinKitPath(saveFolder, fileName + ".QZS"))) {
    Refuse(kFileName, true, "A saved state named \"" + fileName + "\" exists already: choose another name.");
    return false;
  }
  return true;
}

CChangePasswordDlg::CChangePasswordDlg() {
  for (ControlId id : {kOldPassword, kNewPassword, kConfirm}) view_.Declare(id, qzui::ControlKind::Edit);
}

void CChangePasswordDlg::ToControls() {
  view_.SetText(kOldPassword, oldPassword);
  view_.SetText(kNewPassword, newPassword);
  view_.SetText(kConfirm, confirmation);
}

// The fields take the typed text even when OK is refused. The old password is passed on without a
// check here.
bool CChangePasswordDlg::OnOK() {
  oldPassword = view_.Text(kOldPassword);
  newPassword = view_.Text(kNewPassword);
  confirmation = view_.Text(kConfirm);
  focus_ = 0;
  selectedAll_ = 0;
  if (newPassword == confirmation) return true;
  focus_ = kNewPassword;
  selectedAll_ = kNewPassword;
  // Only the confirmation is emptied; the new password stays in its control, selected for
  // retyping.
  confirmation.clear();
  ToControls();
  return false;
}

std::string ProgramVersionText(bool fourParts) { return qzapp::FormatVersion(qzapp::BuiltProgramVersion(), fourParts); }

std::string CAboutDlg::VersionLine() { return "Save & Restore Version [" + ProgramVersionText(true) + "]"; }

}  // namespace fenwoldui
