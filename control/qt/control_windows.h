// The control program's windows on Qt (library qz_control_qt): thin
// bindings of the shell's models.
//   MainDialogWindow       dialog 102, the host of CTest1Dlg
//   StartupProgressWindow  dialog 291
//   AboutWindow            dialog 100 with the scrolling credits
//   MainSetupWindow        dialog 268
//   DipSwitchWindow        dialog 312
//   QtSheetFactory         the sheets without pages with their windows (the
//                          base of PelvoranSheetFactory)
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QSize>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app_common/ui/qt/ui_qt.h"
#include "control/shell/shell.h"

namespace pelvoran {

// Makes a model's modeless window follow its ModelessWindow state.
class WindowFollower : public WindowEvents {
 public:
  WindowFollower(ModelessWindow& state, QWidget* window);
  ~WindowFollower() override;
  WindowFollower(const WindowFollower&) = delete;
  WindowFollower& operator=(const WindowFollower&) = delete;

 private:
  void WindowCreated() override {}
  void WindowDestroyed() override;
  void VisibilityChanged(bool visible) override;

  ModelessWindow& state_;
  QPointer<QWidget> window_;
  bool centred_ = false;
};

class StartupProgressWindow : public qzui::CBackgroundDialog {
  Q_OBJECT
 public:
  StartupProgressWindow(CStartupProgressDlg& model, QWidget* parent = nullptr);
  ~StartupProgressWindow() override;

 private:
  CStartupProgressDlg& model_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  std::unique_ptr<WindowFollower> follower_;
};

class AboutWindow : public QDialog {
  Q_OBJECT
 public:
  explicit AboutWindow(const std::string& fourPartVersion, QWidget* parent = nullptr);
  CAboutDlg& model() { return model_; }
  qzui::CAnimatedText* credits() const { return credits_; }
  // The key state (kMouse* bits) of a mouse event.
  static int KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void StartCredits();

  CAboutDlg model_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  QWidget* picture_ = nullptr;
  QWidget* creditsArea_ = nullptr;
  qzui::CAnimatedText* credits_ = nullptr;
};

class MainSetupWindow : public QDialog {
  Q_OBJECT
 public:
  MainSetupWindow(CMainSetupDlg& model, QWidget* parent = nullptr);
  ~MainSetupWindow() override;

 protected:
  // The close box and Escape only hide it.
  void reject() override;

 private:
  CMainSetupDlg& model_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  std::unique_ptr<WindowFollower> follower_;
};

class DipSwitchWindow : public QDialog {
  Q_OBJECT
 public:
  explicit DipSwitchWindow(QWidget* parent = nullptr);
};

// A sheet with its property sheet window, made when the sheet is created
// and centred on the screen.
template <class Sheet>
class QtSheet : public qzui::SheetWindowHost<Sheet> {
 public:
  QtSheet() : qzui::SheetWindowHost<Sheet>(QSize(360, 240)) {}
};

// A modeless dialog's window; its close box is the dialog's Close.
class ModelessDialogWindow : public QDialog {
  Q_OBJECT
 public:
  explicit ModelessDialogWindow(ModelessDialog& model);
  ~ModelessDialogWindow() override;

 protected:
  void reject() override { model_.Close(); }

 private:
  ModelessDialog& model_;
  std::unique_ptr<WindowFollower> follower_;
};

template <class Dialog>
class QtDialog : public Dialog {
 public:
  void Create() override {
    window_ = std::make_unique<ModelessDialogWindow>(*this);
    Dialog::Create();
  }
  QWidget* window() const { return window_.get(); }

 private:
  std::unique_ptr<ModelessDialogWindow> window_;
};

// The sheets and dialogs without pages, each with its window.
using QtSheetFactory = StandInSheetFactory<QtSheet, QtDialog>;

// The main dialog: its window, and the host of the CTest1Dlg model.
class MainDialogWindow : public QDialog, private MainDialogHost {
  Q_OBJECT
 public:
  // windows: where message boxes find the main window as their owner.
  MainDialogWindow(qz::KyrApi& kyr, qzui::Services ui, qzui::WindowRegistry& windows, const CTest1App& app,
                   SheetFactory& sheets, InvertedStandObjects inverted, std::string userSettingsPath = "micini.dat");
  ~MainDialogWindow() override;

  CTest1Dlg& model() { return model_; }
  StartupProgressWindow* progressWindow() const { return progress_; }
  MainSetupWindow* mainSetupWindow() const { return mainSetup_; }
  // Runs the start-up and then the dialog until it ends (other windows stay
  // usable). 0 when the start-up failed. The end of the session (the
  // application told to quit, SIGTERM or SIGHUP) closes it as its close box
  // does, whatever a page would keep.
  int DoModal();
  // The window-menu commands (the About entry), as the context menu offers them.
  const std::vector<std::pair<int, std::string>>& menuCommands() const { return menu_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void BuildControls();

  std::string WindowText() const override;
  void SetWindowText(const std::string& text) override;
  void SetProgramIcon() override;
  void EnableWindow(bool enabled) override;
  void SetTopmost(bool topmost) override;
  void CentreWindow() override;
  void AttachButton(qzui::ControlId id, const ButtonBitmapIds& bitmaps) override;
  void AddSystemMenuCommand(int command, const std::string& text) override;
  void AddTooltip(qzui::ControlId id, const std::string& text) override;
  void SendClose() override;
  void PostClose() override;
  void EndDialog() override;
  void RunAboutBox() override;
  void RunStageDipSwitchWarning() override;

  qzui::Services ui_;
  qzui::WindowRegistry& windows_;
  const CTest1App& app_;
  CTest1Dlg model_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  StartupProgressWindow* progress_ = nullptr;
  MainSetupWindow* mainSetup_ = nullptr;
  std::vector<std::pair<int, std::string>> menu_;
  QEventLoop* loop_ = nullptr;
  bool ended_ = false;
  // The end of the desktop session closes the window (SIGTERM, SIGHUP).
  std::unique_ptr<QObject> sessionEnd_;
  // A close asked while a box blocks the window, made once it is answered.
  std::unique_ptr<QObject> blockedClose_;
};

}  // namespace pelvoran
