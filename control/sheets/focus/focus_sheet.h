// The focus drive sheet (CZsheet) with its control page (CZcontrol, dialog
// 188) and setup page (CZsetup2, dialog 255), and the controls that move the
// drive while held: the constant-speed up/down buttons, the command buttons
// with their move-to and break commands, and the jog slider.
//
// A lost mouse release (grab lost, sheet hidden, page switched, program
// deactivated) counts as a release: the window side calls CaptureLost.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/setup_data/focus_steps.h"
#include "app_common/ui/colors.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/property_sheet_model.h"
#include "app_common/ui/services.h"
#include "control/shell/sheet_hooks.h"

namespace pelvoran {

namespace focusids {
inline constexpr qzui::ControlId kSlider = 1060;
inline constexpr qzui::ControlId kGoToFocus = 1190;
inline constexpr qzui::ControlId kGoToLower = 1191;
inline constexpr qzui::ControlId kPark = 1192;
inline constexpr qzui::ControlId kInitialize = 1193;
inline constexpr qzui::ControlId kUp = 1194;
inline constexpr qzui::ControlId kDown = 1195;
inline constexpr qzui::ControlId kConstGroup = 1232;
inline constexpr qzui::ControlId kUpLabel = 1247;
inline constexpr qzui::ControlId kDownLabel = 1248;
inline constexpr qzui::ControlId kS0 = 1253;
inline constexpr qzui::ControlId kS1 = 1254;
inline constexpr qzui::ControlId kS2 = 1255;
inline constexpr qzui::ControlId kS3 = 1256;
inline constexpr qzui::ControlId kSC = 1257;
inline constexpr qzui::ControlId kStepGroup = 1283;
inline constexpr qzui::ControlId kHelp = 57670;
// Setup page.
inline constexpr qzui::ControlId kSelectColour = 1202;
inline constexpr qzui::ControlId kSaveFocus = 1208;
inline constexpr qzui::ControlId kSaveLower = 1209;
inline constexpr qzui::ControlId kThresholdText = 1343;
inline constexpr qzui::ControlId kThresholdGroup = 1344;
inline constexpr qzui::ControlId kResultBitmap0 = 1346;
inline constexpr qzui::ControlId kResultText0 = 1347;
inline constexpr qzui::ControlId kResultBitmap1 = 1348;
inline constexpr qzui::ControlId kResultText1 = 1349;
}  // namespace focusids

namespace focustext {
inline constexpr std::int32_t kHomePosition = 59235;
inline constexpr std::int32_t kFocusReference91 = 59234;
inline constexpr std::int32_t kFocusReference = 59236;
inline constexpr std::int32_t kSuccessfullyChanged = 59271;
inline constexpr std::int32_t kNotChanged = 59272;
}  // namespace focustext

// Icon ids of the focus buttons (GROUP_ICON; separate from bitmaps).
namespace focusicon {
inline constexpr int kUpReleased = 294;
inline constexpr int kDownReleased = 295;
inline constexpr int kDownPressed = 296;
inline constexpr int kUpPressed = 297;
inline constexpr int kUpBarReleased = 8002;
inline constexpr int kUpBarPressed = 8003;
inline constexpr int kDownBarReleased = 8004;
inline constexpr int kDownBarPressed = 8005;
}  // namespace focusicon

inline constexpr int kBitmapTick = 166;
inline constexpr int kBitmapExclamation = 777;
inline constexpr qzui::WindowId kFocusControlDialog = 188;
inline constexpr qzui::WindowId kFocusSetupDialog = 255;
inline constexpr std::int32_t kFocusRepeatTimer = 488;
inline constexpr int kMotorisedScaleLimit = 9999999;

// Selects "Control" units on the focus drive for its lifetime and "Microns"
// again on every way out. Without a focus handle it does nothing.
class ControlUnitsScope {
 public:
  ControlUnitsScope(qz::KyrApi& kyr, ZdrHandle* focus, bool active = true);
  ~ControlUnitsScope();
  ControlUnitsScope(const ControlUnitsScope&) = delete;
  ControlUnitsScope& operator=(const ControlUnitsScope&) = delete;

 private:
  qz::KyrApi& kyr_;
  ZdrHandle* focus_;
};

// The text the seven-segment display shows for a position (a blank ends it).
// Not motorised: tenths of the drive's unit ("1234.5 ", ".7 ", "-2.5 ").
std::string FocusDisplayText(int position, bool motorised, double converted);
// Slider line and page size of a step index (the thumb's steps, and the
// speed of the constant-movement buttons); false for an index outside 0..4.
bool StepSizes(int index, bool motorised, int& line, int& page);

class CZcontrol;

// ---- Constant-speed buttons ------------------------------------------------

class CZConstButton {
 public:
  enum class Direction { Up, Down };
  CZConstButton(Direction direction, CZcontrol& page);
  ~CZConstButton();

  void OnLButtonDown();
  void OnLButtonUp();
  void OnTimer();
  // A release the button never saw: the same as OnLButtonUp while pressed.
  void CaptureLost();

  bool pressed() const { return pressed_; }
  int icon() const { return icon_; }
  int speed() const { return speed_; }
  int lookAhead() const { return k_; }
  // The window side confines the mouse while this is set.
  bool confined() const { return pressed_; }
  std::function<void()> onIconChanged;

 private:
  bool Up() const { return direction_ == Direction::Up; }
  void Stop();
  void SetRepeatTimer();
  void SetIcon(int icon);
  qzui::WindowId TimerOwner() const;

  Direction direction_;
  CZcontrol& page_;
  bool pressed_ = false;
  bool timerRunning_ = false;
  int savedAckMode_ = -1;
  bool ackSaved_ = false;
  int upper_ = 0;
  int lower_ = 0;
  int k_ = 120;
  int speed_ = 0;
  int icon_;
};

class CZUpButton : public CZConstButton {
 public:
  explicit CZUpButton(CZcontrol& page) : CZConstButton(Direction::Up, page) {}
};

class CZDownButton : public CZConstButton {
 public:
  explicit CZDownButton(CZcontrol& page) : CZConstButton(Direction::Down, page) {}
};

// ---- Commands and command buttons -------------------------------------------

class CZCommand {
 public:
  CZCommand(KyrHandle* const* stand, ZdrHandle* const* focus, qz::KyrApi& kyr)
      : stand_(stand), focus_(focus), kyr_(kyr) {}
  virtual ~CZCommand() = default;
  virtual int Execute() = 0;

 protected:
  KyrHandle* Stand() const { return stand_ == nullptr ? nullptr : *stand_; }
  ZdrHandle* Focus() const { return focus_ == nullptr ? nullptr : *focus_; }
  qz::KyrApi& kyr() { return kyr_; }

 private:
  KyrHandle* const* stand_;
  ZdrHandle* const* focus_;
  qz::KyrApi& kyr_;
};

class CZMoveToCommand : public CZCommand {
 public:
  CZMoveToCommand(KyrHandle* const* stand, ZdrHandle* const* focus, qz::KyrApi& kyr, int target)
      : CZCommand(stand, focus, kyr), target_(target) {}
  void SetTarget(int target) { target_ = target; }
  int target() const { return target_; }
  int Execute() override;

 private:
  int target_;
};

class CZBreakCommand : public CZCommand {
 public:
  using CZCommand::CZCommand;
  int Execute() override;
};

class CZCommandButton {
 public:
  CZCommandButton(int pressedIcon, int releasedIcon);
  // 0 for an index outside 0..1; the index when the id is unchanged.
  int SetIcon(int index, int iconId);
  void SetCommand(int index, CZCommand* command);
  void ShowState(int index);
  void OnLButtonDown();
  void OnLButtonUp();
  void CaptureLost();
  int icon() const { return shown_; }
  int IconId(int index) const { return icons_[index]; }
  bool pressed() const { return pressed_; }
  std::function<void()> onIconChanged;

 private:
  int icons_[2];
  CZCommand* commands_[2] = {nullptr, nullptr};
  int shownIndex_ = 1;
  int shown_ = 0;
  bool pressed_ = false;
};

// ---- The jog slider ---------------------------------------------------------

class CFocusSlider {
 public:
  explicit CFocusSlider(CZcontrol& page) : page_(page) {}
  void OnLButtonDown();
  void OnLButtonUp() { grabbed_ = false; }
  // One page step per wheel message, whatever its delta.
  void OnMouseWheel(int delta);
  bool grabbed() const { return grabbed_; }

 private:
  CZcontrol& page_;
  bool grabbed_ = false;
};

// ---- Pages ------------------------------------------------------------------

class CZcontrol : public qzui::PropertyPage {
 public:
  CZcontrol();
  ~CZcontrol() override;

  void SetLinks(const SheetLinks& links) { links_ = links; }
  qzui::ControlView& view() { return view_; }

  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnKillActive() override;

  void UpdatePosition(int recentre);
  // False when a read of the step width failed.
  bool LoadStepWidth();
  void ApplyStepWidth();
  void SetStepWidth();
  void UpdateThresholdControls();
  void RefreshAll();

  void OnGoToFocusPosition();
  void OnGoToLowerThreshold();
  void OnParkPosition();
  void OnInitialize();
  void OnStepWidth();
  void OnVScroll(int code);
  void MoveRelative(int delta, bool send);
  void CenterSlider(bool moveCursor);
  // Reads the step radio group as the page is left or closed.
  void ReadStepGroup();
  // Every held button lets go (the mouse release was lost).
  void ReleaseHeldButtons();

  int stepIndex() const { return stepIndex_; }
  bool stepWidthUnread() const { return stepUnread_; }
  int lineSize() const { return line_; }
  int pageSize() const { return page_; }
  int range() const { return range_; }
  int position() const { return position_; }
  int upperThreshold() const { return upper_; }
  int lowerThreshold() const { return lower_; }
  qzui::ColorRef displayColour() const { return colour_; }
  const std::string& displayText() const { return displayText_; }
  bool active() const { return active_; }
  // Set by the window side: put the mouse cursor at the slider's centre.
  std::function<void()> moveCursorToSliderCentre;
  std::function<void()> onDisplayChanged;
  // A button was made or changed its icon.
  std::function<void()> onButtonIcons;

  CZUpButton* upButton() { return up_.get(); }
  CZDownButton* downButton() { return down_.get(); }
  CZCommandButton* upCommandButton() { return upCommand_.get(); }
  CZCommandButton* downCommandButton() { return downCommand_.get(); }
  CZMoveToCommand* upMoveTo() { return upMoveTo_.get(); }
  CZMoveToCommand* downMoveTo() { return downMoveTo_.get(); }
  CFocusSlider& slider() { return slider_; }
  bool UsesCommandButtons() const;

  CMicSession& session() const { return *links_.session; }
  qz::KyrApi& kyr() const;
  qzui::Services& ui() const;

 private:
  void OnCommand(const qzui::Notification& n);
  void InitScale();
  void SetRadioFromIndex();
  // The step widths of the stand's family, and how far the focus moves for
  // a line or a page of the current step in the drive's unit (the slider's
  // own sizes where no step is chosen).
  const qzsetup::FocusStepTable& Steps() const;
  int StepMove(bool page);
  void Redraw();
  int Stand() const;
  bool Motorised() const;
  bool SecondGeneration() const;
  int HardwareMode();

  SheetLinks links_;
  qzui::ControlView view_;
  int stepIndex_ = -1;
  // The step width's last read failed: none is shown and none written back
  // until the user chooses one or a read succeeds.
  bool stepUnread_ = false;
  int line_ = 1;
  int page_ = 100;
  int range_ = 0;
  int lastSliderPos_ = 0;
  int position_ = 0;
  int upper_ = 0;
  int lower_ = 0;
  qzui::ColorRef colour_ = qzui::Rgb(0, 255, 0);
  bool active_ = false;
  std::string displayText_ = ".0 ";
  bool jogFailureShown_ = false;
  std::unique_ptr<CZUpButton> up_;
  std::unique_ptr<CZDownButton> down_;
  std::unique_ptr<CZCommandButton> upCommand_;
  std::unique_ptr<CZCommandButton> downCommand_;
  std::unique_ptr<CZMoveToCommand> upMoveTo_;
  std::unique_ptr<CZMoveToCommand> downMoveTo_;
  std::unique_ptr<CZBreakCommand> break_;
  CFocusSlider slider_;
};

class CZsetup2 : public qzui::PropertyPage {
 public:
  CZsetup2();
  ~CZsetup2() override;

  void SetLinks(const SheetLinks& links) { links_ = links; }
  qzui::ControlView& view() { return view_; }

  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnKillActive() override;
  // Stops the result timer (the sheet is closing or gone).
  void StopTimer();

  void OnSelectColour();
  void OnSaveFocusPosition() { SaveThreshold(0); }
  void OnSaveLowerThreshold() { SaveThreshold(1); }
  void OnTimer();
  // kind 0 hides, 1 success, 2 failure.
  void ShowResult(int row, int kind);

  int countdown(int row) const { return countdown_[row]; }
  int resultBitmap(int row) const { return resultBitmap_[row]; }
  qzui::ColorRef resultColour(int row) const { return resultColour_[row]; }
  bool active() const { return active_; }
  // The colour chooser (the window side sets it): false when cancelled.
  std::function<bool(qzui::ColorRef& colour)> chooseColour;
  std::function<void()> onResultChanged;

 private:
  void OnCommand(const qzui::Notification& n);
  void SaveThreshold(int row);

  SheetLinks links_;
  qzui::ControlView view_;
  bool active_ = false;
  bool timerRunning_ = false;
  int countdown_[2] = {0, 0};
  int resultBitmap_[2] = {0, 0};
  qzui::ColorRef resultColour_[2] = {0, 0};
};

class CZsheet : public FocusSheetHooks {
 public:
  CZsheet();
  ~CZsheet() override;

  void InitSheet() override;
  void UpdateThresholdControls() override { control_.UpdateThresholdControls(); }
  void UpdatePosition(int mode) override { control_.UpdatePosition(mode); }
  bool LoadStepWidth() override { return control_.LoadStepWidth(); }
  void ApplyStepWidth() override { control_.ApplyStepWidth(); }
  void RefreshAll() override { control_.RefreshAll(); }
  void Hide() override;

  CZcontrol& controlPage() { return control_; }
  CZsetup2& setupPage() { return setup_; }
  int hardwareMode() const { return hardwareMode_; }

 protected:
  void OnClose() override;

 private:
  CZcontrol control_;
  CZsetup2 setup_;
  int hardwareMode_ = -1;
};

}  // namespace pelvoran
