// The condenser sheet on Qt: thin bindings of the head, turret and check
// pages and the sheet.
#pragma once

#include <QWidget>

#include <memory>

#include "app_common/procedure_pages/procedure_pages.h"
#include "app_common/procedure_pages/qt/page_widgets.h"
#include "app_common/ui/qt/ui_qt.h"

namespace qz::qt {

// The binding every condenser page widget has.
class CondenserPageWidget : public QWidget {
  Q_OBJECT
 public:
  explicit CondenserPageWidget(CondenserPage& page, QWidget* parent = nullptr);
  ~CondenserPageWidget() override;

 protected:
  // Binds the view to the children with control ids; call once they exist.
  void BindControls();
  DecorBinding& decor() { return *decor_; }

 private:
  CondenserPage& page_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  std::unique_ptr<DecorBinding> decor_;
};

class CondenserHeadPageWidget : public CondenserPageWidget {
  Q_OBJECT
 public:
  explicit CondenserHeadPageWidget(CUJO2CondensorPPage1& page, QWidget* parent = nullptr);
};

class CondenserTurretPageWidget : public CondenserPageWidget {
  Q_OBJECT
 public:
  explicit CondenserTurretPageWidget(CUJO2CondensorPPage2& page, QWidget* parent = nullptr);
};

class CondenserCheckPageWidget : public CondenserPageWidget {
  Q_OBJECT
 public:
  explicit CondenserCheckPageWidget(CUJO2CondensorPPage3& page, QWidget* parent = nullptr);
};

// The sheet's window; make it before the sheet model's Create.
class CondenserSheetWindow : public qzui::PropertySheetWindow {
  Q_OBJECT
 public:
  explicit CondenserSheetWindow(CUJO2CondensorPS& sheet);
};

}  // namespace qz::qt
