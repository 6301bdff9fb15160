// Draws the pictures of the inverted stand's sheets into PNG files and
// writes the Qt resource file that lists them:
//   draw_procedure_pictures <output directory>
// Magenta is the transparent colour (blue for the tab icons 425).
//   433 439 441-447 449 451 453  condenser with its disc turned to a hole,
//                                polariser in or out (270 x 205)
//   434 435 437 438              IC disc turned to a hole (270 x 134)
//   425                          tab icons BF, DF, PH, DIC (79 x 18)
//   455                          green arrow (86 x 21)
//   401 409 410                  condenser heads, condenser disc, one head
//   204                          condenser heads (the setup wizard's head page)
//   411 412 414-418              condenser disc, one hole marked (417 none)
//   419 420 421 422              iris closed / open, polariser in / out
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>

#include "app_common/resources/picture_files.h"

namespace {

const QColor kMagenta(255, 0, 255);
const QColor kInk(20, 20, 40);
const QColor kMetal(150, 155, 165);
const QColor kMetalLight(215, 218, 225);
const QColor kLight(255, 240, 150);
const QColor kMarked(0, 0, 255);

QImage Canvas(int w, int h, const QColor& background = kMagenta) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(background);
  return img;
}

// Pixels for the transparent colour must stay exact: no anti-aliasing on
// the outer edge of a drawing, so the background keeps clean magenta.
void Prepare(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
}

QPointF OnCircle(QPointF centre, double radius, double degrees) {
  const double a = qDegreesToRadians(degrees);
  return centre + QPointF(radius * std::cos(a), radius * std::sin(a));
}

void UseFont(QPainter& p, int pixels, bool bold) {
  QFont font = p.font();
  font.setPixelSize(pixels);
  font.setBold(bold);
  p.setFont(font);
}

// The light path: a band down from the top edge.
void DrawBeam(QPainter& p, double centreX, double width, double height) {
  p.fillRect(QRectF(centreX - width / 2, 0, width, height), kLight);
}

// A polariser plate on an arm from the pivot, hatched.
void DrawPolariserPlate(QPainter& p, QPointF pivot, QPointF plate, double radius) {
  p.setPen(QPen(kInk, 3));
  p.drawLine(pivot, plate);
  p.setPen(QPen(kInk, 2));
  p.setBrush(QColor(120, 60, 150));
  p.drawEllipse(plate, radius, radius);
  p.setPen(QPen(QColor(235, 220, 255), 2));
  const double d = radius * 0.32;
  for (int i = -2; i <= 2; ++i)
    p.drawLine(plate + QPointF(i * d - radius * 0.35, -radius * 0.65), plate + QPointF(i * d + radius * 0.35, radius * 0.65));
}

// ---- Condenser with its disc (method tabs) -------------------------------------

// The condenser disc seen from above, the hole in the light path at the
// top under the beam; the polariser over the beam or swung aside.
QImage DrawCondenser(int hole, bool polariserIn) {
  QImage img = Canvas(270, 205);
  QPainter p(&img);
  Prepare(p);
  const QPointF centre(115, 118);
  DrawBeam(p, centre.x(), 32, 60);
  p.setPen(QPen(kInk, 2));
  p.setBrush(kMetal);
  p.drawEllipse(centre, 82, 82);
  p.setBrush(kMetalLight);
  p.drawEllipse(centre, 14, 14);
  UseFont(p, 12, true);
  const int inPath = hole < 1 ? 1 : hole;
  for (int h = 1; h <= 6; ++h) {
    const QPointF at = OnCircle(centre, 55, -90 + (h - inPath) * 60);
    p.setPen(QPen(kInk, h == inPath ? 3 : 1));
    p.setBrush(h == inPath ? QColor(255, 245, 160) : QColor(60, 60, 70));
    p.drawEllipse(at, 18, 18);
    p.setPen(h == inPath ? kInk : QColor(230, 230, 230));
    p.drawText(QRectF(at.x() - 18, at.y() - 18, 36, 36), Qt::AlignCenter, QString::number(h));
  }
  // The polariser's arm turns about a pivot at the top right.
  const QPointF pivot(210, 34);
  DrawPolariserPlate(p, pivot, polariserIn ? QPointF(centre.x(), 30) : QPointF(235, 120), 22);
  p.setPen(QPen(kInk, 2));
  p.setBrush(kMetalLight);
  p.drawEllipse(pivot, 6, 6);
  UseFont(p, 11, false);
  p.setPen(kInk);
  p.drawText(QRectF(180, 170, 88, 30), Qt::AlignRight | Qt::AlignVCenter,
             polariserIn ? QStringLiteral("Pol. in") : QStringLiteral("Pol. out"));
  return img;
}

// ---- IC disc (method tabs) -----------------------------------------------------------

QImage DrawICDisc(int hole) {
  QImage img = Canvas(270, 134);
  QPainter p(&img);
  Prepare(p);
  const QPointF centre(135, 72);
  DrawBeam(p, centre.x(), 24, 30);
  p.setPen(QPen(kInk, 2));
  p.setBrush(kMetal);
  p.drawEllipse(centre, 100, 58);
  UseFont(p, 11, true);
  const int inPath = hole < 1 ? 1 : hole;
  for (int h = 1; h <= 4; ++h) {
    const double a = qDegreesToRadians(-90.0 + (h - inPath) * 90);
    const QPointF at(centre.x() + 68 * std::cos(a), centre.y() + 36 * std::sin(a));
    const QRectF prism(at.x() - 17, at.y() - 11, 34, 22);
    p.setPen(QPen(kInk, h == inPath ? 3 : 1));
    p.setBrush(h == inPath ? QColor(120, 230, 230) : QColor(60, 90, 100));
    p.drawRect(prism);
    p.setPen(QPen(QColor(20, 60, 70), 1));
    for (int s = 0; s < 4; ++s) p.drawLine(prism.topLeft() + QPointF(6 + 7 * s, 2), prism.bottomLeft() + QPointF(2 + 7 * s, -2));
    p.setPen(h == inPath ? kInk : QColor(230, 230, 230));
    p.drawText(prism, Qt::AlignCenter, QString::number(h));
  }
  return img;
}

// ---- Tab icons and arrow -----------------------------------------------------------------

QImage DrawTabIcons() {
  const QColor blue(0, 0, 255);
  QImage img = Canvas(79, 18, blue);
  QPainter p(&img);
  Prepare(p);
  // Brightfield: a green disc.
  p.setPen(QColor(0, 90, 0));
  p.setBrush(QColor(0, 200, 0));
  p.drawEllipse(2, 1, 15, 15);
  // Darkfield: a grey disc with white dots.
  p.setPen(QColor(50, 50, 50));
  p.setBrush(QColor(110, 110, 110));
  p.drawEllipse(21, 1, 15, 15);
  p.setPen(Qt::white);
  for (const QPoint& d : {QPoint(25, 5), QPoint(31, 6), QPoint(28, 9), QPoint(24, 11), QPoint(32, 12)}) {
    p.drawPoint(d);
    p.drawPoint(d + QPoint(1, 0));
  }
  // Phase contrast: a yellow ring.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(240, 200, 0), 3));
  p.drawEllipse(41, 3, 11, 11);
  // DIC: a cyan disc with dark stripes.
  p.setPen(QColor(0, 90, 90));
  p.setBrush(QColor(0, 220, 220));
  p.drawEllipse(59, 1, 15, 15);
  p.setPen(QPen(QColor(0, 70, 80), 2));
  for (int s = 0; s < 3; ++s) p.drawLine(61 + 4 * s, 14, 65 + 4 * s, 3);
  return img;
}

QImage DrawArrow() {
  QImage img = Canvas(86, 21);
  QPainter p(&img);
  Prepare(p);
  p.setPen(QColor(0, 100, 0));
  p.setBrush(QColor(0, 180, 0));
  p.drawPolygon(QPolygon({QPoint(2, 7), QPoint(62, 7), QPoint(62, 1), QPoint(84, 10), QPoint(62, 19), QPoint(62, 13),
                          QPoint(2, 13)}));
  return img;
}

// ---- Condenser heads ----------------------------------------------------------------

void DrawHead(QPainter& p, QRectF body, const QString& name) {
  QLinearGradient shade(body.topLeft(), body.topRight());
  shade.setColorAt(0, QColor(70, 70, 80));
  shade.setColorAt(0.35, QColor(225, 225, 232));
  shade.setColorAt(1, QColor(60, 60, 70));
  p.setPen(QPen(kInk, 1));
  p.setBrush(shade);
  p.drawRect(body);
  const QRectF lens(body.center().x() - body.width() * 0.3, body.top() - 8, body.width() * 0.6, 10);
  p.setBrush(QColor(160, 200, 230));
  p.drawRect(lens);
  p.setPen(kInk);
  p.drawText(QRectF(body.left() - 10, body.bottom() + 2, body.width() + 20, 16), Qt::AlignCenter, name);
}

QImage DrawHeads() {
  QImage img = Canvas(250, 150);
  QPainter p(&img);
  Prepare(p);
  const struct {
    double height;
    const char* name;
  } heads[] = {{70, "R1"}, {90, "R15"}, {60, "R23"}, {40, "R70"}};
  for (int i = 0; i < 4; ++i)
    DrawHead(p, QRectF(18 + 60 * i, 120 - heads[i].height, 40, heads[i].height), QString::fromLatin1(heads[i].name));
  return img;
}

// The setup wizard's head page: the five heads its buttons name.
QImage DrawWizardHeads() {
  QImage img = Canvas(250, 150);
  QPainter p(&img);
  Prepare(p);
  const struct {
    double height;
    const char* name;
  } heads[] = {{70, "Dry"}, {80, "Oil"}, {90, "R15"}, {60, "R23"}, {40, "R70"}};
  for (int i = 0; i < 5; ++i)
    DrawHead(p, QRectF(9 + 48 * i, 120 - heads[i].height, 36, heads[i].height), QString::fromLatin1(heads[i].name));
  return img;
}

QImage DrawOneHead() {
  QImage img = Canvas(70, 110);
  QPainter p(&img);
  Prepare(p);
  DrawHead(p, QRectF(15, 20, 40, 68), QStringLiteral("Head"));
  return img;
}

// ---- Condenser disc with six holes (turret and check pages) ----------------------------

// Centres of holes 1..6 on the 410 x 405 disc picture, where the pages put
// their hole labels.
const QPointF kHoleCentres[6] = {{127, 170}, {131, 261}, {218, 295}, {286, 233}, {275, 147}, {202, 115}};

QImage DrawDisc(int marked) {
  QImage img = Canvas(410, 405);
  QPainter p(&img);
  Prepare(p);
  const QPointF centre(206, 204);
  p.setPen(QPen(kInk, 2));
  p.setBrush(kMetal);
  p.drawEllipse(centre, 150, 150);
  p.setBrush(kMetalLight);
  p.drawEllipse(centre, 22, 22);
  for (int h = 1; h <= 6; ++h) {
    const QPointF at = kHoleCentres[h - 1];
    p.setPen(QPen(h == marked ? kMarked : kInk, h == marked ? 5 : 2));
    p.setBrush(QColor(55, 55, 65));
    p.drawEllipse(at, 34, 34);
    p.setBrush(QColor(230, 230, 235));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(at.x() - 16, at.y() - 8, 32, 16));  // room for the page's hole label
  }
  if (marked >= 1 && marked <= 6) {
    // The light path through the marked hole.
    p.setPen(QPen(QColor(255, 200, 0), 3, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(kHoleCentres[marked - 1], 40, 40);
  }
  return img;
}

// ---- Polariser and iris -------------------------------------------------------------------

QImage DrawPolariser(bool in) {
  QImage img = Canvas(100, 100);
  QPainter p(&img);
  Prepare(p);
  DrawBeam(p, 50, 16, 100);
  DrawPolariserPlate(p, QPointF(88, 12), in ? QPointF(50, 50) : QPointF(80, 78), 20);
  return img;
}

QImage DrawIris(bool open) {
  QImage img = Canvas(24, 24);
  QPainter p(&img);
  Prepare(p);
  p.setPen(kInk);
  p.setBrush(QColor(60, 60, 70));
  p.drawEllipse(1, 1, 21, 21);
  p.setBrush(QColor(255, 240, 150));
  const int r = open ? 8 : 2;
  p.drawEllipse(QPointF(11.5, 11.5), r, r);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_procedure_pictures <output directory>\n");
    return 2;
  }
  // The labels of the pictures need the fonts of a GUI application.
  QGuiApplication app(argc, argv);
  qzres::PictureFiles files(QString::fromLocal8Bit(argv[1]));
  auto save = [&](int id, const QImage& image) { files.Save(QStringLiteral("bitmaps/%1.png").arg(id), image); };
  // Condenser pictures by hole (0/1, 2..6), polariser out and in.
  const int out[] = {445, 444, 443, 442, 441, 449};
  const int in[] = {439, 453, 451, 447, 446, 433};
  for (int i = 0; i < 6; ++i) {
    save(out[i], DrawCondenser(i + 1, false));
    save(in[i], DrawCondenser(i + 1, true));
  }
  const int ic[] = {434, 437, 438, 435};
  for (int i = 0; i < 4; ++i) save(ic[i], DrawICDisc(i + 1));
  save(425, DrawTabIcons());
  save(455, DrawArrow());
  save(401, DrawHeads());
  save(204, DrawWizardHeads());
  save(409, DrawDisc(0));
  save(410, DrawOneHead());
  const int discs[] = {417, 416, 415, 414, 418, 412, 411};
  for (int hole = 0; hole <= 6; ++hole) save(discs[hole], DrawDisc(hole));
  save(419, DrawIris(false));
  save(420, DrawIris(true));
  save(421, DrawPolariser(true));
  save(422, DrawPolariser(false));
  return files.WriteResourceList("procedure_pages_resources") ? 0 : 1;
}
