/*
 * Shows an XY stage's surroundings in a window and drives the stage from it. SetStage supplies the
 * handle that polling and moves work on; OnCreate places the marks, sets the unit scale and starts
 * the timer. A tick then reads limits and position, extends the track and either repaints or
 * shifts the view, while OnPaint only turns that stored state into drawing items. A saved point
 * exists twice, in points_ and as a mark in the geometry, and the two must change together.
 */
#include "control/sheets/stage/stage_position_window.h"

#include <cstdio>

namespace pelvoran {

CStageUnitScale& CStageUnitScale::Instance() {
  static CStageUnitScale scale;
  return scale;
}

bool CStageLimits::GetLower(int* x, int* y) const {
  if (x == nullptr || y == nullptr) return false;
  *x = lower_.x;
  *y = lower_.y;
  return true;
}

bool CStageLimits::GetUpper(int* x, int* y) const {
  if (x == nullptr || y == nullptr) return false;
  *x = upper_.x;
  *y = upper_.y;
  return true;
}

// The corners are read independently: if one call fails, that corner keeps its earlier value and
// the other is still updated, but the result is 0.
int CStageLimits::Read(qz::KyrApi& kyr, StgHandle* stage) {
  std::uint32_t err = 0;
  std::int32_t x = 0, y = 0;
  kyr.StgGetLowerThresholdXY(stage, &x, &y, &err);
  const bool lowerOk = err == 0;
  if (lowerOk) lower_ = {x, y};
  err = 0;
  kyr.StgGetUpperThresholdXY(stage, &x, &y, &err);
  const bool upperOk = err == 0;
  if (upperOk) upper_ = {x, y};
  return lowerOk && upperOk ? 1 : 0;
}

int CStageLimits::Write(qz::KyrApi& kyr, StgHandle* stage) const {
  std::uint32_t err = 0;
  kyr.StgSetLowerThresholdXY(stage, lower_.x, lower_.y, &err);
  const bool lowerOk = err == 0;
  err = 0;
  kyr.StgSetUpperThresholdXY(stage, upper_.x, upper_.y, &err);
  return lowerOk && err == 0 ? 1 : 0;
}

// Slot 0 is the load point and slot 1 the start point, the numbers the geometry's marks use too. A
// failure on slot 1 returns 0 with load already replaced and start unchanged.
int CStagePoints::Read(qz::KyrApi& kyr, StgHandle* stage) {
  std::uint32_t err = 0;
  std::int32_t x = 0, y = 0;
  kyr.StgGetSavedPoint(stage, 0, &x, &y, &err);
  if (err != 0) return 0;
  load = {x, y};
  kyr.StgGetSavedPoint(stage, 1, &x, &y, &err);
  if (err != 0) return 0;
  start = {x, y};
  return 1;
}

int CStagePoints::Write(qz::KyrApi& kyr, StgHandle* stage) const {
  std::uint32_t err = 0;
  kyr.StgSavePoint(stage, 0, load.x, load.y, &err);
  if (err != 0) return 0;
  kyr.StgSavePoint(stage, 1, start.x, start.y, &err);
  return err == 0 ? 1 : 0;
}

CStagePosWnd::CStagePosWnd(qz::KyrApi& kyr, qzui::Timers& timers, qzui::WindowId window)
    : kyr_(kyr),
      timers_(timers),
      window_(window),
      geometry_(std::make_unique<CStageMapGeometry>()),
      points_(std::make_unique<CStagePoints>()) {}

CStagePosWnd::~CStagePosWnd() {
  // The timer callback holds this, so the timer must not outlive the object.
  if (timerRunning_) timers_.Kill(window_, kStagePositionTimerId);
}

void CStagePosWnd::SetStage(StgHandle* stage) {
  if (stage_ == nullptr && stage != nullptr) {
    std::uint32_t err = 0;
    kyr_.StgSelectUnits(stage, "Control", &err);
    points_->Read(kyr_, stage);
    geometry_->SetNamedPoint(0, points_->load.x, points_->load.y);
    geometry_->SetNamedPoint(1, points_->start.x, points_->start.y);
    Invalidate();
  }
  stage_ = stage;
}

void CStagePosWnd::SetScale(double microns) {
  geometry_->SetOrigin(0, 0);
  // ToUnits cuts to a whole number: with the scale set in OnCreate, 1000 micrometres become 1000 /
  // 0.2763671875 = 3618 units.
  geometry_->FitSpan(CStageUnitScale::Instance().ToUnits(microns, 0));
  Invalidate();
}

// Here 1 means start and 2 load, while the marks are numbered 1 and 0. The point changes only
// after both axes were read, so a failed read leaves the old point and mark in place.
void CStagePosWnd::SetSavedPoint(int which) {
  if (stage_ == nullptr || (which != 1 && which != 2)) return;
  std::uint32_t err = 0;
  const int x = kyr_.StgGetPosX(stage_, &err);
  if (err != 0) return;
  const int y = kyr_.StgGetPosY(stage_, &err);
  if (err != 0) return;
  if (which == 1) {
    points_->start = {x, y};
    geometry_->SetNamedPoint(1, x, y);
  } else {
    points_->load = {x, y};
    geometry_->SetNamedPoint(0, x, y);
  }
  Invalidate();
}

void CStagePosWnd::GoToSavedPoint(int which) {
  if (stage_ == nullptr || (which != 1 && which != 2)) return;
  const auto mark = geometry_->GetNamedPoint(which == 1 ? 1 : 0);
  if (!mark) return;
  std::uint32_t err = 0;
  kyr_.StgSetPosXY(stage_, mark->x, mark->y, &err);
}

void CStagePosWnd::StartTimer() {
  if (timerRunning_) return;
  timerRunning_ = true;
  timers_.Set(window_, kStagePositionTimerId, kStagePositionIntervalMs, [this] { OnTimer(); });
}

void CStagePosWnd::StopTimer() {
  if (!timerRunning_) return;
  timers_.Kill(window_, kStagePositionTimerId);
  timerRunning_ = false;
}

void CStagePosWnd::SetRegion(int x0, int y0, int x1, int y1) {
  limits_.SetLower(x0, y0);
  limits_.SetUpper(x1, y1);
  Invalidate();
}

void CStagePosWnd::ShowTrack(int show) { geometry_->SetShowTrack(show != 0); }

int CStagePosWnd::OnCreate(const qzui::Rect& client) {
  client_ = client;
  geometry_->SetWindowRect(client);
  if (stage_ != nullptr) {
    std::uint32_t err = 0;
    kyr_.StgSelectUnits(stage_, "Control", &err);
    points_->Read(kyr_, stage_);
  }
  // SetStage, SetSavedPoint and GoToSavedPoint address LOAD as mark 0 and START as mark 1, so this
  // order has to stay. Without a stage the marks begin at -1, -1 and SetStage moves them later.
  geometry_->AddNamedPoint(points_->load.x, points_->load.y, "LOAD");
  geometry_->AddNamedPoint(points_->start.x, points_->start.y, "START");
  CStageUnitScale::Instance().Set(kStageMicronsPerUnit, kStageMicronsPerUnit);
  StartTimer();
  return 0;
}

void CStagePosWnd::OnTimer() {
  if (stage_ == nullptr) return;
  limits_.Read(kyr_, stage_);
  std::uint32_t err = 0;
  // Both axes in one read: the stand is asked for X and Y once a tick.
  const std::int64_t position = kyr_.StgGetPos(stage_, &err);
  const int x = qz::ValuePairFirst(position);
  const int y = qz::ValuePairSecond(position);
  if (x < 0 || y < 0) return;
  geometry_->AddTrackPoint(x, y);
  if (geometry_->IsVisible(x, y)) {
    Invalidate();
  } else {
    Recentre(x, y);
  }
}

// Keeps the distance from the origin to the window's centre and lays it out on both sides of the
// new position. With origin x 1000 and centre 1500, a stage at 4000 gives origin 3500 and corner
// 4500.
void CStagePosWnd::Recentre(int x, int y) {
  if (x < 0 || y < 0) return;
  const auto c = geometry_->WindowToStage({client_.left + client_.Width() / 2, client_.top + client_.Height() / 2});
  if (!c) return;
  const StagePoint origin = geometry_->GetOrigin();
  const int dx = c->x - origin.x;
  const int dy = c->y - origin.y;
  geometry_->SetOrigin(x - dx, y - dy);
  geometry_->SetCorner(x + dx, y + dy);
  Invalidate();
}

std::optional<CStagePosWnd::ScaleBar> CStagePosWnd::ChooseScaleBar() const {
  if (client_.IsEmpty() || client_.Width() / 3 <= 0) return std::nullopt;
  const auto zero = geometry_->StageToWindow(0, 0);
  if (!zero) return std::nullopt;
  // The lengths are in micrometres and fall from 1 m, so the first that fits is the longest. In a
  // client 300 pixels wide a bar must measure 10 to 100 pixels: if 10000 gives 180 and 1000 gives
  // 18, the bar is 18 pixels long and labelled 1 mm.
  for (long v : {1000000L, 100000L, 10000L, 1000L, 100L, 10L, 1L}) {
    const auto end = geometry_->StageToWindow(CStageUnitScale::Instance().ToUnits(static_cast<double>(v), 0), 0);
    if (!end) continue;
    const int length = end->x - zero->x;
    if (length < 10 || length > client_.Width() / 3) continue;
    char label[32];
    if (v >= 1000000) {
      std::snprintf(label, sizeof label, "%ld m", v / 1000000);
    } else if (v >= 10000) {
      std::snprintf(label, sizeof label, "%ld cm", v / 10000);
    } else if (v < 1000) {
      std::snprintf(label, sizeof label, "%ld \xC2\xB5m", v);
    } else {
      std::snprintf(label, sizeof label, "%ld mm", v / 1000);
    }
    return ScaleBar{length, label};
  }
  return std::nullopt;
}

void CStagePosWnd::OnPaint(MapDrawing& out, const qzui::ColorRef windowColour) const {
  Append(out, MapFill{client_, windowColour});
  if (geometry_ == nullptr) {
    Append(out, MapText{{10, 10, 10, 10}, "????", false});
    return;
  }
  // Limits that were never set stay at -1 and draw nothing. The rectangle is added before the
  // geometry's items, so track and marks lie over it.
  if (limits_.AllSet()) {
    int lx = 0, ly = 0, ux = 0, uy = 0;
    limits_.GetLower(&lx, &ly);
    limits_.GetUpper(&ux, &uy);
    const auto a = geometry_->StageToWindow(lx, ly);
    const auto b = geometry_->StageToWindow(ux, uy);
    if (a && b) Append(out, MapRectangle{{a->x, a->y, b->x, b->y}, qzui::Rgb(0, 0, 255), MapPen::Dash});
  }
  geometry_->Draw(out);
  const auto bar = ChooseScaleBar();
  if (!bar) return;
  const int a = client_.left + client_.Width() / 2;
  const int b = client_.top + client_.Height() / 2;
  Append(out, MapText{{a, b, a + bar->length, b + 20}, bar->label, true});
  Append(out, MapLine{{a, b}, {a + bar->length, b}, qzui::kBlack, 2});
  Append(out, MapLine{{a, b - 4}, {a, b + 4}, qzui::kBlack, 2});
  Append(out, MapLine{{a + bar->length, b - 4}, {a + bar->length, b + 4}, qzui::kBlack, 2});
}

void CStagePosWnd::OnLButtonDblClk(qzui::Point p) {
  const auto s = geometry_->WindowToStageRefined(p);
  if (!s || stage_ == nullptr) return;
  std::uint32_t err = 0;
  kyr_.StgSetPosXY(stage_, s->x, s->y, &err);
  err = 0;
  const int x = kyr_.StgGetPosX(stage_, &err);
  const int y = kyr_.StgGetPosY(stage_, &err);
  if (x >= 0 && y >= 0) {
    geometry_->AddTrackPoint(x, y);
    Invalidate();
  }
}

void CStagePosWnd::OnDestroy() {
  StopTimer();
  // Points changed by SetSavedPoint reach the stage only here, so the handle must still be valid
  // when the window is destroyed.
  if (stage_ != nullptr && points_ != nullptr) points_->Write(kyr_, stage_);
}

}  // namespace pelvoran
