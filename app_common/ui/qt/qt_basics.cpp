/*
 * Carries the toolkit's control ids, colours, bitmaps and drawing lists over to Qt. Ids are kept
 * as a property on the widget, and bitmaps are read from the toolkit's resources, which are
 * initialised before each read. Both PaintDrawList functions hand their operations to PaintOp; the
 * one for images also ends its painter at each flood fill, which reads and writes pixels directly,
 * and starts a new one after it. Thin lines are traced point by point, so that their end point
 * stays unpainted.
 */
#include "app_common/ui/qt/qt_basics.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>

#include <algorithm>
#include <variant>
#include <vector>

#include "app_common/resources/toolkit_resources.h"

namespace qzui {

namespace {

constexpr const char* kIdProperty = "qzControlId";

// Pixels of a one-pixel line from a to b, b excluded (Bresenham).
std::vector<QPoint> LinePixels(Point a, Point b) {
  std::vector<QPoint> out;
  int x = a.x, y = a.y;
  // dy is kept negative, so one error term serves both directions. From (0,0) to (3,1), err starts
  // at 2 and the pixels are (0,0), (1,0) and (2,1); equal points give none.
  const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  while (x != b.x || y != b.y) {
    out.emplace_back(x, y);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return out;
}

// Fills from start in four directions until it meets the border colour or the image edge. Its own
// stack replaces recursion, so a large area cannot exhaust the call stack.
void FloodFill(QImage& img, Point start, QRgb border, QRgb fill) {
  if (!img.rect().contains(start.x, start.y)) return;
  const QRgb startColor = img.pixel(start.x, start.y);
  if (startColor == border || startColor == fill) return;
  std::vector<QPoint> stack{QPoint(start.x, start.y)};
  while (!stack.empty()) {
    const QPoint p = stack.back();
    stack.pop_back();
    if (!img.rect().contains(p)) continue;
    const QRgb c = img.pixel(p);
    // A pixel can be on the stack more than once; after the first visit it has the fill colour and
    // is skipped, which also ends the loop.
    if (c == border || c == fill) continue;
    img.setPixel(p, fill);
    stack.emplace_back(p.x() + 1, p.y());
    stack.emplace_back(p.x() - 1, p.y());
    stack.emplace_back(p.x(), p.y() + 1);
    stack.emplace_back(p.x(), p.y() - 1);
  }
}

}  // namespace

void SetControlId(QWidget* widget, ControlId id) { widget->setProperty(kIdProperty, id); }

ControlId GetControlId(const QWidget* widget) {
  const QVariant v = widget->property(kIdProperty);
  return v.isValid() ? v.toInt() : 0;
}

QWidget* FindControl(QWidget* dialog, ControlId id) {
  // Id 0 is refused because GetControlId gives 0 for widgets without an id, so the search would
  // return one of those.
  if (dialog == nullptr || id == 0) return nullptr;
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (GetControlId(w) == id) return w;
  }
  return nullptr;
}

namespace {
// Searches nested layouts too, but not the layouts inside child widgets, which place their own
// children.
bool LayoutHolds(const QLayout* layout, const QWidget* widget) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == widget) return true;
    if (item->layout() != nullptr && LayoutHolds(item->layout(), widget)) return true;
  }
  return false;
}
}  // namespace

bool IsLaidOut(const QWidget* widget) {
  const QWidget* parent = widget->parentWidget();
  return parent != nullptr && parent->layout() != nullptr && LayoutHolds(parent->layout(), widget);
}

void GrowParentsToShow(QWidget* control) {
  constexpr int kMaxMargin = 8;
  for (QWidget* child = control; !child->isWindow() && !IsLaidOut(child);) {
    QWidget* parent = child->parentWidget();
    if (parent == nullptr) return;
    const QRect r = child->geometry();
    // QRect::right() is the last column inside, hence the + 1. A control at (5,20) of 100 x 30
    // needs 104 + 1 + 5 = 110 by 49 + 1 + 8 = 58.
    const QSize need(r.right() + 1 + std::clamp(r.x(), 0, kMaxMargin), r.bottom() + 1 + std::clamp(r.y(), 0, kMaxMargin));
    // A window or a laid-out parent gets its size from its minimum (a page
    // not yet in its sheet is still a window of its own).
    const bool placedByHand = !parent->isWindow() && !IsLaidOut(parent);
    const QSize has = placedByHand ? parent->size() : parent->minimumSize();
    const QSize minimum(need.width() > has.width() ? need.width() : parent->minimumWidth(),
                        need.height() > has.height() ? need.height() : parent->minimumHeight());
    // Nothing has to grow here, so the parents above are not affected either.
    if (minimum == parent->minimumSize()) return;
    parent->setMinimumSize(minimum.expandedTo(parent->minimumSize()));
    if (!placedByHand) return;
    parent->resize(parent->size().expandedTo(minimum));
    child = parent;
  }
}

SystemColors SystemColorsFromPalette(const QPalette& p) {
  // System colours do not change with a widget's state.
  auto c = [&](QPalette::ColorRole role) { return FromQColor(p.color(QPalette::Active, role)); };
  SystemColors s;
  s.btnFace = c(QPalette::Button);
  s.btnShadow = c(QPalette::Dark);
  s.dkShadow3d = c(QPalette::Shadow);
  s.btnHighlight = c(QPalette::Light);
  s.btnText = c(QPalette::ButtonText);
  s.window = c(QPalette::Base);
  s.windowFrame = c(QPalette::WindowText);
  s.highlight = c(QPalette::Highlight);
  // The only colour from the Disabled group, where a palette keeps its greyed text.
  s.grayText = FromQColor(p.color(QPalette::Disabled, QPalette::Text));
  return s;
}

QImage LoadBitmapImage(int id) { return LoadBitmapImage(QString::number(id)); }

QImage LoadBitmapImage(const QString& name) {
  qzres::InitToolkitResources();
  return QImage(QStringLiteral(":/qz/bitmaps/%1.png").arg(name));
}

QImage MapButtonBitmap(const QImage& image, const SystemColors& sys) {
  // In this format a scan line can be read as an array of QRgb; alpha is dropped. The caller's
  // image is unchanged, and a null image comes back null.
  QImage out = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const ColorRef mapped = MapButtonBitmapColor(Rgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x])), sys);
      line[x] = qRgb(RedOf(mapped), GreenOf(mapped), BlueOf(mapped));
    }
  }
  return out;
}

void SetIdleText(QStatusBar* bar, const QString& text) {
  // A widget of the bar's own: a message (a prompt) hides it while shown
  // and it comes back when the message is cleared.
  auto* idle = bar->findChild<QLabel*>(QStringLiteral("qzIdleText"), Qt::FindDirectChildrenOnly);
  // Made once per bar and found again by its object name, so later calls only replace the text.
  if (idle == nullptr) {
    idle = new QLabel(bar);
    idle->setObjectName(QStringLiteral("qzIdleText"));
    bar->insertWidget(0, idle, 1);
  }
  idle->setText(text);
}

QIcon ProgramIcon() {
  qzres::InitToolkitResources();
  QIcon icon;
  icon.addFile(QStringLiteral(":/qz/icons/128-32.png"), QSize(32, 32));
  icon.addFile(QStringLiteral(":/qz/icons/128-16.png"), QSize(16, 16));
  return icon;
}

namespace {

// One operation on a painter; flood fills are left to the image painter.
void PaintOp(QPainter& p, const DrawOp& op, const RolePalette& palette) {
  auto pixels = [&](Point a, Point b, ColorRole role) {
    p.setPen(QPen(ToQColor(palette[role]), 1));
    for (const QPoint& q : LinePixels(a, b)) p.drawPoint(q);
  };
  if (const auto* line = std::get_if<LineOp>(&op)) {
    // QPainter::drawLine would paint the end point as well, so thin lines go through LinePixels.
    if (line->width <= 1) {
      pixels(line->a, line->b, line->pen);
    } else {
      p.setPen(QPen(ToQColor(palette[line->pen]), line->width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawLine(line->a.x, line->a.y, line->b.x, line->b.y);
    }
  } else if (const auto* poly = std::get_if<PolylineOp>(&op)) {
    // Each segment leaves out its end, which the next one paints as its start. Only the last point
    // stays unpainted: (0,0), (3,0), (3,2) ends at (3,1). Fewer than two points paint nothing.
    for (std::size_t i = 1; i < poly->points.size(); ++i) pixels(poly->points[i - 1], poly->points[i], poly->pen);
  } else if (const auto* px = std::get_if<PixelOp>(&op)) {
    p.setPen(QPen(ToQColor(palette[px->color]), 1));
    p.drawPoint(px->at.x, px->at.y);
  } else if (const auto* fill = std::get_if<FillRectOp>(&op)) {
    if (!fill->rect.IsEmpty()) p.fillRect(ToQRect(fill->rect), ToQColor(palette[fill->brush]));
  } else if (const auto* frame = std::get_if<FrameRectOp>(&op)) {
    if (!frame->rect.IsEmpty()) {
      p.fillRect(ToQRect(frame->rect), ToQColor(palette[frame->brush]));
      p.setPen(QPen(ToQColor(palette[frame->pen]), 1));
      p.setBrush(Qt::NoBrush);
      // A one-pixel outline covers one column and row more than its rectangle, so 1 is taken off:
      // a width of 10 from column 0 paints columns 0 to 9.
      p.drawRect(ToQRect(frame->rect).adjusted(0, 0, -1, -1));
    }
  } else if (const auto* round = std::get_if<RoundRectOp>(&op)) {
    if (!round->rect.IsEmpty()) {
      p.setPen(QPen(ToQColor(palette[round->pen]), 1));
      p.setBrush(ToQColor(palette[round->brush]));
      p.drawRoundedRect(ToQRect(round->rect).adjusted(0, 0, -1, -1), round->cornerW / 2.0, round->cornerH / 2.0);
    }
  } else if (const auto* r3 = std::get_if<Rect3dOp>(&op)) {
    const Rect& r = r3->rect;
    if (r.IsEmpty()) return;
    // As line ends are left out, the top-right and bottom-left corners get the bottomRight colour:
    // in a 4 x 3 rectangle the top line covers columns 0 to 2 and the right one starts at column
    // 3, row 0.
    pixels({r.left, r.top}, {r.right - 1, r.top}, r3->topLeft);
    pixels({r.left, r.top}, {r.left, r.bottom - 1}, r3->topLeft);
    pixels({r.right - 1, r.top}, {r.right - 1, r.bottom}, r3->bottomRight);
    pixels({r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}, r3->bottomRight);
  }
}

}  // namespace

void PaintDrawList(QPainter& painter, const DrawList& list, const RolePalette& palette) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const DrawOp& op : list) PaintOp(painter, op, palette);
  painter.restore();
}

void PaintDrawList(QImage& image, const DrawList& list, const RolePalette& palette) {
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
    image = image.convertToFormat(QImage::Format_RGB32);
  }
  auto it = list.begin();
  while (it != list.end()) {
    {
      // The inner block destroys the painter before FloodFill touches the image, so the fill sees
      // everything painted so far and no painter is active on it.
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing, false);
      for (; it != list.end() && !std::holds_alternative<FloodFillOp>(*it); ++it) PaintOp(p, *it, palette);
    }
    if (it != list.end()) {
      const auto& flood = std::get<FloodFillOp>(*it);
      const ColorRef border = palette[flood.border], brush = palette[flood.brush];
      FloodFill(image, flood.at, qRgb(RedOf(border), GreenOf(border), BlueOf(border)),
                qRgb(RedOf(brush), GreenOf(brush), BlueOf(brush)));
      ++it;
    }
  }
}

void InstallApplicationFilterOnce(const QString& name, const std::function<QObject*(QObject* app)>& make) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly) != nullptr) return;
  // make has to return a child of app: the check above looks only among its direct children, so
  // with another parent a later call would install a second filter.
  QObject* filter = make(app);
  filter->setObjectName(name);
  app->installEventFilter(filter);
}

}  // namespace qzui
