// Draws the configuration editor's pictures into PNG files and writes the Qt
// resource file that lists them: draw_calvestr_bitmaps <output directory>.
//   bitmaps/100.png          the dialog's picture
//   bitmaps/114..117.png     the COM settings button: up, focused, down, disabled
//   icons/calvestr-32.png, icons/calvestr-16.png   the program's icon
// The button uses the button greys, black and white only, so that it loads
// mapped to the current button colours.
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "app_common/resources/picture_files.h"

namespace {

// DrawComButton keeps to these four. A colour outside them would have no button colour to map to.
const QColor kFace(192, 192, 192), kShadow(128, 128, 128), kLight(255, 255, 255), kDark(0, 0, 0);

QImage DrawPicture() {
  QImage img(96, 96, QImage::Format_RGB32);
  img.fill(QColor(200, 212, 228));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // A microscope: foot, pillar, arm, tube, nosepiece, stage.
  p.setPen(QPen(QColor(40, 40, 60), 2));
  p.setBrush(QColor(235, 235, 240));
  p.drawRoundedRect(14, 78, 56, 10, 3, 3);
  p.drawRect(52, 30, 10, 50);
  p.drawRect(24, 58, 40, 6);
  p.save();
  // Moves the origin to the tube's pivot so that the rotation turns it about (40, 22) and not
  // about the picture's corner. The negative angle tilts it anticlockwise.
  p.translate(40, 22);
  p.rotate(-25);
  p.drawRect(-6, -18, 12, 34);
  p.restore();
  p.setBrush(QColor(60, 60, 80));
  p.drawRect(34, 44, 10, 10);
  // A gear: the configuration.
  p.setBrush(QColor(240, 180, 40));
  p.setPen(QPen(QColor(120, 80, 0), 2));
  // Eight teeth, 45 degrees apart. Each reaches from 10 to 16 pixels off the centre, and the disc
  // of radius 11 drawn afterwards covers their inner edges.
  for (int i = 0; i < 8; ++i) {
    p.save();
    p.translate(76, 24);
    p.rotate(45.0 * i);
    p.drawRect(-3, -16, 6, 6);
    p.restore();
  }
  p.drawEllipse(QPointF(76, 24), 11, 11);
  // The hole is painted in the background colour, so it has to change together with the fill
  // above.
  p.setBrush(QColor(200, 212, 228));
  p.drawEllipse(QPointF(76, 24), 4, 4);
  return img;
}

enum class State { Up, Down, Focused, Disabled };

QImage DrawComButton(State state) {
  QImage img(44, 26, QImage::Format_RGB32);
  img.fill(kFace);
  QPainter p(&img);
  const QRect r = img.rect();
  const bool down = state == State::Down;
  // Light on the top and left edges makes the button look raised. Shadow there and light on the
  // opposite edges makes it look pressed.
  p.setPen(down ? kShadow : kLight);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(down ? kLight : kDark);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  if (!down) {
    p.setPen(kShadow);
    p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
  }
  // The pressed plug moves one pixel right and down, along with the swapped edges.
  const int shift = down ? 1 : 0;
  // A nine-pin serial plug.
  const QColor ink = state == State::Disabled ? kShadow : kDark;
  // Antialiasing would blend neighbouring colours into greys that the colour mapping does not
  // know.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(ink);
  p.setBrush(state == State::Disabled ? kFace : kLight);
  const QPolygon plug({QPoint(9 + shift, 6 + shift), QPoint(34 + shift, 6 + shift), QPoint(31 + shift, 19 + shift),
                       QPoint(12 + shift, 19 + shift)});
  p.drawPolygon(plug);
  p.setBrush(ink);
  // Five pins at x 12 to 32 and four at x 15 to 30, both in steps of 5, so the lower row sits
  // between the upper one.
  for (int i = 0; i < 5; ++i) p.drawRect(12 + 5 * i + shift, 9 + shift, 1, 1);
  for (int i = 0; i < 4; ++i) p.drawRect(15 + 5 * i + shift, 15 + shift, 1, 1);
  if (state == State::Disabled) {
    p.setPen(kLight);
    p.drawLine(13 + shift, 20 + shift, 32 + shift, 20 + shift);
  }
  if (state == State::Focused) {
    p.setPen(QPen(kDark, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so -4 on the
    // far sides leaves the same margin of three pixels as on the near sides.
    p.drawRect(r.adjusted(3, 3, -4, -4));
  }
  return img;
}

QImage DrawIcon(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it is cleared before anything is drawn.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The coordinates below are for 32 pixels. At size 16 the scale is 0.5, which also halves the
  // pen widths.
  const double s = size / 32.0;
  p.scale(s, s);
  p.setPen(QPen(QColor(30, 30, 60), 1.5));
  p.setBrush(QColor(250, 250, 250));
  p.drawRect(4, 3, 22, 26);
  p.setPen(QPen(QColor(0, 0, 160), 2));
  for (int y : {9, 15, 21}) {
    p.drawLine(8, y, 14, y);
    p.drawLine(17, y, 22, y);
  }
  p.setBrush(QColor(240, 180, 40));
  p.setPen(QPen(QColor(120, 80, 0), 1.5));
  p.drawEllipse(QPointF(25, 25), 5, 5);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_calvestr_bitmaps <output directory>\n");
    return 2;
  }
  qzres::PictureFiles files(QString::fromLocal8Bit(argv[1]));
  files.Save("bitmaps/100.png", DrawPicture());
  files.Save("bitmaps/114.png", DrawComButton(State::Up));
  files.Save("bitmaps/115.png", DrawComButton(State::Focused));
  files.Save("bitmaps/116.png", DrawComButton(State::Down));
  files.Save("bitmaps/117.png", DrawComButton(State::Disabled));
  files.Save("icons/calvestr-32.png", DrawIcon(32));
  files.Save("icons/calvestr-16.png", DrawIcon(16));
  // The name has to match the one Q_INIT_RESOURCE uses in the windows' code. The list comes after
  // the pictures it names, and its result decides between status 0 and 1.
  return files.WriteResourceList("calvestr_resources") ? 0 : 1;
}
