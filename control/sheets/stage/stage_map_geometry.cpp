/*
 * Converts between window points and stage points by scaling a window rectangle linearly against
 * an origin-to-corner range, and turns named marks and a bounded position track into drawing
 * operations. The window rectangle and the range must be set before the conversions give useful
 * results; where a span of zero would be divided by, they return nothing and the drawing skips the
 * point. Draw reads this state without changing it and places marks and track points through
 * StageToWindow.
 */
#include "control/sheets/stage/stage_map_geometry.h"

#include <cstdlib>
#include <limits>

namespace pelvoran {

namespace {

// a * b / c in 64 bits, the product first.
int MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) { return static_cast<int>(a * b / c); }

}  // namespace

// Marker 0 has to exist from the start, because AddNamedPoint falls back on that index.
CStageMapGeometry::CStageMapGeometry() { LoadMarker(kFlagMarkerBitmap, kFlagMarkerSize, kFlagMarkerSize); }

bool CStageMapGeometry::FitSpan(int span) {
  const int w = window_.Width();
  const int h = window_.Height();
  // The longer side gets the full span and the other is scaled to keep the same units per pixel. A
  // 200 by 100 window with span 1000 at origin 0, 0 gets the corner 1000, 500.
  if (h < w && w != 0) {
    corner_.x = origin_.x + span;
    corner_.y = origin_.y + MulDiv(span, h, w);
    return true;
  }
  if (h == 0) return false;
  corner_.y = origin_.y + span;
  corner_.x = origin_.x + MulDiv(span, w, h);
  return true;
}

std::optional<qzui::Point> CStageMapGeometry::StageToWindow(int x, int y) const {
  // A range without extent on either axis would divide by zero below. A reversed range still
  // works, since both differences change sign together.
  if (corner_.x == origin_.x || corner_.y == origin_.y) return std::nullopt;
  return qzui::Point{MulDiv(std::int64_t{x} - origin_.x, window_.Width(), std::int64_t{corner_.x} - origin_.x) +
                         window_.left,
                     MulDiv(std::int64_t{y} - origin_.y, window_.Height(), std::int64_t{corner_.y} - origin_.y) +
                         window_.top};
}

std::optional<StagePoint> CStageMapGeometry::WindowToStage(qzui::Point p) const {
  const int w = window_.Width();
  const int h = window_.Height();
  if (w == 0 || h == 0) return std::nullopt;
  return StagePoint{MulDiv(p.x - window_.left, std::int64_t{corner_.x} - origin_.x, w) + origin_.x,
                    MulDiv(p.y - window_.top, std::int64_t{corner_.y} - origin_.y, h) + origin_.y};
}

std::optional<StagePoint> CStageMapGeometry::WindowToStageRefined(qzui::Point p) const {
  const auto base = WindowToStage(p);
  if (!base) return base;
  // Of the point and its eight neighbours, the one whose window point lies
  // nearest to p; the converted point wins ties.
  StagePoint best = *base;
  std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
  // Integer division truncates in both directions, so the converted point may not map back onto p.
  // Offset zero comes first and the comparison is strict, which is what settles ties.
  for (int dy : {0, -1, 1}) {
    for (int dx : {0, -1, 1}) {
      const StagePoint c{base->x + dx, base->y + dy};
      const auto w = StageToWindow(c.x, c.y);
      if (!w) continue;
      const std::int64_t ex = w->x - p.x;
      const std::int64_t ey = w->y - p.y;
      const std::int64_t d = ex * ex + ey * ey;
      if (d < bestDistance) {
        bestDistance = d;
        best = c;
      }
    }
  }
  return best;
}

bool CStageMapGeometry::IsVisible(int x, int y) const {
  const auto w = StageToWindow(x, y);
  return w && window_.Contains(*w);
}

bool CStageMapGeometry::AddTrackPoint(int x, int y) {
  // Only the newest point is compared, so a return to an older position is recorded again.
  if (!track_.empty() && track_.back() == StagePoint{x, y}) return false;
  track_.push_back({x, y});
  while (track_.size() > kGeometryTrackLimit) track_.erase(track_.begin());
  return true;
}

std::optional<StagePoint> CStageMapGeometry::GetLastTrackPoint() const {
  if (track_.empty()) return std::nullopt;
  return track_.back();
}

int CStageMapGeometry::AddNamedPoint(int x, int y, const std::string& name, int marker) {
  // The index returned here stays valid, as marks are appended and not removed.
  named_.push_back({{x, y}, marker == -1 ? 0 : marker, name});
  return static_cast<int>(named_.size()) - 1;
}

void CStageMapGeometry::SetNamedPoint(int index, int x, int y) {
  if (index < 0 || index >= static_cast<int>(named_.size())) return;
  named_[static_cast<std::size_t>(index)].at = {x, y};
}

std::optional<StagePoint> CStageMapGeometry::GetNamedPoint(int index) const {
  if (index < 0 || index >= static_cast<int>(named_.size())) return std::nullopt;
  return named_[static_cast<std::size_t>(index)].at;
}

int CStageMapGeometry::LoadMarker(int bitmapId, int width, int height) {
  markers_.push_back({bitmapId, width, height});
  return static_cast<int>(markers_.size()) - 1;
}

void CStageMapGeometry::Draw(MapDrawing& out) const {
  for (const NamedPoint& n : named_) {
    const auto w = StageToWindow(n.at.x, n.at.y);
    if (!w) continue;
    // An unknown marker index drops the bitmap but keeps the name.
    if (n.marker >= 0 && n.marker < static_cast<int>(markers_.size())) {
      const Marker& m = markers_[static_cast<std::size_t>(n.marker)];
      // Centres the bitmap: a marker 16 wide at x 100 covers 92 to 108.
      const int left = w->x - m.width / 2;
      const int top = w->y - m.height / 2;
      Append(out, MapBitmap{m.bitmapId, {left, top, left + m.width, top + m.height}});
    }
    if (!n.name.empty()) Append(out, MapText{{w->x, w->y, w->x, w->y}, n.name, false});
  }
  if (track_.empty()) return;
  if (showTrack_ && StageToWindow(track_.front().x, track_.front().y)) {
    MapPolyline line{{}, qzui::Rgb(0, 0, 255), 1, MapPen::DashDotDot};
    for (const StagePoint& s : track_)
      if (const auto w = StageToWindow(s.x, s.y)) line.points.push_back(*w);
    Append(out, std::move(line));
  }
  // The newest position is marked even when the track line is switched off.
  const auto newest = StageToWindow(track_.back().x, track_.back().y);
  if (!newest) return;
  const qzui::Point c = *newest;
  if (positionMarker_ != 0) {
    Append(out, MapBitmap{positionMarker_, {c.x - 5, c.y - 5, c.x + 5, c.y + 5}});
  } else {
    Append(out, MapLine{{c.x - 4, c.y - 4}, {c.x + 4, c.y + 4}, kWindowTextColour, 2});
    Append(out, MapLine{{c.x + 4, c.y - 4}, {c.x - 4, c.y + 4}, kWindowTextColour, 2});
  }
}

}  // namespace pelvoran
