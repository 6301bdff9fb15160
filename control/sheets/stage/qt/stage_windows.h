// The stage sheet's Qt bindings: the map drawing painter, the map and
// position window widgets, the two pages, the scan region and stage
// properties dialogs and QtStageSheet (the sheet with its window).
#pragma once

#include <QDialog>
#include <QImage>
#include <QMap>
#include <QWidget>

#include <memory>

#include "control/sheets/motion_light_qt/sheet_widgets.h"
#include "control/sheets/stage/stage_position_window.h"
#include "control/sheets/stage/stage_sheet.h"

class QPushButton;

namespace pelvoran {

// Paints a map drawing (bitmaps with their magenta transparent).
void PaintMapDrawing(QPainter& painter, const MapDrawing& ops, const QColor& windowText);

class StageMapWidget : public QWidget {
  Q_OBJECT
 public:
  StageMapWidget(CStageMapWnd& map, QWidget* parent);
  ~StageMapWidget() override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  CStageMapWnd& map_;
};

class StageControlPageWidget : public BoundPage {
  Q_OBJECT
 public:
  explicit StageControlPageWidget(CStageCtl& page, QWidget* parent = nullptr);
  ~StageControlPageWidget() override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void ShowDigits();
  CStageCtl& page_;
  qzui::CSevenSegmentDisplay* digitsX_;
  qzui::CSevenSegmentDisplay* digitsY_;
};

class StageSetupPageWidget : public BoundPage {
  Q_OBJECT
 public:
  explicit StageSetupPageWidget(CStageSetup& page, QWidget* parent = nullptr);
};

class ScanRegionWindow : public QDialog {
  Q_OBJECT
 public:
  ScanRegionWindow(CScanRegionDlg& model, QWidget* parent = nullptr);
  ~ScanRegionWindow() override;

 protected:
  void accept() override;
  void reject() override;

 private:
  void ShowButton();
  CScanRegionDlg& model_;
  QPushButton* button_;
  std::unique_ptr<qzui::ControlBinding> binding_;
};

class StagePropertiesWindow : public QDialog {
  Q_OBJECT
 public:
  StagePropertiesWindow(CStagePropertiesDlg& model, QWidget* parent = nullptr);
  ~StagePropertiesWindow() override;

 protected:
  void accept() override;
  void reject() override;

 private:
  CStagePropertiesDlg& model_;
  std::unique_ptr<qzui::ControlBinding> binding_;
};

class QtStageSheet : public QtPagedSheet<CStageSheet>, private StageDialogRunner {
 public:
  QtStageSheet();

 protected:
  QWidget* MakePageWidget(qzui::PropertyPage& page) override;

 private:
  void RunScanRegion(CScanRegionDlg& dialog) override;
  void RunStageProperties(CStagePropertiesDlg& dialog) override;
  // F1 in the dialog: its help.
  void AnswerHelpKey(QWidget& window, std::int32_t context);
};

// The stage position window: a CStagePosWnd on a widget, its timer on the
// services' timers.
class StagePositionWidget : public QWidget {
  Q_OBJECT
 public:
  StagePositionWidget(qz::KyrApi& kyr, qzui::Timers& timers, QWidget* parent = nullptr);
  ~StagePositionWidget() override;
  CStagePosWnd& model() { return model_; }
  // WM_CREATE on the widget's current client area.
  void Start();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  CStagePosWnd model_;
  bool started_ = false;
};

}  // namespace pelvoran
