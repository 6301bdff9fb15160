// The focus drive sheet on Qt: thin bindings of the control and setup pages
// and QtFocusSheet, the sheet with its window.
#pragma once

#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

#include "app_common/ui/qt/ui_qt.h"
#include "control/sheets/focus/focus_sheet.h"

namespace pelvoran {

// A control of the focus and nosepiece pages: made on parent at r, with id
// (none for 0).
template <class W>
W* Place(QWidget* parent, qzui::ControlId id, const QRect& r) {
  W* widget = new W(parent);
  widget->setGeometry(r);
  if (id != 0) qzui::SetControlId(widget, id);
  return widget;
}

// A push button that reports press and release; a release it never gets
// (hidden, focus or grab taken away) is reported as a lost capture.
class HoldButton : public QPushButton {
  Q_OBJECT
 public:
  explicit HoldButton(QWidget* parent = nullptr);
  std::function<void()> onPress;
  std::function<void()> onRelease;
  std::function<void()> onCaptureLost;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void Lost();
  bool held_ = false;
};

// The jog slider: press and release to the model, one page step per wheel
// message.
class FocusSliderWidget : public qzui::Trackbar {
  Q_OBJECT
 public:
  FocusSliderWidget(CFocusSlider& model, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  CFocusSlider& model_;
};

// The seven-segment position display.
class FocusDisplay : public QWidget {
  Q_OBJECT
 public:
  FocusDisplay(CZcontrol& page, QWidget* parent = nullptr);
  // Shows the page's position text.
  void Refresh();
  // Shows it and draws it at once (a new position from the stand).
  void ShowNow();
  const qzui::CSevenSegmentDisplay* figures() const { return figures_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  CZcontrol& page_;
  qzui::CSevenSegmentDisplay* figures_;
};

class FocusControlPageWidget : public QWidget {
  Q_OBJECT
 public:
  explicit FocusControlPageWidget(CZcontrol& page, QWidget* parent = nullptr);
  ~FocusControlPageWidget() override;
  FocusDisplay* display() const { return display_; }

 private:
  void ShowButtonIcons();

  CZcontrol& page_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  FocusDisplay* display_ = nullptr;
  HoldButton* up_ = nullptr;
  HoldButton* down_ = nullptr;
};

class FocusSetupPageWidget : public QWidget {
  Q_OBJECT
 public:
  explicit FocusSetupPageWidget(CZsetup2& page, QWidget* parent = nullptr);
  ~FocusSetupPageWidget() override;

 private:
  void ShowResults();

  CZsetup2& page_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  qzui::CTransparentBitmap* bitmaps_[2] = {nullptr, nullptr};
  qzui::CColorLabel* texts_[2] = {nullptr, nullptr};
};

// The focus sheet with its property sheet window, made hidden without a
// parent and centred on the screen.
class QtFocusSheet : public qzui::SheetWindowHost<CZsheet> {
 public:
  QtFocusSheet();
  ~QtFocusSheet() override;

 protected:
  void AddSheetPage(qzui::PropertyPage* page, const std::string& caption) override;
  void OnWindowMade() override;

 private:
  QMetaObject::Connection appState_;
};

}  // namespace pelvoran
