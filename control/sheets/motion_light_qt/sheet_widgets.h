// Shared parts of the sheets' Qt bindings: a component sheet with a
// property sheet window whose pages get their widgets from the sheet,
// placing controls by id, and centring a window.
#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QSize>
#include <QWidget>

#include <memory>
#include <string>
#include <type_traits>

#include "app_common/ui/qt/ui_qt.h"
#include "control/sheets/motion_light_qt/motion_light_pictures.h"

namespace pelvoran {

template <class W>
W* PlaceControl(QWidget* parent, qzui::ControlId id, int x, int y, int w, int h, const char* text = nullptr) {
  auto* widget = new W(parent);
  if (text != nullptr) {
    if constexpr (std::is_base_of_v<QGroupBox, W>) {
      widget->setTitle(QString::fromUtf8(text));
    } else if constexpr (std::is_base_of_v<QLabel, W> || std::is_base_of_v<QAbstractButton, W>) {
      widget->setText(QString::fromUtf8(text));
    }
  }
  widget->setGeometry(x, y, w, h);
  if (id != 0) qzui::SetControlId(widget, id);
  return widget;
}

template <class Slider>
Slider* PlaceSliderControl(QWidget* parent, qzui::ControlId id, int x, int y, int w, int h) {
  auto* slider = new Slider(Qt::Vertical, parent);
  slider->setGeometry(x, y, w, h);
  qzui::SetControlId(slider, id);
  return slider;
}

// A page widget bound to its page's control view.
class BoundPage : public QWidget {
  Q_OBJECT
 public:
  explicit BoundPage(QWidget* parent = nullptr) : QWidget(parent) {}
  ~BoundPage() override;
  // Binds the view to the children with ids; call once they exist.
  void Bind(qzui::ControlView& view);
  qzui::ControlBinding* binding() const { return binding_.get(); }

 private:
  std::unique_ptr<qzui::ControlBinding> binding_;
};

// A sheet model (with a virtual AddSheetPage) and its window; the window is
// made with the sheet so that pages added in its set-up get widgets.
template <class Sheet>
class QtPagedSheet : public qzui::SheetWindowHost<Sheet> {
 public:
  QtPagedSheet() : qzui::SheetWindowHost<Sheet>(QSize(360, 240)) {
    InitMotionLightPictures();
    this->MakeWindow();
  }

 protected:
  void AddSheetPage(qzui::PropertyPage* page, const std::string& caption) override {
    this->MakeWindow().AddPage(page, caption, [this](qzui::PropertyPage& p) { return MakePageWidget(p); });
  }
  virtual QWidget* MakePageWidget(qzui::PropertyPage& page) = 0;
};

}  // namespace pelvoran
