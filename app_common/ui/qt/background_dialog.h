// A dialog that paints a bitmap as its background (mode 1 stretched, 2
// centred, any other tiled), and the device-independent bitmap it draws.
// While a background is loaded, texts and buttons show it through and
// trackbars keep their own background. Palettes need no realising here.
#pragma once

#include <QDialog>
#include <QImage>

#include <vector>

#include "app_common/ui/background_layout.h"
#include "app_common/ui/colors.h"

class QPainter;

namespace qzui {

class CDibImage {
 public:
  virtual ~CDibImage() = default;
  // Whole image stretched onto (x, y, width, height).
  virtual void StretchDraw(QPainter& painter, int x, int y, int width, int height) const;
  // At its own size.
  virtual void Draw(QPainter& painter, int x, int y) const;

  // A bitmap that does not load leaves the image empty (false).
  bool LoadResource(int bitmapId);
  // Copies an image: up to 256 colours it keeps its colour table (1, 4 or
  // 8 bits per pixel), more colours become 24 bits without a palette.
  bool CreateFromImage(const QImage& image);
  bool IsLoaded() const { return !image_.isNull(); }
  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  int BitCount() const { return bitCount_; }
  // Entries of the colour table: 2 to the power of the bit count up to 8
  // bits, else 0.
  int ColorCount() const { return static_cast<int>(palette_.size()); }
  // The palette made from the colour table; empty above 8 bits per pixel.
  const std::vector<ColorRef>& Palette() const { return palette_; }

 private:
  QImage image_;
  int bitCount_ = 0;
  std::vector<ColorRef> palette_;
};

class CBackgroundDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CBackgroundDialog(QWidget* parent = nullptr);
  // Stores the mode and loads the bitmap; false (a plain dialog) when it does not load.
  bool SetBackground(int bitmapId, int mode);
  void SetBackgroundMode(int mode);
  int BackgroundMode() const { return mode_; }
  const CDibImage& Image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void childEvent(QChildEvent* e) override;

 private:
  void KeepTrackbarBackgrounds();
  CDibImage image_;
  int mode_ = 0;
};

}  // namespace qzui
