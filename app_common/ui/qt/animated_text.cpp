/*
 * Draws styled text lines and pictures, still or scrolling, through three images: layer_ holds the
 * drawn text, background_ the optional tile and shown_ the mix that paintEvent puts on the screen.
 * While scrolling, the timer calls Step, which asks the model for the next tick, changes layer_ by
 * it, composites and requests a repaint. When the model is not scrolling, paintEvent lays out the
 * whole text itself if the layer is missing or no longer fits the widget.
 */
#include "app_common/ui/qt/animated_text.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include <cstring>

#include "app_common/ui/qt/accessibility.h"
#include "app_common/ui/qt/qt_basics.h"

namespace qzui {

namespace {

QFont FontOf(const TextStyle& style, const QFont& plain) {
  if (style.fallback) return plain;
  QFont f(QStringLiteral("Arial"));
  // A height of 20 gives 16 pixels; a height of 1 would give 0, which Qt does not accept as a
  // pixel size, so 1 is the least.
  f.setPixelSize(std::max(1, style.height * 4 / 5));  // a cell height of `height`
  f.setWeight(style.bold ? QFont::Bold : QFont::Thin);
  return f;
}

QColor ColorOf(const TextStyle& style) { return style.fallback ? QColor(Qt::black) : ToQColor(style.color); }

}  // namespace

// Answers the model's questions about sizes with the same FontOf and Picture the drawing uses, so
// measured and drawn sizes agree. It refers to the control and lives for one call.
class CAnimatedText::Measure : public AnimatedTextMeasure {
 public:
  explicit Measure(const CAnimatedText& owner) : owner_(owner) {}
  int TextWidth(const std::string& text, const TextStyle& style) override {
    return QFontMetrics(FontOf(style, owner_.font())).horizontalAdvance(QString::fromStdString(text));
  }
  int TextHeight(const std::string&, const TextStyle& style) override {
    return QFontMetrics(FontOf(style, owner_.font())).height();
  }
  bool PictureSize(const std::string& name, int* w, int* h) override {
    const QImage img = owner_.Picture(name);
    if (img.isNull()) return false;
    *w = img.width();
    *h = img.height();
    return true;
  }

 private:
  const CAnimatedText& owner_;
};

CAnimatedText::CAnimatedText(QWidget* parent) : QWidget(parent) {
  InstallAccessibleInterfaces();
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &CAnimatedText::Step);
}

QImage CAnimatedText::Picture(const std::string& name) const { return LoadBitmapImage(QString::fromStdString(name)); }

bool CAnimatedText::SetBackgroundImage(int bitmapId) { return SetBackgroundImage(QString::number(bitmapId)); }

bool CAnimatedText::SetBackgroundImage(const QString& name) {
  background_ = LoadBitmapImage(name);
  if (!background_.isNull()) background_ = background_.convertToFormat(QImage::Format_RGB32);
  return !background_.isNull();
}

bool CAnimatedText::Start() {
  if (!model_.Start()) return false;
  // A null layer differs in size from the widget, so the first tick makes a fresh one filled with
  // the background colour.
  layer_ = QImage();
  timer_->start(model_.Period());
  return true;
}

void CAnimatedText::Step() {
  Measure measure(*this);
  const AnimatedTick t = model_.Tick(Rect{0, 0, width(), height()}, measure);
  ApplyTick(t);
  Composite(t.column);
  update();
}

void CAnimatedText::ApplyTick(const AnimatedTick& t) {
  const QColor bg = ToQColor(model_.Color(0));
  // A resize in mid-scroll also lands here: what was drawn so far is dropped and the text goes on
  // in an empty layer.
  if (t.newLayer || layer_.size() != size()) {
    layer_ = QImage(size(), QImage::Format_RGB32);
    layer_.fill(bg);
  }
  if (t.scroll && !t.scrollColumn.IsEmpty()) {
    const QRect c = ToQRect(t.scrollColumn).intersected(layer_.rect());
    // Moves the column up one row, from the top down so that a row is read before it is
    // overwritten. QRect's bottom is the last row itself: with rows 0 to 99, y ends at 98 and row
    // 99 is the last one read. A pixel takes 4 bytes.
    for (int y = c.top(); y < c.bottom(); ++y) {
      std::memcpy(layer_.scanLine(y) + c.left() * 4, layer_.scanLine(y + 1) + c.left() * 4,
                  static_cast<std::size_t>(c.width()) * 4);
    }
  }
  QPainter p(&layer_);
  p.fillRect(ToQRect(t.fill), bg);
  if (t.draw == AnimatedTick::Draw::Text) {
    p.setFont(FontOf(t.style, font()));
    p.setPen(ColorOf(t.style));
    p.setClipRect(ToQRect(t.textRect));
    p.drawText(ToQRect(t.textRect), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
               QString::fromStdString(t.text));
  } else if (t.draw == AnimatedTick::Draw::Picture) {
    const QImage picture = Picture(t.picture);
    p.drawImage(QPoint(t.pictureAt.x, t.pictureAt.y), picture, QRect(0, 0, picture.width(), t.pictureRows));
  }
}

void CAnimatedText::LayOut() {
  Measure measure(*this);
  layer_ = QImage(size(), QImage::Format_RGB32);
  layer_.fill(ToQColor(model_.Color(0)));
  QPainter p(&layer_);
  for (const LayoutLine& line : model_.Layout(Rect{0, 0, width(), height()}, measure)) {
    if (line.isPicture) {
      p.drawImage(QPoint(line.pictureAt.x, line.pictureAt.y), Picture(line.text));
    } else if (!line.text.empty()) {
      p.setFont(FontOf(line.style, font()));
      p.setPen(ColorOf(line.style));
      p.drawText(ToQRect(line.textRect), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                 QString::fromStdString(line.text));
    }
  }
}

// Without a background picture the layer is shown as it is. With one, the
// picture is tiled over the window and, inside the column, the layer's
// pixels replace it wherever they are not the background colour.
void CAnimatedText::Composite(const Rect& column) {
  // Leaving here also keeps the tiling loops from stepping by the zero height of a null picture.
  if (background_.isNull()) {
    shown_ = layer_;
    return;
  }
  shown_ = QImage(size(), QImage::Format_RGB32);
  {
    // The block ends the painter before the pixels of shown_ are written directly.
    QPainter p(&shown_);
    for (int y = 0; y < height(); y += background_.height()) {
      for (int x = 0; x < width(); x += background_.width()) p.drawImage(x, y, background_);
    }
  }
  // The match is exact, so smoothed edge pixels that mix text and background colour count as text
  // and cover the picture.
  const QRgb transparent = ToQColor(model_.Color(0)).rgb();
  // Clipped to both images, so the row pointers below stay inside them.
  const QRect c = ToQRect(column).intersected(shown_.rect()).intersected(layer_.rect());
  for (int y = c.top(); y <= c.bottom(); ++y) {
    const QRgb* from = reinterpret_cast<const QRgb*>(layer_.constScanLine(y));
    QRgb* to = reinterpret_cast<QRgb*>(shown_.scanLine(y));
    for (int x = c.left(); x <= c.right(); ++x) {
      if (from[x] != transparent) to[x] = from[x];
    }
  }
}

void CAnimatedText::paintEvent(QPaintEvent*) {
  if (!model_.IsScrolling() && (layer_.isNull() || layer_.size() != size())) {
    LayOut();
    Composite(Rect{0, 0, width(), height()});
  }
  if (!shown_.isNull()) QPainter(this).drawImage(0, 0, shown_);
}

}  // namespace qzui
