// The tube sheet and the tube optic and Information dialogs on Qt: thin
// bindings of their models.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

#include <QToolButton>

#include "app_common/ui/qt/ui_qt.h"
#include "control/sheets/tube/tube_dialogs.h"
#include "control/sheets/tube/tube_sheet.h"

#include <QTableWidget>

namespace pelvoran {

// A modeless dialog's window following its ModelessWindow state; the close
// box is the dialog's Close.
class TubeDialogWindow : public QDialog, private WindowEvents {
  Q_OBJECT
 public:
  TubeDialogWindow(ModelessDialog& model, qzui::ControlView& view);
  ~TubeDialogWindow() override;
  // Binds the children once they are placed.
  void Bind();

 protected:
  void reject() override { model_.Close(); }

 private:
  void WindowCreated() override {}
  void WindowDestroyed() override { hide(); }
  void VisibilityChanged(bool visible) override;

  ModelessDialog& model_;
  qzui::ControlView& view_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  bool placed_ = false;
};

class QtTubeOpticDlg : public CTubeOpticDlg {
 public:
  ~QtTubeOpticDlg() override;
  void Create() override;
  QWidget* window() const { return window_.get(); }

 private:
  std::unique_ptr<TubeDialogWindow> window_;
};

class QtTubeInfoDlg : public CTubeInfoDlg {
 public:
  ~QtTubeInfoDlg() override;
  void Create() override;
  QWidget* window() const { return window_.get(); }
  QTableWidget* list() const { return list_; }

 private:
  void ShowList();
  std::unique_ptr<TubeDialogWindow> window_;
  QPointer<QTableWidget> list_;
  std::vector<std::string> shownColumns_;  // what the table shows
  std::vector<Row> shownRows_;
};

// A tab row shown as buttons in rows of `columns` (the toolkit's tab row
// keeps one row): follows the view's lines, images, selection and enabled
// state, and reports a click as the user's selection.
class ButtonGrid : public QWidget, private qzui::ControlObserver {
 public:
  // images: the icons the lines' image indexes name, asked at every change.
  ButtonGrid(qzui::ControlView& view, qzui::ControlId id, int columns, int rowHeight, const QRect& r,
             QWidget* parent, std::function<QList<QIcon>()> images = {});
  ~ButtonGrid() override;

 private:
  void ControlChanged(qzui::ControlId id, qzui::Aspect aspect) override;
  void Rebuild();
  qzui::ControlView& view_;
  qzui::ControlId id_;
  int columns_;
  int rowHeight_;
  std::function<QList<QIcon>()> images_;
  std::vector<QToolButton*> buttons_;
};

// The 16 x 16 tab icons of the tube control page, drawn in code by their
// bitmap id (262, 272, 274, 276, 277, 278, 280), the mask applied.
QIcon TubeIcon(int bitmap);

// The tube sheet with its property sheet window; each page's widget is
// built when the page's window is made.
class QtTubeSheet : public qzui::SheetWindowHost<CTUBEsheet> {
 public:
  QtTubeSheet() : SheetWindowHost(QSize(500, 360)) {}

 protected:
  void AddSheetPage(TubePage* page, const std::string& caption) override;
};

}  // namespace pelvoran
