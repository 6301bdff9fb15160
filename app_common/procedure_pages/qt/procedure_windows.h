// The procedure change-over sheet on Qt: thin bindings of the method tabs,
// the procedure selection page, the preferred objective page and the
// sheet. Each binds its model's control view and decor; user actions go to
// the model, which decides everything.
#pragma once

#include <QWidget>

#include <array>
#include <memory>

#include "app_common/procedure_pages/procedure_pages.h"
#include "app_common/procedure_pages/qt/page_widgets.h"
#include "app_common/ui/qt/ui_qt.h"

namespace qz::qt {

class MethodTabWidget : public QWidget {
  Q_OBJECT
 public:
  explicit MethodTabWidget(ProcedureMethodTab& tab, QWidget* parent = nullptr);
  ~MethodTabWidget() override;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  ProcedureMethodTab& tab_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  std::unique_ptr<DecorBinding> decor_;
};

// The page's tab control: a click asks the page model, which selects.
class MethodTabCtrl : public qzui::CHotTabCtrl {
  Q_OBJECT
 public:
  explicit MethodTabCtrl(MethodTabControl& model, QWidget* parent = nullptr);
  ~MethodTabCtrl() override;
  // Follows the model: tabs, colours and the selection.
  void Sync();
  void AttachTab(int index, QWidget* child) { children_[static_cast<std::size_t>(index)] = child; }
  void UserClickTab(int index) override;

 private:
  MethodTabControl& model_;
  std::array<QWidget*, kMethodCount> children_{};
};

class ProcedureSelectionPageWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ProcedureSelectionPageWidget(CUJO2ProcedureSwitchPPage1& page, QWidget* parent = nullptr);
  ~ProcedureSelectionPageWidget() override;
  MethodTabCtrl* tabCtrl() const { return tabs_; }
  MethodTabWidget* tabWidget(int n) const { return tabWidgets_[static_cast<std::size_t>(n - 1)]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CUJO2ProcedureSwitchPPage1& page_;
  MethodTabCtrl* tabs_ = nullptr;
  std::array<MethodTabWidget*, kMethodCount> tabWidgets_{};
  QWidget* combo_ = nullptr;
  std::unique_ptr<qzui::ControlBinding> binding_;
  std::unique_ptr<DecorBinding> decor_;
};

class PreferredObjectivePageWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PreferredObjectivePageWidget(CUJO2ProcedureSwitchPPage2& page, QWidget* parent = nullptr);
  ~PreferredObjectivePageWidget() override;

 private:
  std::unique_ptr<qzui::ControlBinding> binding_;
  std::unique_ptr<DecorBinding> decor_;
};

// The sheet's window; make it before the sheet model's Create, so that the
// page windows the model makes get their widgets.
class ProcedureSheetWindow : public qzui::PropertySheetWindow {
  Q_OBJECT
 public:
  explicit ProcedureSheetWindow(CUJO2ProcedureSwitchPS& sheet);
  ProcedureSelectionPageWidget* page1Widget() const;
  PreferredObjectivePageWidget* page2Widget() const;

 private:
  CUJO2ProcedureSwitchPS& sheet_;
};

}  // namespace qz::qt
