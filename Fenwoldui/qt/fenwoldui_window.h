// The save-and-restore frame on Qt: menus (normal or expert), toolbar,
// status bar and the list of stored objects, showing a CFenwolduiView.
// The placement and the toolbar state are kept in the program's settings;
// command states follow the view (the availability flag is re-read every
// 250 ms, as the poller writes it from its own thread).
#pragma once

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Fenwoldui/fenwoldui_strings.h"
#include "Fenwoldui/fenwoldui_view.h"

class QAction;
class QTreeWidget;

namespace fenwoldui {

class FenwolduiMainWindow : public QMainWindow {
 public:
  FenwolduiMainWindow(CFenwolduiView& view, const FrameChoice& frame, ScreenSettings& settings,
                      ScreenSettings& toolbarSettings, QWidget* parent = nullptr);
  ~FenwolduiMainWindow() override;

  // Shows the program's help at a context: the "?" menu's Help Topics, the
  // toolbar's "?" and F1 (the window's context, kHelpContext).
  void SetHelp(std::function<void(std::int32_t)> help) { help_ = std::move(help); }
  static constexpr std::int32_t kHelpContext = 128;
  QAction* helpAction() const { return helpAction_; }
  // Asks for a file to import; empty when cancelled.
  void SetImportAsker(std::function<std::string()> ask) { askImport_ = std::move(ask); }
  // Carries out a command as a menu, the toolbar or a key would (when it is
  // enabled there).
  void RunCommand(int command);
  // The context menu's choice.
  void RunContextCommand(int command);
  void ShowHelp();
  void ImportDropped(const std::vector<std::string>& paths);

  QTreeWidget* list() const { return list_; }
  QAction* commandAction(int command) const;
  std::vector<QAction*> saveActions() const { return saveActions_; }
  void RefreshAll();
  void RefreshCommands();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenusAndToolbar(bool expert);
  void BuildList();
  void RefreshRows();
  void FitColumns();
  void ShowContextMenu(const QPoint& position);
  // True when the settings gave the placement.
  bool RestorePlacement();
  void PlaceFirstTime();
  int CellWidth(int column, int row) const;
  static int height0() { return 320; }
  void SavePlacement();
  void StoreColumnWidths();
  QAction* MakeAction(int command, const QString& text, int picture);
  QString Text(std::int32_t id) const;

  const qzui::BuiltInStringTable strings_ = MakeFenwolduiStrings();
  CFenwolduiView& view_;
  ScreenSettings& settings_;
  ScreenSettings& toolbarSettings_;
  std::function<std::string()> askImport_;
  std::function<void(std::int32_t)> help_;
  QAction* helpAction_ = nullptr;
  QTreeWidget* list_ = nullptr;
  class QToolBar* toolbar_ = nullptr;
  std::map<int, QAction*> actions_;
  std::vector<QAction*> saveActions_;
  QTimer refresh_;
  QString shownStatus_;
  bool placementSaved_ = false;
};

}  // namespace fenwoldui
