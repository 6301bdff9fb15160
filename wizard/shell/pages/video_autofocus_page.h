// CWizAFMatrox: the frame-grabber video autofocus (198).
#pragma once

#include <functional>
#include <string>

#include "wizard/shell/pages/component_page.h"

namespace sundrell {

namespace afctl {
inline constexpr qzui::ControlId kSystem = 1014;
inline constexpr qzui::ControlId kDigitizer = 1015;
inline constexpr qzui::ControlId kFormat = 1016;
inline constexpr qzui::ControlId kPath = 1163;
inline constexpr qzui::ControlId kBrowse = 1008;
inline constexpr qzui::ControlId kCheck = 1009;
inline constexpr qzui::ControlId kStatus = 1167;
// A request code for af_Control, not the id of a control on the page.
inline constexpr std::int32_t kCameraSignal = 116;
}  // namespace afctl

class CWizAFMatrox : public ComponentPage {
 public:
  CWizAFMatrox();
  // The open-file dialog for "*.dcf"; empty when the user cancels.
  void SetFileChooser(std::function<std::string()> chooser, const void* owner = nullptr) {
    chooser_ = std::move(chooser);
    chooserOwner_ = owner;
  }
  // Clears the chooser only for the owner that set it, so a window that goes away cannot remove
  // the chooser that another one has installed since.
  void ClearFileChooser(const void* owner) {
    if (chooserOwner_ == owner) SetFileChooser({});
  }

  bool OnSetActive() override;
  bool OnKillActive() override;
  bool HoldsUnstoredChoice() const override { return modified_ != 0; }
  int modified() const { return modified_; }
  int lastOpen() const { return lastOpen_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  void Fill();
  void Store();
  // Result of the last Store and the answer of OnKillActive; true until a write has failed.
  bool stored_ = true;
  void ShowFileControls(bool show);
  void CheckCamera();

  // Raised by a new selection or a browsed path; while it is 0, leaving the page writes nothing.
  int modified_ = 0;
  int lastOpen_ = 0;
  std::function<std::string()> chooser_;
  // Only compared, never dereferenced, so it may outlive the object it points to.
  const void* chooserOwner_ = nullptr;
};

}  // namespace sundrell
