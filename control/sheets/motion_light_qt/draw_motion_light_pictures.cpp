// Draws the pictures of the stage and autofocus sheets into PNG files and
// writes the Qt resource file that lists them:
//   draw_motion_light_pictures <output directory>
// Magenta is the transparent colour.
//   297           map caret: a 9 x 9 circle with a cross
//   776           flag marker of the map's named points (16 x 16)
//   SCANRU SCANRD scan button: arrow at the upper left / lower right corner
//   8012 8013     the same for the positioning stage: lower left / upper right
//   383           autofocus busy animation, 24 frames of 64 x 64 side by side
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QtMath>

#include <cstdio>

#include "app_common/resources/picture_files.h"

namespace {

const QColor kMagenta(255, 0, 255);

QImage Canvas(int w, int h, const QColor& background = kMagenta) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(background);
  return img;
}

QImage DrawCaret() {
  QImage img = Canvas(9, 9);
  QPainter p(&img);
  p.setPen(QPen(Qt::black, 1));
  p.drawEllipse(0, 0, 8, 8);
  p.drawLine(4, 1, 4, 7);
  p.drawLine(1, 4, 7, 4);
  return img;
}

QImage DrawFlag() {
  QImage img = Canvas(16, 16);
  QPainter p(&img);
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(3, 1, 3, 15);
  p.setBrush(QColor(220, 0, 0));
  p.drawPolygon(QPolygon({QPoint(4, 1), QPoint(14, 4), QPoint(4, 8)}));
  return img;
}

// A grey region with an arrow pointing at one of its corners (0 upper
// left, 1 lower right, 2 lower left, 3 upper right).
QImage DrawScanButton(int corner) {
  QImage img = Canvas(48, 48, QColor(212, 208, 200));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF region(10, 10, 28, 28);
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(QColor(160, 160, 160));
  p.drawRect(region);
  const QPointF corners[] = {region.topLeft(), region.bottomRight(), region.bottomLeft(), region.topRight()};
  const QPointF tip = corners[corner];
  const QPointF centre = region.center();
  const QPointF dir = (tip - centre) / std::hypot(tip.x() - centre.x(), tip.y() - centre.y());
  const QPointF normal(-dir.y(), dir.x());
  p.setPen(QPen(QColor(0, 0, 160), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(centre, tip - dir * 6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 160));
  p.drawPolygon(QPolygonF({tip, tip - dir * 9 + normal * 5, tip - dir * 9 - normal * 5}));
  return img;
}

// A ring of dots running round, one frame per step.
QImage DrawBusyAnimation(int frames, int size) {
  QImage img = Canvas(frames * size, size, QColor(212, 208, 200));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  const int dots = 12;
  for (int f = 0; f < frames; ++f) {
    const QPointF centre(f * size + size / 2.0, size / 2.0);
    // The lens in the middle.
    p.setPen(QPen(QColor(60, 60, 80), 2));
    p.setBrush(QColor(170, 200, 240));
    p.drawEllipse(centre, size * 0.16, size * 0.16);
    const double head = f * 360.0 / frames;
    for (int d = 0; d < dots; ++d) {
      const double angle = head - d * 360.0 / dots;
      const int shade = 40 + d * 170 / dots;
      const QPointF at = centre + QPointF(std::cos(qDegreesToRadians(angle)), std::sin(qDegreesToRadians(angle))) *
                                      (size * 0.36);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(shade, shade, 255 - d * 8));
      p.drawEllipse(at, size * 0.06, size * 0.06);
    }
  }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_motion_light_pictures <output directory>\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  qzres::PictureFiles files(QString::fromLocal8Bit(argv[1]));
  auto save = [&](const QString& name, const QImage& image) { files.Save("bitmaps/" + name + ".png", image); };
  save("297", DrawCaret());
  save("776", DrawFlag());
  save("SCANRU", DrawScanButton(0));
  save("SCANRD", DrawScanButton(1));
  save("8012", DrawScanButton(2));
  save("8013", DrawScanButton(3));
  save("383", DrawBusyAnimation(24, 64));
  return files.WriteResourceList("motion_light_pictures") ? 0 : 1;
}
