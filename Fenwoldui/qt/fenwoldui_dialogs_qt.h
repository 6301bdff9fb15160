// The dialogs on Qt: Storage Info, Password, Change Password and About.
// Each shows its model's control view; OK asks the model, and a refused
// entry gets the focus (with its text selected when the model says so).
#pragma once

#include <QDialog>
#include <QGridLayout>
#include <QListWidget>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "Fenwoldui/storage_dialogs.h"
#include "app_common/ui/qt/control_binding.h"

namespace fenwoldui {

// The program's help at a context (the dialog's number).
using ShowHelpAt = std::function<void(std::int32_t)>;

// A modal dialog over a control view with OK and Cancel, and Help (and F1)
// for its help when it is given one.
class ModelDialog : public QDialog {
 public:
  ModelDialog(qzui::ControlView& view, std::function<bool()> onOk, std::function<qzui::ControlId()> focus,
              std::function<qzui::ControlId()> selectedAll, QWidget* parent);
  // Presses OK as the user would.
  void PressOk();
  // Before the dialog is shown: its Help button and F1 show its help.
  void SetHelp(ShowHelpAt help, std::int32_t context);

 protected:
  // Adds a labelled edit row to the grid (masked for passwords).
  QWidget* AddField(int row, const char* label, qzui::ControlId id, bool masked = false);
  void Finish();

 private:
  qzui::ControlView& view_;
  std::function<bool()> onOk_;
  std::function<qzui::ControlId()> focus_;
  std::function<qzui::ControlId()> selectedAll_;
  qzui::ControlBinding binding_;
  QGridLayout* grid_ = nullptr;
  class QPushButton* help_ = nullptr;
};

class StorageInfoWindow : public ModelDialog {
 public:
  static constexpr std::int32_t kHelpContext = 132;
  StorageInfoWindow(CStorageInfoDlg& model, QWidget* parent = nullptr);
};

class PasswordWindow : public ModelDialog {
 public:
  static constexpr std::int32_t kHelpContext = 141;
  PasswordWindow(CPasswordDlg& model, QWidget* parent = nullptr);
};

class ChangePasswordWindow : public ModelDialog {
 public:
  static constexpr std::int32_t kHelpContext = 142;
  ChangePasswordWindow(CChangePasswordDlg& model, QWidget* parent = nullptr);
};

// The start-up's list of damaged files: the intro above a scrolling list,
// one entry a file, and OK; never taller or wider than the screen allows.
class DamagedFilesWindow : public QDialog {
 public:
  DamagedFilesWindow(const std::string& caption, const std::string& intro, const std::vector<std::string>& lines,
                     QWidget* parent = nullptr);
  QListWidget* list() const { return list_; }

 private:
  QListWidget* list_ = nullptr;
};

class AboutWindow : public QDialog {
 public:
  explicit AboutWindow(QWidget* parent = nullptr);
};

// The dialogs run modally over a parent window.
class QtFenwoldDialogs : public FenwoldDialogs {
 public:
  void SetParent(QWidget* parent) { parent_ = parent; }
  void SetHelp(ShowHelpAt help) { help_ = std::move(help); }
  bool RunStorageInfo(CStorageInfoDlg& dialog) override;
  bool RunPassword(CPasswordDlg& dialog) override;
  bool RunChangePassword(CChangePasswordDlg& dialog) override;

 private:
  QPointer<QWidget> parent_;
  ShowHelpAt help_;
};

}  // namespace fenwoldui
