// The configuration editor's windows on Qt: the main dialog (102), the
// serial settings dialog (300) and the About box (100), each a thin binding
// of its page model.
#pragma once

#include <QDialog>
#include <QIcon>

#include <memory>

#include "app_common/ui/qt/ui_qt.h"
#include "calvestr/calvestr.h"

namespace calvestr {

void InitCalvestrResources();
// The program's icon (32 and 16 pixels).
QIcon CalvestrIcon();

// The baud-rate slider: a wheel slider that tells when the mouse lets go of
// it and when the wheel moved it.
class BaudSlider : public qzui::CWheelSliderCtrl {
  Q_OBJECT
 public:
  explicit BaudSlider(QWidget* parent = nullptr) : CWheelSliderCtrl(Qt::Horizontal, parent) {}

 signals:
  void captureReleased();
  void wheelMoved();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
};

class ComSettingsWindow : public QDialog {
  Q_OBJECT
 public:
  ComSettingsWindow(qz::KyrApi& kyr, qzui::Services& ui, const std::string& standName, QWidget* parent = nullptr);
  CComSettingsDlg& model() { return model_; }
  BaudSlider* slider() const { return slider_; }
  void reject() override;

 private:
  CComSettingsDlg model_;
  BaudSlider* slider_;
  std::unique_ptr<qzui::ControlBinding> binding_;
};

class AboutWindow : public QDialog {
  Q_OBJECT
 public:
  AboutWindow(const AboutBoxTexts& texts, QWidget* parent = nullptr);
};

class CalvestrWindow : public QDialog, private CalvestrWindows {
  Q_OBJECT
 public:
  CalvestrWindow(qz::KyrApi& kyr, qzui::Services& ui, qzui::WindowRegistry& registry,
                 CalvestrEnvironment environment, QWidget* parent = nullptr);
  ~CalvestrWindow() override;
  CCalvestrDlg& model() { return model_; }
  // The close box and Escape cancel.
  void reject() override;

 private:
  void RunComSettings(const std::string& standName) override;
  void RunAbout() override;
  void BuildControls();

  qz::KyrApi& kyr_;
  qzui::Services& ui_;
  qzui::WindowRegistry& registry_;
  qzapp::ProgramVersion version_;
  CCalvestrDlg model_;
  std::unique_ptr<qzui::ControlBinding> binding_;
};

}  // namespace calvestr
