/*
 * Runs the stage sheet: a control page that moves the stage, sets its speed and holds the map, a
 * setup page for trace, colour, saved points and scan region, and two dialogs the setup page
 * opens. Both pages work on the control page's one map; the setup page reaches it through a view
 * sink, a map pointer and a delete-track flag. Links must be set before a page's OnInitDialog,
 * which uses the session straight away. Trace and colour are collected and saved when the setup
 * page is left, while saved points and scan regions are stored at once.
 */
#include "control/sheets/stage/stage_sheet.h"

#include <cstdlib>
#include <map>

#include "app_common/setup_data/stand_types.h"
#include "control/control_strings.h"
#include "control/mic_session.h"
#include "control/shell/main_dialog.h"
#include "control/user_settings.h"

namespace pelvoran {

namespace {

// The program's text, or the English one when its table has none.
std::string Text(qzui::Services& ui, std::int32_t id) {
  static const std::map<std::int32_t, std::string> kEnglish{
      {stagetext::kScanUpperLeft, "Adjust stage to the upper left corner"},
      {stagetext::kScanThenOk, "of the desired region. Then press OK !"},
      {stagetext::kScanLowerRight, "Adjust stage to the lower right corner"},
      {stagetext::kScanRegionNoSize,
       "This region has no size: both corners lie on one line.\nMove the stage to the lower right corner of the "
       "region, then press OK."},
      {stagetext::kInitialisationCaption, "Stage initialisation"},
      {stagetext::kReinitialise,
       "You must now reinitialise your stage controller.\n Please close the application and restart \n(switch OFF "
       "and ON) the stage controller. \nAfter this initialisation has been successful, \nyou can start the "
       "application again."},
      {text::kStageModule, "Stage module"},
      {text::kDemoMode, "Demo Mode"}};
  return TextOr(ui.strings, id, kEnglish);
}

}  // namespace

// The index follows the setup page's radio buttons. Any value but 0 and 1 gives green, including
// the -1 that ReadControls yields when no button is checked.
qzui::ColorRef StageColourOfIndex(int index) {
  switch (index) {
    case 0: return qzui::Rgb(255, 0, 0);
    case 1: return qzui::Rgb(255, 255, 0);
    default: return qzui::Rgb(0, 255, 0);
  }
}

// ---- Scan region dialog ----------------------------------------------------------------------

CScanRegionDlg::CScanRegionDlg(CMicSession& session, CMICINIdata& settings, CStageMapWnd& map, CStageViewSink* sink)
    : session_(session), settings_(settings), map_(map), sink_(sink) {
  view_.Declare(stagectl::kScanButton, qzui::ControlKind::PushButton);
  view_.Declare(stagectl::kScanLine1, qzui::ControlKind::Static);
  view_.Declare(stagectl::kScanLine2, qzui::ControlKind::Static);
}

// Starts the two-step capture of the corners: step 0 waits for the upper left one, step 1 for the
// lower right. OnOK acts by step_, so the prompts and step_ have to change together.
void CScanRegionDlg::OnInitDialog() {
  step_ = 0;
  const bool positioning = session_.IsDawStage() != 0;
  bitmap_ = positioning && session_.IsUjo2Stand() ? "8012" : "SCANRU";
  pressed_ = false;
  view_.SetText(stagectl::kScanLine1, Text(session_.ui(), stagetext::kScanUpperLeft));
  view_.SetText(stagectl::kScanLine2, Text(session_.ui(), stagetext::kScanThenOk));
  if (positioning && session_.stage != nullptr) {
    // The travel limits are lifted while the corners are taken.
    std::uint32_t err = 0;
    session_.kyr().StgSetLowerThresholdXY(session_.stage, 0, 0, &err);
    session_.ReportIfFailed(err);
    err = 0;
    session_.kyr().StgSetUpperThresholdXY(session_.stage, CStageMapGeometry::kNotSetCorner,
                                          CStageMapGeometry::kNotSetCorner, &err);
    session_.ReportIfFailed(err);
  }
}

// OnOK has already put the first corner into the map by step 1, so cancelling there puts the map's
// former lower corner back. In step 0 the map's corner is still untouched.
void CScanRegionDlg::OnCancel() {
  if (step_ == 1) map_.SetLowerCorner(mapLowerCorner_.x, mapLowerCorner_.y);
  result_ = 2;
}

void CScanRegionDlg::OnOK() {
  qz::KyrApi& kyr = session_.kyr();
  std::uint32_t err = 0;
  const StagePoint here{kyr.StgGetPosX(session_.stage, &err), kyr.StgGetPosY(session_.stage, &err)};
  if (step_ == 0) {
    first_ = here;
    mapLowerCorner_ = map_.lowerCorner();
    map_.SetLowerCorner(first_.x, first_.y);
    bitmap_ = session_.IsDawStage() && session_.IsUjo2Stand() ? "8013" : "SCANRD";
    pressed_ = true;
    view_.SetText(stagectl::kScanLine1, Text(session_.ui(), stagetext::kScanLowerRight));
    view_.SetText(stagectl::kScanLine2, Text(session_.ui(), stagetext::kScanThenOk));
    step_ = 1;
    return;
  }
  // One shared coordinate is enough to refuse, because width or height would be 0. step_ stays 1,
  // so the user can move the stage and press OK again with the first corner kept. Past this point
  // both coordinates differ, so the comparisons below meet no ties.
  if (here.x == first_.x || here.y == first_.y) {
    qzui::MessageRequest box;
    box.text = Text(session_.ui(), stagetext::kScanRegionNoSize);
    box.icon = qzui::MessageIcon::Warning;
    session_.ui().messages.Show(box);
    return;
  }
  second_ = here;
  map_.SetUpperCornerOrdered(second_.x, second_.y);
  if (sink_ != nullptr) sink_->SetRegion(first_.x, first_.y, second_.x, second_.y);
  map_.ClearTrack();
  // The orientation tells where the second corner lies from the first: 1 for larger x and y, 2 for
  // smaller x and larger y, 3 for larger x and smaller y, 4 for both smaller. From (5000, 1000) to
  // (2000, 4000) gives 2, with left 2000, top 1000, width 3000 and height 3000.
  int orientation = 4;
  if (first_.x < second_.x) {
    orientation = first_.y < second_.y ? 1 : 3;
  } else if (first_.y < second_.y) {
    orientation = 2;
  }
  settings_.scanRegionOrientation = orientation;
  map_.SetOrientation(orientation);
  settings_.scanRegionLeft = std::min(first_.x, second_.x);
  settings_.scanRegionTop = std::min(first_.y, second_.y);
  settings_.scanRegionWidth = std::abs(first_.x - second_.x);
  settings_.scanRegionHeight = std::abs(first_.y - second_.y);
  settings_.Save();
  result_ = 1;
}

// ---- Stage properties dialog -----------------------------------------------------------------

CStagePropertiesDlg::CStagePropertiesDlg(CMicSession& session) : session_(session) {
  view_.Declare(stagectl::kMotorType, qzui::ControlKind::ComboBox);
  view_.Declare(stagectl::kPitch, qzui::ControlKind::ComboBox);
}

void CStagePropertiesDlg::OnInitDialog() {
  qzui::ScopedWaitCursor wait(session_.ui().waitCursor);
  // The lists are emptied first because OnApply runs this method again after a refusal; without
  // that the entries would appear twice.
  view_.ResetContent(stagectl::kMotorType);
  view_.AddString(stagectl::kMotorType, "Type 1 - 100 steps     (Orvia stage No.62 / No.5530)");
  view_.AddString(stagectl::kMotorType, "Type 2 - 200 steps");
  view_.ResetContent(stagectl::kPitch);
  view_.AddString(stagectl::kPitch, "1 mm");
  view_.AddString(stagectl::kPitch, "2 mm     (Orvia stage No.62 / No.5530)");
  view_.AddString(stagectl::kPitch, "4 mm");
  // Both start at 0, so values the read leaves alone select no entry: 0 - 1 is -1, and pitch 0
  // matches no case. OnApply turns such a selection away.
  std::int32_t motor = 0, pitch = 0;
  std::uint32_t err = 0;
  session_.kyr().StgGetFactor(session_.stage, &motor, &pitch, &err);
  view_.SetCurSel(stagectl::kMotorType, motor - 1);
  view_.SetCurSel(stagectl::kPitch, pitch == 1 ? 0 : pitch == 2 ? 1 : pitch == 4 ? 2 : -1);
}

// A controller that does not take the properties says why, the dialog
// shows what the controller holds and stays open: no restart is asked for
// what was not set.
bool CStagePropertiesDlg::OnApply() {
  qzui::ScopedWaitCursor wait(session_.ui().waitCursor);
  const int motor = view_.CurSel(stagectl::kMotorType) + 1;
  const int entry = view_.CurSel(stagectl::kPitch);
  // A property the controller's could not be read for, or that has no
  // entry, is not set to one the user did not choose.
  if (motor < 1 || entry < 0) {
    qzui::MessageRequest box;
    box.text = "Choose the motor type and the spindle pitch: the controller's could not be read.";
    box.caption = Text(session_.ui(), stagetext::kInitialisationCaption);
    box.icon = qzui::MessageIcon::Warning;
    session_.ui().messages.Show(box);
    return false;
  }
  // Reverses the list order: entries 0, 1 and 2 stand for 1, 2 and 4 mm. An entry of -1 would
  // count as 1 mm here, which is why it is refused above.
  const int pitch = entry == 1 ? 2 : entry == 2 ? 4 : 1;
  std::uint32_t err = 0;
  session_.kyr().StgSetFactor(session_.stage, motor, pitch, &err);
  if (session_.ReportIfFailed(err)) {
    OnInitDialog();
    return false;
  }
  qzui::MessageRequest box;
  box.text = Text(session_.ui(), stagetext::kReinitialise);
  box.caption = Text(session_.ui(), stagetext::kInitialisationCaption);
  box.icon = qzui::MessageIcon::Information;
  session_.ui().messages.Show(box);
  result_ = 1;
  return true;
}

// ---- Control page -----------------------------------------------------------------------------

CStageCtl::CStageCtl() {
  using namespace stagectl;
  for (qzui::ControlId id : {kGoToStart, kGoToLoad, kHelp, kStop}) view_.Declare(id, qzui::ControlKind::PushButton);
  for (qzui::ControlId id : {kDirectText, kSpeedText, kDirectGroup, kDirectBitmap})
    view_.Declare(id, qzui::ControlKind::Static);
  view_.Declare(kSpeedSlider, qzui::ControlKind::Trackbar);
  view_.SetText(kGoToStart, "Go to start position");
  view_.SetText(kGoToLoad, "Go to load position");
  view_.SetText(kHelp, "Help");
  view_.SetText(kDirectGroup, "Direct stage control");
  view_.SetText(kDirectText, "Start: press left button");
  view_.SetText(kSpeedText, "30000");
  view_.SetText(kStop, "STOP");
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
}

void CStageCtl::OnNotify(const qzui::Notification& n) {
  using namespace stagectl;
  if (n.code == qzui::NotifyCode::Scroll && n.id == kSpeedSlider) return UpdateSpeed();
  if (n.code != qzui::NotifyCode::Clicked) return;
  switch (n.id) {
    case kGoToStart: return OnGoToStart();
    case kGoToLoad: return OnGoToLoad();
    case kStop: return OnStop();
    case kHelp: return ShowSheetHelp(links_, 178);
    default: return;
  }
}

void CStageCtl::OnInitDialog() {
  using namespace stagectl;
  CMicSession& s = *links_.session;
  std::uint32_t err = 0;
  hardwareMode_ = s.kyr().StgGetHardwareMode(s.stage, &err);
  // The map needs its links before OnCreate, which returns -1 without them. The setup page's flag
  // is passed by address, so that page must live as long as the map uses it.
  map_.SetLinks(links_.userSettings, links_.session, links_.mainDialog);
  map_.SetHost(this);
  if (setup_ != nullptr) map_.SetDeleteTrackRequest(&setup_->deleteTrack);
  map_.OnCreate({0, 0, kStageMapFrame.Width(), kStageMapFrame.Height()});

  const int S = s.stageSpeed;
  err = 0;
  s.kyr().StgSetSpeed(s.stage, S, S, &err);
  const bool positioning = s.IsDawStage() != 0;
  view_.SetRange(kSpeedSlider, positioning ? kPositioningMinSpeed : 5, S);
  if (positioning) {
    view_.Show(kStop, false);
    view_.Enable(kStop, false);
  }
  // The lowest slider position means full speed, as UpdateSpeed computes it, so this matches the
  // speed S just sent to the stage.
  view_.SetPos(kSpeedSlider, view_.RangeMin(kSpeedSlider));
  view_.SetLineSize(kSpeedSlider, 5);
  view_.SetPageSize(kSpeedSlider, 1000);
  speed_ = S;
  ShowSpeed(S);
  for (qzui::ControlId id : {kDirectGroup, kDirectBitmap, kDirectText}) view_.Show(id, false);
  if (s.standType == qzsetup::kStandGy) {
    map_.UpdatePosition();
    map_.DrawDigits();
  }
}

// On a positioning stage the factor changes only the number shown; speed_ and the value sent to
// the stage stay unscaled.
void CStageCtl::ShowSpeed(int speed) {
  const bool positioning = links_.session->IsDawStage() != 0;
  const int shown = positioning ? static_cast<int>(speed * kPositioningSpeedFactor) : speed;
  view_.SetText(stagectl::kSpeedText, std::to_string(shown));
}

// The slider runs backwards: the speed is maximum plus minimum less position. With a stage speed
// of 30000 and a minimum of 5, position 5 gives 30000, 10005 gives 20000 and 30000 gives 5. The
// minimum must equal the one OnInitDialog gave the range, or the ends would no longer match.
void CStageCtl::UpdateSpeed() {
  CMicSession& s = *links_.session;
  const int min = s.IsDawStage() ? kPositioningMinSpeed : 5;
  speed_ = s.stageSpeed + min - view_.Pos(stagectl::kSpeedSlider);
  ShowSpeed(speed_);
  std::uint32_t err = 0;
  s.kyr().StgSetSpeed(s.stage, speed_, speed_, &err);
}

// waitDepth_ counts this page's open Begin calls, so a surplus off is ignored and End is not
// called without a matching Begin.
void CStageCtl::ShowWaitCursor(bool on) {
  qzui::WaitCursor& cursor = links_.session->ui().waitCursor;
  if (on) {
    ++waitDepth_;
    cursor.Begin();
  } else if (waitDepth_ > 0) {
    --waitDepth_;
    cursor.End();
  }
}

void CStageCtl::OnSetActive() {
  map_.TakeUserSettings();
  if (!map_.IsCreated()) return;
  map_.ReloadMarks();
  map_.SetClientRect({0, 0, kStageMapFrame.Width(), kStageMapFrame.Height()});
  map_.DrawDigits();
  map_.UpdatePosition();
  map_.DrawTrack();
  if (links_.session->standType == qzsetup::kStandGy) {
    map_.UpdatePosition();
    map_.DrawDigits();
  }
}

// Point 1 is the start and 0 the load position. The move runs with acknowledge mode on for stage
// and stand and with the long timeout; these are put back before the map reads the position. The
// early return comes before any of this, so it has nothing to undo.
void CStageCtl::GoToSavedPoint(int point) {
  CMicSession& s = *links_.session;
  qz::KyrApi& kyr = s.kyr();
  std::uint32_t err = 0;
  std::int32_t x = -1, y = -1;
  kyr.StgGetSavedPoint(s.stage, point, &x, &y, &err);
  if (x == -1 && y == -1) return;  // never saved
  ShowWaitCursor(true);
  err = 0;
  kyr.StgSetAckMode(s.stage, 1, &err);
  kyr.KyrSetStandAckMode(s.stand, 1, &err);
  kyr.StgSetTimeout(s.stage, kStageMoveTimeout, &err);
  // This stand is moved by an offset, so the target becomes a difference: a saved x of 12000 with
  // the stage at 10000 gives dx 2000.
  if (s.standType == qzsetup::kStandGy) {
    const int dx = x - kyr.StgGetPosX(s.stage, &err);
    const int dy = y - kyr.StgGetPosY(s.stage, &err);
    kyr.StgSetPosXYOffs(s.stage, dx, dy, &err);
  } else {
    kyr.StgSetPosXY(s.stage, x, y, &err);
  }
  kyr.StgSetTimeout(s.stage, kStageNormalTimeout, &err);
  kyr.StgSetAckMode(s.stage, 0, &err);
  kyr.KyrSetStandAckMode(s.stand, 0, &err);
  map_.UpdatePosition();
  ShowWaitCursor(false);
}

void CStageCtl::OnStop() {
  std::uint32_t err = 0;
  links_.session->kyr().StgBreak(links_.session->stage, &err);
  // Dropped before UpdatePosition, so that the map does not go on treating the interrupted move's
  // target as still to be reached.
  map_.DropGoToTarget();
  map_.UpdatePosition();
}

void CStageCtl::OnPaint() {
  if (links_.session != nullptr && links_.session->standType == qzsetup::kStandGy) {
    map_.DrawCrossHair();
  } else {
    map_.DrawDigits();
  }
}

// ---- Setup page --------------------------------------------------------------------------------

CStageSetup::CStageSetup() {
  using namespace stagectl;
  for (qzui::ControlId id : {kScanRegion, kDeleteTrack, kSaveStart, kSaveLoad, kProperties, kHelp})
    view_.Declare(id, qzui::ControlKind::PushButton);
  view_.Declare(kTrace, qzui::ControlKind::CheckBox);
  for (qzui::ControlId id : {kRed, kYellow, kGreen}) view_.Declare(id, qzui::ControlKind::RadioButton);
  // The order red, yellow, green is the colour index: the loops in OnSetActive and ReadControls
  // count along it, and StageColourOfIndex maps the same numbers.
  view_.DeclareRadioGroup({kRed, kYellow, kGreen});
  view_.Declare(kRescanNote, qzui::ControlKind::Static);
  view_.SetText(kScanRegion, "Scan new region");
  view_.SetText(kRescanNote,
                "Note: After changing the orientation of the X/Y axis, you must rescan the stage region.");
  view_.SetText(kTrace, " Trace");
  view_.SetText(kDeleteTrack, "Delete track in stage window");
  view_.SetText(kRed, "  Red");
  view_.SetText(kYellow, "  Yellow");
  view_.SetText(kGreen, "  Green");
  view_.SetText(kSaveStart, "Save last point as start position");
  view_.SetText(kSaveLoad, "Save last point as load position");
  view_.SetText(kProperties, "Stage properties...");
  view_.SetText(kHelp, "Help");
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
}

void CStageSetup::OnNotify(const qzui::Notification& n) {
  using namespace stagectl;
  if (n.code != qzui::NotifyCode::Clicked) return;
  switch (n.id) {
    case kDeleteTrack: return OnDeleteTrack();
    case kSaveStart: return OnSaveStart();
    case kSaveLoad: return OnSaveLoad();
    case kScanRegion: return OnScanRegion();
    case kProperties: return OnStageProperties();
    case kHelp: return ShowSheetHelp(links_, 179);
    default: return;
  }
}

void CStageSetup::OnInitDialog() {
  deleteTrack = 0;
  CMicSession& s = *links_.session;
  char version[256] = {};
  std::uint32_t err = 0;
  // The version text itself is not used. The call is a probe, and the properties button is
  // disabled when it fails.
  s.kyr().StgGetVersion(s.stage, version, sizeof version, &err);
  if (err != 0) view_.Enable(stagectl::kProperties, false);
}

void CStageSetup::OnSetActive() {
  using namespace stagectl;
  active_ = true;
  CMicSession& s = *links_.session;
  // trace_ and colour_ are also the baseline ReadControls compares with later, so they must match
  // what the controls are given below.
  trace_ = links_.userSettings->stageTrace == 1 ? 1 : 0;
  colour_ = links_.userSettings->stageColourIndex;
  if (s.standType == qzsetup::kStandGy)
    for (qzui::ControlId id : {kScanRegion, kTrace, kDeleteTrack}) view_.Enable(id, false);
  if (s.IsDawStage()) view_.Show(kProperties, false);
  view_.SetCheck(kTrace, trace_);
  int i = 0;
  for (qzui::ControlId id : {kRed, kYellow, kGreen}) view_.SetCheck(id, colour_ == i++ ? 1 : 0);
}

void CStageSetup::ReadControls() {
  using namespace stagectl;
  CMICINIdata& settings = *links_.userSettings;
  const int trace = view_.Check(kTrace) != 0 ? 1 : 0;
  int colour = -1;
  int i = 0;
  for (qzui::ControlId id : {kRed, kYellow, kGreen}) {
    if (view_.Check(id) != 0) colour = i;
    ++i;
  }
  if (trace == trace_ && colour == colour_) {
    settings.modified = 0;
    return;
  }
  trace_ = trace;
  colour_ = colour;
  settings.modified = 1;
  settings.stageColour = static_cast<std::int32_t>(StageColourOfIndex(colour));
  settings.stageColourIndex = colour;
  settings.stageTrace = trace;
}

// ReadControls must come first: it sets or clears the modified mark for SaveIfModified and
// refreshes trace_, which the sink then receives.
bool CStageSetup::OnKillActive() {
  ReadControls();
  links_.userSettings->SaveIfModified();
  active_ = false;
  if (sink_ != nullptr) sink_->ShowTrack(trace_);
  return true;
}

// A point the stage's data file does not take is said, and the settings
// keep the point stored before.
void CStageSetup::SavePoint(int point) {
  CMicSession& s = *links_.session;
  CMICINIdata& settings = *links_.userSettings;
  // A step runs only if the one before it succeeded: read x, read y, store in the controller, then
  // change the settings. A failure on y therefore cannot leave a half-changed point.
  const qz::Called<std::int32_t> x = s.call()(&qz::KyrApi::StgGetPosX, s.stage);
  if (!x) return;
  const qz::Called<std::int32_t> y = s.call()(&qz::KyrApi::StgGetPosY, s.stage);
  if (!y || !s.call()(&qz::KyrApi::StgSavePoint, s.stage, point, x.value, y.value)) return;
  SetPoint(settings, point, x.value, y.value);
  settings.Save();
}

void CStageSetup::SetPoint(CMICINIdata& settings, int point, int x, int y) {
  if (point == 1) {
    settings.startPositionX = x;
    settings.startPositionY = y;
  } else {
    settings.loadPositionX = x;
    settings.loadPositionY = y;
  }
}

// The checks come before SuspendPolling, so an early return cannot leave polling suspended. The
// dialog lives on the stack, so the runner must be finished with it when RunScanRegion returns;
// polling then resumes whatever the outcome was.
void CStageSetup::OnScanRegion() {
  if (map_ == nullptr || runner_ == nullptr) return;
  if (links_.mainDialog != nullptr) links_.mainDialog->SuspendPolling();
  CScanRegionDlg dialog(*links_.session, *links_.userSettings, *map_, sink_);
  runner_->RunScanRegion(dialog);
  if (links_.mainDialog != nullptr) links_.mainDialog->ResumePolling();
}

void CStageSetup::OnStageProperties() {
  if (runner_ == nullptr) return;
  if (links_.mainDialog != nullptr) links_.mainDialog->SuspendPolling();
  CStagePropertiesDlg dialog(*links_.session);
  runner_->RunStageProperties(dialog);
  if (links_.mainDialog != nullptr) links_.mainDialog->ResumePolling();
}

// ---- Sheet ----------------------------------------------------------------------------------------

CStageSheet::CStageSheet() {
  // The control page gets the setup page for its delete-track flag. The setup page gets the same
  // map twice: as the sink for region and trace, and as the map whose corners the scan region
  // dialog edits.
  control_.SetSetupPage(&setup_);
  setup_.SetViewSink(&control_.map());
  setup_.SetMap(&control_.map());
}

void CStageSheet::InitSheet() {
  CMicSession& s = *links().session;
  std::uint32_t err = 0;
  hardwareMode_ = s.kyr().StgGetHardwareMode(s.stage, &err);
  // A failed read is stored as -1, so that it is not taken for mode 0, demo mode. With the English
  // texts, mode 0 gives the title "Stage module - Demo Mode".
  if (s.ReportIfFailed(err)) hardwareMode_ = -1;
  std::string title = Text(s.ui(), text::kStageModule);
  if (hardwareMode_ == 0) title += " - " + Text(s.ui(), text::kDemoMode);
  sheet().SetTitle(title);
  control_.SetLinks(links());
  setup_.SetLinks(links());
  control_.map().SetLinks(links().userSettings, links().session, links().mainDialog);
  control_.map().SetDeleteTrackRequest(&setup_.deleteTrack);
  setup_.SetActiveFlag(false);
  // The title and links are set again on a repeated call, but the pages are added only once.
  if (!pagesAdded_) {
    pagesAdded_ = true;
    AddSheetPage(&control_, "Control");
    AddSheetPage(&setup_, "Setup");
  }
}

void CStageSheet::UpdateMapPosition() {
  if (control_.map().IsCreated()) control_.map().UpdatePosition();
}

}  // namespace pelvoran
