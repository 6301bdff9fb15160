// The updater's frame window on Qt: menu, toolbar, the module list as a
// report list, and the status bar with its connection pane, all showing
// the page models of a JorvektProgram. Only user actions reach the models.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

#include "firmware_update/app/jorvekt_program.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QTreeWidget;

namespace jorvekt {

// Pane 4 of the status bar: the plug joined while the stand answers.
class ConnectionPane : public QWidget {
 public:
  static constexpr int kWidth = 14;
  explicit ConnectionPane(const MainFrame& frame, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(kWidth, kWidth); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const MainFrame& frame_;
};

// Dialog 100.
class AboutDialog : public QDialog {
 public:
  AboutDialog(const JorvektProgram::AboutTexts& texts, QWidget* parent = nullptr);
};

class JorvektMainWindow : public QMainWindow {
 public:
  explicit JorvektMainWindow(JorvektProgram& program, QWidget* parent = nullptr);
  ~JorvektMainWindow() override;

  // Shows the program's help at a context: Help > Help Topics and F1 (the
  // window's context, kHelpContext).
  void SetHelp(std::function<void(std::int32_t)> help) { help_ = std::move(help); }
  static constexpr std::int32_t kHelpContext = 128;
  QAction* helpAction() const { return helpAction_; }
  // Asks for a package file; empty when the user cancelled.
  void SetOpenFileAsker(std::function<std::string()> ask) { askOpenFile_ = std::move(ask); }
  // Carries out a command as the menu, the toolbar or a key would.
  void RunCommand(int command);

  QTreeWidget* list() const { return list_; }
  ConnectionPane* connectionPane() const { return pane_; }
  QAction* commandAction(int command) const;
  // Shows the models' state (rows, title, pane, command states).
  void RefreshAll();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenusAndToolbar();
  void BuildList();
  void BuildStatusBar();
  void RefreshRows();
  void RefreshFrame();
  void RefreshCommands();
  void RefreshRecentFiles();
  void OnUserSelection();
  void ShowContextMenu(const QPoint& position);
  void OpenPackage();
  void ShowAbout();
  void ShowHelp();

  JorvektProgram& program_;
  std::function<std::string()> askOpenFile_;
  QTreeWidget* list_ = nullptr;
  ConnectionPane* pane_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QAction* startAction_ = nullptr;
  QAction* openAction_ = nullptr;
  QAction* notesAction_ = nullptr;
  QAction* aboutAction_ = nullptr;
  QAction* helpAction_ = nullptr;
  std::function<void(std::int32_t)> help_;
  std::array<QAction*, RecentFileList::kSize> recentActions_{};
  QAction* recentSeparator_ = nullptr;
  std::array<QIcon, 8> listImages_;
  bool refreshing_ = false;
};

}  // namespace jorvekt
