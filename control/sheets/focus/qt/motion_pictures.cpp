/*
 * Draws the small pictures of the motion sheets in code, chosen by numeric id. Icon ids lead to a
 * triangle image that MotionIcon wraps for buttons, while bitmap ids give result marks, objective
 * pictures and their masks. Unknown ids give a null image or empty icon, so callers need no check
 * of their own.
 */
#include "control/sheets/focus/qt/motion_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pelvoran {

namespace {

// The fill is needed because a new QImage holds uninitialised pixels.
QImage Blank(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// With a bar the tip draws back to leave a gap: pointing up, it moves from y 5 to 9 while the bar
// fills rows 2 to 5. Pressed only changes the colour.
QImage Triangle(bool up, bool pressed, bool bar) {
  QImage image = Blank(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fill = pressed ? QColor(0, 160, 0) : QColor(0, 0, 0);
  QPainterPath path;
  if (up) {
    path.moveTo(16, bar ? 9 : 5);
    path.lineTo(28, 27);
    path.lineTo(4, 27);
  } else {
    path.moveTo(4, 5);
    path.lineTo(28, 5);
    path.lineTo(16, bar ? 23 : 27);
  }
  path.closeSubpath();
  p.fillPath(path, fill);
  if (bar) p.fillRect(up ? QRect(4, 2, 24, 4) : QRect(4, 26, 24, 4), fill);
  return image;
}

}  // namespace

QImage MotionIconImage(int iconId) {
  // The pressed ids do not run parallel to the released ones: 294 pairs with 297 and 295 with 296.
  switch (iconId) {
    case 294: return Triangle(true, false, false);
    case 297: return Triangle(true, true, false);
    case 295: return Triangle(false, false, false);
    case 296: return Triangle(false, true, false);
    case 8002: return Triangle(true, false, true);
    case 8003: return Triangle(true, true, true);
    case 8004: return Triangle(false, false, true);
    case 8005: return Triangle(false, true, true);
    default: return QImage();
  }
}

QIcon MotionIcon(int iconId) {
  const QImage image = MotionIconImage(iconId);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QImage MotionBitmap(int bitmapId) {
  switch (bitmapId) {
    case 166: {
      QImage image = Blank(16, 16);
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(QColor(0, 160, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygon({QPoint(2, 8), QPoint(6, 13), QPoint(14, 3)}));
      return image;
    }
    case 777: {
      QImage image = Blank(16, 16);
      QPainter p(&image);
      p.fillRect(QRect(6, 1, 4, 10), QColor(220, 0, 0));
      p.fillRect(QRect(6, 12, 4, 3), QColor(220, 0, 0));
      return image;
    }
    case 285:
    case 287: {
      // An objective seen from the side; the marked one carries a red frame.
      QImage image(20, 16, QImage::Format_RGB32);
      image.fill(QColor(255, 0, 255));
      QPainter p(&image);
      p.fillRect(QRect(6, 1, 8, 3), QColor(90, 90, 90));
      p.fillRect(QRect(5, 4, 10, 7), QColor(170, 170, 170));
      p.fillRect(QRect(7, 11, 6, 3), QColor(120, 120, 120));
      p.fillRect(QRect(5, 7, 10, 1), bitmapId == 287 ? QColor(200, 0, 0) : QColor(0, 0, 160));
      if (bitmapId == 287) {
        p.setPen(QColor(200, 0, 0));
        // A one-pixel pen draws one pixel beyond the rectangle's size, so 17 by 15 covers 18 by 16
        // pixels, the same area as mask 288.
        p.drawRect(QRect(1, 0, 17, 15));
      }
      return image;
    }
    case 286:
    case 288: {
      QImage mask(20, 16, QImage::Format_RGB32);
      mask.fill(Qt::white);
      QPainter p(&mask);
      // Black covers the extent of the matching picture: with the frame for 288, otherwise columns
      // 5 to 14 and rows 1 to 13, the bounds of the objective's three blocks.
      p.fillRect(bitmapId == 288 ? QRect(1, 0, 18, 16) : QRect(5, 1, 10, 13), Qt::black);
      return mask;
    }
    default: return QImage();
  }
}

// Same shape as bitmap 777 in a brighter red; row 11 stays clear between stem and dot.
QImage IcMismatchBitmap() {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  p.fillRect(QRect(6, 1, 4, 10), QColor(255, 0, 0));
  p.fillRect(QRect(6, 12, 4, 3), QColor(255, 0, 0));
  return image;
}

}  // namespace pelvoran
