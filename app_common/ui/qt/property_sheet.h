// A modeless property sheet window for a PropertySheetModel: a top-level
// dialog window without parent (caption and close box, no minimise or
// maximise box), created hidden, with a tab per page. The model
// decides everything (see property_sheet_model.h); this window builds a
// page's widget when the model makes the page's window, shows the active
// one, and turns the close box into PropertySheetModel::Close (hide only);
// Escape closes it as the close box does, as it closes any dialog; F1
// asks for the help of the page shown (help_key.h).
#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <string>

#include "app_common/ui/property_sheet_model.h"

class QStackedWidget;
class QTabBar;

namespace qzui {

class PropertySheetWindow : public QWidget, private SheetWindowEvents {
  Q_OBJECT
 public:
  // Builds a page's widget (its binding included) when its window is made.
  using PageFactory = std::function<QWidget*(PropertyPage&)>;

  explicit PropertySheetWindow(PropertySheetModel& model);
  ~PropertySheetWindow() override;

  // Adds the page to the model with the factory that builds its widget.
  void AddPage(PropertyPage* page, const std::string& caption, PageFactory factory);
  QWidget* PageWidget(const PropertyPage* page) const;
  QTabBar* Tabs() const { return tabs_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void PageWindowCreated(PropertyPage& page) override;
  void PageWindowDestroyed(PropertyPage& page) override;
  void ActivePageChanged(PropertyPage* page) override;
  void PagesChanged() override;
  void VisibilityChanged(bool visible) override;
  void TitleChanged(const std::string& title) override;
  void SyncTabs();
  // The page `step` pages from the active one chosen as the user's click.
  void StepPage(int step);

  PropertySheetModel& model_;
  QTabBar* tabs_;
  QStackedWidget* stack_;
  std::map<const PropertyPage*, PageFactory> factories_;
  std::map<const PropertyPage*, QWidget*> widgets_;
};

}  // namespace qzui
