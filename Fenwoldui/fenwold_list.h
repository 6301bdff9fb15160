// The list of stored objects: one row per saved-state file of the save
// folder, showing what the file's info record says, and the operations on
// the selected row (delete, restore, password change) and on files
// (import). Every look into a saved-state file goes through the
// save-and-restore module's objects (fenwold.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Fenwold/fenwold.h"
#include "Fenwoldui/screen_settings.h"
#include "Fenwoldui/storage_dialogs.h"
#include "app_common/ui/services.h"
#include "platform/com/com.h"

namespace fenwoldui {

using ManagerPtr = plat::com::ComPtr<fenwold::ISRManager>;

enum ListColumn : int {
  kColSystem = 0,
  kColType,
  kColVersion,
  kColHostName,
  kColUser,
  kColPassword,
  kColFileName,
  kColDate,
  kColTime,
  kColComment,
  kColStatus,
  kColumnCount
};

struct ColumnSpec {
  std::int32_t header;   // string id
  const char* setting;   // value of "Screen"
  int defaultWidth;      // dialog units
};
extern const std::array<ColumnSpec, kColumnCount> kColumns;

// Images of bitmap 143.
enum RowImage : int { kImageSdk = 0, kImageMic = 1, kImageSdkPcSite = 2, kImageSuccess = 3, kImageFailure = 4 };

inline constexpr char kPasswordMask[] = "**********";

struct RowRecord {
  std::string path;  // kit path of the file
  std::string storageClass;
  std::string storageType;
  std::string storageVersion;
  std::string hostName;
  std::string userName;
  std::string password;  // the mask or empty
  std::string date;
  std::string time;
  std::string comment;
  std::string status;
  std::string work;  // the value sorting compares
  int image = kImageSdk;
  bool damaged = false;  // the file does not load whole: it cannot be restored
};

// Load failures of a file that mean its bytes are not a whole saved state.
bool IsDamagedFileCode(std::int32_t code);

// The image of a storage class: "MIC" 1, "SDK PC Site" 2, anything else 0
// (blanks trimmed, any letter case).
int ClassImage(const std::string& storageClass);

// A module call's error value; a COM failure (negative result) is thrown
// as plat::com::ComError.
std::int32_t ErrorValue(plat::com::HRESULT hr, const plat::com::Variant& error);

// What the module said about the last failure of the object or the
// manager (their report interfaces), in words for the user; empty when it
// said nothing.
// Both without a full stop at the end, to go inside a sentence.
std::string LastFailure(fenwold::ISRObject& object);
std::string LastFailure(const plat::com::ComPtr<fenwold::ISRManager>& manager);

class CFenwoldList {
 public:
  static constexpr int kControlId = 130;

  CFenwoldList(const qzui::Services& services, FenwoldDialogs& dialogs, ScreenSettings& settings);

  // The manager that Delete and Restore use (the view's).
  void SetManagerSource(std::function<ManagerPtr()> source) { managerSource_ = std::move(source); }

  // Fills the list from the save folder. A file whose row cannot be added
  // is skipped; one that is listed but does not load whole is marked as
  // damaged. Returns a line for each such file, naming it and saying why,
  // in the order of the names. Without a manager it raises CLError. A save
  // folder that is not there (and cannot be made) leaves the list empty,
  // and one that cannot be written takes no saves: saveFolderProblem says
  // why.
  std::vector<std::string> InsertDataItems(ManagerPtr manager);
  // Why no state can be saved into the save folder; empty when one can.
  const std::string& saveFolderProblem() const { return saveFolderProblem_; }
  // Adds the row of one file, marked as damaged when the file does not
  // load whole; 1, or raises CLError (code 1) with a line naming the file
  // and saying why it is not listed.
  int InsertDataItem(ManagerPtr manager, const std::string& path);
  // The save folder of the last fill (a kit path).
  const std::string& saveFolder() const { return saveFolder_; }
  // Copies the file into the save folder and lists it; a file that cannot
  // be copied or listed is named in a message box with the reason.
  void ImportFile(ManagerPtr manager, const std::string& path);
  // Asks before it deletes; says when the password is wrong.
  void DeleteSelected();
  // Called while the view holds the save lock. With confirm, asks first
  // (No is the default).
  void RestoreSelected(bool confirm = true);
  // The row of a file (kit paths compared as the file system sees them);
  // -1 when it is not listed.
  int RowOfFile(const std::string& path) const;
  void ChangePassword(ManagerPtr manager, const std::string& oldPassword, const std::string& newPassword);

  // A click on a column header.
  void SortByColumn(int column);
  int sortKey() const { return sortKey_; }

  // Column widths in pixels: loaded from "Screen" at construction, written
  // back by SaveColumnWidths (destruction of the list). A column without a
  // stored width has its default, in dialog units of the list's font.
  int ColumnWidth(int column) const;
  void SetColumnWidth(int column, int width) { widths_[static_cast<std::size_t>(column)] = width; }
  void SaveColumnWidths();
  // The font's horizontal dialog base unit in pixels (a dialog unit is a
  // quarter of it).
  void SetDialogBaseUnit(int pixels);
  // Widens each column whose header or cells need more room than at the
  // last fit, so that none is cut: needed(column, row) gives the pixels the
  // cell takes, row -1 the header's. A column the user made narrower keeps
  // its width until its texts grow. True when a width changed.
  bool FitColumnsToText(const std::function<int(int column, int row)>& needed);
  // Narrows the columns whose width the settings did not give (they began
  // with their default), none below what its header and cells need, so
  // that all columns together fit into room pixels where they can (the
  // first placement on a small screen shows every column). True when a
  // width changed.
  bool FitDefaultColumnsInto(int room, const std::function<int(int column, int row)>& needed);
  int TotalColumnWidth() const;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  const RowRecord& Row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
  // The text a column shows for a row.
  std::string ColumnText(int row, int column) const;
  int selection() const { return selection_; }
  void Select(int row);  // -1 clears
  void DeleteAllItems() { rows_.clear(), selection_ = -1, Changed(); }

  // Called when rows, texts or the selection changed.
  void SetChangeHandler(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

 private:
  void Changed();
  void Fail(RowRecord& row, const std::string& status);
  void Succeed(RowRecord& row, const std::string& status);
  void StartOperation(RowRecord& row);
  // Asks the question about the row's saved state (No the default); true
  // for Yes.
  bool AskFirst(std::int32_t question, int index);
  // Asks for the row's password when it has one; false when cancelled.
  bool AskPassword(const RowRecord& row, std::string* password);
  std::string Text(std::int32_t id) const { return services_.strings.Text(id); }
  std::string CompareValue(const RowRecord& row, int column) const;
  // Whether the file loads whole (a file the module cannot judge counts as
  // whole).
  bool LoadsWhole(const ManagerPtr& manager, const std::string& path) const;
  // A damaged file's own password check: its first info part accepts it.
  bool HeaderAcceptsPassword(const ManagerPtr& manager, const std::string& path, const std::string& password) const;
  // Raises the CLError of a failed load of the row's file, with what the
  // module said about it.
  [[noreturn]] void LoadFailed(const RowRecord& row, std::int32_t code, const std::string& reason) const;
  // After a failed write to the system: the text saying what of the object
  // was written, when its stand part was written part-way; empty otherwise.
  std::string PartWayText(plat::com::ComPtr<fenwold::ISRObject>& object, const RowRecord& row) const;
  void Tell(const std::string& text, qzui::MessageIcon icon = qzui::MessageIcon::None);

  qzui::Services services_;
  FenwoldDialogs& dialogs_;
  ScreenSettings& settings_;
  std::function<ManagerPtr()> managerSource_;
  std::vector<RowRecord> rows_;
  std::string saveFolder_;
  std::string saveFolderProblem_;
  std::array<int, kColumnCount> widths_{};  // -1: the default
  std::array<int, kColumnCount> fitted_{};  // what the texts needed at the last fit
  std::array<bool, kColumnCount> stored_{};  // the settings gave the width
  int baseUnitX_ = 6;
  int selection_ = -1;
  int sortKey_ = -1;
  std::int32_t lastInsertFailure_ = 0;  // the string id of the last InsertDataItem failure
  std::function<void()> onChanged_;
};

}  // namespace fenwoldui
