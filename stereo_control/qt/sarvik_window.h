// The stereo control dialog on Qt: a thin binding of CSarvikDlg. The held
// + and - buttons report going down and coming up; closing the window
// closes the logical microscope.
#pragma once

#include <QDialog>
#include <QIcon>

#include <memory>

#include "app_common/ui/qt/ui_qt.h"
#include "stereo_control/sarvik.h"

namespace sarvik {

void InitSarvikResources();
// The program's icon (icon 138: 32 and 16 pixels).
QIcon SarvikIcon();

class SarvikWindow : public QDialog {
  Q_OBJECT
 public:
  SarvikWindow(qz::KyrApi& kyr, qzui::Services& ui, qzui::WindowRegistry& registry, QWidget* parent = nullptr);
  ~SarvikWindow() override;
  CSarvikDlg& model() { return model_; }
  void done(int result) override;

 private:
  void BuildControls();

  qzui::WindowRegistry& registry_;
  CSarvikDlg model_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  bool closed_ = false;
};

}  // namespace sarvik
