// The autofocus sheet's Qt bindings: the control page with the busy
// animation, the setup page, the frame-grabber page, the live video window
// and QtAutofocusSheet.
#pragma once

#include <QTimer>
#include <QWidget>

#include "control/sheets/autofocus/autofocus_sheet.h"
#include "control/sheets/motion_light_qt/sheet_widgets.h"

namespace pelvoran {

// The busy animation: frames of bitmap 383, played on a timer or still.
class BusyAnimation : public QWidget {
  Q_OBJECT
 public:
  explicit BusyAnimation(QWidget* parent = nullptr);
  void Play(bool playing, int frame);
  int frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage frames_;
  QTimer timer_;
  int frame_ = kBusyStillFrame;
};

class AfControlPageWidget : public BoundPage {
  Q_OBJECT
 public:
  explicit AfControlPageWidget(CAFcontrol& page, QWidget* parent = nullptr);
  ~AfControlPageWidget() override;
  BusyAnimation* animation() const { return animation_; }

 private:
  CAFcontrol& page_;
  BusyAnimation* animation_;
};

class AfSetupPageWidget : public BoundPage {
  Q_OBJECT
 public:
  explicit AfSetupPageWidget(CAFsetup& page, QWidget* parent = nullptr);
};

class AfFrameGrabberPageWidget : public BoundPage {
  Q_OBJECT
 public:
  explicit AfFrameGrabberPageWidget(CAFMatroxSetup& page, QWidget* parent = nullptr);
};

// "Video Window", 768 x 576, overlapped, without parent; hidden until live
// video is switched on.
class QtVideoWindow : public VideoWindow {
 public:
  QtVideoWindow();
  void Show() override { window_->show(); }
  void Hide() override { window_->hide(); }
  void* NativeId() const override;
  QWidget* widget() const { return window_.get(); }

 private:
  std::unique_ptr<QWidget> window_;
};

class QtAutofocusSheet : public QtPagedSheet<CAFsheet> {
 public:
  QtAutofocusSheet();

 protected:
  QWidget* MakePageWidget(qzui::PropertyPage& page) override;
};

}  // namespace pelvoran
