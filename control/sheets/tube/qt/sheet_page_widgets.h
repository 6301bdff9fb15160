// Building blocks of the tube and fluorescence pages and dialogs on Qt.
#pragma once

#include <QGroupBox>
#include <QRect>
#include <QString>
#include <QWidget>

#include <type_traits>

#include "app_common/ui/qt/ui_qt.h"

namespace pelvoran::sheetqt {

// A control made on parent at r, with id (none for 0) and, when given, its
// text (a group box's title).
template <class W>
W* Place(QWidget* parent, qzui::ControlId id, const QRect& r, const char* text = nullptr) {
  W* widget = new W(parent);
  widget->setGeometry(r);
  if (text != nullptr) widget->setProperty(std::is_same_v<W, QGroupBox> ? "title" : "text", QString::fromUtf8(text));
  if (id != 0) qzui::SetControlId(widget, id);
  return widget;
}

// The page with its placed children bound to the view.
inline QWidget* Bound(QWidget* page, qzui::ControlView& view) {
  auto* binding = new qzui::ControlBinding(view, page);
  binding->BindChildren(page);
  return page;
}

}  // namespace pelvoran::sheetqt
