/*
 * Implements small controls that paint themselves: a bitmap button, two sliders, a label, an LED,
 * a transparent picture and a seven-segment display. They share one pattern: a setter stores
 * images, colours or a ready drawing and asks for a repaint, and the paint handler turns that
 * state into pixels. Geometry and draw lists come from helper functions that take plain sizes and
 * states, so the widgets mainly connect them to Qt events. Bitmaps with magenta as their
 * see-through colour pass through WithMagentaTransparent once, when they are stored, and not at
 * each paint.
 */
#include "app_common/ui/qt/owner_drawn.h"

#include <QBitmap>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

#include "app_common/ui/qt/accessibility.h"
#include "app_common/ui/qt/qt_basics.h"

namespace qzui {

// Works on a 32-bit copy, so the caller's image stays as it is. A null image comes back null,
// since it has no rows to visit.
QImage WithMagentaTransparent(const QImage& image) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb magenta = qRgb(255, 0, 255);
  for (int y = 0; y < out.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      // The mask leaves alpha out of the comparison: 0xFFFF00FF matches and becomes 0, fully
      // transparent, while 0xFFFE00FF stays.
      if ((line[x] & 0xFFFFFF) == (magenta & 0xFFFFFF)) line[x] = 0;
    }
  }
  return out;
}

// ---- CMappedBitmapButton ----------------------------------------------------

CMappedBitmapButton::CMappedBitmapButton(QWidget* parent) : QAbstractButton(parent) { InstallAccessibleInterfaces(); }

// The slots 0 to 3 hold up, down, focused and disabled, the order CurrentBitmap relies on. An id
// of 0 means no such picture and is no failure. The result is true only when the up picture is
// there and every id other than 0 loaded. System colours are mapped in here, so a later palette
// change shows only after another load.
bool CMappedBitmapButton::LoadBitmaps(int up, int down, int focused, int disabled) {
  const SystemColors sys = SystemColorsFromPalette(palette());
  const int ids[4] = {up, down, focused, disabled};
  bool allLoaded = true;
  for (int i = 0; i < 4; ++i) {
    // Emptied first, so that a failed or omitted picture does not leave the one of an earlier
    // call.
    bitmaps_[i] = QImage();
    if (ids[i] == 0) continue;
    const QImage image = LoadBitmapImage(ids[i]);
    if (image.isNull()) {
      allLoaded = false;
      continue;
    }
    bitmaps_[i] = MapButtonBitmap(image, sys);
  }
  update();
  return !bitmaps_[0].isNull() && allLoaded;
}

// Puts this button in the place of an existing one, taking over its parent, geometry, text, tool
// tip, state and id. False with no such button changes nothing; false for a missing up picture
// comes after the old button has been replaced. Other missing pictures are tolerated, as
// CurrentBitmap falls back.
bool CMappedBitmapButton::SubclassAndLoad(int controlId, QWidget* parent, int up, int down, int focused, int disabled) {
  auto* item = qobject_cast<QAbstractButton*>(FindControl(parent, controlId));
  if (item == nullptr) return false;
  // Comes before the geometry, which is relative to the parent, and before setVisible, since
  // changing the parent hides a widget.
  setParent(item->parentWidget());
  setGeometry(item->geometry());
  setText(item->text());
  setToolTip(item->toolTip());
  setEnabled(item->isEnabled());
  // isHidden tells whether the button itself was hidden, so this also works while the window
  // around it is not shown yet. It must be read before item->hide().
  setVisible(!item->isHidden());
  // The old button lives on until the event loop deletes it, so it gives up the id first and two
  // controls never share it.
  SetControlId(item, 0);
  SetControlId(this, controlId);
  item->hide();
  item->deleteLater();
  LoadBitmaps(up, down, focused, disabled);
  if (bitmaps_[0].isNull()) return false;
  resize(bitmaps_[0].size());
  return true;
}

// Disabled goes before pressed, and pressed before focused. A state without a picture falls
// through to the next, at last to the up picture, which may be null.
QImage CMappedBitmapButton::CurrentBitmap() const {
  if (!isEnabled() && !bitmaps_[3].isNull()) return bitmaps_[3];
  if (isDown() && !bitmaps_[1].isNull()) return bitmaps_[1];
  if (hasFocus() && !bitmaps_[2].isNull()) return bitmaps_[2];
  return bitmaps_[0];
}

QSize CMappedBitmapButton::sizeHint() const { return bitmaps_[0].isNull() ? QSize(24, 24) : bitmaps_[0].size(); }

void CMappedBitmapButton::paintEvent(QPaintEvent*) {
  const QImage image = CurrentBitmap();
  if (image.isNull()) return;
  QPainter p(this);
  p.drawImage(0, 0, image);
}

// ---- CWheelSliderCtrl -----------------------------------------------------

CWheelSliderCtrl::CWheelSliderCtrl(Qt::Orientation orientation, QWidget* parent) : Trackbar(orientation, parent) {
  setMouseTracking(true);
}

void CWheelSliderCtrl::enterEvent(QEnterEvent* e) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  Trackbar::enterEvent(e);
}

// Takes the focus again if it went elsewhere while the pointer stayed inside, when no new enter
// event would come.
void CWheelSliderCtrl::mouseMoveEvent(QMouseEvent* e) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  Trackbar::mouseMoveEvent(e);
}

void CWheelSliderCtrl::wheelEvent(QWheelEvent* e) {
  // A wheel event with no vertical part, as from a sideways scroll, moves the slider by its
  // horizontal part.
  const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
  ScrollState s = State();
  Deliver(WheelSliderStep(s, delta));
  // Accepted so that the event does not go on to a parent, which might scroll as well.
  e->accept();
}

// ---- CColorSlider ----------------------------------------------------------

CColorSlider::CColorSlider(Qt::Orientation orientation, QWidget* parent)
    : Trackbar(orientation, parent), colors_(SystemColorsFromPalette(palette())) {}

void CColorSlider::SetThumbColor(ColorRef c) {
  colors_.SetThumbColor(c);
  repaint();
}

void CColorSlider::SetSelectionColor(ColorRef c) {
  colors_.SetSelectionColor(c);
  repaint();
}

void CColorSlider::SetChannelColor(ColorRef c) { colors_.SetChannelColor(c); }

// Worked out anew from the present size and state at each call, so painting and hit tests use the
// same geometry.
TrackbarLayout CColorSlider::Layout() const { return LayoutTrackbar(width(), height(), IsHorizontal(), State()); }

QSize CColorSlider::sizeHint() const { return IsHorizontal() ? QSize(160, 32) : QSize(32, 160); }

QRect CColorSlider::ThumbRect() const { return ToQRect(Layout().thumb); }

int CColorSlider::PosAt(QPoint p) const {
  return TrackbarPosAt(Layout(), IsHorizontal(), State(), IsHorizontal() ? p.x() : p.y());
}

void CColorSlider::mousePressEvent(QMouseEvent* e) {
  // Only a left press on the thumb counts; a press on the channel leaves the thumb drawn as not
  // pressed.
  pressed_ = e->button() == Qt::LeftButton && ThumbRect().contains(e->position().toPoint());
  Trackbar::mousePressEvent(e);
  update();
}

void CColorSlider::mouseReleaseEvent(QMouseEvent* e) {
  pressed_ = false;
  Trackbar::mouseReleaseEvent(e);
  update();
}

// Composes everything in an image and copies it to the widget in one step. The tick painter has a
// scope of its own because Qt allows one active painter on an image, and the draw lists are
// painted into the same image next.
void CColorSlider::paintEvent(QPaintEvent*) {
  const SystemColors sys = SystemColorsFromPalette(palette());
  const TrackbarLayout layout = Layout();
  const bool horizontal = IsHorizontal();
  QImage image(size(), QImage::Format_RGB32);
  image.fill(ToQColor(sys.btnFace));
  {
    // Tick marks on the sides the style asks for.
    QPainter p(&image);
    p.setPen(ToQColor(sys.btnText));
    const bool before = GetTickSides() == TickSides::TopLeft || GetTickSides() == TickSides::Both;
    const bool after = GetTickSides() == TickSides::BottomRight || GetTickSides() == TickSides::Both;
    for (std::size_t i = 0; i < layout.ticks.size(); ++i) {
      const int at = layout.ticks[i];
      // The end ticks are 4 pixels long, the others 3. With the thumb's top at 10, an end tick
      // above it runs from y = 8 to y = 5.
      const int len = i == 0 || i + 1 == layout.ticks.size() ? 4 : 3;
      if (horizontal) {
        if (before) p.drawLine(at, layout.thumb.top - 2, at, layout.thumb.top - 1 - len);
        if (after) p.drawLine(at, layout.thumb.bottom + 1, at, layout.thumb.bottom + len);
      } else {
        if (before) p.drawLine(layout.thumb.left - 2, at, layout.thumb.left - 1 - len, at);
        if (after) p.drawLine(layout.thumb.right + 1, at, layout.thumb.right + len, at);
      }
    }
  }
  const RolePalette colours = colors_.Palette(pressed_, isEnabled());
  PaintDrawList(image, ColorSliderChannel(layout.channel, horizontal, State()), colours);
  PaintDrawList(image, ColorSliderThumb(layout.thumb, GetTickSides(), isEnabled()), colours);
  QPainter(this).drawImage(0, 0, image);
}

// ---- CColorLabel -----------------------------------------------------------

CColorLabel::CColorLabel(QWidget* parent) : QLabel(parent) {
  const SystemColors sys = SystemColorsFromPalette(palette());
  text_ = sys.btnText;
  background_ = sys.btnFace;
  // Without this Qt would not fill the label with the Window colour that ApplyColors sets.
  setAutoFillBackground(true);
  ApplyColors();
}

void CColorLabel::ApplyColors() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, ToQColor(text_));
  p.setColor(QPalette::Window, ToQColor(background_));
  setPalette(p);
  update();
}

CColorLabel& CColorLabel::SetTextColor(ColorRef c) {
  text_ = ResolveColor(c, SystemColorsFromPalette(palette()).btnText);
  ApplyColors();
  return *this;
}

// Null clears the label. The bytes are read in the local 8-bit encoding, while GetText returns
// UTF-8, so text beyond ASCII can come back as other bytes.
CColorLabel& CColorLabel::SetText(const char* text) {
  setText(text != nullptr ? QString::fromLocal8Bit(text) : QString());
  return *this;
}

std::string CColorLabel::GetText() const { return text().toStdString(); }

// ---- CLedStatic --------------------------------------------------------------

CLedStatic::CLedStatic(QWidget* parent) : QWidget(parent) {
  InstallAccessibleInterfaces();
  bitmap_ = WithMagentaTransparent(LoadBitmapImage(kLedBitmapId));
}

void CLedStatic::SetLed(int colour, int state, int shape) {
  led_ = LedSetting{colour, state, shape};
  repaint();
}

void CLedStatic::paintEvent(QPaintEvent*) {
  const Rect square = LedSquare(width(), height());
  QPainter p(this);
  // Copies one cell of the LED bitmap unscaled, so the widget's size moves the LED but does not
  // stretch it.
  p.drawImage(QPoint(square.left, square.top), bitmap_, ToQRect(LedCell(led_)));
}

// ---- CTransparentBitmap -----------------------------------------------------

CTransparentBitmap::CTransparentBitmap(QWidget* parent) : QWidget(parent) { InstallAccessibleInterfaces(); }

void CTransparentBitmap::SetBitmap(const QImage& bitmap) {
  bitmap_ = WithMagentaTransparent(bitmap);
  update();
}

void CTransparentBitmap::paintEvent(QPaintEvent*) {
  if (bitmap_.isNull()) return;
  QPainter(this).drawImage(0, 0, bitmap_);
}

// ---- Seven-segment figures ----------------------------------------------------

namespace {

void PaintSevenSegments(QPainter& painter, const SevenSegmentDrawing& drawing, ColorRef colour) {
  RolePalette palette;
  palette[ColorRole::Black] = kBlack;
  palette[ColorRole::Segment] = colour;
  PaintDrawList(painter, drawing.ops, palette);
}

}  // namespace

CSevenSegmentDisplay::CSevenSegmentDisplay(int size, int cells, QWidget* parent)
    : QWidget(parent), size_(size), cells_(cells), drawing_(SevenSegmentText(0, 0, size, cells, " ")) {
  InstallAccessibleInterfaces();
  resize(sizeHint());
}

void CSevenSegmentDisplay::SetText(const std::string& text, ColorRef colour) {
  Show(SevenSegmentText(0, 0, size_, cells_, text), colour);
}

void CSevenSegmentDisplay::SetNumber(std::int64_t value, ColorRef colour) {
  Show(SevenSegmentNumber(0, 0, size_, cells_, value), colour);
}

// The glyphs stand for the whole drawing, as size, cells and origin are the same in both callers.
// Equal glyphs in an equal colour cost no repaint.
void CSevenSegmentDisplay::Show(SevenSegmentDrawing drawing, ColorRef colour) {
  if (drawing.glyphs == drawing_.glyphs && colour == colour_) return;
  // Must be compared before drawing_ is replaced.
  const bool changed = drawing.glyphs != drawing_.glyphs;
  drawing_ = std::move(drawing);
  colour_ = colour;
  update();
  // A change of colour alone is not announced to assistive tools. The event comes after the
  // assignment because Shown reads drawing_.
  if (changed) {
    QAccessibleValueChangeEvent event(this, Shown());
    QAccessible::updateAccessibility(&event);
  }
}

QString CSevenSegmentDisplay::Shown() const { return QString::fromStdString(drawing_.glyphs).trimmed(); }

// Each cell is 2 * size wide and 3 * size high: size 10 with 4 cells gives 80 by 30.
QSize CSevenSegmentDisplay::sizeHint() const { return QSize(cells_ * 2 * size_, 3 * size_); }

void CSevenSegmentDisplay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintSevenSegments(painter, drawing_, colour_);
}

// Paints straight into the caller's painter at the given place; with no widget behind it, no
// change is announced.
void DrawSevenSegmentNumber(QPainter& painter, int left, int top, int size, int cells, std::int64_t value,
                            ColorRef colour) {
  PaintSevenSegments(painter, SevenSegmentNumber(left, top, size, cells, value), colour);
}

void DrawSevenSegmentText(QPainter& painter, int left, int top, int size, int cells, const std::string& text,
                          ColorRef colour) {
  PaintSevenSegments(painter, SevenSegmentText(left, top, size, cells, text), colour);
}

}  // namespace qzui
