/*
 * Paints the program's small pictures at run time, so no image files are needed. Each public
 * function starts from a transparent pixmap, opens a painter on it and composes the picture from
 * the shared drawing helpers or from direct strokes. The helpers work in a 16 by 16 grid and leave
 * their pen and brush set on the painter, so whoever draws next must choose its own.
 */
#include "Fenwoldui/qt/fenwoldui_pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace fenwoldui {

namespace {

// A new QPixmap has undefined content, so it is cleared before anything is painted on it.
QPixmap Blank(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A small microscope: base, pillar, arm, tube and stage, in a 16 grid.
void DrawMicroscope(QPainter& p, const QColor& body) {
  p.setPen(QPen(body.darker(160), 1));
  p.setBrush(body);
  p.drawRect(3, 13, 10, 2);              // base
  p.drawRect(10, 5, 2, 8);               // pillar
  p.drawRect(5, 9, 6, 1);                // stage
  // Only the tube is tilted. The saved state is restored before the arm is drawn, or the arm would
  // be shifted and turned with it.
  p.save();
  p.translate(7, 6);
  p.rotate(-25);
  p.drawRect(-1, -5, 3, 8);              // tube
  p.restore();
  p.drawLine(8, 4, 11, 6);               // arm
}

void DrawGlobe(QPainter& p, const QRectF& box) {
  p.setPen(QPen(QColor(0, 70, 140), 1));
  p.setBrush(QColor(90, 160, 230));
  p.drawEllipse(box);
  p.setBrush(Qt::NoBrush);
  // Taking 0.3 of the width from both sides leaves an ellipse of 0.4 as the meridian: in a box 13
  // wide, 5.2.
  p.drawEllipse(box.adjusted(box.width() * 0.3, 0, -box.width() * 0.3, 0));
  p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
}

void DrawCheck(QPainter& p) {
  p.setPen(QPen(QColor(0, 150, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath tick;
  tick.moveTo(3, 8);
  tick.lineTo(6.5, 12);
  tick.lineTo(13, 3.5);
  // drawPath also fills with the current brush; the tick stays a mere stroke because a fresh
  // painter has none.
  p.drawPath(tick);
}

void DrawCross(QPainter& p, const QColor& colour) {
  p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(4, 4), QPointF(12, 12));
  p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

}  // namespace

// An index outside the cases gives a fully transparent picture.
QPixmap RowPicture(int index) {
  QPixmap pixmap = Blank(16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (index) {
    case 0:  // SDK: microscope with globe
      DrawMicroscope(p, QColor(120, 120, 130));
      // Drawn second so that it lies over the microscope, in the upper left corner.
      DrawGlobe(p, QRectF(0.5, 0.5, 7, 7));
      break;
    case 1:
      DrawMicroscope(p, QColor(120, 120, 130));
      break;
    case 2:
      DrawGlobe(p, QRectF(1.5, 1.5, 13, 13));
      break;
    case 3:
      DrawCheck(p);
      break;
    case 4:
      DrawCross(p, QColor(210, 0, 0));
      break;
    default:
      break;
  }
  return pixmap;
}

QPixmap ToolbarPicture(int index) {
  QPixmap pixmap = Blank(16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (index) {
    case kToolImport: {  // a folder with an arrow into it
      p.setPen(QColor(150, 110, 0));
      p.setBrush(QColor(240, 200, 80));
      p.drawRect(QRectF(1.5, 6.5, 13, 8));
      p.drawRect(QRectF(1.5, 4.5, 5, 2));
      p.setPen(QPen(QColor(0, 90, 180), 2));
      p.drawLine(QPointF(9, 1), QPointF(9, 8));
      p.drawLine(QPointF(6, 5.5), QPointF(9, 8.5));
      p.drawLine(QPointF(12, 5.5), QPointF(9, 8.5));
      break;
    }
    case kToolPassword: {  // a key
      p.setPen(QPen(QColor(150, 110, 0), 1.5));
      p.setBrush(QColor(240, 200, 60));
      p.drawEllipse(QRectF(1.5, 4.5, 6, 6));
      p.drawLine(QPointF(7.5, 7.5), QPointF(14.5, 7.5));
      p.drawLine(QPointF(12.5, 7.5), QPointF(12.5, 10.5));
      p.drawLine(QPointF(14.5, 7.5), QPointF(14.5, 10));
      break;
    }
    case kToolRestore: {  // an arrow turning back onto the microscope
      DrawMicroscope(p, QColor(120, 120, 130));
      p.setPen(QPen(QColor(0, 140, 0), 2));
      p.setBrush(Qt::NoBrush);
      // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: this one
      // starts at the top, (5, 1), and runs down the left side to the bottom. The two lines that
      // follow make the arrowhead at its start.
      p.drawArc(QRectF(1, 1, 8, 8), 90 * 16, 180 * 16);
      p.drawLine(QPointF(5, 1), QPointF(7.5, 0));
      p.drawLine(QPointF(5, 1), QPointF(7.5, 3));
      break;
    }
    case kToolDelete:
      DrawCross(p, QColor(200, 0, 0));
      break;
    case kToolHelp: {
      QFont font = p.font();
      font.setBold(true);
      // A size in pixels keeps the sign inside the 16 pixel square whatever the screen's
      // resolution.
      font.setPixelSize(14);
      p.setFont(font);
      p.setPen(QColor(0, 0, 160));
      p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "?");
      break;
    }
    default:
      break;
  }
  return pixmap;
}

QIcon FenwolduiIcon() {
  QIcon icon;
  for (int size : {16, 32}) {
    QPixmap pixmap = Blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The scale maps the 16 grid onto either size, 1 for 16 and 2 for 32, so the 32 picture is
    // drawn with finer detail and not enlarged from the small one.
    p.scale(size / 16.0, size / 16.0);
    DrawMicroscope(p, QColor(60, 90, 150));
    p.setPen(QPen(QColor(0, 140, 0), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(0.5, 0.5, 7, 7), 90 * 16, 270 * 16);
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace fenwoldui
