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

#include "com.h"
#include "fenwold.h"
#include "screen_settings.h"
#include "services.h"
#include "storage_dialogs.h"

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
  int defaultWidth;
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
};

// The image of a storage class: "MIC" 1, "SDK PC Site" 2, anything else 0
// (blanks trimmed, any letter case).
int ClassImage(const std::string& storageClass);

// A module call's error value; a COM failure (negative result) is thrown
// as plat::com::ComError.
std::int32_t ErrorValue(plat::com::HRESULT hr, const plat::com::Variant& error);

class CFenwoldList {
 public:
  static constexpr int kControlId = 130;

  CFenwoldList(const qzui::Services& services, FenwoldDialogs& dialogs, ScreenSettings& settings);

  // The manager that Delete and Restore use (the view's).
  void SetManagerSource(std::function<ManagerPtr()> source) { managerSource_ = std::move(source); }

  // Fills the list from the save folder. A file whose row cannot be added
  // is skipped; the texts of such failures are returned. Without a manager
  // or a save folder it raises CLError.
  std::vector<std::string> InsertDataItems(ManagerPtr manager);
  // Adds the row of one file; 1, or raises CLError (code 1).
  int InsertDataItem(ManagerPtr manager, const std::string& path);
  void ImportFile(ManagerPtr manager, const std::string& path);
  void DeleteSelected();
  // Called while the view holds the save lock.
  void RestoreSelected();
  void ChangePassword(ManagerPtr manager, const std::string& oldPassword, const std::string& newPassword);

  // A click on a column header.
  void SortByColumn(int column);
  int sortKey() const { return sortKey_; }

  // Column widths: loaded from "Screen" at construction, written back by
  // SaveColumnWidths (destruction of the list).
  int ColumnWidth(int column) const { return widths_[static_cast<std::size_t>(column)]; }
  void SetColumnWidth(int column, int width) { widths_[static_cast<std::size_t>(column)] = width; }
  void SaveColumnWidths();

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
  // Asks for the row's password when it has one; false when cancelled.
  bool AskPassword(const RowRecord& row, std::string* password);
  std::string Text(std::int32_t id) const { return services_.strings.Text(id); }
  std::string CompareValue(const RowRecord& row, int column) const;

  qzui::Services services_;
  FenwoldDialogs& dialogs_;
  ScreenSettings& settings_;
  std::function<ManagerPtr()> managerSource_;
  std::vector<RowRecord> rows_;
  std::array<int, kColumnCount> widths_{};
  int selection_ = -1;
  int sortKey_ = -1;
  std::function<void()> onChanged_;
};

}  // namespace fenwoldui
