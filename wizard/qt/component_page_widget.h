// The window of a component page: the page's controls in its layout's
// rows, bound to its control view, with its coloured labels and the
// pictures the pages name drawn in code (check mark, number icons,
// objective symbols, tube pictures).
#pragma once

#include <QPixmap>
#include <QWidget>

#include <map>
#include <memory>

#include "app_common/ui/qt/ui_qt.h"
#include "wizard/shell/pages/component_page.h"

class QLabel;

namespace sundrell::qt {

// A picture of the pages by its id (kCheckMarkBitmap, the tube bitmaps,
// kNumberIconFirst + n, the objective symbols); null for 0.
QPixmap DrawPagePicture(int id);

class ComponentPageWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ComponentPageWidget(ComponentPage& page, QWidget* parent = nullptr);
  ~ComponentPageWidget() override;

 private:
  void ApplyDecor();
  ComponentPage& page_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  std::map<qzui::ControlId, QLabel*> labels_;
};

}  // namespace sundrell::qt
