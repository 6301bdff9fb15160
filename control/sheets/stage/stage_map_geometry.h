// The stage map's geometry: a window rectangle showing a stage range, the
// conversions between window points and stage points, the track of recent
// positions and named marks. Used by the stage map window in positioning-
// stage mode and by the stage position window. Drawing produces a list of
// map drawing operations the window side paints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app_common/ui/colors.h"
#include "app_common/ui/draw_list.h"

namespace pelvoran {

// Receives a new region and the track display from the setup page and the
// scan region dialog.
class CStageViewSink {
 public:
  virtual ~CStageViewSink() = default;
  virtual void SetRegion(int x0, int y0, int x1, int y1) = 0;
  virtual void ShowTrack(int show) = 0;
};

// ---- Drawing operations ------------------------------------------------------------

enum class MapPen { Solid, Dash, DashDotDot };
// A colour that stands for the system window-text colour.
inline constexpr qzui::ColorRef kWindowTextColour = 0xFF000001u;

struct MapLine {
  qzui::Point a, b;
  qzui::ColorRef colour = qzui::kBlack;
  int width = 1;
  MapPen pen = MapPen::Solid;
};
struct MapPolyline {
  std::vector<qzui::Point> points;
  qzui::ColorRef colour = qzui::kBlack;
  int width = 1;
  MapPen pen = MapPen::Solid;
};
struct MapBitmap {  // drawn with the AND raster operation
  int bitmapId;
  qzui::Rect rect;
};
struct MapText {
  qzui::Rect box;  // left-top is the anchor when not centred
  std::string text;
  bool centred = false;
};
struct MapRectangle {  // outline only
  qzui::Rect rect;
  qzui::ColorRef colour = qzui::kBlack;
  MapPen pen = MapPen::Solid;
};
struct MapFill {
  qzui::Rect rect;
  qzui::ColorRef colour = qzui::kBlack;
};
using MapOp = std::variant<MapLine, MapPolyline, MapBitmap, MapText, MapRectangle, MapFill>;
using MapDrawing = std::vector<MapOp>;
// Appends an item to a drawing, made in its place. (A temporary MapOp
// moved in makes GCC 12 report the item's members as maybe uninitialised:
// a false alarm of its flow analysis through the variant's move.)
template <class Item>
void Append(MapDrawing& out, Item&& item) {
  out.emplace_back(std::in_place_type<std::remove_cvref_t<Item>>, std::forward<Item>(item));
}

inline constexpr int kFlagMarkerBitmap = 776;
inline constexpr int kFlagMarkerSize = 16;
inline constexpr std::size_t kGeometryTrackLimit = 150;

struct StagePoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const StagePoint&, const StagePoint&) = default;
};

class CStageMapGeometry {
 public:
  static constexpr int kNotSetCorner = 9999999;

  struct NamedPoint {
    StagePoint at;
    int marker = 0;
    std::string name;
  };
  struct Marker {
    int bitmapId;
    int width, height;
  };

  CStageMapGeometry();

  void SetWindowRect(const qzui::Rect& rect) { window_ = rect; }
  const qzui::Rect& WindowRect() const { return window_; }
  void SetOrigin(int x, int y) { origin_ = {x, y}; }
  void SetCorner(int x, int y) { corner_ = {x, y}; }
  void SetRange(int x0, int y0, int x1, int y1) {
    SetOrigin(x0, y0);
    SetCorner(x1, y1);
  }
  StagePoint GetOrigin() const { return origin_; }
  StagePoint GetCorner() const { return corner_; }
  // The span covers the longer window side; false for an empty window.
  bool FitSpan(int span);

  std::optional<StagePoint> WindowToStage(qzui::Point p) const;
  std::optional<StagePoint> WindowToStageRefined(qzui::Point p) const;
  std::optional<qzui::Point> StageToWindow(int x, int y) const;
  bool IsVisible(int x, int y) const;

  // True when the track changed (a repeat of the newest point does not).
  bool AddTrackPoint(int x, int y);
  std::optional<StagePoint> GetLastTrackPoint() const;
  void ClearTrack() { track_.clear(); }
  const std::vector<StagePoint>& Track() const { return track_; }

  // marker -1: the default marker 0.
  int AddNamedPoint(int x, int y, const std::string& name, int marker = -1);
  void SetNamedPoint(int index, int x, int y);
  std::optional<StagePoint> GetNamedPoint(int index) const;
  const std::vector<NamedPoint>& NamedPoints() const { return named_; }
  int LoadMarker(int bitmapId, int width, int height);
  void SetShowTrack(bool show) { showTrack_ = show; }
  bool ShowsTrack() const { return showTrack_; }
  void SetClickPoint(qzui::Point p) { click_ = p; }
  qzui::Point ClickPoint() const { return click_; }
  // A 10 x 10 position marker instead of the cross; 0 for none.
  void SetPositionMarker(int bitmapId) { positionMarker_ = bitmapId; }

  // Named points first, then the track and the newest point's mark.
  void Draw(MapDrawing& out) const;

 private:
  qzui::Rect window_;
  StagePoint origin_{0, 0};
  StagePoint corner_{kNotSetCorner, kNotSetCorner};
  std::vector<StagePoint> track_;
  std::vector<NamedPoint> named_;
  std::vector<Marker> markers_;
  qzui::Point click_;
  bool showTrack_ = false;
  int positionMarker_ = 0;
};

}  // namespace pelvoran
