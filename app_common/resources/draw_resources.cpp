// Draws the toolkit's bitmaps and icons into PNG files and writes the Qt
// resource file that lists them: draw_resources <output directory>.
//   bitmaps/<id>.png   bitmaps by resource id (LED, component buttons, backgrounds,
//                      the stage DIP switches)
//   bitmaps/MICMAIN.png
//   icons/128-32.png, icons/128-16.png   the control program's icon
// Button bitmaps use the four button greys, black and white so that they
// can be loaded mapped to the current button colours.
#include <QBrush>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <vector>

#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/indicators.h"

namespace {

const QColor kFace(192, 192, 192), kShadow(128, 128, 128), kLight(255, 255, 255), kBlackC(0, 0, 0);
const QColor kMagentaC(255, 0, 255);
constexpr int kButtonSize = 40;

QColor ToQColor(qzui::ColorRef c) { return QColor(qzui::RedOf(c), qzui::GreenOf(c), qzui::BlueOf(c)); }

// ---- LED bitmap -----------------------------------------------------------

QImage DrawLedBitmap() {
  using namespace qzui;
  // LedCell gives the place of each of the 2 x 4 x 3 = 24 cells, so no layout arithmetic is
  // repeated here. Pixels outside the drawn shapes keep the magenta fill.
  QImage img(kLedBitmapWidth, kLedBitmapHeight, QImage::Format_RGB32);
  img.fill(kMagentaC);
  QPainter p(&img);
  // Smoothed edges would blend the outline with the magenta and add colours that the indexed
  // conversion at the end would have to fit in.
  p.setRenderHint(QPainter::Antialiasing, false);
  for (int shape : {LED_ROUND, LED_SQUARE}) {
    for (int colour : {LED_RED, LED_GREEN, LED_YELLOW, LED_BLUE}) {
      for (int state : {LED_ON, LED_OFF, LED_DISABLED}) {
        const Rect cell = LedCell(LedSetting{colour, state, shape});
        p.setPen(QColor(64, 64, 64));
        p.setBrush(ToQColor(LedColor(colour, state)));
        if (shape == LED_ROUND) {
          // A one-pixel outline makes a Qt shape one pixel larger than the size given: 11 covers
          // 12 pixels here, and 9 covers 10 for the square.
          p.drawEllipse(cell.left + 2, cell.top + 2, 11, 11);
        } else {
          p.drawRect(cell.left + 3, cell.top + 3, 9, 9);
        }
        if (state == LED_ON) {
          // Without a pen the 1 x 1 rectangle fills exactly one pixel, the highlight of a lit LED;
          // with an outline it would grow to 2 x 2.
          p.setPen(Qt::NoPen);
          p.setBrush(kLight);
          p.drawRect(cell.left + 5, cell.top + 5, 1, 1);
        }
      }
    }
  }
  // Painting ends before the image is read for the conversion. Magenta, the outline grey, the
  // white highlight and at most 4 x 3 = 12 fill colours make 15, within the limit below.
  p.end();
  // 16 colours at most, as the original bitmap.
  return img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

// ---- Component buttons ----------------------------------------------------

enum class ButtonState { Up, Down, Focused, Disabled };

// Draws the edge lines inside r. The top and left lines stop one pixel short of the far corners,
// which the bottom and right lines then fill in their own colour. A raised edge gets a second,
// grey line inside the black one; a sunken edge has none. The painter keeps the last pen, so a
// glyph drawn afterwards must set its own pen and brush.
void Bevel(QPainter& p, const QRect& r, bool sunken) {
  const QColor tl = sunken ? kShadow : kLight, br = sunken ? kLight : kBlackC;
  p.setPen(tl);
  p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
  p.setPen(br);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
  if (!sunken) {
    p.setPen(kShadow);
    p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
  }
}

// A glyph draws a component's pictogram in a 24 x 24 box at the origin; the
// colours come from the glyph so that a disabled button can grey them.
using Glyph = std::function<void(QPainter&, const QColor& main, const QColor& accent)>;

// Draws the shaft and a head filled with the current brush, so callers set the brush to the line
// colour first. d is the unit direction and n its normal; the head reaches 5 back from the tip and
// 3 to each side. From (12,12) to (12,1), d is (0,-1) and the head is (12,1), (15,6), (9,6). The
// lower limit of 1.0 avoids a division by zero when both points coincide.
void Arrow(QPainter& p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  const QPointF d = (to - from) / std::max(1.0, std::hypot(to.x() - from.x(), to.y() - from.y()));
  const QPointF n(-d.y(), d.x());
  QPolygonF head;
  head << to << to - d * 5 + n * 3 << to - d * 5 - n * 3;
  p.drawPolygon(head);
}

// The names are the keys by which main joins a pictogram to its colours, so a renamed entry must
// be renamed in the looks table too.
std::vector<std::pair<const char*, Glyph>> Glyphs() {
  using P = QPainter;
  return {
      {"focus", [](P& p, const QColor& m, const QColor& a) {
         p.setPen(QPen(m, 2));
         p.setBrush(m);
         Arrow(p, {12, 12}, {12, 1});
         Arrow(p, {12, 12}, {12, 23});
         p.setPen(QPen(a, 2));
         p.drawLine(3, 12, 21, 12);
       }},
      {"lamp", [](P& p, const QColor& m, const QColor& a) {
         p.setPen(QPen(m, 1));
         p.setBrush(a);
         p.drawEllipse(QPointF(12, 10), 6, 6);
         p.drawRect(9, 17, 6, 4);
         // Eight rays, 45 degrees apart, run from radius 8 to 11 around the bulb's centre, which
         // leaves a gap to the bulb of radius 6. The first goes from (20,10) to (23,10).
         for (int i = 0; i < 8; ++i) {
           const double ang = i * 3.14159265 / 4;
           p.drawLine(QPointF(12 + 8 * std::cos(ang), 10 + 8 * std::sin(ang)),
                      QPointF(12 + 11 * std::cos(ang), 10 + 11 * std::sin(ang)));
         }
       }},
      {"nosepiece", [](P& p, const QColor& m, const QColor& a) {
         p.setPen(QPen(m, 2));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QPointF(12, 12), 10, 10);
         p.setBrush(a);
         for (int i = 0; i < 5; ++i) {
           // The holes are 72 degrees apart. Taking off a quarter turn puts the first at the top,
           // (12,6), because y grows downwards.
           const double ang = i * 2 * 3.14159265 / 5 - 3.14159265 / 2;
           p.drawEllipse(QPointF(12 + 6 * std::cos(ang), 12 + 6 * std::sin(ang)), 2.5, 2.5);
         }
       }},
      {"fluorescence", [](P& p, const QColor& m, const QColor& a) {
         p.setPen(QPen(m, 1));
         p.setBrush(a);
         // Front, top and right face of a cube; they share corner points so that the outlines
         // meet. The diagonal across the front is drawn last, since the filled front would cover
         // it.
         p.drawPolygon(QPolygon({QPoint(4, 8), QPoint(16, 8), QPoint(16, 22), QPoint(4, 22)}));
         p.drawPolygon(QPolygon({QPoint(4, 8), QPoint(9, 3), QPoint(21, 3), QPoint(16, 8)}));
         p.drawPolygon(QPolygon({QPoint(16, 8), QPoint(21, 3), QPoint(21, 17), QPoint(16, 22)}));
         p.drawLine(4, 22, 16, 8);
       }},
      {"stage", [](P& p, const QColor& m, const QColor& a) {
         p.setPen(QPen(m, 1));
         p.setBrush(a);
         p.drawRect(5, 5, 14, 14);
         // The square needed the accent brush; the arrowheads take the main colour, so the brush
         // changes before the arrows are drawn over the square.
         p.setBrush(m);
         Arrow(p, {12, 12}, {12, 0});
         Arrow(p, {12, 12}, {12, 24});
         Arrow(p, {12, 12}, {0, 12});
         Arrow(p, {12, 12}, {24, 12});
       }},
      {"tubeoptic", [](P& p, const QColor& m, const QColor& a) {
         p.setPen(QPen(m, 1));
         p.setBrush(a);
         p.drawEllipse(QPointF(12, 12), 4, 10);
         p.setBrush(m);
         Arrow(p, {0, 6}, {7, 6});
         Arrow(p, {17, 6}, {24, 6});
       }},
      {"transmitted", [](P& p, const QColor& m, const QColor& a) {
         p.setPen(QPen(m, 1));
         p.setBrush(m);
         p.drawPolygon(QPolygon({QPoint(3, 23), QPoint(21, 23), QPoint(15, 14), QPoint(9, 14)}));
         p.setPen(QPen(a, 3));
         p.drawLine(12, 12, 12, 1);
       }},
      {"condenser", [](P& p, const QColor& m, const QColor& a) {
         p.setPen(QPen(m, 1));
         p.setBrush(m);
         p.drawPolygon(QPolygon({QPoint(3, 23), QPoint(21, 23), QPoint(15, 14), QPoint(9, 14)}));
         p.setPen(QPen(a, 2));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QPointF(12, 7), 8, 4);
       }},
      {"tube", [](P& p, const QColor& m, const QColor& a) {
         p.setPen(QPen(m, 1));
         p.setBrush(a);
         p.drawPolygon(QPolygon({QPoint(3, 3), QPoint(9, 3), QPoint(12, 21), QPoint(8, 21)}));
         p.drawPolygon(QPolygon({QPoint(15, 3), QPoint(21, 3), QPoint(16, 21), QPoint(12, 21)}));
       }},
      {"autofocus", [](P& p, const QColor& m, const QColor& a) {
         p.setBrush(Qt::NoBrush);
         p.setPen(QPen(m, 2));
         p.drawEllipse(QPointF(12, 12), 9, 9);
         p.setPen(QPen(a, 2));
         p.drawEllipse(QPointF(12, 12), 4, 4);
         p.setPen(QPen(m, 1));
         p.drawLine(12, 0, 12, 24);
         p.drawLine(0, 12, 24, 12);
       }},
      {"dic", [](P& p, const QColor& m, const QColor& a) {
         p.setPen(QPen(m, 1));
         p.setBrush(a);
         p.drawPolygon(QPolygon({QPoint(12, 4), QPoint(22, 20), QPoint(2, 20)}));
         p.setPen(QPen(m, 2));
         // One line reaches the prism from the left and two leave it, spreading from (17,12) to 4
         // above and 4 below.
         p.drawLine(0, 12, 7, 12);
         p.drawLine(17, 12, 24, 8);
         p.drawLine(17, 12, 24, 16);
       }},
      {"procedure", [](P& p, const QColor& m, const QColor& a) {
         p.setPen(QPen(m, 2));
         p.setBrush(Qt::NoBrush);
         // QPainter takes angles in sixteenths of a degree, counter-clockwise from three o'clock.
         // This arc runs from 30 to 180 degrees and the next from 210 to 360, which leaves two
         // gaps of 30 degrees. The triangles below sit at the arcs' ends, left and right, and
         // point on in the same turning sense.
         p.drawArc(QRectF(3, 3, 18, 18), 30 * 16, 150 * 16);
         p.setPen(QPen(a, 2));
         p.drawArc(QRectF(3, 3, 18, 18), 210 * 16, 150 * 16);
         p.setPen(QPen(m, 1));
         p.setBrush(m);
         p.drawPolygon(QPolygon({QPoint(1, 10), QPoint(7, 10), QPoint(4, 15)}));
         p.setPen(QPen(a, 1));
         p.setBrush(a);
         p.drawPolygon(QPolygon({QPoint(17, 14), QPoint(23, 14), QPoint(20, 9)}));
       }},
  };
}

// Paints face, bevel, pictogram and focus frame in this order, each over the one before. The glyph
// draws at the origin, so the painter is moved to place it.
QImage DrawButton(const Glyph& glyph, const QColor& main, const QColor& accent, ButtonState state) {
  QImage img(kButtonSize, kButtonSize, QImage::Format_RGB32);
  img.fill(kFace);
  QPainter p(&img);
  const QRect frame(0, 0, kButtonSize - 1, kButtonSize - 1);
  Bevel(p, frame, state == ButtonState::Down);
  // A pressed button moves its pictogram one pixel right and down, along with the sunken bevel.
  const int shift = state == ButtonState::Down ? 1 : 0;
  p.setRenderHint(QPainter::Antialiasing, false);
  if (state == ButtonState::Disabled) {
    // The disabled look is engraved: a white copy at (9,9), then a grey one at (8,8), as the
    // second translation adds to the first. The grey must come last so that the white shows only
    // along its lower right edges. Main and accent are the same colour here, which drops the
    // glyph's own colours.
    p.translate(9, 9);
    glyph(p, kLight, kLight);
    p.translate(-1, -1);
    glyph(p, kShadow, kShadow);
  } else {
    // (40 - 24) / 2 = 8 centres the 24 x 24 box on the button.
    p.translate(8 + shift, 8 + shift);
    glyph(p, main, accent);
  }
  // The focus frame is given in button coordinates; without the reset it would be moved by the
  // pictogram's offset.
  p.resetTransform();
  if (state == ButtonState::Focused) {
    p.setPen(QPen(kBlackC, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // With its outline the frame covers pixels 4 to 35 of 0 to 39, so 4 pixels stay free on each
    // side.
    p.drawRect(4, 4, kButtonSize - 9, kButtonSize - 9);
  }
  return img;
}

// ---- Backgrounds and the program's picture ---------------------------------

QImage DrawProgressBackground() {  // bitmap 755, stretched over the start-up window
  QImage img(378, 300, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 0, 300);
  g.setColorAt(0, QColor(16, 40, 96));
  g.setColorAt(1, QColor(96, 140, 200));
  p.fillRect(img.rect(), g);
  p.setRenderHint(QPainter::Antialiasing);
  // Alpha 60 of 255 lets the gradient show through the rings.
  p.setPen(QPen(QColor(255, 255, 255, 60), 2));
  p.setBrush(Qt::NoBrush);
  // Ten rings, of radius 40, 76 and so on up to 364, around a point near the lower right corner;
  // the image edge clips the larger ones.
  for (int r = 40; r < 400; r += 36) p.drawEllipse(QPointF(300, 250), r, r);
  return img;
}

QImage DrawTile(int size, QColor base, QColor line) {  // bitmaps 385 and 170
  QImage img(size, size, QImage::Format_RGB32);
  img.fill(base);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(line, 1));
  // The circle stays inside the image: at size 96 its radius is 32 around (48,48), so it spans 16
  // to 80. The two lines below do run to the edges, at the middle of each side, so they join up
  // where copies lie side by side.
  p.drawEllipse(QPointF(size / 2.0, size / 2.0), size / 3.0, size / 3.0);
  p.drawLine(0, size / 2, size, size / 2);
  p.drawLine(size / 2, 0, size / 2, size);
  return img;
}

QImage DrawProgramPicture(int size) {  // icon 128 and the About box's picture
  QImage img(size, size, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it must be cleared before shapes are drawn that leave
  // parts of it open.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // All shapes are given on a 32 x 32 grid and scaled to the wanted size, pen width included: at
  // 16 the factor is 0.5 and the 1.2 pen becomes 0.6, at 64 they are 2 and 2.4.
  p.scale(size / 32.0, size / 32.0);
  p.setPen(QPen(QColor(20, 20, 60), 1.2));
  p.setBrush(QColor(60, 90, 170));
  p.drawRoundedRect(QRectF(4, 27, 24, 4), 1, 1);                               // base
  p.drawRect(QRectF(20, 8, 4, 19));                                            // arm
  p.setBrush(QColor(200, 200, 210));
  p.drawPolygon(QPolygonF({QPointF(8, 2), QPointF(13, 2), QPointF(15, 16), QPointF(11, 16)}));  // tube
  p.setBrush(QColor(240, 200, 40));
  p.drawRect(QRectF(7, 18, 13, 2));                                            // stage
  p.drawEllipse(QPointF(13, 23), 2, 2);                                        // lamp
  return img;
}

// Bitmap 313: the stage controller's DIP switch block, eight switches with
// the ON side up (arrow), switches 2 and 3 marked, as the stage DIP-switch
// warning shows it. No text: the drawing runs without a font database.
QImage DrawDipSwitches() {
  QImage img(200, 80, QImage::Format_RGB32);
  img.fill(kFace);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect block(24, 12, 168, 56);
  p.setPen(QPen(kBlackC, 1));
  p.setBrush(QColor(200, 40, 40));
  p.drawRect(block);
  p.setBrush(kLight);
  p.drawPolygon(QPolygon({QPoint(10, 14), QPoint(4, 26), QPoint(16, 26)}));  // ON is up
  p.drawRect(QRect(8, 26, 4, 16));
  for (int i = 0; i < 8; ++i) {
    // Slots 12 wide at a pitch of 20 fill the block evenly: the first starts 8 inside its left
    // edge, and the last runs from 172 to 184, 8 before its right edge at 192.
    const QRect slot(block.left() + 8 + i * 20, block.top() + 12, 12, 32);
    // i counts from 0, so 1 and 2 are the switches numbered 2 and 3.
    const bool marked = i == 1 || i == 2;
    p.setPen(QPen(marked ? QColor(255, 255, 0) : kBlackC, marked ? 3 : 1));
    p.setBrush(kLight);
    p.drawRect(slot);
    p.setPen(Qt::NoPen);
    p.setBrush(kShadow);
    // The lever fills the upper half of the slot, 8 x 14 pixels, so all eight switches are drawn
    // towards the ON side; the marked ones differ only in their thick yellow outline.
    p.drawRect(QRect(slot.left() + 2, slot.top() + 2, slot.width() - 4, slot.height() / 2 - 2));
  }
  return img;
}

// Collects the outcome of the whole run: ok turns false at the first failed save and stays so,
// while later pictures are still tried. A name enters the list whether or not its save worked.
// Names are relative to dir and go unchanged into the resource file.
struct Writer {
  QDir dir;
  QStringList files;
  bool ok = true;
  void Save(const QString& name, const QImage& img) {
    if (!img.save(dir.filePath(name), "PNG")) {
      std::fprintf(stderr, "draw_resources: cannot write %s\n", qPrintable(dir.filePath(name)));
      ok = false;
    }
    files << name;
  }
};

}  // namespace

// Returns 2 for a wrong call, 1 when a picture failed or the resource file could not be opened,
// otherwise 0.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_resources <output directory>\n");
    return 2;
  }
  Writer w{QDir(QString::fromLocal8Bit(argv[1])), {}, true};
  // QImage::save creates no folders, so both must exist before the first Save.
  w.dir.mkpath("bitmaps");
  w.dir.mkpath("icons");

  w.Save("bitmaps/452.png", DrawLedBitmap());

  // Main dialog buttons, in the order of kMainDialogButtons: glyph and colours.
  struct Look {
    const char* glyph;
    QColor main, accent;
  };
  const Look looks[] = {
      {"focus", QColor(0, 0, 128), QColor(0, 0, 0)},          {"lamp", QColor(0, 0, 0), QColor(255, 255, 0)},
      {"nosepiece", QColor(0, 0, 0), QColor(0, 128, 128)},    {"fluorescence", QColor(0, 0, 0), QColor(0, 192, 0)},
      {"stage", QColor(0, 0, 128), QColor(255, 255, 255)},    {"tubeoptic", QColor(0, 0, 0), QColor(128, 192, 255)},
      {"transmitted", QColor(0, 0, 0), QColor(255, 255, 0)},  {"condenser", QColor(0, 0, 0), QColor(255, 0, 0)},
      {"tube", QColor(0, 0, 0), QColor(255, 255, 255)},       {"autofocus", QColor(0, 0, 0), QColor(255, 0, 0)},
      {"dic", QColor(0, 0, 0), QColor(128, 192, 255)},        {"procedure", QColor(0, 0, 128), QColor(0, 128, 0)},
  };
  // Looks and button ids are joined by index. This checks only that the counts agree, not the
  // order, so a new button must go at the same place in both tables.
  static_assert(std::size(looks) == std::size(qzres::kMainDialogButtons));
  const auto glyphs = Glyphs();
  for (std::size_t b = 0; b < std::size(looks); ++b) {
    const qzres::ButtonBitmaps& ids = qzres::kMainDialogButtons[b];
    // The second number is the ButtonState value cast back below, so it must follow the order of
    // that enum. For the first button this gives 352 up, 353 down, 355 focused and 354 disabled.
    const int states[][2] = {{ids.up, 0}, {ids.down, 1}, {ids.focused, 2}, {ids.disabled, 3}};
    for (const auto& [name, glyph] : glyphs) {
      // Compares the texts, since equal string literals need not share one address.
      if (qstrcmp(name, looks[b].glyph) != 0) continue;
      for (const auto& [id, state] : states) {
        w.Save(QString("bitmaps/%1.png").arg(id),
               DrawButton(glyph, looks[b].main, looks[b].accent, static_cast<ButtonState>(state)));
      }
    }
  }

  w.Save("bitmaps/755.png", DrawProgressBackground());
  w.Save("bitmaps/385.png", DrawTile(64, QColor(250, 250, 240), QColor(225, 225, 205)));
  w.Save("bitmaps/170.png", DrawTile(96, QColor(200, 212, 228), QColor(180, 194, 214)));
  w.Save("bitmaps/313.png", DrawDipSwitches());
  w.Save("bitmaps/MICMAIN.png", DrawProgramPicture(64));
  w.Save("icons/128-32.png", DrawProgramPicture(32));
  w.Save("icons/128-16.png", DrawProgramPicture(16));

  // Written last because it lists the names gathered by every Save above. It lies in the output
  // directory itself, as rcc resolves the relative file paths from the place of the .qrc file.
  QFile qrc(w.dir.filePath("qz_resources.qrc"));
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  QTextStream out(&qrc);
  out << "<RCC>\n  <qresource prefix=\"/qz\">\n";
  for (const QString& f : w.files) out << "    <file>" << f << "</file>\n";
  out << "  </qresource>\n</RCC>\n";
  // Failed saves come out only here, after all the pictures have been tried.
  return w.ok ? 0 : 1;
}
