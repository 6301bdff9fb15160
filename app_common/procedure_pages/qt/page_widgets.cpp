/*
 * Shared helpers for the page windows: they register the picture resources, convert dialog units,
 * place simple controls and cut image lists apart. DecorBinding links a PageDecor to widgets: Add
 * records a widget under an id and paints it, and the decor's listener repaints it through the
 * same Apply when that id changes.
 */
#include "app_common/procedure_pages/qt/page_widgets.h"

#include <QPushButton>

// Outside any namespace, as the resource initialiser needs.
static void InitProcedurePageResourcesOnce() { Q_INIT_RESOURCE(procedure_pages_resources); }

namespace qz::qt {

// The static local makes the registration run once, however many pages and sheets call this.
void InitProcedurePageResources() {
  static const bool done = (InitProcedurePageResourcesOnce(), true);
  (void)done;
}

// Multiplies before dividing and drops the fraction: 41 across gives 61, 100 down gives 162.
QRect Dlu(int x, int y, int w, int h) { return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8); }

QLabel* PlaceText(QWidget* parent, const char* text, const QRect& r) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setGeometry(r);
  return label;
}

QWidget* PlacePushLike(QWidget* parent, qzui::ControlId id, const QRect& r) {
  auto* button = Place<QPushButton>(parent, id, r);
  button->setCheckable(true);
  button->setAutoDefault(false);
  return button;
}

// A null bitmap or a width below 1 gives an empty list. Columns left over at the right are
// dropped: 79 pixels at width 19 give 4 images.
QList<QPixmap> SplitImageList(const QImage& bitmap, int width, qzui::ColorRef mask) {
  QList<QPixmap> images;
  if (bitmap.isNull() || width <= 0) return images;
  // ARGB32 gives every pixel the 32-bit layout the QRgb cast below relies on, and an alpha to
  // clear.
  QImage argb = bitmap.convertToFormat(QImage::Format_ARGB32);
  const QRgb maskColor = qRgb(qzui::RedOf(mask), qzui::GreenOf(mask), qzui::BlueOf(mask));
  for (int y = 0; y < argb.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (maskColor & 0xFFFFFF)) line[x] = 0;
  }
  for (int x = 0; x + width <= argb.width(); x += width) images << QPixmap::fromImage(argb.copy(x, 0, width, argb.height()));
  return images;
}

DecorBinding::DecorBinding(PageDecor& decor) : decor_(decor) {
  decor_.SetListener([this](qzui::ControlId id) { Apply(id); });
}

// The listener holds this, so it must not outlive the binding.
DecorBinding::~DecorBinding() { decor_.SetListener({}); }

void DecorBinding::Add(qzui::ControlId id, QWidget* widget) {
  widgets_[id] = widget;
  Apply(id);
}

void DecorBinding::Apply(qzui::ControlId id) {
  auto it = widgets_.find(id);
  // The decor may report ids that have no widget here.
  if (it == widgets_.end()) return;
  QWidget* w = it->second;
  if (auto* label = qobject_cast<qzui::CColorLabel*>(w)) {
    label->SetTextColor(decor_.TextColor(id));
  } else if (auto* picture = qobject_cast<qzui::CTransparentBitmap*>(w)) {
    const int bitmap = decor_.Picture(id);
    // Bitmap 0 means no picture, and a null image is set.
    picture->SetBitmap(bitmap != 0 ? qzui::LoadBitmapImage(bitmap) : QImage());
  } else if (auto* led = qobject_cast<qzui::CLedStatic*>(w)) {
    const qzui::LedSetting s = decor_.Led(id);
    led->SetLed(s.colour, s.state, s.shape);
  } else if (auto* slider = qobject_cast<qzui::CColorSlider*>(w)) {
    const SliderColors c = decor_.Slider(id);
    // A default colour leaves that part of the slider as it is.
    if (c.channel != qzui::kDefaultColor) slider->SetChannelColor(c.channel);
    if (c.selection != qzui::kDefaultColor) slider->SetSelectionColor(c.selection);
    if (c.thumb != qzui::kDefaultColor) slider->SetThumbColor(c.thumb);
  }
}

}  // namespace qz::qt
