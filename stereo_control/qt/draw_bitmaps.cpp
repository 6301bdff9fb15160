// Draws the stereo control program's pictures into PNG files and writes the
// Qt resource file that lists them: draw_sarvik_bitmaps <output directory>.
//   bitmaps/134.png, 135.png   focus up and down
//   bitmaps/136.png            zoom
//   bitmaps/137.png            memory
//   icons/sarvik-32.png, icons/sarvik-16.png   the program's icon (138)
// Magenta is the transparent colour of the bitmaps.
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cstdio>

#include "app_common/resources/picture_files.h"

namespace {

// Has to match the colour that is treated as transparent when the bitmaps are shown.
const QColor kMagenta(255, 0, 255);
const QColor kInk(0, 0, 128);

// The format has no alpha channel, which is why the background is a key colour and not real
// transparency.
QImage Canvas(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kMagenta);
  return img;
}

// The down arrow is the up arrow mirrored in the 24-pixel canvas, y becoming 23 - y: the tip moves
// from 2 to 21 and the shoulders from 12 to 11. Drawn without antialiasing, so no edge pixel is a
// mix with the magenta.
QImage DrawFocusArrow(bool up) {
  QImage img = Canvas(24, 24);
  QPainter p(&img);
  p.setPen(kInk);
  p.setBrush(QColor(0, 128, 192));
  const QPolygon arrow = up ? QPolygon({QPoint(12, 2), QPoint(21, 12), QPoint(15, 12), QPoint(15, 21),
                                        QPoint(9, 21), QPoint(9, 12), QPoint(3, 12)})
                            : QPolygon({QPoint(12, 21), QPoint(21, 11), QPoint(15, 11), QPoint(15, 2),
                                        QPoint(9, 2), QPoint(9, 11), QPoint(3, 11)});
  p.drawPolygon(arrow);
  return img;
}

// A magnifying glass: the rim of radius 7 around (10, 10) crosses the diagonal at about 14.95, so
// the handle starting at (15, 15) joins it.
QImage DrawZoom() {
  QImage img = Canvas(24, 24);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kInk, 2));
  p.setBrush(QColor(200, 230, 255));
  p.drawEllipse(QPointF(10, 10), 7, 7);
  p.setPen(QPen(kInk, 3));
  p.drawLine(15, 15, 21, 21);
  return img;
}

// Three stacked cards, each 2 pixels right of and 5 below the one before. They are 8 high, so a
// later card covers the lower edge of the earlier one; the first is the highlighted one.
QImage DrawMemory() {
  QImage img = Canvas(24, 24);
  QPainter p(&img);
  p.setPen(kInk);
  for (int i = 0; i < 3; ++i) {
    p.setBrush(i == 0 ? QColor(255, 220, 0) : QColor(240, 240, 240));
    p.drawRect(3 + 2 * i, 3 + 5 * i, 16, 8);
  }
  return img;
}

// Unlike the bitmaps, the icon has an alpha channel and so needs no key colour.
QImage DrawIcon(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // All coordinates below are for a 32-pixel picture; at size 16 the factor is 0.5, so the
  // eyepiece at x = 8 lands at 4 and the pen narrows from 1.5 to 0.75.
  p.scale(size / 32.0, size / 32.0);
  p.setPen(QPen(QColor(20, 20, 40), 1.5));
  p.setBrush(QColor(230, 230, 235));
  // Two eyepieces, a body, the stand.
  p.drawRect(8, 2, 5, 9);
  p.drawRect(18, 2, 5, 9);
  p.setBrush(QColor(0, 96, 160));
  p.drawRoundedRect(6, 10, 20, 9, 2, 2);
  p.setBrush(QColor(230, 230, 235));
  p.drawRect(22, 19, 4, 9);
  p.drawRoundedRect(4, 27, 24, 4, 1, 1);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument is wanted. Status 2 marks wrong usage, apart from the 1 for a resource
  // list that could not be written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_sarvik_bitmaps <output directory>\n");
    return 2;
  }
  qzres::PictureFiles files(QString::fromLocal8Bit(argv[1]));
  files.Save("bitmaps/134.png", DrawFocusArrow(true));
  files.Save("bitmaps/135.png", DrawFocusArrow(false));
  files.Save("bitmaps/136.png", DrawZoom());
  files.Save("bitmaps/137.png", DrawMemory());
  files.Save("icons/sarvik-32.png", DrawIcon(32));
  files.Save("icons/sarvik-16.png", DrawIcon(16));
  // The list comes after the six pictures have been handed to the same object.
  return files.WriteResourceList("sarvik_resources") ? 0 : 1;
}
