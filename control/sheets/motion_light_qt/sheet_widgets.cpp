/*
 * Ties a page widget's children to a control view through a binding the page owns.
 */
#include "control/sheets/motion_light_qt/sheet_widgets.h"

namespace pelvoran {

BoundPage::~BoundPage() = default;

void BoundPage::Bind(qzui::ControlView& view) {
  binding_ = std::make_unique<qzui::ControlBinding>(view);
  binding_->BindChildren(this);
}

}  // namespace pelvoran
