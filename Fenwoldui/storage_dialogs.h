// The four small dialogs: Storage Info (132) collects description and file
// name of a new saved state, Password (141) and Change Password (142) ask
// for passwords, the About box (100) shows the version. The caller reads
// the fields after OK. A wrong entry keeps the dialog open and names the
// control that gets the focus (and whose text is selected).
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "app_common/ui/control_view.h"
#include "app_common/ui/data_exchange.h"

namespace fenwoldui {

using qzui::ControlId;

class CStorageInfoDlg {
 public:
  static constexpr int kTemplate = 132;
  enum : ControlId {
    kStorageSystem = 1000,
    kHostName = 1001,
    kUserName = 1002,
    kPassword = 1003,
    kConfirm = 1004,
    kFileName = 1005,
    kDate = 1006,
    kComment = 1007,
    kRefusal = 1009,  // why OK did not close the dialog
  };

  // User and host name of the system, the local time as the date.
  CStorageInfoDlg();
  // The same with a given time (tests).
  explicit CStorageInfoDlg(std::time_t now);

  // Disables the read-only fields, proposes a file name, fills the controls.
  void OnInitDialog();
  // Reads the controls and checks them; true when the dialog closes. A
  // file name typed with the extension ".QZS" (any case) loses it.
  bool OnOK();
  // Exchanges the fields with the controls.
  void ToControls();
  void FromControls();

  // A name "L" + four hexadecimal digits of no file "<name>.QZS" in the save
  // folder, made through a temporary file that is removed again.
  std::string MakeNewStorageFileName() const;
  // The name can be a file of the save folder (no folder parts, drive,
  // parent references or control characters).
  static bool IsPlainFileName(const std::string& name);

  qzui::ControlView& view() { return view_; }
  ControlId focus() const { return focus_; }
  ControlId selectedAll() const { return selectedAll_; }
  // Why the last OK was refused; empty when it was not.
  std::string refusal() const { return view_.Text(kRefusal); }

  std::string storageSystem;
  std::string hostName;
  std::string userName;
  std::string password;
  std::string confirmation;
  std::string fileName;
  std::string date;
  std::string comment;
  std::string saveFolder;  // a kit path, set by the caller

 private:
  void Declare();
  void Exchange(qzui::ExchangeDirection direction);
  void Refuse(ControlId id, bool selectAll, const std::string& why);

  qzui::ControlView view_;
  ControlId focus_ = 0;
  ControlId selectedAll_ = 0;
};

class CPasswordDlg {
 public:
  static constexpr int kTemplate = 141;
  enum : ControlId { kPassword = 1000 };
  CPasswordDlg() { view_.Declare(kPassword, qzui::ControlKind::Edit); }
  void OnInitDialog() { view_.SetText(kPassword, password); }
  bool OnOK() {
    password = view_.Text(kPassword);
    return true;
  }
  qzui::ControlView& view() { return view_; }
  std::string password;

 private:
  qzui::ControlView view_;
};

class CChangePasswordDlg {
 public:
  static constexpr int kTemplate = 142;
  enum : ControlId { kOldPassword = 1000, kNewPassword = 1001, kConfirm = 1002 };
  CChangePasswordDlg();
  void OnInitDialog() { ToControls(); }
  // The new password must equal its confirmation exactly.
  bool OnOK();
  qzui::ControlView& view() { return view_; }
  ControlId focus() const { return focus_; }
  ControlId selectedAll() const { return selectedAll_; }

  std::string oldPassword;
  std::string newPassword;
  std::string confirmation;

 private:
  void ToControls();
  qzui::ControlView view_;
  ControlId focus_ = 0;
  ControlId selectedAll_ = 0;
};

class CAboutDlg {
 public:
  static constexpr int kTemplate = 100;
  enum : ControlId { kVersionText = 1008 };
  // "Save & Restore Version [<four-part version>]".
  static std::string VersionLine();
};

// The program's version as its title bar shows it (three parts) and as the
// About box shows it (four parts).
std::string ProgramVersionText(bool fourParts);

// Runs the dialogs modally; true when the user pressed OK and the dialog's
// own OK check let it close.
class FenwoldDialogs {
 public:
  virtual ~FenwoldDialogs() = default;
  virtual bool RunStorageInfo(CStorageInfoDlg& dialog) = 0;
  virtual bool RunPassword(CPasswordDlg& dialog) = 0;
  virtual bool RunChangePassword(CChangePasswordDlg& dialog) = 0;
};

}  // namespace fenwoldui
