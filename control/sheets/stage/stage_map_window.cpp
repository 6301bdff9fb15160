/*
 * Shows the stage position in a window and turns mouse input into stage moves, in one of three
 * modes chosen at creation. Positioning mode leaves conversions, marks and track to a
 * CStageMapGeometry; region mode keeps its own track of offsets from a corner picked by the
 * orientation; joystick mode turns the distance from the window centre into relative moves.
 * SetLinks has to come before OnCreate, and UpdatePosition then polls the stage, extends the track
 * and asks for repaints and new digits through callbacks. OnPaint builds the drawing from that
 * state, and a shared delete flag lets the track be emptied from outside.
 */
#include "control/sheets/stage/stage_map_window.h"

#include <cstdlib>

#include "app_common/setup_data/stand_types.h"
#include "control/mic_session.h"
#include "control/shell/main_dialog.h"
#include "control/user_settings.h"

namespace pelvoran {

namespace {

// The product is formed first to keep precision; callers rule out a zero divisor.
int MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) { return static_cast<int>(a * b / c); }

}  // namespace

CStageMapWnd::~CStageMapWnd() = default;

void CStageMapWnd::SetLinks(CMICINIdata* settings, CMicSession* session, CTest1Dlg* mainDialog) {
  settings_ = settings;
  session_ = session;
  main_ = mainDialog;
}

bool CStageMapWnd::HasHardware() const {
  // Needs session_ to be set, as it is not checked here.
  return session_->call().Quiet(&qz::KyrApi::StgGetHardwareMode, session_->stage).value != 0;
}

void CStageMapWnd::Invalidate() {
  if (onInvalidate) onInvalidate();
}

int CStageMapWnd::OnCreate(const qzui::Rect& client) {
  if (settings_ == nullptr || session_ == nullptr) return -1;
  const qz::KyrCaller& call = session_->call();
  StgHandle* stage = session_->stage;
  // Position digits of 0 must count as a change the first time, so the remembered values start at
  // -1.
  digitsX_ = digitsY_ = -1;
  x_ = y_ = 0;
  client_ = client;
  created_ = true;
  // The stage test comes before the stand test, so a kStandGy stand with such a stage still gets
  // positioning mode.
  mode_ = session_->IsDawStage()                     ? Mode::Positioning
          : session_->standType == qzsetup::kStandGy ? Mode::Joystick
                                                     : Mode::Region;

  start_ = {settings_->startPositionX, settings_->startPositionY};
  load_ = {settings_->loadPositionX, settings_->loadPositionY};
  orientation_ = 3;

  if (mode_ == Mode::Positioning) {
    geometry_ = std::make_unique<CStageMapGeometry>();
    geometry_->SetWindowRect(client_);
    geometry_->SetShowTrack(settings_->stageTrace > 0);
    // Load becomes mark 0 and Start mark 1, the same numbers as their saved points. ReloadMarks
    // relies on this, so keep the order.
    std::int32_t lx = 0, ly = 0, sx = 0, sy = 0;
    call.Quiet(&qz::KyrApi::StgGetSavedPoint, stage, 0, &lx, &ly);
    geometry_->AddNamedPoint(lx, ly, "Load");
    call.Quiet(&qz::KyrApi::StgGetSavedPoint, stage, 1, &sx, &sy);
    geometry_->AddNamedPoint(sx, sy, "Start");
  }

  // The region map shows the stage's travel as its unit tables give it, in
  // the unit of its positions (the thresholds are motor counts).
  const StagePoint travelLow{session_->stageTravelLowX, session_->stageTravelLowY};
  const StagePoint travelHigh{session_->stageTravelHighX, session_->stageTravelHighY};
  // The travel range counts only when low is below high on both axes; otherwise the thresholds or
  // the demo range are used.
  const bool travelKnown = mode_ == Mode::Region && travelLow.x < travelHigh.x && travelLow.y < travelHigh.y;

  const bool hardware = HasHardware();
  if (hardware) {
    std::int32_t lx = 0, ly = 0, ux = 0, uy = 0;
    call.Quiet(&qz::KyrApi::StgGetLowerThresholdXY, stage, &lx, &ly);
    call.Quiet(&qz::KyrApi::StgGetUpperThresholdXY, stage, &ux, &uy);
    if (geometry_) geometry_->SetRange(lx, ly, ux, uy);
    if (travelKnown) {
      lx = travelLow.x;
      ly = travelLow.y;
      ux = travelHigh.x;
      uy = travelHigh.y;
    }
    upperX_ = ux;
    upperY_ = uy;
    lowerX_ = lx;
    lowerY_ = ly;
    orientation_ = 1;
    // A scanned region replaces the travel range.
    if (settings_->scanRegionWidth != 0 && settings_->scanRegionHeight != 0 && settings_->scanRegionLeft >= 0 &&
        settings_->scanRegionTop >= 0) {
      // The region's left and top go to the upper corner and its far edges to the lower one, then
      // swap where the travel range ascends. With left 2000, width 500 and an ascending X range,
      // upper 2000 and lower 2500 end as lower 2000 and upper 2500.
      upperX_ = settings_->scanRegionLeft;
      upperY_ = settings_->scanRegionTop;
      lowerX_ = settings_->scanRegionLeft + settings_->scanRegionWidth;
      lowerY_ = settings_->scanRegionTop + settings_->scanRegionHeight;
      orientation_ = settings_->scanRegionOrientation;
      if (upperX_ < lowerX_ && lx < ux) std::swap(upperX_, lowerX_);
      if (upperY_ < lowerY_ && ly < uy) std::swap(upperY_, lowerY_);
    }
  } else {
    upperX_ = travelKnown ? travelHigh.x : kDemoStageUpperX;
    upperY_ = travelKnown ? travelHigh.y : kDemoStageUpperY;
    lowerX_ = travelKnown ? travelLow.x : 0;
    lowerY_ = travelKnown ? travelLow.y : 0;
    orientation_ = 1;
    if (geometry_) geometry_->SetRange(0, 0, kDemoStageUpperX, kDemoStageUpperY);
    call.Quiet(&qz::KyrApi::StgSetPosXY, stage, 10000, 10000);
  }
  digitColour_ = static_cast<qzui::ColorRef>(settings_->stageColour);

  x_ = call.Quiet(&qz::KyrApi::StgGetPosX, stage).value;
  y_ = call.Quiet(&qz::KyrApi::StgGetPosY, stage).value;
  // The track starts where the stage stands, in the map's orientation.
  const StagePoint first = OffsetOf(x_, y_);
  track_.clear();
  AddOffset(first);
  // A second point one unit away gives OnPaint a pair to join before the stage has moved.
  const StagePoint second{first.x + 1, first.y + 1};
  AddOffset(second);
  if (geometry_) geometry_->AddTrackPoint(x_, y_);
  if (const auto w = WindowPointOfOffset(second)) lastWindowPoint_ = *w;
  if (session_->standType == qzsetup::kStandGy) call.Quiet(&qz::KyrApi::StgSetAckMode, stage, 0);
  return 0;
}

void CStageMapWnd::TakeUserSettings() {
  // The scan region is not taken up again here; OnCreate reads it.
  if (settings_ == nullptr) return;
  start_ = {settings_->startPositionX, settings_->startPositionY};
  load_ = {settings_->loadPositionX, settings_->loadPositionY};
  digitColour_ = static_cast<qzui::ColorRef>(settings_->stageColour);
}

void CStageMapWnd::AddOffset(StagePoint d) {
  // The newest offset sits at the front. lastOffset_ is kept apart so that the digits survive a
  // cleared track.
  track_.push_front(d);
  lastOffset_ = d;
}

// ---- Region-mode conversions ------------------------------------------------------------

StagePoint CStageMapWnd::OffsetOf(int x, int y) const {
  // Measures from the corner that the orientation puts at the window's top left. With lower 0, 0,
  // upper 1000, 800 and orientation 2, the position 300, 200 gives 700, 200. Values other than 1
  // to 3 take the default case.
  switch (orientation_) {
    case 1: return {x - lowerX_, y - lowerY_};
    case 2: return {upperX_ - x, y - lowerY_};
    case 3: return {x - lowerX_, upperY_ - y};
    default: return {upperX_ - x, upperY_ - y};
  }
}

std::optional<qzui::Point> CStageMapWnd::WindowPointOfOffset(StagePoint d) const {
  // Absolute spans make the result independent of which corner is larger. An offset of 2500 in a
  // span of 10000 lands at 50 in a window 200 wide.
  const std::int64_t spanX = std::llabs(std::int64_t{lowerX_} - upperX_);
  const std::int64_t spanY = std::llabs(std::int64_t{lowerY_} - upperY_);
  if (spanX == 0 || spanY == 0) return std::nullopt;
  return qzui::Point{MulDiv(client_.Width(), d.x, spanX), MulDiv(client_.Height(), d.y, spanY)};
}

std::optional<StagePoint> CStageMapWnd::OffsetOfWindowPoint(qzui::Point p) const {
  const int w = client_.Width();
  const int h = client_.Height();
  if (w == 0 || h == 0) return std::nullopt;
  // The absolute value again covers corners in either order. In that window, x 50 over a span of
  // 10000 gives 2500, and one pixel stands for 50 units.
  return StagePoint{std::abs(MulDiv(std::int64_t{lowerX_} - upperX_, p.x, w)),
                    std::abs(MulDiv(std::int64_t{lowerY_} - upperY_, p.y, h))};
}

StagePoint CStageMapWnd::TargetOfOffset(StagePoint d) const {
  // Inverse of OffsetOf, so the cases of both must change together: with upper X 1000 and
  // orientation 2, offset 700 leads back to 300.
  switch (orientation_) {
    case 1: return {lowerX_ + d.x, lowerY_ + d.y};
    case 2: return {upperX_ - d.x, lowerY_ + d.y};
    case 3: return {lowerX_ + d.x, upperY_ - d.y};
    default: return {upperX_ - d.x, upperY_ - d.y};
  }
}

// ---- Position updates --------------------------------------------------------------------

int CStageMapWnd::UpdatePosition() {
  // Returns 0 only while a clicked target is awaited, and 1 otherwise, even when there is nothing
  // to poll.
  if (!created_ || session_ == nullptr) return 1;
  const qz::KyrCaller& call = session_->call();
  StgHandle* stage = session_->stage;
  // Both axes in one read: the stand is asked for X and Y once a tick.
  const std::int64_t position = call.Quiet(&qz::KyrApi::StgGetPos, stage).value;
  x_ = qz::ValuePairFirst(position);
  y_ = qz::ValuePairSecond(position);

  if (mode_ == Mode::Positioning) {
    bool changed = false;
    // A delete request uses up this tick; the current position enters the emptied track on the
    // next one.
    if (deleteTrack_ != nullptr && *deleteTrack_ != 0) {
      geometry_->ClearTrack();
      *deleteTrack_ = 0;
      changed = true;
    } else {
      changed = geometry_->AddTrackPoint(x_, y_);
    }
    if (changed) Invalidate();
    // The figures are drawn again only when they change.
    const bool digitsChanged = digitsX_ != x_ || digitsY_ != y_;
    digitsX_ = x_;
    digitsY_ = y_;
    if (digitsChanged && onDigits) onDigits();
    return 1;
  }
  if (mode_ == Mode::Joystick) {
    // RightDragMove uses these limits. A threshold that is not positive leaves the previous limit
    // in place.
    std::int32_t ux = 0, uy = 0;
    call.Quiet(&qz::KyrApi::StgGetUpperThresholdXY, stage, &ux, &uy);
    if (ux > 0) limitX_ = ux;
    if (uy > 0) limitY_ = uy;
    DrawDigits();
    return 1;
  }

  const StagePoint here{x_, y_};
  const StagePoint d = OffsetOf(x_, y_);
  // Positions on the way to a clicked target stay out of the track and the digits. The count of
  // unchanged polls restarts whenever the stage moves.
  if (targetPending_ && here != target_) {
    // Dropped once the stage has stood still away from it.
    if (here == pendingSeen_) {
      ++pendingStill_;
    } else {
      pendingSeen_ = here;
      pendingStill_ = 0;
    }
    if (pendingStill_ < kPendingTargetSettlePolls) return 0;
    targetPending_ = false;
  }
  pendingStill_ = 0;
  pendingSeen_ = {-1, -1};
  if (lastSeen_ && *lastSeen_ == here) {
    // Counts polls since movement began, so that autofocus follows a move and not every idle poll.
    // One move followed by three still polls counts 1, 2, 3, 4 and runs the check; afterwards
    // moving_ is false and the count stays at 0.
    if (moving_) {
      ++settleCounter_;
    } else {
      settleCounter_ = 0;
    }
    if (settleCounter_ >= 4) {
      settleCounter_ = 0;
      moving_ = false;
      AutofocusCheck();
    }
  } else {
    // Long travel counts as well: the fifth moving poll in a row runs the check without waiting
    // for a stop.
    ++settleCounter_;
    moving_ = true;
    if (settleCounter_ >= 5) {
      settleCounter_ = 0;
      moving_ = false;
      AutofocusCheck();
    }
    targetPending_ = false;
    // Must be updated here, or the next poll would take the same position for another move.
    lastSeen_ = here;
    const auto w = WindowPointOfOffset(d);
    AddOffset(d);
    // A full region track is dropped whole and restarted from the current offset, which also
    // settles a waiting delete request.
    if (track_.size() >= kRegionTrackLimit) {
      track_.clear();
      if (deleteTrack_ != nullptr) *deleteTrack_ = 0;
      AddOffset(d);
    }
    if (w) {
      lastWindowPoint_ = *w;
      caret_ = qzui::Point{w->x - 5, w->y - 5};
    }
    Invalidate();
  }
  DrawDigits();
  return 1;
}

// Focuses only while autofocus is open and the user setting asks for it. A result of 0 passes the
// error record on, provided the autofocus sheet exists.
void CStageMapWnd::AutofocusCheck() {
  if (main_ == nullptr || settings_ == nullptr) return;
  if (main_->autofocusOpen == 0 || settings_->autofocusAfterStageMove != 1) return;
  ErrorRecord record{};
  if (session_->kyr().af_ShortRangeFocus(0, &record) == 0 && main_->autofocusSheet() != nullptr)
    main_->autofocusSheet()->ReportAutofocusError(record);
}

// Region mode shows distances from the map's corner, not stage coordinates. Positioning mode
// updates its digits in UpdatePosition, so neither branch applies to it.
void CStageMapWnd::DrawDigits() {
  const int oldX = digitsX_, oldY = digitsY_;
  if (mode_ == Mode::Joystick) {
    digitsX_ = x_;
    digitsY_ = y_;
  } else if (mode_ == Mode::Region) {
    digitsX_ = std::abs(lastOffset_.x);
    digitsY_ = std::abs(lastOffset_.y);
  }
  if ((digitsX_ != oldX || digitsY_ != oldY) && onDigits) onDigits();
}

void CStageMapWnd::DrawTrack() {
  // Draws nothing itself: it carries out a delete request and puts the caret on the newest offset,
  // ready for OnPaint.
  if (mode_ != Mode::Region) return;
  if (deleteTrack_ != nullptr && *deleteTrack_ != 0) {
    *deleteTrack_ = 0;
    if (track_.empty()) {
      // Forgetting the last position makes UpdatePosition treat the current one as new and record
      // it.
      lastSeen_.reset();
      UpdatePosition();
    } else {
      // Keeps the front entry, which is the newest.
      track_.resize(1);
    }
  }
  if (!track_.empty()) {
    if (const auto w = WindowPointOfOffset(track_.front())) caret_ = qzui::Point{w->x - 5, w->y - 5};
  }
}

void CStageMapWnd::ClearTrack() {
  track_.clear();
  Invalidate();
}

void CStageMapWnd::ReloadMarks() {
  if (mode_ != Mode::Positioning || geometry_ == nullptr) return;
  std::int32_t x = 0, y = 0;
  for (std::int32_t n : {0, 1}) {
    const qz::Called<std::int32_t> read =
        session_->call().Quiet(&qz::KyrApi::StgGetSavedPoint, session_->stage, n, &x, &y);
    // A failed read leaves the mark where it was.
    if (read.value != 0 && read) geometry_->SetNamedPoint(n, x, y);
  }
  Invalidate();
}

void CStageMapWnd::DrawCrossHair() {
  // Joystick clicks and drags are measured from this centre.
  centre_ = {client_.left + client_.Width() / 2, client_.top + client_.Height() / 2};
  Invalidate();
}

// ---- Sink and scan corners -----------------------------------------------------------------

void CStageMapWnd::SetRegion(int x0, int y0, int x1, int y1) {
  if (mode_ != Mode::Positioning || geometry_ == nullptr) return;
  // The stage's own thresholds are changed along with the map, so the two show the same range.
  if (HasHardware()) {
    session_->call()(&qz::KyrApi::StgSetLowerThresholdXY, session_->stage, x0, y0);
    session_->call()(&qz::KyrApi::StgSetUpperThresholdXY, session_->stage, x1, y1);
  }
  geometry_->SetRange(x0, y0, x1, y1);
  Invalidate();
}

void CStageMapWnd::ShowTrack(int show) {
  if (mode_ != Mode::Positioning || geometry_ == nullptr) return;
  geometry_->SetShowTrack(show != 0);
  Invalidate();
}

// Call this before SetUpperCornerOrdered, which compares against the lower corner.
void CStageMapWnd::SetLowerCorner(int x, int y) {
  lowerX_ = x;
  lowerY_ = y;
}

void CStageMapWnd::SetUpperCornerOrdered(int x, int y) {
  upperX_ = x;
  upperY_ = y;
  // Each axis is ordered by itself: lower 500, 100 with upper 200, 400 becomes lower 200, 100 and
  // upper 500, 400.
  if (upperX_ < lowerX_) std::swap(upperX_, lowerX_);
  if (upperY_ < lowerY_) std::swap(upperY_, lowerY_);
}

// ---- Painting -------------------------------------------------------------------------------

void CStageMapWnd::OnPaint(MapDrawing& out) {
  Append(out, MapFill{client_, qzui::kWhite});
  if (mode_ == Mode::Positioning) {
    // The geometry draws its own position mark, so the region caret is dropped.
    caret_.reset();
    geometry_->Draw(out);
    return;
  }
  if (mode_ == Mode::Joystick) {
    DrawDigits();
    centre_ = {client_.left + client_.Width() / 2, client_.top + client_.Height() / 2};
    const qzui::ColorRef blue = qzui::Rgb(0, 0, 255);
    Append(out, MapLine{{centre_.x - 10, centre_.y}, {centre_.x + 11, centre_.y}, blue});
    Append(out, MapLine{{centre_.x, centre_.y - 10}, {centre_.x, centre_.y + 11}, blue});
    if (dragLine_) Append(out, MapLine{centre_, *dragLine_, qzui::Rgb(255, 0, 0)});
    return;
  }
  // Runs before the track is read, because it may shorten the track and move the caret.
  DrawTrack();
  if (settings_ != nullptr && settings_->stageTrace > 0) {
    std::optional<qzui::Point> previous;
    for (const StagePoint& d : track_) {
      const auto w = WindowPointOfOffset(d);
      if (!w) continue;
      qzui::Point a = *w;
      if (previous) {
        // Neighbours that fall on the same pixel are pulled one pixel apart so that the segment
        // has some length; previous keeps the true point.
        if (*previous == a) a = {a.x + 1, a.y + 1};
        Append(out, MapLine{a, *previous, qzui::Rgb(0, 0, 255)});
      }
      previous = *w;
    }
  }
  // Comes last to lie over the track, and appears even with the trace switched off.
  if (caret_) Append(out, MapBitmap{kCaretBitmap, {caret_->x, caret_->y, caret_->x + kCaretSize, caret_->y + kCaretSize}});
}

void CStageMapWnd::OnShowWindow() {
  // Movement counted before the window was shown must not set off an autofocus check.
  settleCounter_ = 0;
  moving_ = false;
}

// ---- Mouse ------------------------------------------------------------------------------------

void CStageMapWnd::OnLButtonDblClk(qzui::Point p) {
  if (!created_ || session_ == nullptr) return;
  if (mode_ == Mode::Positioning) return PositioningDoubleClick(p);
  if (mode_ == Mode::Joystick) {
    // A relative move of 100 units per pixel, with Y negated because window Y grows downwards. A
    // click 10 right of and 5 above the centre moves by 1000, 500.
    session_->call().Quiet(&qz::KyrApi::StgSetPosXYOffs, session_->stage, (p.x - centre_.x) * 100,
                           (p.y - centre_.y) * -100);
  } else {
    RegionDoubleClick(p);
  }
  Invalidate();
}

void CStageMapWnd::PositioningDoubleClick(qzui::Point p) {
  geometry_->SetClickPoint(p);
  const auto s = geometry_->WindowToStage(p);
  if (s && session_->stage != nullptr) {
    const qz::KyrCaller& call = session_->call();
    if (host_ != nullptr) host_->ShowWaitCursor(true);
    // The move timeout applies to this move only; the normal one is put back below on success and
    // failure alike.
    call.Quiet(&qz::KyrApi::StgSetTimeout, session_->stage, kStageMoveTimeout);
    if (host_ != nullptr) host_->UpdateSpeed();
    const auto moved = call.Quiet(&qz::KyrApi::StgSetPosXY, session_->stage, s->x, s->y);
    if (host_ != nullptr) host_->ShowWaitCursor(false);
    // Reported once the wait cursor is gone.
    if (moved.failed) session_->ReportKyrError();
    call.Quiet(&qz::KyrApi::StgSetTimeout, session_->stage, kStageNormalTimeout);
  }
  UpdatePosition();
}

void CStageMapWnd::RegionDoubleClick(qzui::Point p) {
  if (!client_.Contains(p)) return;
  const auto d = OffsetOfWindowPoint(p);
  if (!d) return;
  // Set before any poll, since UpdatePosition compares the stage position with it.
  target_ = TargetOfOffset(*d);
  const qz::KyrCaller& call = session_->call();
  if (session_->IsPeFamilyStand()) {
    if (host_ != nullptr) host_->ShowWaitCursor(true);
    call.Quiet(&qz::KyrApi::StgSetTimeout, session_->stage, kStageMoveTimeout);
    if (host_ != nullptr) host_->UpdateSpeed();
    call(&qz::KyrApi::StgSetPosXY, session_->stage, target_.x, target_.y);
    call.Quiet(&qz::KyrApi::StgSetTimeout, session_->stage, kStageNormalTimeout);
    if (host_ != nullptr) host_->ShowWaitCursor(false);
    UpdatePosition();
  } else {
    if (host_ != nullptr) host_->UpdateSpeed();
    call(&qz::KyrApi::StgSetPosXY, session_->stage, target_.x, target_.y);
  }
  // Starts a fresh wait, with the still count cleared so that polls from an earlier click do not
  // count.
  targetPending_ = true;
  pendingStill_ = 0;
  pendingSeen_ = {-1, -1};
  // The track runs to the clicked point at once, before the stage is seen there.
  AddOffset(*d);
  UpdatePosition();
}

StagePoint CStageMapWnd::RightDragMove(qzui::Point p, int x, int y) const {
  const int vx = (p.x - centre_.x) * 100;
  const int vy = (centre_.y - p.y) * 100;
  // Quadrants are 1 right above, 2 right below, 3 left below and 4 left above the centre; a zero
  // distance counts as left or below.
  const int q = vx > 0 && vy > 0 ? 1 : vx > 0 ? 2 : vy > 0 ? 4 : 3;
  const int ax = std::abs(vx);
  const int ay = std::abs(vy);
  switch (q) {
    // To the right, the offset reaches the limit less the drag distance. With limit 50000, x 20000
    // and a point 30 pixels right, it is 50000 - 3000 - 20000 = 27000.
    case 1: return {limitX_ - ax - x, limitY_ - ay - y};
    case 2: return {limitX_ - ax - x, -(ay + y)};
    case 3: return {-(ax + x), -(ay + y)};
    default: return {-(ax + x), limitY_ - ay - y};
  }
}

void CStageMapWnd::OnRButtonDown(qzui::Point p) {
  // A second press during a drag must not issue another move.
  if (mode_ != Mode::Joystick || dragging_ || session_ == nullptr) return;
  dragging_ = true;
  const qz::KyrCaller& call = session_->call();
  // Reads the position afresh, as x_ and y_ are only as recent as the last poll.
  const int x = call.Quiet(&qz::KyrApi::StgGetPosX, session_->stage).value;
  const int y = call.Quiet(&qz::KyrApi::StgGetPosY, session_->stage).value;
  const StagePoint move = RightDragMove(p, x, y);
  dragPoint_ = p;
  dragLine_ = p;
  Invalidate();
  call.Quiet(&qz::KyrApi::StgSetPosXYOffs, session_->stage, move.x, move.y);
}

void CStageMapWnd::OnRButtonUp() {
  if (!dragging_ || session_ == nullptr) return;
  dragging_ = false;
  dragLine_.reset();
  // Stops the move that the button press started.
  session_->call().Quiet(&qz::KyrApi::StgBreak, session_->stage);
  DrawCrossHair();
}

// Losing the capture has to stop the stage like a release. If both arrive, dragging_ makes the
// second do nothing.
void CStageMapWnd::OnCaptureLost() { OnRButtonUp(); }

}  // namespace pelvoran
