// Start-up, loading, writing and the commands of the main dialog.
#include "calvestr/calvestr_dlg.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "calvestr/calvestr_strings.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace calvestr {

namespace {

constexpr std::int32_t kRootSize = 260;
constexpr std::int32_t kLanguageSize = 20;

// Row labels have no ids of their own in the template; these are ours.
constexpr qzui::ControlId kLabelBase = 2000;

// Reads no further than size, so a buffer filled to its end without a terminator is still read
// correctly.
std::string BufferText(const char* buffer, std::size_t size) { return std::string(buffer, strnlen(buffer, size)); }

// English is left out because both directions fall back on it: LanguageCodeOf gives ENG and
// SelectLanguage shows English for what is not found here.
const std::map<std::string, std::string>& LanguageNames() {
  static const std::map<std::string, std::string> kNames{{"GER", "German"},  {"FRE", "French"},
                                                         {"ITA", "Italian"}, {"ESP", "Spanish"},
                                                         {"JAP", "Japanese"}, {"CHS", "Chinese"}};
  return kNames;
}

std::string LanguageCodeOf(const std::string& displayName) {
  for (const auto& [code, name] : LanguageNames())
    if (name == displayName) return code;
  return "ENG";
}

// Copies a file by kit paths, replacing the target by a new file (a link
// there is replaced, not followed); false when it could not be copied.
bool CopyKitFile(const std::string& from, const std::string& to) {
  const std::string source = plat::MapPath(from);
  const std::string target = plat::MapPath(to);
  if (source.empty() || target.empty()) return false;
  return plat::CopyFile(source, target, true, plat::kSourceMode);
}

// The bytes of a regular file by kit path, as large as an INI file may be;
// nothing when it cannot be read.
std::optional<std::string> KitFileBytes(const std::string& kitPath) {
  // 16 shifted left by 20 is 16777216 bytes, or 16 MiB.
  constexpr std::uint64_t kMaxKitFileSize = 16u << 20;
  std::string bytes;
  if (plat::ReadRegularFile(plat::MapPath(kitPath), kMaxKitFileSize, &bytes) != plat::FileRead::kRead)
    return std::nullopt;
  return bytes;
}

// A directory or a file by kit path.
bool KitDirectory(const std::string& kitPath) {
  const std::string path = plat::MapPath(kitPath);
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

// is_regular_file follows links, so a link to a readable file passes; a folder or a device does
// not.
bool KitFile(const std::string& kitPath) {
  const std::string path = plat::MapPath(kitPath);
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec) && plat::FileReadable(kitPath);
}

// symlink_status does not follow a link, so a link whose target is gone still exists here.
// InitPaths needs that to tell a logical file that is simply missing from one that is there but
// unusable.
bool KitPathExists(const std::string& kitPath) {
  const std::string path = plat::MapPath(kitPath);
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// The name of the lock an editor holds on a kit: from the real path of the
// kit's backup, so that every way of naming the kit finds the same lock.
std::string KitLockName(const std::string& backupKitPath) {
  const std::string mapped = plat::MapPath(backupKitPath);
  std::error_code ec;
  // weakly_canonical resolves the part of the path that exists and keeps the rest, so the name can
  // be made before there is a backup.
  std::string path = std::filesystem::weakly_canonical(mapped, ec).string();
  if (ec || path.empty()) path = mapped;
  std::string name = "calvestr" + path;
  // "calvestr" takes 8 characters, so a path of up to 192 is used as it is and a longer one is
  // replaced by its hash to keep the name short.
  if (name.size() > 200) name = "calvestr-" + std::to_string(std::hash<std::string>{}(path));
  return name;
}

// "a, b, c".
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Takes a file-system path, not a kit path. Folders usually carry the execute permission too, so
// access alone would let them through.
bool Executable(const std::string& fileSystemPath) {
  return !fileSystemPath.empty() && std::filesystem::is_regular_file(fileSystemPath) &&
         ::access(fileSystemPath.c_str(), X_OK) == 0;
}

}  // namespace

// The name serves twice: as the key in the logical file's Configuration section and as the section
// of the physical file that lists the devices. An entry's place here is its row's index in rows_,
// so kRowLamp2 must keep matching the Lamp2 entry. Lamp2 has the label text 0, which the code
// reads as no label.
const std::array<ComponentRowSpec, kRowCount> kComponentRows{{
    {"Lamp1", text::kLamp, kLabelBase + 1, 147, 103, 149, 152},
    {"Lamp2", 0, kLabelBase + 2, 148, 104, 151, 153},
    {"Focus", text::kFocus, kLabelBase + 3, 155, 105, 150, 173},
    {"Turret", text::kNosepiece1, kLabelBase + 4, 156, 106, 162, 174},
    {"Turret2", text::kNosepiece2, kLabelBase + 5, 141, 108, 163, 175},
    {"Stage", text::kStage, kLabelBase + 6, 157, 109, 164, 176},
    {"Tube", text::kTube, kLabelBase + 7, 158, 110, 165, 178},
    {"Tubeoptic", text::kTubeOptic, kLabelBase + 8, 169, 114, 170, 179},
    {"Fluomod", text::kFluorescence, kLabelBase + 9, 159, 111, 166, 180},
    {"Trdiamod", text::kTransmittedLight, kLabelBase + 10, 160, 112, 167, 181},
    {"Photo", text::kPhoto, kLabelBase + 11, 171, 113, 172, 189},
    {"ICTurret", text::kIcTurret, kLabelBase + 12, 177, 115, 204, 203},
    {"Autofocus", text::kAutofocus, kLabelBase + 13, 206, 116, 208, 207},
}};

// The state of a row without a device. The port kind "N" makes LoadRow show a fixed port list with
// kNone, and mode "0" leaves the connect box unchecked.
void ComponentRow::Clear() {
  serverKey = kNone;
  port = kNone;
  mode = "0";
  deviceName = kNone;
  portKind = "N";
}

CCalvestrDlg::CCalvestrDlg(qz::KyrApi& kyr, qzui::Services& ui, CalvestrWindows& windows,
                           CalvestrEnvironment environment)
    : kyr_(kyr), ui_(ui), windows_(windows), env_(std::move(environment)) {
  // Each row needs its spec before DeclareControls runs, because the control ids are read through
  // it.
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].spec = &kComponentRows[i];
  if (env_.languageList.empty()) env_.languageList = BuiltInLanguageList();
  DeclareControls();
  // The handler keeps this, so the dialog must stay at the address where it was built.
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
}

void CCalvestrDlg::DeclareControls() {
  using qzui::ControlKind;
  for (qzui::ControlId id : {ctl::kStandList, ctl::kStandPortList}) {
    view_.Declare(id, ControlKind::ComboBox);
    view_.SetSorted(id, true);
  }
  // Unlike the other combo boxes this one is not sorted; the languages keep the order of
  // env_.languageList.
  view_.Declare(ctl::kLanguageList, ControlKind::ComboBox);
  for (qzui::ControlId id : {ctl::kOk, ctl::kCancel, ctl::kHelp, ctl::kInfo, ctl::kSetup, ctl::kComSettings})
    view_.Declare(id, ControlKind::PushButton);
  for (qzui::ControlId id : {ctl::kPicture, ctl::kNameHead, ctl::kPortHead, ctl::kComponentsHead, ctl::kConnectHead,
                             ctl::kStandHead, ctl::kLanguageHead, ctl::kComSettingsLabel})
    view_.Declare(id, ControlKind::Static);
  for (const ComponentRow& row : rows_) {
    const ComponentRowSpec& s = *row.spec;
    view_.Declare(s.label, ControlKind::Static);
    for (qzui::ControlId list : {s.serverList, s.portList}) {
      view_.Declare(list, ControlKind::ComboBox);
      view_.SetSorted(list, true);
    }
    view_.Declare(s.connectBox, ControlKind::CheckBox);
    view_.Declare(s.testButton, ControlKind::PushButton);
  }
  // Lamp2 is declared like the other rows, so loading and saving need no exception for it, but its
  // controls are hidden and OnNotify ignores them.
  const ComponentRowSpec& lamp2 = *rows_[kRowLamp2].spec;
  for (qzui::ControlId id : {lamp2.label, lamp2.serverList, lamp2.portList, lamp2.connectBox, lamp2.testButton})
    view_.Show(id, false);
}

std::string CCalvestrDlg::Text(std::int32_t id) const { return ui_.strings.Text(id); }

void CCalvestrDlg::SetStaticTexts() {
  const std::pair<qzui::ControlId, std::int32_t> texts[] = {
      {ctl::kNameHead, text::kNameHead},         {ctl::kPortHead, text::kPortHead},
      {ctl::kStandHead, text::kStandHead},       {ctl::kComponentsHead, text::kComponentsHead},
      {ctl::kConnectHead, text::kConnectHead},   {ctl::kLanguageHead, text::kLanguageHead},
      {ctl::kOk, text::kSaveButton},             {ctl::kCancel, text::kCancelButton},
      {ctl::kHelp, text::kHelpButton},           {ctl::kInfo, text::kInfoButton},
      {ctl::kSetup, text::kSetupButton},
  };
  for (const auto& [id, textId] : texts) view_.SetText(id, Text(textId));
  view_.SetText(ctl::kComSettingsLabel, "Ext.");
  for (const ComponentRow& row : rows_) {
    // Lamp2 has no label text and is skipped, so its hidden test button gets no caption either.
    if (row.spec->labelText == 0) continue;
    view_.SetText(row.spec->label, Text(row.spec->labelText));
    view_.SetText(row.spec->testButton, Text(text::kTest));
  }
  // Emptying the list first keeps the names from appearing twice if the texts are set again.
  view_.ResetContent(ctl::kLanguageList);
  for (const std::string& name : env_.languageList) view_.AddString(ctl::kLanguageList, name);
}

// The order of the steps matters. The paths come first because the lock, the lists and the backup
// are all built on them, and the backup is made only under the lock. A failed start sets
// startupFailed_ and also returns 1, so the return value does not tell success from failure.
int CCalvestrDlg::OnInitDialog() {
  title_ = Text(text::kCompany) + " " + Text(text::kTitle) + "  [" + qzapp::FormatVersion(env_.version, false) + "]";
  SetStaticTexts();
  if (!InitPaths()) {
    startupFailed_ = true;
    return 1;
  }
  // What writers of the kit's files left when they died.
  plat::RemoveAbandonedKitTemporaries(root_);
  if (!TakeKitLock()) {
    // Its backup is the other editor's: this one neither copies nor writes.
    ShowFileError(text::kKitBeingEdited, root_);
    // With an empty logical_, WriteAll returns before it writes anything, and backupMade_ is still
    // unset, so a cancel restores nothing.
    logical_ = ProfileFile();
    startupFailed_ = true;
    End(DialogEnd::Cancel);
    return 1;
  }
  // The callback is optional; without it no program counts as running. The message is only a
  // warning, and loading goes on after it.
  if (const std::vector<std::string> running = env_.runningKitPrograms ? env_.runningKitPrograms(root_)
                                                                         : std::vector<std::string>();
      !running.empty()) {
    qzui::MessageRequest box;
    box.owner = kDialogId;
    box.caption = kMessageCaption;
    box.text = Text(text::kCloseApplications) + "\n\n" + FormatText(Text(text::kProgramsRunning), Joined(running));
    box.icon = qzui::MessageIcon::Warning;
    ui_.messages.Show(box);
  }

  // The list shows the names from the physical file, while the logical file stores the key;
  // LoadStand goes from the one to the other.
  for (const std::string& key : physical_.Keys("Stand")) {
    const std::string name = Token(physical_.Read("Stand", key), 1);
    if (!name.empty()) view_.AddString(ctl::kStandList, name);
  }
  SerialPortProbe serialProbe;
  // A probe handed in through env_ takes the place of the serial one.
  ports_.Probe(env_.probe != nullptr ? *env_.probe : serialProbe);
  LoadStand();
  // LoadStand must have set standName_, because it decides which devices a list offers. The lists
  // must be full before LoadRow selects a line in them.
  for (ComponentRow& row : rows_) FillServerList(row, standName_);
  for (ComponentRow& row : rows_) LoadRow(row);
  SelectLanguage();
  MakeBackup();
  // Reads the port that LoadStand selected, so it cannot run earlier.
  EnableComSettings();
  return 1;
}

bool CCalvestrDlg::InitPaths() {
  char buffer[kRootSize] = {};
  kyr_.GetOrviaRootDir(buffer, sizeof(buffer));
  root_ = UsableRoot(BufferText(buffer, sizeof(buffer)));
  if (root_.empty()) {
    ShowMessage(text::kNoKitRoot, qzui::MessageIcon::Error);
    return false;
  }
  if (!KitDirectory(root_)) {
    ShowFileError(text::kKitRootMissing, root_);
    return false;
  }

  char logicalName[kRootSize] = {};
  char physicalName[kRootSize] = {};
  kyr_.GetOrviaLogConfFile(logicalName, sizeof(logicalName));
  kyr_.GetOrviaPhyConfFile(physicalName, sizeof(physicalName));
  const std::string logical = BufferText(logicalName, sizeof(logicalName));
  const std::string physical = BufferText(physicalName, sizeof(physicalName));
  // A file name can be empty or the kNone text; both mean that no file is configured.
  if (logical.empty() || logical == kNone || physical.empty() || physical == kNone) {
    ShowMessage(text::kFileOpenError, qzui::MessageIcon::Warning);
    return false;
  }
  const std::string logicalPath = JoinKitPath(root_, logical);
  const std::string physicalPath = JoinKitPath(root_, physical);
  // The physical file offers every choice; a logical file may still be
  // missing (Save! makes it), but not be something else.
  for (const std::string& path : {physicalPath, logicalPath}) {
    if (KitFile(path) || (path == logicalPath && !KitPathExists(path))) continue;
    ShowFileError(text::kConfigurationUnreadable, path);
    return false;
  }
  // The files are set only after both paths have passed, so a start that fails before this leaves
  // logical_ empty and WriteAll has nothing to write to.
  logical_ = ProfileFile(logicalPath);
  physical_ = ProfileFile(physicalPath);

  char lang[kLanguageSize] = {};
  kyr_.GetOrviaLang(lang, sizeof(lang));
  language_ = plat::Upper(BufferText(lang, sizeof(lang)));
  // An empty code and "0" both stand for no language set and are taken as English.
  if (language_.empty() || language_ == "0") language_ = "ENG";

  helpFile_ = JoinKitPath(root_, "mic\\conf" + language_ + ".hlp");
  // For FRE the file is mic\confFRE.hlp. When that cannot be read the English help is named
  // instead, without a check that it is there.
  if (!plat::FileReadable(helpFile_)) helpFile_ = JoinKitPath(root_, "mic\\confeng.hlp");
  // The lock's name is made from this path too, so it must be set before TakeKitLock.
  backupPath_ = JoinKitPath(root_, "mic\\kyr.bak");
  return true;
}

bool CCalvestrDlg::TakeKitLock() {
  kitLock_ = plat::NamedMutex::Create(KitLockName(backupPath_));
  // Without a lock directory nothing can be excluded; the editor runs.
  if (kitLock_ == nullptr) return true;
  // The timeout is 0: a kit that another editor holds is refused at once instead of waited for.
  if (kitLock_->Lock(0)) return true;
  // Dropping the object here means that a kitLock_ that is set is a lock this editor holds.
  kitLock_.reset();
  return false;
}

void CCalvestrDlg::LoadStand() {
  const std::string stand = logical_.Read("MicStand", "Stand");
  standKey_ = Token(stand, 1);
  standPort_ = Token(stand, 2);
  if (standPort_.empty()) standPort_ = kNone;

  // The key from the logical file finds the stand's entry in the physical file, whose first token
  // is the name and whose second is the port flag.
  const std::string entry = physical_.Read("Stand", standKey_);
  standName_ = Token(entry, 1);
  const std::string portFlag = Token(entry, 2);

  const int index = view_.FindString(ctl::kStandList, -1, standName_);
  // A stand the list does not offer leaves both lists without a selection. The key and port read
  // from the file stay in the members, and OnOK keeps them because it takes over only selected
  // lines.
  if (index < 0) return;
  view_.SetCurSel(ctl::kStandList, index);
  // A stand with the flag "N" and no port has nothing to choose, so its list holds kNone alone and
  // is disabled. If the file names a port in spite of the flag, the serial ports are offered.
  if (standPort_ == kNone && portFlag == "N") {
    view_.ResetContent(ctl::kStandPortList);
    view_.AddString(ctl::kStandPortList, kNone);
    view_.SetCurSel(ctl::kStandPortList, 0);
    view_.Enable(ctl::kStandPortList, false);
    return;
  }
  FillSerialPortList(ctl::kStandPortList);
  view_.SelectString(ctl::kStandPortList, -1, standPort_);
}

// Offers a device when its owner is this stand, "UNI" or kNone, and leaves out entries without a
// device name. The list is emptied first, so it can be filled again for another stand.
void CCalvestrDlg::FillServerList(ComponentRow& row, const std::string& standName) {
  const std::string component = row.spec->name;
  view_.ResetContent(row.spec->serverList);
  for (const std::string& key : physical_.Keys(component)) {
    const std::string entry = physical_.Read(component, key);
    const std::string owner = Token(entry, 1);
    const std::string device = Token(entry, 2);
    if ((owner == standName || owner == "UNI" || owner == kNone) && !device.empty())
      view_.AddString(row.spec->serverList, device);
  }
}

void CCalvestrDlg::LoadRow(ComponentRow& row) {
  const ComponentRowSpec& s = *row.spec;
  const std::string entry = logical_.Read("Configuration", s.name);
  const std::string device = Token(entry, 1);
  // The defaults are set before the entry is looked at, so an entry that is empty or names kNone
  // leaves a row without a device.
  row.Clear();
  if (!device.empty() && device != kNone) {
    row.serverKey = device;
    row.port = Token(entry, 2);
    row.mode = Token(entry, 3);
    // A shortened entry is completed: a missing port becomes kNone and a missing mode "0", which
    // is not connected.
    if (row.port.empty()) row.port = kNone;
    if (row.mode.empty()) row.mode = "0";
    // The logical file stores only the device's key; the name to show and the kind of port come
    // from the physical file's entry under that key.
    const std::string physical = physical_.Read(s.name, row.serverKey);
    row.deviceName = Token(physical, 2);
    row.portKind = Token(physical, 3);
  }
  // Begins with no selection; the device is then selected only if the list offers it.
  view_.SetCurSel(s.serverList, -1);
  view_.SelectString(s.serverList, -1, row.deviceName);

  // The port kind decides the list. "N" shows kNone alone, "S" offers the serial ports with the
  // row's own selected, and another kind such as "M" shows the row's port as the single fixed
  // entry.
  if (row.portKind == "N") {
    SetPortListFixed(row, kNone);
  } else if (row.portKind == "S") {
    FillSerialPortList(s.portList);
    view_.SelectString(s.portList, -1, row.port);
  } else {
    SetPortListFixed(row, row.port);
  }
  // Without a port the box cannot be clicked, though its check still follows the mode that was
  // read.
  view_.Enable(s.connectBox, row.port != kNone);
  view_.SetCheck(s.connectBox, row.mode == "1" ? 1 : 0);
  view_.Enable(s.testButton, row.deviceName != kNone);
}

void CCalvestrDlg::SelectLanguage() {
  const auto it = LanguageNames().find(language_);
  // A code without a name in the map, ENG among them, is shown as English.
  const std::string name = it != LanguageNames().end() ? it->second : "English";
  const int index = view_.FindString(ctl::kLanguageList, -1, name);
  if (index >= 0) view_.SetCurSel(ctl::kLanguageList, index);
}

void CCalvestrDlg::MakeBackup() {
  // Must come before the copy, which overwrites the old backup. TakeBackupAway needs these bytes
  // to put that backup back.
  earlierBackup_ = KitFileBytes(backupPath_);
  backupMade_ = CopyKitFile(logical_.path(), backupPath_);
  // A configuration that does not exist yet has nothing to keep.
  if (!backupMade_ && plat::FileReadable(logical_.path())) ShowFileError(text::kBackupNotMade, backupPath_);
}

bool CCalvestrDlg::RestoreBackup() {
  const std::optional<std::string> backup = KitFileBytes(backupPath_);
  // When the file still equals the backup nothing is written, so a cancel without changes succeeds
  // even where the file cannot be written. The test of backup comes first because two unreadable
  // files would otherwise compare equal as two empty optionals.
  if (backup && backup == KitFileBytes(logical_.path())) return true;
  return CopyKitFile(backupPath_, logical_.path());
}

// Undoes MakeBackup: the earlier backup's bytes are written back, or the file is removed when none
// were read.
void CCalvestrDlg::TakeBackupAway() {
  const std::string path = plat::MapPath(backupPath_);
  if (path.empty()) return;
  if (earlierBackup_) {
    plat::WriteWholeFile(path, *earlierBackup_, plat::kSharedFileMode);
  } else {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
}

// Goes by the port shown, not by standPort_, and has to run again after the selection changes.
// Without a selection the text is empty and both controls are disabled.
void CCalvestrDlg::EnableComSettings() {
  std::string port = plat::Upper(SelectedText(ctl::kStandPortList));
  const bool serial = port.find("COM") != std::string::npos;
  view_.Enable(ctl::kComSettings, serial);
  view_.Enable(ctl::kComSettingsLabel, serial);
}

// An empty string stands for no selection, so a caller that must tell the two apart asks CurSel
// first, as OnOK does.
std::string CCalvestrDlg::SelectedText(qzui::ControlId list) const {
  const int index = view_.CurSel(list);
  return index >= 0 ? view_.ItemText(list, index) : std::string();
}

bool CCalvestrDlg::WriteStand() { return logical_.Write("MicStand", "Stand", StandValue(standKey_, standPort_)); }

bool CCalvestrDlg::WriteRow(const ComponentRow& row) {
  // The check box decides, not row.mode, which still holds what was loaded from the file.
  const bool connected = view_.Check(row.spec->connectBox) == 1;
  return logical_.Write("Configuration", row.spec->name, RowValue(row.spec->name, row.serverKey, row.port, connected));
}

bool CCalvestrDlg::WriteLensEntry() {
  // The stand name must match to the letter: "XJ-SERIES" gets Lens2, any other name Lens1.
  return logical_.Write("Configuration", "Lens", LensValue(standName_ == "XJ-SERIES" ? "Lens2" : "Lens1"));
}

void CCalvestrDlg::WriteLanguage() { kyr_.SetOrviaLang(LanguageCodeOf(SelectedText(ctl::kLanguageList)).c_str()); }

bool CCalvestrDlg::WriteAll(bool withLensEntry) {
  if (logical_.empty()) return true;  // the paths failed: nothing was loaded that could be written
  bool written = true;
  {
    plat::ProfileWriteBatch batch;
    // The call stands before "&& written" here and in the lines below, so that one failed write
    // does not keep the later ones from being tried. The other way round, the first false would
    // skip the rest.
    written = WriteStand() && written;
    for (const ComponentRow& row : rows_) written = WriteRow(row) && written;
    if (withLensEntry) written = WriteLensEntry() && written;
    // Commit runs even after a failed write, and its own failure counts as well.
    written = batch.Commit() && written;
  }
  if (!written) {
    ShowFileError(text::kFileNotWritten, logical_.path());
    return false;
  }
  // The language goes through KyrApi, not into the logical file, so it is changed only after that
  // file has been written.
  WriteLanguage();
  return true;
}

void CCalvestrDlg::End(DialogEnd how) {
  // The first ending counts. ended_ is set before onEnd is called, so a callback that leads back
  // here does nothing.
  if (ended_ != DialogEnd::Open) return;
  ended_ = how;
  if (onEnd) onEnd(how);
}

std::string CCalvestrDlg::RowName(const ComponentRow& row) const {
  // Lamp2 has no label text and is named by its section name.
  return row.spec->labelText != 0 ? Text(row.spec->labelText) : row.spec->name;
}

// Stops at the first row in trouble, so the user gets one message at a time. A false keeps OnOK
// and OnSetup from writing anything.
bool CCalvestrDlg::EveryConnectedRowHasAPort() {
  for (const ComponentRow& row : rows_) {
    const PortCheck check = CheckPort(row);
    if (check.trouble == PortTrouble::None) continue;
    const std::string name = RowName(row);
    std::string text;
    switch (check.trouble) {
      case PortTrouble::NotFound:
        // Said as the row shows it: a port not found is in no port list.
        if (row.portKind == "M" && row.port == standPort_) {
          // Each FormatText call puts in one value, and the innermost goes first: the row's name,
          // then the port, then the port once more.
          text = FormatText(FormatText(FormatText(Text(text::kStandPortNotFound), name), row.port), row.port);
        } else {
          text = FormatText(FormatText(Text(ShowsPort(row) ? text::kPortNotFound : text::kPortNotFoundBoxEmpty), name),
                            row.port);
        }
        break;
      case PortTrouble::HeldByStand:
        text = FormatText(FormatText(Text(text::kPortIsTheStands), name), row.port);
        break;
      case PortTrouble::HeldByRow:
        // The holder is dereferenced without a test, so CheckPort has to set it whenever it
        // answers HeldByRow.
        text = FormatText(FormatText(FormatText(Text(text::kPortIsAnotherRows), name), row.port),
                          RowName(*check.holder));
        break;
      case PortTrouble::None:
        break;
    }
    qzui::MessageRequest box;
    box.owner = kDialogId;
    box.caption = kMessageCaption;
    box.text = text;
    box.icon = qzui::MessageIcon::Error;
    ui_.messages.Show(box);
    return false;
  }
  return true;
}

void CCalvestrDlg::OnOK() {
  if (ended_ != DialogEnd::Open) return;
  // The lists' texts are taken over; a list without a selection keeps the
  // value read, so nothing that was not offered is lost.
  if (view_.CurSel(ctl::kStandList) >= 0) standName_ = SelectedText(ctl::kStandList);
  if (view_.CurSel(ctl::kStandPortList) >= 0) standPort_ = SelectedText(ctl::kStandPortList);
  // A kit that could not start is not saved; nor is one that a file
  // refused (reported): the dialog stays open with the user's edits.
  if (!EveryConnectedRowHasAPort() || !WriteAll(true)) return;
  // The backup is not taken away here as it is on a cancel; it keeps the configuration as it was
  // when the dialog opened.
  End(DialogEnd::Ok);
}

void CCalvestrDlg::OnCancel() {
  if (ended_ != DialogEnd::Open) return;
  // The file may already have changed, because OnSetup saves before it asks and leaves the dialog
  // open on a No. If the old content cannot be put back, the user decides whether to close all the
  // same; any answer but Yes returns to the dialog.
  if (backupMade_ && !RestoreBackup()) {
    qzui::MessageRequest ask;
    ask.owner = kDialogId;
    ask.caption = kMessageCaption;
    ask.text = FormatText(Text(text::kBackupNotRestored), plat::ShownPath(logical_.path()));
    ask.buttons = qzui::MessageButtons::YesNo;
    ask.icon = qzui::MessageIcon::Error;
    if (ui_.messages.Show(ask) != qzui::MessageResult::Yes) return;
    // The backup stays: it is the only copy of what the file held.
  } else if (backupMade_) {
    TakeBackupAway();
  }
  End(DialogEnd::Cancel);
}

void CCalvestrDlg::OnSetup() {
  // Saves before the question, so the wizard, a program of its own, finds the new configuration in
  // the files. After a No the dialog stays open with the file already written, and only a cancel
  // brings the old content back.
  if (!EveryConnectedRowHasAPort() || !WriteAll(true)) return;
  qzui::MessageRequest ask;
  ask.owner = kDialogId;
  ask.caption = kMessageCaption;
  ask.text = Text(text::kAskStartWizard);
  ask.buttons = qzui::MessageButtons::YesNo;
  ask.icon = qzui::MessageIcon::Question;
  if (ui_.messages.Show(ask) != qzui::MessageResult::Yes) return;
  StartWizard();
  // The dialog closes as saved even when the wizard did not start; StartWizard has reported that
  // itself.
  End(DialogEnd::Ok);
}

void CCalvestrDlg::StartWizard() {
  // By full path: beside the editor, then in the kit's mic folder; the
  // search path only when neither holds the wizard.
  std::vector<std::string> candidates;
  if (!env_.programDirectory.empty())
    candidates.push_back(plat::MapPath(env_.programDirectory + "/" + kWizardProgram));
  if (!root_.empty()) candidates.push_back(plat::MapPath(JoinKitPath(root_, std::string("mic\\") + kWizardProgram)));
  std::string program = kWizardProgram;
  for (const std::string& candidate : candidates) {
    // The first candidate that can be run wins, so a wizard beside the editor is preferred to the
    // one in the kit.
    if (Executable(candidate)) {
      program = candidate;
      break;
    }
  }
  if (!ui_.processes.Start(program, {})) ShowMessage(text::kWizardNotFound, qzui::MessageIcon::Error);
}

void CCalvestrDlg::OnHelp() { ui_.help.ShowContext(helpFile_, 1); }

void CCalvestrDlg::ShowFileError(std::int32_t textId, const std::string& kitPath) {
  qzui::MessageRequest box;
  box.owner = kDialogId;
  box.caption = kMessageCaption;
  // The text has one place to fill, which receives the path in the form meant for the user.
  box.text = FormatText(Text(textId), plat::ShownPath(kitPath));
  box.icon = qzui::MessageIcon::Error;
  ui_.messages.Show(box);
}

void CCalvestrDlg::ShowMessage(std::int32_t textId, qzui::MessageIcon icon) {
  qzui::MessageRequest box;
  box.owner = kDialogId;
  box.caption = kMessageCaption;
  box.text = Text(textId);
  box.icon = icon;
  ui_.messages.Show(box);
}

// Gives null for controls that belong to no row, and for a row's label, which is not compared.
// OnNotify relies on the null to drop such notifications.
ComponentRow* CCalvestrDlg::RowOfControl(qzui::ControlId id) {
  for (ComponentRow& row : rows_) {
    const ComponentRowSpec& s = *row.spec;
    if (id == s.serverList || id == s.portList || id == s.connectBox || id == s.testButton) return &row;
  }
  return nullptr;
}

// Only the user's actions arrive here, because changes made by code do not notify; a handler can
// therefore set other controls without being called again. The dialog's own controls are dealt
// with first, and what is left is looked up among the rows.
void CCalvestrDlg::OnNotify(const qzui::Notification& n) {
  using qzui::NotifyCode;
  if (n.code == NotifyCode::SelectionChanged) {
    if (n.id == ctl::kStandList) return OnStandChanged();
    if (n.id == ctl::kStandPortList) return OnStandPortChanged();
  }
  if (n.code == NotifyCode::Clicked) {
    switch (n.id) {
      case ctl::kOk:
        return OnOK();
      case ctl::kCancel:
        return OnCancel();
      case ctl::kSetup:
        return OnSetup();
      case ctl::kHelp:
        return OnHelp();
      case ctl::kInfo:
        return windows_.RunAbout();
      case ctl::kComSettings:
        // The stand's name is passed along as it is at the time of the click.
        return windows_.RunComSettings(standName_);
      default:
        break;
    }
  }
  ComponentRow* row = RowOfControl(n.id);
  // Lamp2 is hidden and takes no input, so anything from its controls is dropped along with
  // controls outside the rows.
  if (row == nullptr || row == &rows_[kRowLamp2]) return;
  const ComponentRowSpec& s = *row->spec;
  if (n.code == NotifyCode::SelectionChanged && n.id == s.serverList) {
    OnServerChanged(*row);
    // The rules come second, so they work on the row as OnServerChanged has left it.
    ApplyCompatibilityRules(*row);
  } else if (n.code == NotifyCode::SelectionChanged && n.id == s.portList) {
    OnPortChanged(*row);
  } else if (n.code == NotifyCode::Clicked && n.id == s.connectBox) {
    OnConnectClicked(*row);
  } else if (n.code == NotifyCode::Clicked && n.id == s.testButton) {
    TestComponent(s.name);
  }
}

}  // namespace calvestr
