/*
 * Opens the autofocus, runs near and wide searches with it, and edits its ranges, sensitivity,
 * trigger mode and live video on three pages. The sheet owns the video window and the flags the
 * pages share: OpenAutofocus sets extended_, which picks between two sets of autofocus calls, and
 * the frame-grabber page writes useTrigger_ and liveVideoWanted, which the other pages and the
 * sheet read when they are next activated or shown. Edited values travel from a page's controls to
 * the autofocus, are read back, and are then shown again and stored. Leaving the setup page or
 * closing the sheet is what applies typed ranges.
 */
#include "control/sheets/autofocus/autofocus_sheet.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app_common/ui/data_exchange.h"
#include "app_common/ui/scroll_codes.h"
#include "control/control_strings.h"
#include "control/mic_session.h"
#include "control/shell/main_dialog.h"
#include "control/stand_setup_data.h"
#include "control/user_settings.h"

namespace pelvoran {

namespace {

// Looks the text up through TextOr, handing it the English wording below. The table is static, so
// it is built once, on the first call.
std::string Text(qzui::Services& ui, std::int32_t id) {
  static const std::map<std::int32_t, std::string> kEnglish{
      {aftext::kInitialising, "Initialising Autofocus System ..."},
      {aftext::kErrorCaption, "Autofocus Error"},
      {aftext::kRunning, "Status:  Autofocus running ..."},
      {aftext::kNotFound, "AF could not found new focus position."},
      {aftext::kSensitivity, "Sensitivity"},
      {aftext::kSetSensitivity, "Please set the AF sensitivity."},
      {aftext::kNearRange, "Near range:"},
      {aftext::kFarRange, "Far range:"},
      {aftext::kRangeRefused, "%s must lie between %d and %d. It was not changed."},
      {aftext::kNoLiveVideo, "Live video needs the frame-grabber autofocus with its video window; this autofocus "
                             "has none."},
      {aftext::kNoOptions, "The focus-score server has no options to set."},
      {aftext::kRangeNotTaken, "The autofocus did not take %s %d for the objective in the light path."},
      {aftext::kRangeTaken, "%s takes %d to %d; the autofocus keeps %d."},
      {aftext::kRangeNoneKept, "%s takes %d to %d; the autofocus keeps none for this objective, and the page shows "
                               "its default."},
      {text::kAutofocusTitle, "Autofocus"}};
  return TextOr(ui.strings, id, kEnglish);
}

// The length is capped at the size of the array, so a record whose text fills it without a
// terminating zero is still read within bounds.
std::string RecordText(const ErrorRecord& record) {
  return std::string(record.text, strnlen(record.text, sizeof record.text));
}

// A video window without a window system (tests, headless runs).
class HeadlessVideoWindow : public VideoWindow {
 public:
  void Show() override {}
  void Hide() override {}
  // ShowLiveVideo passes this null on as the window handle, which is the same argument it uses to
  // detach a window.
  void* NativeId() const override { return nullptr; }
};

// Limits and defaults in the units the page shows. In standard mode the autofocus counts in tenths
// of these, so a near range of 100 on the page is 1000 in af_SetShortRange.
constexpr int kNearMin = 5, kNearMax = 1000, kNearDefault = 100;
constexpr int kFarMin = 25, kFarMax = 10000, kFarDefault = 1000;
// The extended autofocus has one pair of limits for both ranges, and its values are exchanged
// without the factor of ten.
constexpr int kGrabberMin = 5, kGrabberMax = 200, kGrabberNearDefault = 10, kGrabberFarDefault = 25;

// Both limits are inclusive: with 5, 1000 and fallback 100, the value 5 stays 5 while 4 and 1001
// give 100.
int InRangeOr(int value, int low, int high, int fallback) { return value < low || value > high ? fallback : value; }

// The text of id with its fields filled in order by the range's name (its
// label without the colon) and the values.
std::string RangeText(qzui::Services& ui, std::int32_t id, std::string name, const std::vector<std::string>& values) {
  while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.pop_back();
  // Fields are replaced from left to right, whatever letter follows the percent sign. "Near
  // range:", 5 and 1000 turn "%s must lie between %d and %d." into "Near range must lie between 5
  // and 1000."
  std::string text = Text(ui, id);
  std::vector<std::string> parts{name};
  parts.insert(parts.end(), values.begin(), values.end());
  for (const std::string& part : parts) {
    const std::size_t at = text.find('%');
    // Values left over once the text has no more fields are dropped. WarnAboutRange and
    // ApplySettings may therefore pass more values than a wording uses.
    if (at == std::string::npos || at + 1 >= text.size()) break;
    text.replace(at, 2, part);
  }
  return text;
}

// A warning under the autofocus title.
void Warn(qzui::Services& ui, const std::string& text) {
  qzui::MessageRequest box;
  box.text = text;
  box.caption = Text(ui, text::kAutofocusTitle);
  box.icon = qzui::MessageIcon::Warning;
  ui.messages.Show(box);
}

void WarnAboutRange(qzui::Services& ui, std::int32_t id, const std::string& name,
                    const std::vector<std::string>& values) {
  Warn(ui, RangeText(ui, id, name, values));
}

}  // namespace

// ---- Sheet -----------------------------------------------------------------------------------------

CAFsheet::CAFsheet() : control_(*this), setup_(*this), matrox_(*this) {}

CAFsheet::~CAFsheet() = default;

// Returns 0 both when the autofocus server is disabled, which is silent, and when opening fails,
// which is shown in a message box. The branch taken here fixes extended_ for the pages, so it has
// to run before they are used.
int CAFsheet::OpenAutofocus() {
  CMicSession& s = *links().session;
  qz::KyrApi& kyr = s.kyr();
  qzui::Services& ui = s.ui();
  if (kyr.GetKyrServerEnabled("Autofocus") == 0) return 0;
  CStartupProgressDlg* progress = links().mainDialog != nullptr ? &links().mainDialog->progress() : nullptr;
  if (progress != nullptr) progress->ShowMessage(Text(ui, aftext::kInitialising));
  ErrorRecord record{};
  int result = 0;
  if (kyr.af_IsExtended() != 0) {
    extended_ = 1;
    // The window object exists before the autofocus is opened, but its handle is handed over only
    // in ShowLiveVideo.
    CreateVideoWindow();
    result = kyr.af_OpenEx(s.stand, s.focus, s.turret, 0, &record);
    videoReady_ = 1;
    if (result != 0) {
      std::int32_t available = 1;
      // Only the return code decides whether a trigger is available; the value passed in is not
      // looked at afterwards. With a trigger present, the fast mode becomes the initial choice,
      // which the frame-grabber page can change.
      triggerAvailable_ = kyr.af_Control(afcode::kTrigger, &available, &record) == 0 ? 0 : 1;
      if (triggerAvailable_ == 1) useTrigger_ = 1;
    }
  } else {
    extended_ = 0;
    result = kyr.af_Open(s.stand, s.focus, s.turret, &record);
  }
  if (result == 0) {
    // For number 101 the box gives the number itself; for other numbers it shows the text of the
    // record.
    const std::string message =
        record.number == 101 ? "Initialize Error Code: " + std::to_string(record.number) : RecordText(record);
    // The progress dialog is hidden while the message box is up and comes back afterwards, so that
    // it does not cover the message.
    if (progress != nullptr) progress->Hide();
    qzui::MessageRequest box;
    box.text = message;
    box.caption = "Autofocus";
    box.icon = qzui::MessageIcon::Error;
    ui.messages.Show(box);
    if (progress != nullptr) progress->Show();
  }
  return result;
}

// The autofocus is closed before the window is destroyed, because it may still hold the native
// handle that ShowLiveVideo gave it.
void CAFsheet::CloseAutofocus() {
  links().session->kyr().af_Close();
  // The window goes whenever it exists.
  if (video_ != nullptr) DestroyVideoWindow();
}

// Can be called repeatedly: the title and the live-video wish are reset on each call, while the
// pages are added on the first call only.
void CAFsheet::SetPagePointers() {
  sheet().SetTitle(Text(links().session->ui(), text::kAutofocusTitle));
  liveVideoWanted = 0;
  if (!pagesAdded_) {
    pagesAdded_ = true;
    AddSheetPage(&control_, "Control");
    AddSheetPage(&setup_, "Setup");
    AddSheetPage(&matrox_, "Matrox Video AF");
  }
}

// Records that belong to neither modules 700 and 701 nor numbers 700 to 702 are ignored, so
// callers can pass on a record without checking it first.
void CAFsheet::ReportAutofocusError(const ErrorRecord& record) {
  const bool autofocusRecord =
      record.module == 700 || record.module == 701 || (record.number >= 700 && record.number <= 702);
  if (!autofocusRecord) return;
  CTest1Dlg* main = links().mainDialog;
  // Polling by the main dialog is stopped while the message box waits for the user, and resumes
  // once it is dismissed.
  if (main != nullptr) main->SetPollingEnabled(false);
  qzui::MessageRequest box;
  box.text = RecordText(record);
  box.caption = Text(links().session->ui(), aftext::kErrorCaption);
  box.icon = qzui::MessageIcon::Error;
  links().session->ui().messages.Show(box);
  if (main != nullptr) main->SetPollingEnabled(true);
}

// The factory may be unset or may return null. Both cases end with the headless window, so video_
// is never null after this call.
int CAFsheet::CreateVideoWindow() {
  video_ = videoFactory_ ? videoFactory_() : std::make_unique<HeadlessVideoWindow>();
  if (video_ == nullptr) video_ = std::make_unique<HeadlessVideoWindow>();
  return 1;
}

void CAFsheet::DestroyVideoWindow() { video_.reset(); }

// Does nothing without a window or before OpenAutofocus has set videoReady_. It acts on the
// autofocus and the window but leaves liveVideoWanted alone, so hiding the sheet does not lose the
// user's choice.
void CAFsheet::ShowLiveVideo(int on) {
  if (video_ == nullptr || videoReady_ == 0) return;
  qz::KyrApi& kyr = links().session->kyr();
  ErrorRecord record{};
  if (on != 0) {
    // The autofocus gets its target window before live video starts, and the window appears last.
    kyr.af_Control(afcode::kVideoWindow, video_->NativeId(), &record);
    kyr.af_Control(afcode::kLiveOn, nullptr, &record);
    video_->Show();
  } else {
    // Taken down in reverse: the picture stops before the window is hidden and its handle is
    // withdrawn, so nothing is drawn to a window that has been detached.
    kyr.af_Control(afcode::kLiveOff, nullptr, &record);
    video_->Hide();
    kyr.af_Control(afcode::kVideoWindow, nullptr, &record);
  }
}

// Showing applies the wish as it stands, so a wish of 0 also sends the commands that switch live
// video off. Hiding sends them only if live video was wanted, and the wish survives for the next
// time the sheet is shown.
void CAFsheet::OnShowWindow(bool show) {
  if (video_ == nullptr || videoReady_ == 0) return;
  if (show) {
    ShowLiveVideo(liveVideoWanted);
  } else if (liveVideoWanted != 0) {
    ShowLiveVideo(0);
  }
}

void CAFsheet::Show() {
  AutofocusSheetHooks::Show();
  OnShowWindow(true);
}

void CAFsheet::Hide() {
  AutofocusSheetHooks::Hide();
  OnShowWindow(false);
}

// Typed ranges are applied while the setup page still holds them. The result is not used here, so
// a refused range is reported but does not hold up the close, unlike in OnKillActive.
void CAFsheet::OnClose() {
  setup_.ApplySettings();
  AutofocusSheetHooks::OnClose();
  OnShowWindow(false);
}

// ---- Control page ---------------------------------------------------------------------------------

CAFcontrol::CAFcontrol(CAFsheet& sheet) : sheet_(sheet) {
  using namespace afctl;
  view_.Declare(kNearRange, qzui::ControlKind::PushButton);
  view_.Declare(kWideRange, qzui::ControlKind::PushButton);
  view_.Declare(kHelp, qzui::ControlKind::PushButton);
  view_.Declare(kStatus, qzui::ControlKind::Static);
  view_.Declare(kCameraError, qzui::ControlKind::Static);
  view_.SetText(kNearRange, "Near range autofocus");
  view_.SetText(kWideRange, "Wide range autofocus");
  view_.SetText(kHelp, "Help");
  view_.SetText(kCameraError,
                "ERROR: Could not detect a valid camera signal. Please check the camera and the connection cable.");
  view_.Show(kCameraError, false);
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
}

void CAFcontrol::OnNotify(const qzui::Notification& n) {
  using namespace afctl;
  if (n.code != qzui::NotifyCode::Clicked) return;
  switch (n.id) {
    case kNearRange: return OnNearRangeAutofocus();
    case kWideRange: return OnWideRangeAutofocus();
    case kHelp: return ShowSheetHelp(sheet_.links(), 4000);
    default: return;
  }
}

// Playing starts from frame 0, and stopping rests on the still frame. The callback is optional and
// is called after both fields are set, so it can read the new state.
void CAFcontrol::SetAnimation(bool playing) {
  playing_ = playing;
  frame_ = playing ? 0 : kBusyStillFrame;
  if (onAnimation) onAnimation();
}

void CAFcontrol::OnInitDialog() {
  status_ = Text(sheet_.links().session->ui(), aftext::kRunning);
  errorColour_ = qzui::Rgb(255, 0, 0);
  UpdateAutofocusButtons();
  animationCreated_ = true;
  SetAnimation(false);
  useTrigger_ = sheet_.useTrigger_;
  CheckCameraSignal();
}

// Camera, turret and trigger choice may have changed while another page was in front, so they are
// read afresh here.
void CAFcontrol::OnSetActive() {
  CheckCameraSignal();
  UpdateAutofocusButtons();
  useTrigger_ = sheet_.useTrigger_;
}

// Returns 0 only if the camera was asked and reported no signal. Standard mode and an autofocus
// that cannot answer the query both count as 1, so a missing query does not block a search.
int CAFcontrol::CheckCameraSignal() {
  if (cameraCheck_ == 1 && sheet_.extended_ == 1) {
    std::int32_t signal = 0;
    ErrorRecord record{};
    // The call's return code becomes the new cameraCheck_. Once it is 0, the query is not made
    // again by this method or by UpdateAutofocusButtons.
    cameraCheck_ = sheet_.links().session->kyr().af_Control(afcode::kCameraSignal, &signal, &record);
    if (cameraCheck_ != 0) {
      view_.Show(afctl::kCameraError, signal == 0);
      return signal;
    }
    return 1;
  }
  view_.Show(afctl::kCameraError, false);
  return 1;
}

// The buttons are enabled only if the turret stands at a position from 1 to 7 with an objective
// whose magnification is not 0. Without setup data, or with a list shorter than the position, they
// stay disabled.
int CAFcontrol::UpdateAutofocusButtons() {
  const SheetLinks& l = sheet_.links();
  CMicSession& s = *l.session;
  std::uint32_t err = 0;
  const std::int32_t p = s.kyr().TurGetPos(s.turret, &err);
  int allowed = 0;
  // Turret positions count from 1 and the list from 0, so position 3 looks at objectives[2] and
  // needs at least three entries.
  if (p >= 1 && p <= 7 && l.setupData != nullptr && static_cast<std::size_t>(p) <= l.setupData->objectives.size())
    allowed = l.setupData->objectives[static_cast<std::size_t>(p - 1)].mag != 0 ? 1 : 0;
  if (cameraCheck_ == 1 && sheet_.extended_ == 1) {
    std::int32_t signal = 0;
    ErrorRecord record{};
    cameraCheck_ = s.kyr().af_Control(afcode::kCameraSignal, &signal, &record);
    // A camera known to deliver no signal overrules a valid objective; a query that fails leaves
    // the decision as it was.
    if (cameraCheck_ != 0 && signal == 0) allowed = 0;
  }
  EnableAutofocusButtons(allowed);
  return allowed;
}

void CAFcontrol::EnableAutofocusButtons(int enable) {
  view_.Enable(afctl::kNearRange, enable != 0);
  view_.Enable(afctl::kWideRange, enable != 0);
}

// Must be paired with EndAutofocusDisplay, which undoes these steps. Live video is switched off
// first, and the buttons are disabled so that a second search cannot be started from the page
// during the run.
void CAFcontrol::BeginAutofocusDisplay() {
  ErrorRecord record{};
  if (sheet_.extended_ == 1) sheet_.links().session->kyr().af_Control(afcode::kLiveOff, nullptr, &record);
  SetAnimation(true);
  // waiting_ keeps the wait cursor's Begin and End balanced even if this is called twice in a row.
  if (!waiting_) {
    waiting_ = true;
    sheet_.links().session->ui().waitCursor.Begin();
  }
  view_.SetText(afctl::kStatus, status_);
  EnableAutofocusButtons(0);
}

void CAFcontrol::EndAutofocusDisplay(int result) {
  ErrorRecord record{};
  if (sheet_.extended_ == 1) sheet_.links().session->kyr().af_Control(afcode::kLiveOn, nullptr, &record);
  SetAnimation(false);
  if (waiting_) {
    waiting_ = false;
    sheet_.links().session->ui().waitCursor.End();
  }
  view_.SetText(afctl::kStatus, " ");
  EnableAutofocusButtons(1);
  ShowAutofocusResult(result);
}

// A result of 0 leaves the "not found" text in the status line, and other results clear it. The
// beep marks the end of the run in both cases.
void CAFcontrol::ShowAutofocusResult(int result) {
  view_.SetText(afctl::kStatus, result != 0 ? std::string(" ")
                                            : Text(sheet_.links().session->ui(), aftext::kNotFound));
  sheet_.links().session->ui().beeper.Beep(qzui::BeepKind::Default);
}

// The extended autofocus makes a single search. The standard one searches the near range directly
// and, if that fails, makes a combined search and then repeats the near search from the position
// found.
void CAFcontrol::OnNearRangeAutofocus() {
  if (CheckCameraSignal() == 0) return;
  BeginAutofocusDisplay();
  qz::KyrApi& kyr = sheet_.links().session->kyr();
  ErrorRecord record{};
  int result = 0;
  if (sheet_.extended_ == 1) {
    // The trigger choice is sent before each extended run, so a change made on the frame-grabber
    // page takes effect with the next search.
    std::int32_t trigger = useTrigger_;
    kyr.af_Control(afcode::kTrigger, &trigger, &record);
    result = kyr.af_ShortRangeFocus(1, &record);
  } else {
    result = kyr.af_ShortRangeFocus(0, &record);
    if (result == 0) {
      // Outside the near range: a combined far search over the near range.
      const std::int32_t nearRange = kyr.af_GetShortRange();
      const std::int32_t farRange = kyr.af_GetFarRange();
      // The combined search takes its extent from the far range, so that is narrowed to the near
      // range for this one search. The old value is read beforehand, as it could not be restored
      // otherwise.
      kyr.af_SetFarRange(nearRange);
      result = kyr.af_FarCombFocus(0, &record);
      if (result != 0) {
        result = kyr.af_ShortRangeFocus(0, &record);
        // Only a failure of the repeated near search is reported from its record. If the combined
        // search finds nothing, the user sees just the "not found" status.
        if (result == 0) sheet_.ReportAutofocusError(record);
      }
      // Runs whether or not the search succeeded, so the user's far range is back in force before
      // the display ends.
      kyr.af_SetFarRange(farRange);
    }
  }
  EndAutofocusDisplay(result);
}

// Works in two stages: a coarse search over the far range, then a near search that refines the
// position. If the coarse stage fails, there is nothing to refine, so its error is reported and
// the second stage is skipped.
void CAFcontrol::OnWideRangeAutofocus() {
  if (CheckCameraSignal() == 0) return;
  BeginAutofocusDisplay();
  qz::KyrApi& kyr = sheet_.links().session->kyr();
  ErrorRecord record{};
  const bool extended = sheet_.extended_ == 1;
  int result = 0;
  if (extended) {
    std::int32_t trigger = useTrigger_;
    kyr.af_Control(afcode::kTrigger, &trigger, &record);
    result = kyr.af_FarRangeFocus(1, &record);
  } else {
    result = kyr.af_FarCombFocus(0, &record);
  }
  if (result == 0) {
    sheet_.ReportAutofocusError(record);
  } else {
    result = kyr.af_ShortRangeFocus(extended ? 1 : 0, &record);
    if (result == 0) sheet_.ReportAutofocusError(record);
  }
  EndAutofocusDisplay(result);
}

// ---- Setup page ------------------------------------------------------------------------------------

CAFsetup::CAFsetup(CAFsheet& sheet) : sheet_(sheet) {
  using namespace afctl;
  view_.Declare(kAfterObjective, qzui::ControlKind::CheckBox);
  view_.Declare(kAfterStage, qzui::ControlKind::CheckBox);
  view_.Declare(kNearSpin, qzui::ControlKind::Spin);
  view_.Declare(kFarSpin, qzui::ControlKind::Spin);
  view_.Declare(kNearEdit, qzui::ControlKind::Edit);
  view_.Declare(kFarEdit, qzui::ControlKind::Edit);
  view_.Declare(kSensitivityEdit, qzui::ControlKind::Edit);
  view_.Declare(kSensitivitySlider, qzui::ControlKind::Trackbar);
  view_.SetFillFromMax(kSensitivitySlider, true);  // the highest sensitivity at the top
  for (qzui::ControlId id : {kAfterStageText, kMaxLabel, kMinLabel, kSensitivityGroup, kRangeGroup, kRangeHint,
                             kNearLabel, kFarLabel})
    view_.Declare(id, qzui::ControlKind::Static);
  view_.SetText(kAfterObjective, "Start autofocus automatically after ");
  view_.SetText(kAfterStage, "Start autofocus automatically after ");
  view_.SetText(kAfterStageText, "having changed the stage position");
  view_.SetText(kRangeGroup, "Range settings");
  view_.SetText(kRangeHint, "Please set the focus range.");
  view_.SetText(kNearLabel, "Near range (\xC2\xB5m) :");
  view_.SetText(kFarLabel, "Wide range (\xC2\xB5m) :");
  view_.SetText(kSensitivityGroup, "Sensitivity");
  view_.SetText(kMaxLabel, "Max");
  view_.SetText(kMinLabel, "Min");
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
}

void CAFsetup::OnNotify(const qzui::Notification& n) {
  using namespace afctl;
  if (n.code != qzui::NotifyCode::Scroll) return;
  if (n.id == kNearSpin) view_.SetText(kNearEdit, std::to_string(view_.Pos(kNearSpin)));
  if (n.id == kFarSpin) view_.SetText(kFarEdit, std::to_string(view_.Pos(kFarSpin)));
  if (n.id == kSensitivitySlider) {
    // The slider runs opposite to the sensitivity: with a maximum of 8, position 1 means
    // sensitivity 8 and position 8 means sensitivity 1. ShowRangesForObjective makes the same
    // conversion the other way.
    const int s = sliderMax_ - view_.Pos(kSensitivitySlider) + 1;
    sheet_.links().session->kyr().af_SetSensitivity(s);
    view_.SetText(kSensitivityEdit, std::to_string(s));
    // The sensitivity is in force at once; it is kept when the move ends.
    if (n.scrollCode == qzui::kSbEndScroll) StoreAutofocusSettings();
  }
}

void CAFsetup::StoreAutofocusSettings() {
  ErrorRecord record{};
  if (sheet_.links().session->kyr().af_StoreSettings(&record) == 0) sheet_.ReportAutofocusError(record);
}

// Besides filling the controls, this records the values as the baseline against which
// ApplySettings detects a change. Writing the edits directly would leave that baseline stale.
void CAFsetup::ShowRanges(int nearValue, int farValue) {
  using namespace afctl;
  shownNear_ = nearValue;
  shownFar_ = farValue;
  view_.SetText(kNearEdit, std::to_string(nearValue));
  view_.SetText(kFarEdit, std::to_string(farValue));
  view_.SetPos(kNearSpin, nearValue);
  view_.SetPos(kFarSpin, farValue);
}

void CAFsetup::OnHelp() { ShowSheetHelp(sheet_.links(), kSetupHelpContext); }

void CAFsetup::OnInitDialog() {
  using namespace afctl;
  qz::KyrApi& kyr = sheet_.links().session->kyr();
  view_.SetRange(kNearSpin, kNearMin, kNearMax);
  view_.SetRange(kFarSpin, kFarMin, kFarMax);
  // The autofocus value is divided by ten for the page. A reading of 1000 is shown as 100, while
  // 20 becomes 2, lies below the minimum of 5 and is replaced by the default 100.
  ShowRanges(InRangeOr(kyr.af_GetShortRange() / 10, kNearMin, kNearMax, kNearDefault),
             InRangeOr(kyr.af_GetFarRange() / 10, kFarMin, kFarMax, kFarDefault));
  EnableSensitivityControls(1);
  sliderMax_ = 8;
  view_.SetRange(kSensitivitySlider, 1, 8);
  // From here on the edits hold real values, so ApplySettings may read them; before this it
  // returns without doing anything.
  initialised_ = true;
}

void CAFsetup::EnableSensitivityControls(int enable) {
  using namespace afctl;
  for (qzui::ControlId id : {kSensitivitySlider, kMinLabel, kMaxLabel, kSensitivityGroup, kSensitivityEdit})
    view_.Enable(id, enable != 0);
}

void CAFsetup::OnSetActive() {
  using namespace afctl;
  CMicSession& s = *sheet_.links().session;
  qzui::ScopedWaitCursor wait(s.ui().waitCursor);
  sheet_.setupActive = 1;
  // With a motorized stand the option for stage moves is hidden, not cleared, so its check mark
  // still carries the stored setting.
  if (s.IsMotorizedStand()) {
    view_.Show(kAfterStage, false);
    view_.Show(kAfterStageText, false);
  }
  const CMICINIdata& settings = *sheet_.links().userSettings;
  view_.SetCheck(kAfterObjective, settings.autofocusAfterObjectiveChange == 1 ? 1 : 0);
  view_.SetCheck(kAfterStage, settings.autofocusAfterStageMove == 1 ? 1 : 0);
  // The extended autofocus reuses the range controls under other labels and limits, and hides the
  // sensitivity controls. The ranges can be edited only while the trigger mode is chosen.
  if (sheet_.extended_ == 1) {
    for (qzui::ControlId id : {kSensitivityGroup, kSensitivityEdit, kSensitivitySlider, kMaxLabel, kMinLabel})
      view_.Show(id, false);
    view_.SetText(kRangeGroup, Text(s.ui(), aftext::kSensitivity));
    view_.SetText(kRangeHint, Text(s.ui(), aftext::kSetSensitivity));
    view_.SetText(kNearLabel, Text(s.ui(), aftext::kNearRange));
    view_.SetText(kFarLabel, Text(s.ui(), aftext::kFarRange));
    // These limits replace the ones set in OnInitDialog, and they must be in place before
    // ShowRangesForObjective sets the spin positions.
    view_.SetRange(kNearSpin, kGrabberMin, kGrabberMax);
    view_.SetRange(kFarSpin, kGrabberMin, kGrabberMax);
    for (qzui::ControlId id : {kRangeGroup, kRangeHint, kNearLabel, kFarLabel, kNearEdit, kFarEdit, kNearSpin, kFarSpin})
      view_.Enable(id, sheet_.useTrigger_ == 1);
  }
  ShowRangesForObjective();
}

void CAFsetup::ShowRangesForObjective() {
  using namespace afctl;
  qz::KyrApi& kyr = sheet_.links().session->kyr();
  if (sheet_.extended_ == 1) {
    // Starting from 0 covers a query that fills nothing in: 0 lies below the minimum of 5, so the
    // page shows the defaults 10 and 25.
    std::int32_t nearValue = 0, farValue = 0;
    ErrorRecord record{};
    kyr.af_Control(afcode::kGetNear, &nearValue, &record);
    kyr.af_Control(afcode::kGetFar, &farValue, &record);
    ShowRanges(InRangeOr(nearValue, kGrabberMin, kGrabberMax, kGrabberNearDefault),
               InRangeOr(farValue, kGrabberMin, kGrabberMax, kGrabberFarDefault));
    return;
  }
  ShowRanges(InRangeOr(kyr.af_GetShortRange() / 10, kNearMin, kNearMax, kNearDefault),
             InRangeOr(kyr.af_GetFarRange() / 10, kFarMin, kFarMax, kFarDefault));
  const int s = kyr.af_GetSensitivity();
  view_.SetText(kSensitivityEdit, std::to_string(s));
  // Sensitivity 3 puts the slider at 6. A value outside 1 to 8 puts it at 2, the place of
  // sensitivity 7, while the edit field still shows the number that was read.
  view_.SetPos(kSensitivitySlider, s >= 1 && s <= 8 ? 8 - s + 1 : 2);
}

// Gives no value when the text cannot be read as a number, so that the caller can tell this from a
// typed 0.
std::optional<int> CAFsetup::EditValue(qzui::ControlId edit) {
  std::int32_t value = 0;
  qzui::DataExchange typed(view_, qzui::ExchangeDirection::FromControls);
  typed.Int(edit, value);
  if (!typed.Ok()) return std::nullopt;
  return value;
}

// Returns false only for a refused range. Both ranges are checked before anything is sent, so if
// the far range is refused, a valid new near range is not sent either and no settings are saved.
bool CAFsetup::ApplySettings() {
  using namespace afctl;
  if (!initialised_) return true;
  CMicSession& s = *sheet_.links().session;
  CMICINIdata& settings = *sheet_.links().userSettings;
  const bool grabber = sheet_.extended_ == 1;
  struct Range {
    qzui::ControlId edit, spin, label;
    int low, high, shown;
    int value = 0;
    bool changed = false;
  };
  Range ranges[] = {{kNearEdit, kNearSpin, kNearLabel, grabber ? kGrabberMin : kNearMin,
                     grabber ? kGrabberMax : kNearMax, shownNear_},
                    {kFarEdit, kFarSpin, kFarLabel, grabber ? kGrabberMin : kFarMin, grabber ? kGrabberMax : kFarMax,
                     shownFar_}};
  // A typed range that is no number or lies outside its limits is refused
  // with the limits; the page then shows the range kept, and stays.
  for (Range& r : ranges) {
    const std::optional<int> typed = EditValue(r.edit);
    // An unchanged value is neither checked nor sent. A default that is on show because the
    // autofocus kept an unusable value is therefore not written back just by leaving the page.
    if (typed && *typed == r.shown) continue;
    if (!typed || *typed < r.low || *typed > r.high) {
      // "%s must lie between %d and %d. ..."
      WarnAboutRange(s.ui(), aftext::kRangeRefused, view_.Text(r.label), {std::to_string(r.low), std::to_string(r.high)});
      view_.SetText(r.edit, std::to_string(r.shown));
      view_.SetPos(r.spin, r.shown);
      return false;
    }
    r.value = *typed;
    r.changed = true;
  }
  Range& nearRange = ranges[0];
  Range& farRange = ranges[1];
  // A range the autofocus did not take (it reads back otherwise) is said,
  // with the range it takes and the value it keeps, which the page shows.
  const auto tell = [&](const Range& r, int kept) {
    const std::string name = view_.Text(r.label);
    // A kept value outside the limits cannot be shown, and the page will fall back to its default.
    // The second wording says so and has no field for the kept value, which RangeText then drops.
    const bool shown = kept >= r.low && kept <= r.high;
    Warn(s.ui(), RangeText(s.ui(), aftext::kRangeNotTaken, name, {std::to_string(r.value)}) + " " +
                     RangeText(s.ui(), shown ? aftext::kRangeTaken : aftext::kRangeNoneKept, name,
                               {std::to_string(r.low), std::to_string(r.high), std::to_string(kept)}));
  };
  qz::KyrApi& kyr = s.kyr();
  if (grabber) {
    ErrorRecord record{};
    // Near and far go through the same steps with their own codes. Success is judged by reading
    // the value back, not by the return code of the set call.
    for (const auto& [r, set, get] : {std::tuple{&nearRange, afcode::kSetNear, afcode::kGetNear},
                                      std::tuple{&farRange, afcode::kSetFar, afcode::kGetFar}}) {
      if (!r->changed) continue;
      std::int32_t value = r->value;
      kyr.af_Control(set, &value, &record);
      std::int32_t kept = 0;
      kyr.af_Control(get, &kept, &record);
      if (kept != r->value) tell(*r, kept);
    }
    // The setting for stage moves is left untouched in this mode.
    settings.autofocusAfterObjectiveChange = view_.Check(kAfterObjective) != 0 ? 1 : 0;
  } else {
    if (nearRange.changed) {
      kyr.af_SetShortRange(nearRange.value * 10);
      const int kept = kyr.af_GetShortRange();
      // The comparison is made in the autofocus's own units, and the value is divided only for the
      // message. If 500 was typed, 5000 is sent; if 2000 reads back, the user is told that 200 is
      // kept.
      if (kept != nearRange.value * 10) tell(nearRange, kept / 10);
    }
    if (farRange.changed) {
      kyr.af_SetFarRange(farRange.value * 10);
      const int kept = kyr.af_GetFarRange();
      if (kept != farRange.value * 10) tell(farRange, kept / 10);
    }
    settings.autofocusAfterObjectiveChange = view_.Check(kAfterObjective) != 0 ? 1 : 0;
    settings.autofocusAfterStageMove = view_.Check(kAfterStage) != 0 ? 1 : 0;
  }
  // What the autofocus keeps now, as the page shows it, and in its file.
  if (nearRange.changed || farRange.changed) {
    // This also renews the baseline in shownNear_ and shownFar_, so a later ApplySettings, such as
    // the one on closing the sheet, does not send the same ranges again.
    ShowRangesForObjective();
    StoreAutofocusSettings();
  }
  // Saved even if no range changed, because the check boxes may have.
  settings.Save();
  return true;
}

bool CAFsetup::OnKillActive() {
  qzui::ScopedWaitCursor wait(sheet_.links().session->ui().waitCursor);
  // A refused range keeps the page, so that the user can mend it.
  if (!ApplySettings()) return false;
  // Reached only when the page is really left; after a refusal setupActive stays 1.
  sheet_.setupActive = 0;
  return true;
}

// ---- Frame-grabber page ---------------------------------------------------------------------------

CAFMatroxSetup::CAFMatroxSetup(CAFsheet& sheet) : sheet_(sheet) {
  using namespace afctl;
  view_.Declare(kStandardAf, qzui::ControlKind::RadioButton);
  view_.Declare(kTriggerAf, qzui::ControlKind::RadioButton);
  view_.DeclareRadioGroup({kStandardAf, kTriggerAf});
  view_.Declare(kLiveVideo, qzui::ControlKind::CheckBox);
  view_.Declare(kOptions, qzui::ControlKind::PushButton);
  view_.SetText(kStandardAf, "Standard step-based AF  ");
  view_.SetText(kTriggerAf, "Fast AF using additional trigger signal");
  view_.SetText(kLiveVideo, "Enable live-video window  ");
  view_.SetText(kOptions, "Options");
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
}

void CAFMatroxSetup::OnNotify(const qzui::Notification& n) {
  if (n.code == qzui::NotifyCode::Clicked && n.id == afctl::kLiveVideo) OnLiveVideo();
}

// Copies the sheet's flags into the page, the counterpart of StoreToSheet. Any trigger value other
// than 1 selects the standard mode.
void CAFMatroxSetup::LoadFromSheet() {
  radio_ = sheet_.useTrigger_ == 1 ? 1 : 0;
  live_ = sheet_.liveVideoWanted;
  view_.SetCheck(afctl::kStandardAf, radio_ == 0 ? 1 : 0);
  view_.SetCheck(afctl::kTriggerAf, radio_ == 1 ? 1 : 0);
  view_.SetCheck(afctl::kLiveVideo, live_);
}

// An empty string means that live video can be used, and UpdateControls relies on this. It takes
// the extended autofocus, an opened video side and an existing window.
std::string CAFMatroxSetup::LiveVideoUnavailableReason() const {
  if (sheet_.extended_ == 1 && sheet_.videoReady_ == 1 && sheet_.video_ != nullptr) return std::string();
  return Text(sheet_.links().session->ui(), aftext::kNoLiveVideo);
}

std::string CAFMatroxSetup::OptionsUnavailableReason() const {
  return Text(sheet_.links().session->ui(), aftext::kNoOptions);
}

// Runs after LoadFromSheet, because it may have to overrule the check mark that was loaded there.
void CAFMatroxSetup::UpdateControls() {
  view_.Enable(afctl::kTriggerAf, sheet_.extended_ == 1 && sheet_.triggerAvailable_ == 1);
  // What cannot work here is disabled; the reasons are the tool tips.
  const bool live = LiveVideoUnavailableReason().empty();
  view_.Enable(afctl::kLiveVideo, live);
  // Clearing the mark of the disabled box makes StoreToSheet write 0 when the page is left, so the
  // sheet does not go on wanting a video it cannot show.
  if (!live) view_.SetCheck(afctl::kLiveVideo, 0);
  view_.Enable(afctl::kOptions, false);
}

void CAFMatroxSetup::OnHelp() { ShowSheetHelp(sheet_.links(), kFrameGrabberHelpContext); }

void CAFMatroxSetup::OnInitDialog() {
  LoadFromSheet();
  UpdateControls();
}

void CAFMatroxSetup::OnSetActive() {
  LoadFromSheet();
  UpdateControls();
}

// The control page copies useTrigger_ when it is next activated, and OnShowWindow reads
// liveVideoWanted when the sheet is shown or hidden.
void CAFMatroxSetup::StoreToSheet() {
  radio_ = view_.Check(afctl::kTriggerAf) != 0 ? 1 : 0;
  live_ = view_.Check(afctl::kLiveVideo) != 0 ? 1 : 0;
  sheet_.useTrigger_ = radio_ == 1 ? 1 : 0;
  sheet_.liveVideoWanted = live_;
}

bool CAFMatroxSetup::OnKillActive() {
  StoreToSheet();
  return true;
}

// The click switches the video at once, while the sheet's own flags change only when StoreToSheet
// runs on leaving the page.
void CAFMatroxSetup::OnLiveVideo() {
  live_ = view_.Check(afctl::kLiveVideo) != 0 ? 1 : 0;
  radio_ = view_.Check(afctl::kTriggerAf) != 0 ? 1 : 0;
  sheet_.ShowLiveVideo(live_);
}

}  // namespace pelvoran
