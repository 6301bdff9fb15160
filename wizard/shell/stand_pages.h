// The stand-level pages of the wizard: the factory settings (178), the
// manual stand control (105) and the frame-grabber video autofocus (198).
#pragma once

#include <functional>
#include <string>

#include "component_page.h"

namespace sundrell {

namespace factoryctl {
inline constexpr qzui::ControlId kReset = 1127;
inline constexpr qzui::ControlId kExplanation = 1128;
inline constexpr qzui::ControlId kAttention = 1129;
inline constexpr qzui::ControlId kPicture = 1130;
inline constexpr qzui::ControlId kDone = 1138;
}  // namespace factoryctl

class CWizPageFactorySettings : public ComponentPage {
 public:
  // The function-unit query and the reset commands, in their order.
  static constexpr const char* kUnitQuery = "70001";
  static constexpr std::int32_t kResetTimeout = 80000;

  CWizPageFactorySettings();
  // Stores the flag and redraws nothing, so a change takes effect when later code next reads
  // asian_.
  void SetAsianLanguage(bool asian) { asian_ = asian; }
  bool boldAttention() const { return boldAttention_; }

  void OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  std::int32_t HelpContext() const override { return 104; }
  // Button 1127; true when the reset was done.
  bool ResetMicroscope();

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  bool asian_ = false;
  bool boldAttention_ = false;
};

namespace manualctl {
inline constexpr qzui::ControlId kZSide = 1004;
inline constexpr qzui::ControlId kNosepieceSide = 1033;
inline constexpr qzui::ControlId kHandwheel = 1006;
inline constexpr qzui::ControlId kFactory = 1034;
inline constexpr qzui::ControlId kIntro = 1159;
inline constexpr qzui::ControlId kNosepieceLabel = 1157;
}  // namespace manualctl

class CWizPage2 : public ComponentPage {
 public:
  CWizPage2();
  void OnInitDialog() override;
  bool OnSetActive() override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  int modified() const { return modified_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  void Store(bool busy);
  int modified_ = 0;
};

namespace afctl {
inline constexpr qzui::ControlId kSystem = 1014;
inline constexpr qzui::ControlId kDigitizer = 1015;
inline constexpr qzui::ControlId kFormat = 1016;
inline constexpr qzui::ControlId kPath = 1163;
inline constexpr qzui::ControlId kBrowse = 1008;
inline constexpr qzui::ControlId kCheck = 1009;
inline constexpr qzui::ControlId kStatus = 1167;
inline constexpr std::int32_t kCameraSignal = 116;
}  // namespace afctl

// The page gets its file path through a callback installed from outside, so it can run without a
// real dialog. Whoever installs the callback can pass an address as its owner and must hand back
// the same address to remove it.
class CWizAFMatrox : public ComponentPage {
 public:
  CWizAFMatrox();
  // The open-file dialog for "*.dcf"; empty when the user cancels.
  void SetFileChooser(std::function<std::string()> chooser, const void* owner = nullptr) {
    // The callback and its owner change together, so chooserOwner_ names whoever installed the
    // present callback. A second call replaces the first installer without telling it.
    chooser_ = std::move(chooser);
    chooserOwner_ = owner;
  }
  // Removes the callback only for the owner that installed it last. With A installed and then B,
  // ClearFileChooser(A) finds B and leaves B's callback in place. A callback set without an owner
  // goes with ClearFileChooser(nullptr).
  void ClearFileChooser(const void* owner) {
    if (chooserOwner_ == owner) SetFileChooser({});
  }

  bool OnSetActive() override;
  bool OnKillActive() override;
  // No help topic of its own.
  void OnHelp() override {}
  int modified() const { return modified_; }
  int lastOpen() const { return lastOpen_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  void Fill();
  void Store();
  void ShowFileControls(bool show);
  void CheckCamera();

  int modified_ = 0;
  int lastOpen_ = 0;
  // Empty until SetFileChooser is called and again once it is cleared. Calling an empty
  // std::function throws std::bad_function_call, so it must be tested before use.
  std::function<std::string()> chooser_;
  // Compared as an address and not dereferenced in this class, which does not own the object.
  const void* chooserOwner_ = nullptr;
};

}  // namespace sundrell
