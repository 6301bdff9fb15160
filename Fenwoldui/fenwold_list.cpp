/*
 * Keeps the rows that describe the saved-state files of the save folder and carries out the user's
 * work on them: listing, importing, deleting, restoring, changing a password and sorting. The
 * manager supplies a fresh object for each load, and ErrorValue folds the two ways its calls
 * report errors into one code. Operations on a selected row follow one path: StartOperation clears
 * the old result, failures travel as exceptions, and Fail or Succeed writes the outcome into the
 * row. The rows, the selection and the column widths are shared state, and Changed tells the view
 * when rows or selection have altered.
 */
#include "Fenwoldui/fenwold_list.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Fenwoldui/fenwoldui_error.h"
#include "Fenwoldui/fenwoldui_strings.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace fenwoldui {

namespace com = plat::com;
namespace fs = std::filesystem;
using com::ComPtr;
using com::Variant;
using fenwold::ISRInfo;
using fenwold::ISRMic;
using fenwold::ISRObject;

// The position in this array is the column index that widths_, stored_ and fitted_ use as well.
// Each entry holds the title's string id, the settings key and a default width in quarters of the
// dialog base unit.
const std::array<ColumnSpec, kColumnCount> kColumns{{{kIdsColumnSystem, "ID_System", 40},
                                                     {kIdsColumnType, "ID_Type", 40},
                                                     {kIdsColumnVersion, "ID_Version", 40},
                                                     {kIdsColumnHostName, "ID_HostName", 80},
                                                     {kIdsColumnUser, "ID_UserName", 80},
                                                     {kIdsColumnPassword, "ID_Passwd", 80},
                                                     {kIdsColumnFileName, "ID_FileName", 50},
                                                     {kIdsColumnDate, "ID_Date", 50},
                                                     {kIdsColumnTime, "ID_Time", 50},
                                                     {kIdsColumnComment, "ID_Comment", 100},
                                                     {kIdsColumnStatus, "ID_Status", 150}}};

namespace {

constexpr std::int32_t kNewestItem = 0;
// Passed where the stand calls expect a handle, as no download is open here.
constexpr std::int32_t kNoDownloadHandle = 0;

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // A character other than a space exists at this point, so the second search cannot fail. For "
  // MIC " first is 2 and the last is 4, which gives a length of 3.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Folder and name of a path, split at its last separator of either kind.
std::size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

// The folder is cut off before the dot is looked for, so a dot in a folder name does no harm. Just
// the last extension goes: "C:\a.b\run.1.QZS" gives "run.1".
std::string FileTitle(const std::string& path) {
  const std::size_t separator = LastSeparator(path);
  std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

// A folder in a form two spellings of the same folder share.
std::string ComparableFolder(std::string folder) {
  // "C:\Save\" and "c:/save" both end up as "C:/SAVE".
  std::replace(folder.begin(), folder.end(), '\\', '/');
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return plat::Upper(folder);
}

// A path that cannot be mapped, or a lookup that fails, counts as not existing.
bool KitFileExists(const std::string& kitPath) {
  const std::string mapped = plat::MapPath(kitPath);
  std::error_code ignored;
  return !mapped.empty() && fs::exists(mapped, ignored);
}

void RemoveKitFile(const std::string& kitPath) {
  const std::string mapped = plat::MapPath(kitPath);
  // The error_code form keeps a failed removal from throwing, which matters in ImportFile, where
  // this runs inside a catch block.
  std::error_code ignored;
  if (!mapped.empty()) fs::remove(mapped, ignored);
}

Variant TextArg(const std::string& text) { return Variant(std::string_view(text)); }

// Returns a usable object or throws ComError; a reported success with a null pointer is treated as
// a failure too. Callers can therefore dereference the result without a test.
ComPtr<ISRObject> NewObject(const ManagerPtr& manager) {
  if (!manager) throw com::ComError(com::E_POINTER);
  ComPtr<ISRObject> object;
  Variant error;
  if (ErrorValue(manager->GetSRObject(object.put(), error.get()), error) != 0 || !object)
    throw com::ComError(com::E_POINTER);
  return object;
}

// Returns 0 on success and otherwise the code from ErrorValue. A failed HRESULT leaves as ComError
// instead, so callers need to handle both.
std::int32_t LoadFromFile(ISRObject& object, const std::string& path, const std::string& password) {
  Variant file = TextArg(path);
  Variant passwd = TextArg(password);
  Variant error;
  return ErrorValue(object.LoadFromFile(file.get(), passwd.get(), error.get()), error);
}

std::int32_t LoadHeaderFromFile(ISRObject& object, const std::string& path) {
  Variant file = TextArg(path);
  Variant error;
  return ErrorValue(object.LoadHeaderFromFile(file.get(), error.get()), error);
}

std::string FileName(const std::string& path) {
  const std::size_t separator = LastSeparator(path);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Tells a file of zero bytes from other unreadable ones, so that the message can say so. A folder,
// a missing file or a failed size query gives false.
bool IsEmptyKitFile(const std::string& kitPath) {
  const std::string mapped = plat::MapPath(kitPath);
  std::error_code failed;
  return !mapped.empty() && fs::is_regular_file(mapped, failed) && fs::file_size(mapped, failed) == 0 && !failed;
}

}  // namespace

// A wrong password is deliberately outside this test where codes are told apart: damaged files get
// a failure image in the list and may still be deleted through their header.
bool IsDamagedFileCode(std::int32_t code) {
  return code == fenwold::kResultFailed || code == fenwold::kResultWrongFileSchema;
}

// Case and outer spaces do not matter, so " mic " gives kImageMic. A class that matches neither
// name falls back to kImageSdk.
int ClassImage(const std::string& storageClass) {
  const std::string key = plat::Upper(Trim(storageClass));
  if (key == "MIC") return kImageMic;
  if (key == "SDK PC SITE") return kImageSdkPcSite;
  return kImageSdk;
}

namespace {

// A template because the object's and the manager's report interfaces are separate types with the
// same GetLastFailure call. Every failure to get the text ends as an empty string, since this runs
// while another error is being reported and must not replace it.
template <class Report>
std::string FailureText(Report* report) {
  if (report == nullptr) return {};
  try {
    Variant text;
    Variant error;
    if (ErrorValue(report->GetLastFailure(text.get(), error.get()), error) != 0) return {};
    // An empty variant means no text was given, and is not converted.
    std::string said = text.type() == com::VT_EMPTY ? std::string() : text.AsText();
    while (!said.empty() && (said.back() == '.' || said.back() == ' ')) said.pop_back();
    return said;
  } catch (const com::ComError&) {
    return {};
  }
}

}  // namespace

// The report is an optional interface: an object without it yields an empty string, for which
// callers substitute their own wording.
std::string LastFailure(ISRObject& object) {
  ComPtr<fenwold::ISRObjectReport> report;
  if (com::Failed(object.QueryInterface(fenwold::ISRObjectReport::kIid, report.put_void()))) return {};
  return FailureText(report.get());
}

std::string LastFailure(const ManagerPtr& manager) {
  ComPtr<fenwold::ISRManagerReport> report;
  if (!manager || com::Failed(manager->QueryInterface(fenwold::ISRManagerReport::kIid, report.put_void()))) return {};
  return FailureText(report.get());
}

// A call reports through its HRESULT and through an error variant. A failed HRESULT throws;
// otherwise the variant's number wins, and the HRESULT stands in when the variant is empty or not
// a number. The variant comes by reference because callers write the call itself as the first
// argument, so its value must be read in here, after the call has filled it.
std::int32_t ErrorValue(com::HRESULT hr, const Variant& error) {
  com::ThrowIfFailed(hr);
  if (error.type() == com::VT_EMPTY) return hr;
  try {
    return error.AsInt32();
  } catch (const com::ComError&) {
    return hr;
  }
}

CFenwoldList::CFenwoldList(const qzui::Services& services, FenwoldDialogs& dialogs, ScreenSettings& settings)
    : services_(services), dialogs_(dialogs), settings_(settings) {
  for (std::size_t c = 0; c < kColumns.size(); ++c) {
    // Any negative setting becomes -1, the mark for "no stored width"; a stored 0 is kept as a
    // real width.
    widths_[c] = std::max(settings_.GetInt(kColumns[c].setting, -1), -1);
    // Remembers which widths came from the settings, because FitDefaultColumnsInto must leave
    // those alone even after widths_ changes.
    stored_[c] = widths_[c] >= 0;
  }
}

int CFenwoldList::ColumnWidth(int column) const {
  const auto c = static_cast<std::size_t>(column);
  // With a base unit of 8 pixels, a default of 40 gives 40 * 8 / 4 = 80 pixels. A width that is
  // set no longer follows the base unit. The column must be a valid index, as there is no range
  // check.
  return widths_[c] >= 0 ? widths_[c] : kColumns[c].defaultWidth * baseUnitX_ / 4;
}

void CFenwoldList::SetDialogBaseUnit(int pixels) {
  if (pixels > 0) baseUnitX_ = pixels;
}

// Writes the effective width, so a column still at its default is stored in pixels as well.
void CFenwoldList::SaveColumnWidths() {
  for (std::size_t c = 0; c < kColumns.size(); ++c)
    settings_.SetInt(kColumns[c].setting, ColumnWidth(static_cast<int>(c)));
}

// Widens columns whose text has outgrown them; it does not narrow. The callback gives the pixels a
// cell needs, with row -1 standing for the column title. Returns whether a width changed.
bool CFenwoldList::FitColumnsToText(const std::function<int(int column, int row)>& needed) {
  bool changed = false;
  for (int c = 0; c < kColumnCount; ++c) {
    int need = needed(c, -1);
    for (int r = 0; r < RowCount(); ++r) need = std::max(need, needed(c, r));
    int& fitted = fitted_[static_cast<std::size_t>(c)];
    // Growth since the last fit is required too, so a column the user has narrowed stays narrow
    // until longer text arrives. With 90 fitted and a width of 60, a need of 90 changes nothing,
    // while 120 widens the column to 120.
    if (need > fitted && need > ColumnWidth(c)) {
      SetColumnWidth(c, need);
      changed = true;
    }
    // Stored even when it is smaller, so that text which shrinks and grows again counts as new
    // growth.
    fitted = need;
  }
  return changed;
}

int CFenwoldList::TotalColumnWidth() const {
  int total = 0;
  for (int c = 0; c < kColumnCount; ++c) total += ColumnWidth(c);
  return total;
}

// Shrinks columns without a stored width until the total fits the room, taking from each in
// proportion to what it can spare beyond its text. Returns false when nothing had to or could be
// cut.
bool CFenwoldList::FitDefaultColumnsInto(int room, const std::function<int(int column, int row)>& needed) {
  const int excess = TotalColumnWidth() - room;
  if (excess <= 0) return false;
  std::array<int, kColumnCount> spare{};
  int spareTotal = 0;
  for (int c = 0; c < kColumnCount; ++c) {
    if (stored_[static_cast<std::size_t>(c)]) continue;  // the user's
    int need = needed(c, -1);
    for (int r = 0; r < RowCount(); ++r) need = std::max(need, needed(c, r));
    spare[static_cast<std::size_t>(c)] = std::max(ColumnWidth(c) - need, 0);
    spareTotal += spare[static_cast<std::size_t>(c)];
  }
  if (spareTotal == 0) return false;
  // Capped at the total spare, so no share exceeds its column's own spare and text is not cut off;
  // the list may then stay wider than the room.
  const int cut = std::min(excess, spareTotal);
  bool changed = false;
  for (int c = 0; c < kColumnCount; ++c) {
    // With spares of 100 and 50 and a cut of 60, the shares are 40 and 20. The product is formed
    // in 64 bits to avoid overflow, and division rounds down, so a few pixels of excess can
    // remain.
    const int share = static_cast<int>(static_cast<long long>(spare[static_cast<std::size_t>(c)]) * cut / spareTotal);
    if (share == 0) continue;
    SetColumnWidth(c, ColumnWidth(c) - share);
    changed = true;
  }
  return changed;
}

void CFenwoldList::Changed() {
  if (onChanged_) onChanged_();
}

void CFenwoldList::Select(int row) {
  // A row outside the list clears the selection instead of failing.
  selection_ = row >= 0 && row < RowCount() ? row : -1;
  Changed();
}

// Appends a row for each listable .QZS file of the manager's save folder and returns the sorted
// messages about files that are damaged or could not be listed. A problem with the folder itself
// goes into saveFolderProblem_, not into the result.
std::vector<std::string> CFenwoldList::InsertDataItems(ManagerPtr manager) {
  if (!manager) throw CLError("CFenwoldList::InsertDataItems(...) -> Invalidate parameter <pManager> !", 1);
  Variant folderValue;
  Variant error;
  saveFolderProblem_.clear();
  std::vector<std::string> damaged;
  if (ErrorValue(manager->GetGlobalObjectSavePath(folderValue.get(), error.get()), error) != 0) {
    const std::string why = LastFailure(manager);
    saveFolderProblem_ = WithValue(Text(kIdsSaveFolderUnavailable), why.empty() ? Text(kIdsNoReason) : why);
    return damaged;
  }
  std::string folder = folderValue.AsText();
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  saveFolder_ = folder;

  const std::string mapped = plat::MapPath(folder);
  // Creating files in a folder takes both write and search permission. The listing goes on
  // regardless, since reading may still work.
  if (::access(mapped.c_str(), W_OK | X_OK) != 0) saveFolderProblem_ = WithValue(Text(kIdsSaveFolderReadOnly), mapped);
  std::error_code failed;
  // With the error_code form, a folder that cannot be opened gives an empty list and no exception.
  fs::directory_iterator entries(mapped, failed);
  if (failed) return damaged;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    // The length test comes first because the subtraction would wrap for names shorter than four
    // characters. The extension may be in either case.
    if (name.size() < 4 || plat::Upper(name.substr(name.size() - 4)) != ".QZS") continue;
    const std::string path = plat::JoinKitPath(folder, name);
    // A file that cannot be listed is named and left out; the others are
    // listed, the damaged ones marked.
    try {
      InsertDataItem(manager, path);
      // InsertDataItem either appends its row or throws, so the last row is the one for this file.
      if (rows_.back().damaged) damaged.push_back(WithValue(Text(kIdsFileDamagedButListed), name));
    } catch (const CLError& e) {
      damaged.push_back(e.message());
    } catch (const com::ComError&) {
      damaged.push_back(WithValue(Text(kIdsFileNotRead), name));
    }
  }
  // A directory is read in no particular order, so sorting gives a steady one.
  std::sort(damaged.begin(), damaged.end());
  return damaged;
}

// Fills a row from the file's header, then tries a full load to see whether the rest is intact.
// The row is appended at the end, so a file that fails on the way leaves the list as it was. A
// damaged body is no failure: the row is added and marked.
int CFenwoldList::InsertDataItem(ManagerPtr manager, const std::string& path) {
  if (!manager) throw CLError("CFenwoldList::InsertDataItems(...) Invalidate parameter <pManager> !", 1);
  const std::string name = FileName(path);
  // Both lambdas leave by throwing, so the code after a call to them can rely on the check having
  // passed. The id is kept because ImportFile picks its own wording from it.
  auto fail = [&](std::int32_t id) {
    lastInsertFailure_ = id;
    throw CLError(WithValue(Text(id), name), 1);
  };
  auto notASavedState = [&] { fail(IsEmptyKitFile(path) ? kIdsFileEmpty : kIdsFileNotASavedState); };
  ComPtr<ISRObject> object;
  {
    Variant error;
    if (ErrorValue(manager->GetSRObject(object.put(), error.get()), error) != 0 || !object) fail(kIdsFileNotRead);
  }
  if (const std::int32_t code = LoadHeaderFromFile(*object, path); code == fenwold::kResultCannotOpenFile)
    fail(kIdsFileCannotBeOpened);
  else if (code != 0)
    notASavedState();
  // A file whose first part is no info part is no saved state of this kit.
  ComPtr<ISRInfo> info;
  {
    Variant error;
    if (ErrorValue(object->GetSRInfo(info.put(), error.get()), error) != 0 || !info) notASavedState();
  }
  using Getter = com::HRESULT (ISRInfo::*)(com::VARIANT*, com::VARIANT*, com::VARIANT*);
  // Reads one text field of the newest item, whose index is 0. The member pointer lets the getters
  // share one error path: a field that cannot be read means the file is no saved state.
  auto get = [&](Getter getter) {
    Variant index(kNewestItem);
    Variant value;
    Variant error;
    if (ErrorValue(((*info).*getter)(index.get(), value.get(), error.get()), error) != 0) fail(kIdsFileNotASavedState);
    return value.AsText();
  };
  RowRecord row;
  row.path = path;
  row.storageClass = get(&ISRInfo::GetStorageClass);
  row.storageType = get(&ISRInfo::GetStorageType);
  row.storageVersion = get(&ISRInfo::GetStorageVersion);
  row.hostName = get(&ISRInfo::GetHostName);
  row.userName = get(&ISRInfo::GetUserName);
  {
    Variant index(kNewestItem);
    Variant empty = TextArg("");
    Variant error;
    // A file that refuses the empty password has one, and the mask records that. AskPassword later
    // asks for a password just when this field is not empty.
    if (ErrorValue(info->VerifyPasswd(index.get(), empty.get(), error.get()), error) != 0) row.password = kPasswordMask;
  }
  row.date = get(&ISRInfo::GetDate);
  row.time = get(&ISRInfo::GetTime);
  row.comment = get(&ISRInfo::GetComment);
  if (row.storageVersion.empty()) row.storageVersion = "--";
  row.image = ClassImage(row.storageClass);
  row.damaged = !LoadsWhole(manager, path);
  if (row.damaged) {
    row.status = Text(kIdsDamagedFile);
    row.image = kImageFailure;
  }
  rows_.push_back(std::move(row));
  // The new row becomes the selection, so after a whole folder the row inserted last is selected.
  selection_ = RowCount() - 1;
  Changed();
  return 1;
}

// Loads with an empty password. For a protected file a wrong-password code is no sign of damage,
// so it still counts as whole.
bool CFenwoldList::LoadsWhole(const ManagerPtr& manager, const std::string& path) const {
  try {
    ComPtr<ISRObject> object = NewObject(manager);
    return !IsDamagedFileCode(LoadFromFile(*object, path, ""));
  } catch (const com::ComError&) {
    // A load that could not be carried out proves no damage, so the row is not marked.
    return true;
  }
}

// Checks a password against the header alone, for files whose body no longer loads. A header that
// cannot be read refuses the password.
bool CFenwoldList::HeaderAcceptsPassword(const ManagerPtr& manager, const std::string& path,
                                         const std::string& password) const {
  ComPtr<ISRObject> object = NewObject(manager);
  if (LoadHeaderFromFile(*object, path) != 0) return false;
  ComPtr<ISRInfo> info;
  Variant infoError;
  if (ErrorValue(object->GetSRInfo(info.put(), infoError.get()), infoError) != 0 || !info) return false;
  // Items run from 0, the newest, to count - 1: with three items the oldest is number 2.
  Variant count;
  Variant countError;
  if (ErrorValue(info->GetInfoCount(count.get(), countError.get()), countError) != 0) return false;
  // The oldest item decides, as when the whole file is loaded.
  Variant oldest(count.AsInt32() - 1);
  Variant passwd = TextArg(password);
  Variant error;
  return ErrorValue(info->VerifyPasswd(oldest.get(), passwd.get(), error.get()), error) == 0;
}

// Does not return: it always throws, and callers rely on that to stop before using a half-loaded
// object. The message becomes the row's status, the third argument is the longer text for a box,
// and the code lets the handlers recognise a wrong password.
void CFenwoldList::LoadFailed(const RowRecord& row, std::int32_t code, const std::string& reason) const {
  const std::string name = FileName(row.path);
  if (IsDamagedFileCode(code)) throw CLError(Text(kIdsDamagedFile), code, WithValue(Text(kIdsRestoreOfDamagedFile), name));
  if (code == fenwold::kResultWrongPassword)
    throw CLError(Text(kIdsWrongPassword), code, WithValue(Text(kIdsRestoreWrongPassword), name));
  throw CLError(Text(kIdsLoadFromFileFailed), code,
                WithValues(Text(kIdsRestoreNotRead), {name, reason.empty() ? Text(kIdsNoReason) : reason}));
}

// Paths are compared after mapping, so two spellings that map to the same file match. Returns -1
// when no row has the file.
int CFenwoldList::RowOfFile(const std::string& path) const {
  const std::string wanted = plat::MapPath(path);
  for (int i = 0; i < RowCount(); ++i)
    if (plat::MapPath(Row(i).path) == wanted) return i;
  return -1;
}

void CFenwoldList::Tell(const std::string& text, qzui::MessageIcon icon) {
  qzui::MessageRequest request;
  request.text = text;
  request.caption = Text(kIdsAppName);
  request.icon = icon;
  services_.messages.Show(request);
}

// Copies a file into the save folder under a free name and lists it. A refusal is shown to the
// user, not thrown.
void CFenwoldList::ImportFile(ManagerPtr manager, const std::string& path) {
  const std::size_t separator = LastSeparator(path);
  const std::string fileFolder = separator == std::string::npos ? std::string() : path.substr(0, separator);
  const std::string from = plat::MapPath(path);
  const std::string shown = from.empty() ? path : from;
  auto refuse = [&](const std::string& reason) {
    Tell(WithValues(Text(kIdsImportRefused), {shown, reason}), qzui::MessageIcon::Warning);
  };
  Variant folderValue;
  Variant error;
  std::string saveFolder;
  try {
    if (!manager || ErrorValue(manager->GetGlobalObjectSavePath(folderValue.get(), error.get()), error) != 0)
      return refuse(Text(kIdsImportNoSaveFolder));
    saveFolder = folderValue.AsText();
  } catch (const com::ComError&) {
    return refuse(Text(kIdsImportNoSaveFolder));
  }
  while (!saveFolder.empty() && saveFolder.back() == '\\') saveFolder.pop_back();
  // A file that already lies in the save folder is left alone without a message.
  if (ComparableFolder(fileFolder) == ComparableFolder(saveFolder)) return;

  std::string name = FileTitle(path);
  // The mark "_#" is reserved for the numbering below, so "run_#2" becomes "run2". The search
  // starts afresh after each removal, because removing one can form another: "__##" ends up empty.
  for (std::size_t at; (at = name.find("_#")) != std::string::npos;) name.erase(at, 2);
  std::string target = plat::JoinKitPath(saveFolder, name + ".QZS");
  // If run.QZS exists, run_#1.QZS is tried next, then run_#2.QZS, until a name is free.
  for (long n = 1; KitFileExists(target); ++n) target = plat::JoinKitPath(saveFolder, name + "_#" + std::to_string(n) + ".QZS");

  const std::string to = plat::SlashPath(target);
  // A new file renamed into place: a link at the name is replaced, never
  // written through.
  std::string copyError;
  if (!plat::CopyFile(from, to, true, plat::kSourceMode, &copyError)) {
    // "<path>: <reason>": the reason is what the user needs beside the folder.
    const std::size_t colon = copyError.rfind(": ");
    const std::string reason = colon == std::string::npos ? copyError : copyError.substr(colon + 2);
    const std::string folder = plat::MapPath(saveFolder);
    return refuse(WithValues(Text(kIdsImportNotCopied), {folder.empty() ? saveFolder : folder, reason}));
  }
  // Reset so that a failure which sets no id, such as a ComError, is not explained by an earlier
  // file's id; it then gets the general text.
  lastInsertFailure_ = 0;
  try {
    InsertDataItem(manager, target);
    return;
  } catch (...) {
    // The copy goes again, whatever the failure was, so that a refused import leaves no file
    // behind.
    RemoveKitFile(target);
  }
  std::int32_t reason = kIdsImportNotRead;
  switch (lastInsertFailure_) {
    case kIdsFileEmpty: reason = kIdsImportEmpty; break;
    case kIdsFileCannotBeOpened: reason = kIdsImportCannotBeOpened; break;
    case kIdsFileNotASavedState: reason = kIdsImportNotASavedState; break;
    default: break;
  }
  refuse(Text(reason));
}

// Clears the last result before a new attempt. Callers hold a reference into rows_ across this
// call, so the handler behind Changed must not add or remove rows.
void CFenwoldList::StartOperation(RowRecord& row) {
  row.status.clear();
  row.image = ClassImage(row.storageClass);
  Changed();
}

void CFenwoldList::Fail(RowRecord& row, const std::string& status) {
  row.status = status;
  row.image = kImageFailure;
  Changed();
}

void CFenwoldList::Succeed(RowRecord& row, const std::string& status) {
  row.status = status;
  row.image = kImageSuccess;
  Changed();
}

// Returns false just when the user cancels the dialog. A row without a password passes at once
// with an empty one.
bool CFenwoldList::AskPassword(const RowRecord& row, std::string* password) {
  password->clear();
  if (row.password.empty()) return true;
  CPasswordDlg dialog;
  if (!dialogs_.RunPassword(dialog)) return false;
  *password = dialog.password;
  return true;
}

bool CFenwoldList::AskFirst(std::int32_t question, int index) {
  qzui::MessageRequest request;
  request.text = WithValue(Text(question), ColumnText(index, kColFileName));
  request.caption = Text(kIdsAppName);
  request.buttons = qzui::MessageButtons::YesNo;
  request.icon = qzui::MessageIcon::Question;
  request.defaultButton = 1;  // No
  return services_.messages.Show(request) == qzui::MessageResult::Yes;
}

// The file must accept the password before it is removed. Both dialogs come before the wait
// cursor, and the index is fixed at the start so that the question, the password and the deletion
// concern the same row.
void CFenwoldList::DeleteSelected() {
  if (selection_ < 0) return;
  const int index = selection_;
  if (!AskFirst(kIdsDeleteQuestion, index)) return;
  std::string password;
  if (!AskPassword(rows_[static_cast<std::size_t>(index)], &password)) return;
  qzui::ScopedWaitCursor wait(services_.waitCursor);
  RowRecord& row = rows_[static_cast<std::size_t>(index)];
  StartOperation(row);
  try {
    const ManagerPtr manager = managerSource_ ? managerSource_() : ManagerPtr();
    ComPtr<ISRObject> object = NewObject(manager);
    // A damaged file can still be deleted with the password of its
    // description.
    if (const std::int32_t code = LoadFromFile(*object, row.path, password); code != 0) {
      // Codes other than damage end here, since LoadFailed throws; a damaged file goes on to the
      // header check.
      if (!IsDamagedFileCode(code)) LoadFailed(row, code, LastFailure(*object));
      if (!HeaderAcceptsPassword(manager, row.path, password))
        throw CLError(Text(kIdsWrongPassword), fenwold::kResultWrongPassword);
    }
    RemoveKitFile(row.path);
    rows_.erase(rows_.begin() + index);
    // The row above is selected next: after row 3 that is row 2. After row 0 it is the new row 0,
    // and an emptied list has no selection.
    selection_ = rows_.empty() ? -1 : std::max(index - 1, 0);
    Changed();
  } catch (const CLError& e) {
    // A wrong password also gets a message box; other failures show in the row's status alone.
    const bool wrongPassword = e.code() == fenwold::kResultWrongPassword;
    Fail(row, wrongPassword ? Text(kIdsWrongPassword) : e.message());
    if (wrongPassword)
      Tell(WithValue(Text(kIdsDeleteWrongPassword), ColumnText(index, kColFileName)), qzui::MessageIcon::Warning);
  } catch (...) {
    Fail(row, Text(kIdsRestoreFailed));
  }
}

// Loads the file, compares the serial number, then writes to the stand. Success returns from
// inside the try block; failures leave their text in box, which is shown at the end.
void CFenwoldList::RestoreSelected(bool confirm) {
  if (selection_ < 0) return;
  const int index = selection_;
  if (confirm && !AskFirst(kIdsRestoreQuestion, index)) return;
  std::string password;
  if (!AskPassword(rows_[static_cast<std::size_t>(index)], &password)) return;
  qzui::ScopedWaitCursor wait(services_.waitCursor);
  RowRecord& row = rows_[static_cast<std::size_t>(index)];
  StartOperation(row);
  std::string box;
  try {
    ComPtr<ISRObject> object = NewObject(managerSource_ ? managerSource_() : ManagerPtr());
    if (const std::int32_t code = LoadFromFile(*object, row.path, password); code != 0)
      LoadFailed(row, code, LastFailure(*object));
    ComPtr<ISRMic> mic;
    Variant micError;
    // A saved state without this part has no serial number to compare and goes straight to the
    // write.
    if (ErrorValue(object->GetSRMic(mic.put(), micError.get()), micError) == 0 && mic) {
      Variant handle(kNoDownloadHandle);
      Variant equal;
      Variant error;
      // A check that could not ask the stand is not a different number.
      const bool asked = ErrorValue(mic->VerifySerialNumber(handle.get(), equal.get(), error.get()), error) == 0;
      bool same = false;
      // An answer that is not a boolean leaves same false, so the user is asked. The comparison is
      // with VARIANT_FALSE because true is stored as -1, not 1.
      if (equal.type() == com::VT_BOOL) same = equal.value().boolVal != com::VARIANT_FALSE;
      if (!same) {
        qzui::MessageRequest question;
        question.text = Text(asked ? kIdsSerialNumberDiffers : kIdsSerialNumberUnread);
        question.caption = Text(kIdsAppName);
        question.buttons = qzui::MessageButtons::YesNo;
        question.icon = qzui::MessageIcon::Question;
        // Declining takes the same way out as an error, so the row shows the restore as cancelled
        // and nothing is written.
        if (services_.messages.Show(question) != qzui::MessageResult::Yes) throw CLError(Text(kIdsRestoreCancelled), 1);
      }
    }
    Variant handle(kNoDownloadHandle);
    Variant passwd = TextArg(password);
    Variant error;
    if (const std::int32_t code = ErrorValue(object->SaveToSystem(handle.get(), passwd.get(), error.get()), error);
        code != 0) {
      // Asked first, because modules already written matter more to the user than the general
      // reason, which follows when nothing was written.
      if (std::string partWay = PartWayText(object, row); !partWay.empty())
        throw CLError(Text(kIdsRestoreFailedPartWay), code, std::move(partWay));
      const std::string why = LastFailure(*object);
      throw CLError(code == fenwold::kResultWrongPassword ? Text(kIdsWrongPassword) : Text(kIdsSaveToSystemFailed),
                    code,
                    code == fenwold::kResultWrongPassword
                        ? WithValue(Text(kIdsRestoreWrongPassword), FileName(row.path))
                        : WithValues(Text(kIdsRestoreNotDone), {FileName(row.path), why.empty() ? Text(kIdsNoReason) : why}));
    }
    Succeed(row, Text(kIdsRestoreSuccessful));
    return;
  } catch (const CLError& e) {
    Fail(row, e.code() == fenwold::kResultWrongPassword ? Text(kIdsWrongPassword) : e.message());
    box = e.boxText();
  } catch (...) {
    Fail(row, Text(kIdsRestoreFailed));
    box = Text(kIdsRestoreFailed);
  }
  qzui::MessageRequest request;
  request.text = box;
  request.caption = Text(kIdsAppName);
  services_.messages.Show(request);
}

// Describes how far a failed write got. An empty result means there is nothing to tell, and the
// caller then uses its general text; errors while asking end the same way, so the original failure
// is still reported.
std::string CFenwoldList::PartWayText(ComPtr<ISRObject>& object, const RowRecord& row) const {
  try {
    ComPtr<ISRMic> mic;
    Variant micError;
    if (ErrorValue(object->GetSRMic(mic.put(), micError.get()), micError) != 0 || !mic) return {};
    ComPtr<fenwold::ISRMicWriteReport> report;
    if (com::Failed(mic->QueryInterface(fenwold::ISRMicWriteReport::kIid, report.put_void())) || !report) return {};
    Variant written;
    Variant stoppedIn;
    Variant error;
    if (ErrorValue(report->GetLastWrite(written.get(), stoppedIn.get(), error.get()), error) != 0) return {};
    const std::string numbers = written.AsText();
    std::string modules;
    // The numbers arrive separated by spaces: "1 4 7" is shown as "1, 4, 7".
    for (const std::string_view number : plat::Tokens(numbers, " "))
      modules += (modules.empty() ? "" : ", ") + std::string(number);
    const std::int32_t stopped = stoppedIn.AsInt32();
    // A stop number of 0 means no module was being written; with no finished module either, the
    // stand was not touched part way.
    if (modules.empty() && stopped == 0) return {};
    std::string text = WithValue(Text(kIdsRestorePartWay), FileName(row.path)) + "\n";
    if (!modules.empty()) text += "\n" + WithValue(Text(kIdsWrittenModules), modules);
    if (stopped != 0) text += "\n" + WithValue(Text(kIdsStoppedInModule), std::to_string(stopped));
    // The module's words: the row or the value the stand did not take.
    if (const std::string why = LastFailure(*object); !why.empty())
      text += "\n" + WithValue(Text(kIdsStoppedBecause), why);
    text += "\n" + Text(kIdsOtherModulesNotWritten);
    ComPtr<fenwold::ISRSdk> sdk;
    Variant sdkError;
    // The sentence about the configuration is added for saved states that have this part.
    if (ErrorValue(object->GetSRSdk(sdk.put(), sdkError.get()), sdkError) == 0 && sdk)
      text += "\n" + Text(kIdsConfigurationPutBack);
    return text + "\n\n" + Text(kIdsRestoreAgain);
  } catch (const com::ComError&) {
    return {};
  }
}

// Loads the selected file with the old password, sets the new one and saves to the same path. The
// whole object has to be loaded because SaveToFile writes it back over the file.
void CFenwoldList::ChangePassword(ManagerPtr manager, const std::string& oldPassword, const std::string& newPassword) {
  if (selection_ < 0) return;
  RowRecord& row = rows_[static_cast<std::size_t>(selection_)];
  StartOperation(row);
  try {
    ComPtr<ISRObject> object = NewObject(manager);
    if (const std::int32_t code = LoadFromFile(*object, row.path, oldPassword); code != 0)
      LoadFailed(row, code, LastFailure(*object));
    ComPtr<ISRInfo> info;
    Variant infoError;
    // A null pointer with code 0 is still an error, so 1 is put in its place.
    if (const std::int32_t code = ErrorValue(object->GetSRInfo(info.put(), infoError.get()), infoError); code != 0 || !info)
      throw CLError(Text(kIdsInternalError), code != 0 ? code : 1);
    Variant newValue = TextArg(newPassword);
    Variant oldValue = TextArg(oldPassword);
    Variant passwordError;
    if (const std::int32_t code =
            ErrorValue(info->SetUserPasswd(newValue.get(), oldValue.get(), passwordError.get()), passwordError);
        code != 0)
      throw CLError(Text(kIdsWrongPassword), code);
    Variant file = TextArg(row.path);
    Variant saveError;
    if (const std::int32_t code = ErrorValue(object->SaveToFile(file.get(), saveError.get()), saveError); code != 0)
      throw CLError(Text(kIdsSaveToFileFailed), code);
    // Changed after the save has succeeded, so that the mask agrees with the file. An empty new
    // password clears the mask, and AskPassword then no longer asks.
    row.password = newPassword.empty() ? "" : kPasswordMask;
    Succeed(row, Text(kIdsPasswordChanged));
  } catch (const CLError& e) {
    Fail(row, e.code() == fenwold::kResultWrongPassword ? Text(kIdsWrongPassword) : e.message());
  } catch (...) {
    Fail(row, Text(kIdsRestoreFailed));
  }
}

std::string CFenwoldList::ColumnText(int index, int column) const {
  const RowRecord& row = Row(index);
  switch (column) {
    case kColSystem: return row.storageClass;
    case kColType: return row.storageType;
    case kColVersion: return row.storageVersion;
    case kColHostName: return row.hostName;
    case kColUser: return row.userName;
    case kColPassword: return row.password;
    // The extension is written anew, so "run.qzs" is shown as "run.QZS".
    case kColFileName: return FileTitle(row.path) + ".QZS";
    case kColDate: return row.date;
    case kColTime: return row.time;
    case kColComment: return row.comment;
    case kColStatus: return row.status;
    default: return {};
  }
}

// Date and time share one key, so sorting by either gives the order of date first and time within
// it.
std::string CFenwoldList::CompareValue(const RowRecord& row, int column) const {
  switch (column) {
    case kColFileName: return row.path;
    case kColDate:
    case kColTime: return row.date + row.time;
    default: {
      // The index comes from the row's address, so the row must be an element of rows_ and not a
      // copy.
      const auto at = static_cast<int>(&row - rows_.data());
      return ColumnText(at, column);
    }
  }
}

void CFenwoldList::SortByColumn(int column) {
  if (column < 0 || column >= kColumnCount) return;
  // Counted from 1 so that column 0 can carry a sign too. For column 2 the first click gives key
  // 3, which sorts descending; the second gives -3, ascending, and sets sortKey_ to -1, which
  // matches no column, so a third click sorts descending again.
  int key = column + 1;
  if (key == sortKey_) {
    key = -key;
    sortKey_ = -1;
  } else {
    sortKey_ = key;
  }
  // Sorting moves the rows, so the selection is remembered by path and looked up again afterwards.
  const std::string selectedPath = selection_ >= 0 ? Row(selection_).path : std::string();
  // The keys are worked out before the sort, because CompareValue depends on rows staying in
  // place.
  for (RowRecord& row : rows_) row.work = CompareValue(row, column);
  // A stable sort keeps rows with equal keys in their earlier order, so sorting by a second column
  // retains the first within ties.
  std::stable_sort(rows_.begin(), rows_.end(), [key](const RowRecord& a, const RowRecord& b) {
    return key > 0 ? a.work.compare(b.work) > 0 : a.work.compare(b.work) < 0;
  });
  if (selection_ >= 0)
    for (int i = 0; i < RowCount(); ++i)
      if (Row(i).path == selectedPath) selection_ = i;
  Changed();
}

}  // namespace fenwoldui
