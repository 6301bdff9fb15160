// CAFsheet: the modeless sheet of the video autofocus ("Autofocus"), with
// the control page (near and wide range runs, busy display, camera signal
// check), the setup page (ranges per magnification class, sensitivity and
// the automatic starts) and the frame-grabber page (trigger-assisted scan,
// live video in the "Video Window", whose native id goes to the score
// server as an opaque value).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app_common/ui/colors.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/property_sheet_model.h"
#include "control/shell/sheet_hooks.h"

namespace pelvoran {

namespace afctl {
// Control page.
inline constexpr qzui::ControlId kNearRange = 381;
inline constexpr qzui::ControlId kWideRange = 388;
inline constexpr qzui::ControlId kStatus = 1270;
inline constexpr qzui::ControlId kCameraError = 1342;
inline constexpr qzui::ControlId kHelp = 4000;
inline constexpr qzui::ControlId kAnimation = 134;
// Setup page.
inline constexpr qzui::ControlId kAfterObjective = 1267;
inline constexpr qzui::ControlId kAfterStage = 341;
inline constexpr qzui::ControlId kAfterStageText = 1320;
inline constexpr qzui::ControlId kNearSpin = 1268;
inline constexpr qzui::ControlId kNearEdit = 1269;
inline constexpr qzui::ControlId kFarSpin = 1270;
inline constexpr qzui::ControlId kFarEdit = 1271;
inline constexpr qzui::ControlId kSensitivitySlider = 1272;
inline constexpr qzui::ControlId kSensitivityEdit = 1274;
inline constexpr qzui::ControlId kMaxLabel = 1275;
inline constexpr qzui::ControlId kMinLabel = 1276;
inline constexpr qzui::ControlId kSensitivityGroup = 1277;
inline constexpr qzui::ControlId kRangeGroup = 1335;
inline constexpr qzui::ControlId kRangeHint = 1336;
inline constexpr qzui::ControlId kNearLabel = 1337;
inline constexpr qzui::ControlId kFarLabel = 1338;
// Frame-grabber page.
inline constexpr qzui::ControlId kLiveVideo = 1322;
inline constexpr qzui::ControlId kStandardAf = 1323;
inline constexpr qzui::ControlId kTriggerAf = 1324;
inline constexpr qzui::ControlId kOptions = 1325;
}  // namespace afctl

namespace aftext {
inline constexpr std::int32_t kInitialising = 59225;
inline constexpr std::int32_t kErrorCaption = 59226;
inline constexpr std::int32_t kRunning = 59227;
inline constexpr std::int32_t kNotFound = 1011;
inline constexpr std::int32_t kSensitivity = 1013;
inline constexpr std::int32_t kSetSensitivity = 1337;
inline constexpr std::int32_t kNearRange = 1340;
inline constexpr std::int32_t kFarRange = 1341;
inline constexpr std::int32_t kRangeRefused = 414;
inline constexpr std::int32_t kNoLiveVideo = 415;
inline constexpr std::int32_t kNoOptions = 416;
inline constexpr std::int32_t kRangeNotTaken = 417;
inline constexpr std::int32_t kRangeTaken = 418;  // beside 417: the range it takes, the value it keeps
inline constexpr std::int32_t kRangeNoneKept = 419;  // beside 417: the range it takes, none kept
}  // namespace aftext

// af_Control codes.
namespace afcode {
inline constexpr std::int32_t kVideoWindow = 4;
inline constexpr std::int32_t kLiveOn = 6;
inline constexpr std::int32_t kLiveOff = 7;
inline constexpr std::int32_t kTrigger = 103;
inline constexpr std::int32_t kSetFar = 111;
inline constexpr std::int32_t kGetFar = 112;
inline constexpr std::int32_t kSetNear = 113;
inline constexpr std::int32_t kGetNear = 114;
inline constexpr std::int32_t kCameraSignal = 116;
}  // namespace afcode

// The help of the pages without a Help button: their dialog numbers.
inline constexpr std::int32_t kSetupHelpContext = 773;
inline constexpr std::int32_t kFrameGrabberHelpContext = 30722;

inline constexpr int kBusyStillFrame = 20;
inline constexpr int kVideoWindowWidth = 768;
inline constexpr int kVideoWindowHeight = 576;

// The frame-grabber variant's live video window.
class VideoWindow {
 public:
  virtual ~VideoWindow() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // The window's native id, handed to the score server as it is.
  virtual void* NativeId() const = 0;
};

class CAFsheet;

class CAFcontrol : public qzui::PropertyPage {
 public:
  explicit CAFcontrol(CAFsheet& sheet);
  void OnInitDialog() override;
  void OnSetActive() override;

  void BeginAutofocusDisplay();
  void EndAutofocusDisplay(int result);
  int UpdateAutofocusButtons();
  int CheckCameraSignal();
  void EnableAutofocusButtons(int enable);
  void ShowAutofocusResult(int result);
  void OnNearRangeAutofocus();
  void OnWideRangeAutofocus();

  qzui::ControlView& view() { return view_; }
  int cameraCheck() const { return cameraCheck_; }
  // The busy animation: playing (looping from frame 0) or still on a frame.
  bool animationPlaying() const { return playing_; }
  int animationFrame() const { return frame_; }
  bool animationCreated() const { return animationCreated_; }
  qzui::ColorRef errorColour() const { return errorColour_; }
  std::function<void()> onAnimation;

 private:
  void OnNotify(const qzui::Notification& n);
  void SetAnimation(bool playing);

  CAFsheet& sheet_;
  qzui::ControlView view_;
  std::string status_;
  int useTrigger_ = 0;
  int cameraCheck_ = 1;
  bool animationCreated_ = false;
  bool playing_ = false;
  int frame_ = kBusyStillFrame;
  qzui::ColorRef errorColour_ = qzui::kBlack;
  bool waiting_ = false;
};

class CAFsetup : public qzui::PropertyPage {
 public:
  explicit CAFsetup(CAFsheet& sheet);
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnKillActive() override;
  void ShowRangesForObjective();
  // Writes the ranges the user changed and the start flags, the ranges
  // into the autofocus's settings file at once; false (with a message
  // giving the limits, nothing written, the kept range shown again) for a
  // typed range that is no number or lies outside its limits.
  bool ApplySettings();
  void EnableSensitivityControls(int enable);
  // F1: the page's help (it has no Help button).
  void OnHelp();
  qzui::ControlView& view() { return view_; }

 private:
  void OnNotify(const qzui::Notification& n);
  void ShowRanges(int nearValue, int farValue);
  // The settings the autofocus took go into its file now, so that any way
  // the program ends keeps them; a file that does not take them is said.
  void StoreAutofocusSettings();
  // The edit's text as a whole number; none for another text.
  std::optional<int> EditValue(qzui::ControlId edit);

  CAFsheet& sheet_;
  qzui::ControlView view_;
  int sliderMax_ = 8;
  bool initialised_ = false;
  // The ranges as last shown: a range the user left alone is not written
  // back (what is shown may be rounded or a default).
  int shownNear_ = 0;
  int shownFar_ = 0;
};

class CAFMatroxSetup : public qzui::PropertyPage {
 public:
  explicit CAFMatroxSetup(CAFsheet& sheet);
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnKillActive() override;
  void LoadFromSheet();
  void UpdateControls();
  void StoreToSheet();
  void OnLiveVideo();
  // F1: the page's help (it has no Help button).
  void OnHelp();
  qzui::ControlView& view() { return view_; }
  // Why live video or the options cannot work here; empty when they can
  // (the window side shows it as the control's tool tip).
  std::string LiveVideoUnavailableReason() const;
  std::string OptionsUnavailableReason() const;

 private:
  void OnNotify(const qzui::Notification& n);
  CAFsheet& sheet_;
  qzui::ControlView view_;
  int radio_ = 0;
  int live_ = 0;
};

class CAFsheet : public AutofocusSheetHooks {
 public:
  using VideoWindowFactory = std::function<std::unique_ptr<VideoWindow>()>;

  CAFsheet();
  ~CAFsheet() override;

  int OpenAutofocus() override;
  void CloseAutofocus() override;
  void SetPagePointers() override;
  int IsExtendedAutofocus() const override { return extended_ == 1 ? 1 : 0; }
  int IsTriggerAutofocus() const override { return useTrigger_; }
  void ReportAutofocusError(const ErrorRecord& record) override;
  bool UpdateAutofocusButtons() override { return control_.UpdateAutofocusButtons() != 0; }
  void BeginAutofocusDisplay() override { control_.BeginAutofocusDisplay(); }
  void EndAutofocusDisplay(int result) override { control_.EndAutofocusDisplay(result); }
  bool IsSetupPageActive() const override { return setupActive != 0; }
  void ShowRangesForObjective() override { setup_.ShowRangesForObjective(); }
  void Show() override;
  void Hide() override;

  int IsTriggerAvailable() const { return triggerAvailable_; }
  void SetTriggerAutofocus(int on) { useTrigger_ = on; }
  int CreateVideoWindow();
  void DestroyVideoWindow();
  void ShowLiveVideo(int on);
  void OnShowWindow(bool show);
  void SetVideoWindowFactory(VideoWindowFactory factory) { videoFactory_ = std::move(factory); }

  CAFcontrol& controlPage() { return control_; }
  CAFsetup& setupPage() { return setup_; }
  CAFMatroxSetup& frameGrabberPage() { return matrox_; }
  VideoWindow* videoWindow() const { return video_.get(); }
  int videoReady() const { return videoReady_; }

  int setupActive = 0;
  int liveVideoWanted = 0;

 protected:
  void OnClose() override;

 private:
  friend class CAFcontrol;
  friend class CAFsetup;
  friend class CAFMatroxSetup;

  CAFcontrol control_;
  CAFsetup setup_;
  CAFMatroxSetup matrox_;
  VideoWindowFactory videoFactory_;
  std::unique_ptr<VideoWindow> video_;
  int videoReady_ = 0;
  int extended_ = 0;
  int triggerAvailable_ = 0;
  int useTrigger_ = 0;
  bool pagesAdded_ = false;
};

}  // namespace pelvoran
