// The scrolling text control: the lines of animated_text_model.h scrolled
// upwards one pixel per timer tick through an off-screen text layer, with
// an optional tiled background picture that shows wherever the layer has
// the background colour.
#pragma once

#include <QImage>
#include <QWidget>

#include <string>

#include "app_common/ui/animated_text_model.h"

class QTimer;

namespace qzui {

class CAnimatedText : public QWidget {
  Q_OBJECT
 public:
  explicit CAnimatedText(QWidget* parent = nullptr);
  void SetText(const std::string& text, char delimiter) { model_.SetText(text, delimiter); }
  void SetSpeed(int index, int periodMs) { model_.SetSpeed(index, periodMs); }
  void SetColor(int index, ColorRef c) { model_.SetColor(index, c); }
  void SetTextHeight(int index, int height) { model_.SetTextHeight(index, height); }
  // Bitmap by id or name; false (no background picture) when it does not load.
  bool SetBackgroundImage(int bitmapId);
  bool SetBackgroundImage(const QString& name);
  // False when there is nothing to scroll.
  bool Start();
  // One tick, as the timer gives it.
  void Step();
  const AnimatedTextModel& Model() const { return model_; }
  // What the control shows now.
  QImage Shown() const { return shown_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  class Measure;
  void ApplyTick(const AnimatedTick& t);
  void LayOut();
  void Composite(const Rect& column);
  QImage Picture(const std::string& name) const;

  AnimatedTextModel model_;
  QTimer* timer_;
  QImage layer_;
  QImage shown_;
  QImage background_;
};

}  // namespace qzui
