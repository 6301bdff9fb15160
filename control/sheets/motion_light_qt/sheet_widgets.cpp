#include "sheet_widgets.h"

#include <QGuiApplication>
#include <QScreen>

namespace pelvoran {

void CentreWindowOnScreen(QWidget* window) {
  QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize size = window->frameGeometry().size();
  window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

BoundPage::~BoundPage() = default;

void BoundPage::Bind(qzui::ControlView& view) {
  binding_ = std::make_unique<qzui::ControlBinding>(view);
  binding_->BindChildren(this);
}

}  // namespace pelvoran
