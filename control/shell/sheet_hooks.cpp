/*
 * Carries the window state changes and close notices of sheets and dialogs to their listeners,
 * passing on real changes only.
 */
#include "control/shell/sheet_hooks.h"

#include "control/control_strings.h"
#include "control/mic_session.h"

namespace pelvoran {

void ModelessWindow::Create() {
  if (created_) return;
  created_ = true;
  visible_ = false;
  if (events_ != nullptr) events_->WindowCreated();
}

void ModelessWindow::Destroy() {
  if (!created_) return;
  // Must come before created_ is cleared, because SetVisible ignores a window that does not exist;
  // listeners thus hear of the hiding before the destruction.
  SetVisible(false);
  created_ = false;
  if (events_ != nullptr) events_->WindowDestroyed();
}

void ModelessWindow::SetVisible(bool visible) {
  if (!created_ || visible_ == visible) return;
  visible_ = visible;
  if (events_ != nullptr) events_->VisibilityChanged(visible);
}

void LinkedWindow::OnClose() {
  if (ownerClose_) ownerClose_();
}

std::string LinkedWindow::TitleForHardwareMode(const std::string& title, int hardwareMode) const {
  if (hardwareMode != 0 || links_.session == nullptr) return title;
  return title + " - " + links_.session->ui().strings.Text(text::kDemoMode);
}

ComponentSheet::ComponentSheet(std::string title) : sheet_(std::move(title)) {
  sheet_.SetOnClose([this] { OnClose(); });
  sheet_.SetCloseCheck([this] { return LeavePages(); });
}

ComponentSheet::~ComponentSheet() {
  // Both handlers capture this and call virtual methods, so they are removed before sheet_ itself
  // is destroyed.
  sheet_.SetOnClose({});
  sheet_.SetCloseCheck({});
}

void ModelessDialog::Close() {
  window_.Hide();
  OnClose();
}

}  // namespace pelvoran
