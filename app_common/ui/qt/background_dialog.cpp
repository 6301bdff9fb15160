/*
 * Paints a bitmap behind a dialog's controls. SetBackground loads it into a CDibImage; paintEvent
 * then asks PlanBackground for the rectangles of the current mode and stretches the whole image
 * onto each, or leaves painting to QDialog when no image is loaded. Sliders are told to fill their
 * own background when the image is set, when the dialog is shown and when a child is polished, so
 * sliders added later are reached too.
 */
#include "app_common/ui/qt/background_dialog.h"

#include <QAbstractSlider>
#include <QChildEvent>
#include <QPainter>

#include "app_common/ui/qt/qt_basics.h"

namespace qzui {

void CDibImage::StretchDraw(QPainter& painter, int x, int y, int width, int height) const {
  if (image_.isNull()) return;
  painter.drawImage(QRect(x, y, width, height), image_);
}

void CDibImage::Draw(QPainter& painter, int x, int y) const { StretchDraw(painter, x, y, Width(), Height()); }

bool CDibImage::LoadResource(int bitmapId) { return CreateFromImage(LoadBitmapImage(bitmapId)); }

bool CDibImage::CreateFromImage(const QImage& image) {
  // Emptied first, so a null image leaves nothing of the previous one behind.
  image_ = QImage();
  palette_.clear();
  bitCount_ = 0;
  if (image.isNull()) return false;
  const int colours = image.colorCount();
  if (colours > 0 && colours <= 256) {
    // 2 colours take 1 bit, 3 to 16 take 4, 17 to 256 take 8.
    bitCount_ = colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
    image_ = image.convertToFormat(QImage::Format_Indexed8);
    const QList<QRgb> table = image_.colorTable();
    // The palette has its full size whatever the table holds: 20 colours make 8 bits and 256
    // entries, the last 236 black.
    palette_.assign(std::size_t{1} << bitCount_, kBlack);
    for (int i = 0; i < table.size() && i < static_cast<int>(palette_.size()); ++i) {
      palette_[static_cast<std::size_t>(i)] = Rgb(qRed(table[i]), qGreen(table[i]), qBlue(table[i]));
    }
  } else {
    bitCount_ = 24;
    image_ = image.convertToFormat(QImage::Format_RGB888);
  }
  return !image_.isNull();
}

CBackgroundDialog::CBackgroundDialog(QWidget* parent) : QDialog(parent) {}

bool CBackgroundDialog::SetBackground(int bitmapId, int mode) {
  mode_ = mode;
  const bool ok = image_.LoadResource(bitmapId);
  KeepTrackbarBackgrounds();
  update();
  return ok;
}

void CBackgroundDialog::SetBackgroundMode(int mode) {
  mode_ = mode;
  update();
}

void CBackgroundDialog::KeepTrackbarBackgrounds() {
  if (!image_.IsLoaded()) return;
  for (QAbstractSlider* s : findChildren<QAbstractSlider*>()) s->setAutoFillBackground(true);
}

void CBackgroundDialog::showEvent(QShowEvent* e) {
  KeepTrackbarBackgrounds();
  QDialog::showEvent(e);
}

void CBackgroundDialog::childEvent(QChildEvent* e) {
  if (e->type() == QEvent::ChildPolished) KeepTrackbarBackgrounds();
  QDialog::childEvent(e);
}

void CBackgroundDialog::paintEvent(QPaintEvent* e) {
  if (!image_.IsLoaded()) {
    QDialog::paintEvent(e);
    return;
  }
  QPainter p(this);
  const BackgroundPlan plan = PlanBackground(mode_, width(), height(), image_.Width(), image_.Height());
  if (plan.eraseFirst) p.fillRect(rect(), palette().color(backgroundRole()));
  for (const Rect& r : plan.copies) image_.StretchDraw(p, r.left, r.top, r.Width(), r.Height());
}

}  // namespace qzui
