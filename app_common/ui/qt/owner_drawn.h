// The shared owner-drawn controls on Qt: bitmap buttons, the wheel slider,
// the colour slider, coloured labels, LEDs, transparent bitmaps and the
// seven-segment figures. Their rules are computed by the model side
// (color_slider_model.h, indicators.h); these classes paint the results.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <string>

#include "app_common/ui/color_slider_model.h"
#include "app_common/ui/colors.h"
#include "app_common/ui/indicators.h"
#include "app_common/ui/qt/trackbar.h"

class QPainter;

namespace qzui {

// A push button showing one of four bitmaps by state (disabled, pressed,
// focused, up), loaded with their greys, black and white mapped to the
// current button colours.
class CMappedBitmapButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CMappedBitmapButton(QWidget* parent = nullptr);
  // Bitmap ids, 0 for none. False when the up bitmap does not load;
  // otherwise true when every other requested bitmap loaded.
  bool LoadBitmaps(int up, int down = 0, int focused = 0, int disabled = 0);
  // Takes the place of the dialog's button with that control id (position,
  // text, state, id; the old button is deleted), loads the bitmaps and,
  // when the up bitmap loaded, takes its size: true. False when there is no
  // such button or the up bitmap did not load (the size then stays).
  // A binding of the dialog must bind the id again afterwards.
  bool SubclassAndLoad(int controlId, QWidget* parent, int up, int down = 0, int focused = 0, int disabled = 0);
  // The bitmap the button shows now (null when it has none).
  QImage CurrentBitmap() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage bitmaps_[4];  // up, down, focused, disabled
};

// A trackbar that takes the focus as soon as the mouse is over it and moves
// a quarter page per wheel event (down for a negative delta), reporting the
// move as a line code and end-scroll.
class CWheelSliderCtrl : public Trackbar {
  Q_OBJECT
 public:
  explicit CWheelSliderCtrl(Qt::Orientation orientation, QWidget* parent = nullptr);

 protected:
  void enterEvent(QEnterEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
};

// A trackbar whose thumb, channel and selection are drawn in its own
// colours; the thumb is shaded from its colour.
class CColorSlider : public Trackbar {
  Q_OBJECT
 public:
  explicit CColorSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
  void SetThumbColor(ColorRef c);      // redraws at once
  void SetSelectionColor(ColorRef c);  // redraws at once
  void SetChannelColor(ColorRef c);    // no redraw
  const ColorSliderColors& Colors() const { return colors_; }
  bool IsThumbPressed() const { return pressed_; }
  TrackbarLayout Layout() const;
  QSize sizeHint() const override;
  QRect ThumbRect() const override;
  int PosAt(QPoint p) const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  ColorSliderColors colors_;
  bool pressed_ = false;
};

// A static text in its own text colour on the button face colour.
class CColorLabel : public QLabel {
  Q_OBJECT
 public:
  explicit CColorLabel(QWidget* parent = nullptr);
  // kDefaultColor (-1): the button text colour. Repaints.
  CColorLabel& SetTextColor(ColorRef c);
  // A null text leaves the label empty.
  CColorLabel& SetText(const char* text);
  std::string GetText() const;
  ColorRef TextColor() const { return text_; }

 private:
  void ApplyColors();
  ColorRef text_;
  ColorRef background_;
};

// One 16 x 16 cell of the LED bitmap, magenta transparent; a new LED shows
// the dark red round cell.
class CLedStatic : public QWidget {
  Q_OBJECT
 public:
  explicit CLedStatic(QWidget* parent = nullptr);
  void SetLed(int colour, int state, int shape);  // draws at once
  const LedSetting& Led() const { return led_; }
  QSize sizeHint() const override { return QSize(kLedSize, kLedSize); }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  LedSetting led_;
  QImage bitmap_;
};

// A static picture painted unscaled at its top-left corner with magenta
// transparent; without a picture it paints nothing.
class CTransparentBitmap : public QWidget {
  Q_OBJECT
 public:
  explicit CTransparentBitmap(QWidget* parent = nullptr);
  void SetBitmap(const QImage& bitmap);
  const QImage& Bitmap() const { return bitmap_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage bitmap_;
};

// Seven-segment figures as a control of their own: the black box of
// `cells` cells of the figure size, at the control's top-left corner, with
// a text or a number in a colour. Repaints when what it shows changes.
class CSevenSegmentDisplay : public QWidget {
  Q_OBJECT
 public:
  CSevenSegmentDisplay(int size, int cells, QWidget* parent = nullptr);
  void SetText(const std::string& text, ColorRef colour);
  void SetNumber(std::int64_t value, ColorRef colour);
  // The figures shown, as text ("-12.5"; blanks around taken out).
  QString Shown() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void Show(SevenSegmentDrawing drawing, ColorRef colour);
  int size_;
  int cells_;
  SevenSegmentDrawing drawing_;
  ColorRef colour_ = 0;
};

// Seven-segment figures, drawn with a painter (from a paint event: a page
// keeps the value and repaints).
void DrawSevenSegmentNumber(QPainter& painter, int left, int top, int size, int cells, std::int64_t value,
                            ColorRef colour);
void DrawSevenSegmentText(QPainter& painter, int left, int top, int size, int cells, const std::string& text,
                          ColorRef colour);

// The image with magenta pixels made transparent.
QImage WithMagentaTransparent(const QImage& image);

}  // namespace qzui
