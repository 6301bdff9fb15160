// Helpers of the inverted stand's page windows: dialog-unit layout, placing
// controls, and painting a page's decor (label colours, pictures, LEDs,
// slider colours) on its widgets.
#pragma once

#include <QImage>
#include <QLabel>
#include <QRect>
#include <QWidget>

#include <map>

#include "app_common/procedure_pages/page_decor.h"
#include "app_common/ui/qt/ui_qt.h"

namespace qz::qt {

// Makes the pictures of these pages loadable by bitmap id.
void InitProcedurePageResources();

// A rectangle of the dialogs' layouts in dialog units (MS Sans Serif 8:
// 1.5 pixels across, 1.625 down) in pixels.
QRect Dlu(int x, int y, int w, int h);

template <class W>
W* Place(QWidget* parent, qzui::ControlId id, const QRect& r) {
  W* widget = new W(parent);
  widget->setGeometry(r);
  if (id != 0) qzui::SetControlId(widget, id);
  return widget;
}

template <class Slider>
Slider* PlaceSlider(QWidget* parent, qzui::ControlId id, Qt::Orientation orientation, const QRect& r) {
  auto* slider = new Slider(orientation, parent);
  slider->setGeometry(r);
  qzui::SetControlId(slider, id);
  return slider;
}

// A static text of the layout (no control id).
QLabel* PlaceText(QWidget* parent, const char* text, const QRect& r);
// A push button that stays pressed (a push-like check box or radio button).
QWidget* PlacePushLike(QWidget* parent, qzui::ControlId id, const QRect& r);

// The images of an image-list bitmap, `width` pixels each, with the mask
// colour transparent.
QList<QPixmap> SplitImageList(const QImage& bitmap, int width, qzui::ColorRef mask);

// Paints a PageDecor on the widgets added to it and follows its changes.
class DecorBinding {
 public:
  explicit DecorBinding(PageDecor& decor);
  ~DecorBinding();
  DecorBinding(const DecorBinding&) = delete;
  DecorBinding& operator=(const DecorBinding&) = delete;

  // A CColorLabel, CTransparentBitmap, CLedStatic or CColorSlider; shows
  // the decor's state at once.
  void Add(qzui::ControlId id, QWidget* widget);

 private:
  void Apply(qzui::ControlId id);

  PageDecor& decor_;
  std::map<qzui::ControlId, QWidget*> widgets_;
};

}  // namespace qz::qt
