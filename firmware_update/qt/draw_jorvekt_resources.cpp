// Draws the updater's bitmaps and icon into PNG files and writes the Qt
// resource file that lists them: draw_jorvekt_resources <output directory>.
//   bitmaps/102.png  connection pane: plug joined (14 x 14)
//   bitmaps/103.png  connection pane: plug apart
//   bitmaps/128.png  toolbar: Start Update, Open, Firmware Notes, About (16 x 15 each)
//   bitmaps/136.png  the start dialog's Notes button
//   bitmaps/202.png  module list images (16 x 16 each, pure red is the mask)
//   icons/jorvekt-32.png, icons/jorvekt-16.png  the program's icon
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cstdio>

#include "app_common/resources/picture_files.h"

namespace {

const QColor kMask(255, 0, 0);

QImage Blank(int w, int h, const QColor& fill) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  return img;
}

// A plug in two halves, joined or apart, on the button face.
QImage DrawPlug(bool joined) {
  QImage img = Blank(14, 14, QColor(192, 192, 192));
  QPainter p(&img);
  const int gap = joined ? 0 : 3;
  p.setPen(Qt::black);
  p.setBrush(joined ? QColor(0, 160, 0) : QColor(200, 0, 0));
  p.drawRect(1, 4, 4 - gap / 2, 5);                    // left half with its cable
  p.drawLine(0, 6, 1, 6);
  p.drawRect(6 + gap / 2 + gap % 2, 4, 4, 5);           // right half
  p.drawLine(11 + gap / 2 + gap % 2, 6, 13, 6);
  p.drawLine(5 - gap / 2, 5, 6 + gap / 2, 5);           // pins
  p.drawLine(5 - gap / 2, 8, 6 + gap / 2, 8);
  return img;
}

void Arrow(QPainter& p, int x, int y, const QColor& c) {
  p.setPen(c.darker());
  p.setBrush(c);
  p.drawPolygon(QPolygonF({QPointF(x + 4, y), QPointF(x + 9, y), QPointF(x + 9, y + 6), QPointF(x + 12, y + 6),
                           QPointF(x + 6.5, y + 12), QPointF(x + 1, y + 6), QPointF(x + 4, y + 6)}));
}

void Page(QPainter& p, int x, int y, int w, int h) {
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(x, y, w, h);
  p.setPen(QColor(0, 0, 128));
  for (int line = y + 3; line < y + h - 1; line += 3) p.drawLine(x + 2, line, x + w - 3, line);
}

QImage DrawToolbar() {
  QImage img = Blank(4 * 16, 15, QColor(192, 192, 192));
  QPainter p(&img);
  // Start Update: a download arrow onto a chip.
  p.setPen(Qt::black);
  p.setBrush(QColor(64, 64, 64));
  p.drawRect(3, 11, 10, 3);
  Arrow(p, 1, 0, QColor(0, 128, 0));
  // Open: a folder.
  p.setBrush(QColor(255, 255, 128));
  p.drawRect(17, 4, 13, 9);
  p.drawRect(17, 2, 5, 2);
  // Firmware Notes: a page.
  Page(p, 35, 1, 10, 13);
  // About: a question mark in a circle.
  p.setBrush(QColor(0, 0, 160));
  p.drawEllipse(49, 1, 13, 13);
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setPixelSize(11);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRect(49, 1, 14, 14), Qt::AlignCenter, "?");
  return img;
}

QImage DrawNotesButton() {
  QImage img = Blank(32, 32, QColor(192, 192, 192));
  QPainter p(&img);
  Page(p, 7, 3, 18, 25);
  p.setPen(QColor(200, 0, 0));
  p.drawLine(20, 24, 28, 16);
  return img;
}

// 0 unknown, 1 module, 2 newer in the package, 3 same version, 4-6 running, 7 unused.
QImage DrawListImages() {
  QImage img = Blank(8 * 16, 16, kMask);
  QPainter p(&img);
  auto chip = [&](int x, const QColor& c) {
    p.setPen(Qt::black);
    p.setBrush(c);
    p.drawRect(x + 2, 4, 11, 8);
    for (int pin = x + 3; pin < x + 13; pin += 3) {
      p.drawLine(pin, 2, pin, 3);
      p.drawLine(pin, 13, pin, 14);
    }
  };
  chip(0, QColor(160, 160, 160));
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "?");
  chip(16, QColor(64, 64, 64));
  Arrow(p, 34, 1, QColor(0, 160, 0));
  p.setPen(QPen(QColor(0, 128, 0), 2));
  p.drawLine(50, 8, 54, 12);
  p.drawLine(54, 12, 61, 3);
  for (int frame = 0; frame < 3; ++frame) {
    const int x = 64 + 16 * frame;
    p.setPen(Qt::black);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(x + 1, 1, 13, 13);
    p.setBrush(QColor(0, 0, 200));
    p.drawPie(x + 1, 1, 13, 13, (90 - 120 * frame) * 16, -120 * 16);
  }
  return img;
}

QImage DrawIcon(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  p.setPen(Qt::black);
  p.setBrush(QColor(64, 64, 64));
  p.drawRect(4, 20, 24, 9);
  p.setBrush(QColor(0, 160, 0));
  p.drawPolygon(QPolygonF({QPointF(11, 2), QPointF(21, 2), QPointF(21, 11), QPointF(27, 11), QPointF(16, 20),
                           QPointF(5, 11), QPointF(11, 11)}));
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_jorvekt_resources <output directory>\n");
    return 2;
  }
  int appArgc = 1;
  QGuiApplication application(appArgc, argv);  // the question mark needs fonts
  qzres::PictureFiles w(QString::fromLocal8Bit(argv[1]));
  w.Save("bitmaps/102.png", DrawPlug(true));
  w.Save("bitmaps/103.png", DrawPlug(false));
  w.Save("bitmaps/128.png", DrawToolbar());
  w.Save("bitmaps/136.png", DrawNotesButton());
  w.Save("bitmaps/202.png", DrawListImages());
  w.Save("icons/jorvekt-32.png", DrawIcon(32));
  w.Save("icons/jorvekt-16.png", DrawIcon(16));

  if (!w.WriteResourceList("jorvekt_resources")) {
    std::fprintf(stderr, "draw_jorvekt_resources: cannot write the pictures\n");
    return 1;
  }
  return 0;
}
