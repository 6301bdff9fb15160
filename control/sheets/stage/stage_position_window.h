// CStagePosWnd: a self-contained view of an XY stage's surroundings in
// stage units: a view of a chosen width centred on the stage, the travel
// range as a dashed rectangle, the track, LOAD and START marks and a scale
// bar. It polls the stage every 250 ms (window timer 1), follows the stage
// when it leaves the view and drives it to a double-clicked point. The
// records below carry the travel limits, the saved points and the
// micrometre scale of stage units.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/ui/services.h"
#include "control/sheets/stage/stage_map_geometry.h"

namespace pelvoran {

// Micrometres per stage unit, one process-wide instance.
class CStageUnitScale {
 public:
  static CStageUnitScale& Instance();
  void Set(double x, double y) {
    x_ = x;
    y_ = y;
  }
  // axis 0 X, 1 Y.
  int ToUnits(double microns, int axis) const { return static_cast<int>(microns / (axis == 0 ? x_ : y_)); }
  double ToMicrons(int units, int axis) const { return units * (axis == 0 ? x_ : y_); }
  double x() const { return x_; }
  double y() const { return y_; }

 private:
  double x_ = 1.0;
  double y_ = 1.0;
};

inline constexpr double kStageMicronsPerUnit = 0.2763671875;

class CStageLimits {
 public:
  void SetLower(int x, int y) { lower_ = {x, y}; }
  void SetUpper(int x, int y) { upper_ = {x, y}; }
  bool GetLower(int* x, int* y) const;
  bool GetUpper(int* x, int* y) const;
  int Read(qz::KyrApi& kyr, StgHandle* stage);
  int Write(qz::KyrApi& kyr, StgHandle* stage) const;
  bool AllSet() const { return lower_.x >= 0 && lower_.y >= 0 && upper_.x >= 0 && upper_.y >= 0; }

 private:
  StagePoint lower_{-1, -1};
  StagePoint upper_{-1, -1};
};

struct CStagePoints {
  StagePoint start{-1, -1};
  StagePoint load{-1, -1};
  int Read(qz::KyrApi& kyr, StgHandle* stage);
  int Write(qz::KyrApi& kyr, StgHandle* stage) const;
};

inline constexpr std::int32_t kStagePositionTimerId = 1;
inline constexpr std::uint32_t kStagePositionIntervalMs = 250;

class CStagePosWnd : public CStageViewSink {
 public:
  // window: the id the window's timer runs under.
  CStagePosWnd(qz::KyrApi& kyr, qzui::Timers& timers, qzui::WindowId window = 0);
  ~CStagePosWnd() override;
  CStagePosWnd(const CStagePosWnd&) = delete;
  CStagePosWnd& operator=(const CStagePosWnd&) = delete;

  std::function<void()> onInvalidate;

  void SetStage(StgHandle* stage);
  void SetScale(double microns);
  void SetSavedPoint(int which);
  void GoToSavedPoint(int which);
  void ClearTrack() { geometry_->ClearTrack(); }
  void StartTimer();
  void StopTimer();
  bool TimerRunning() const { return timerRunning_; }

  void SetRegion(int x0, int y0, int x1, int y1) override;
  void ShowTrack(int show) override;

  // Messages.
  int OnCreate(const qzui::Rect& client);
  void OnTimer();
  void OnPaint(MapDrawing& out, const qzui::ColorRef windowColour = qzui::kWhite) const;
  void OnLButtonDblClk(qzui::Point p);
  void OnDestroy();

  // The scale bar: its length in pixels and label, none when no length fits.
  struct ScaleBar {
    int length;
    std::string label;
  };
  std::optional<ScaleBar> ChooseScaleBar() const;
  void Recentre(int x, int y);

  CStageMapGeometry& geometry() { return *geometry_; }
  const CStagePoints& points() const { return *points_; }
  CStageLimits& limits() { return limits_; }

 private:
  void Invalidate() {
    if (onInvalidate) onInvalidate();
  }

  qz::KyrApi& kyr_;
  qzui::Timers& timers_;
  qzui::WindowId window_;
  std::unique_ptr<CStageMapGeometry> geometry_;
  CStageLimits limits_;
  std::unique_ptr<CStagePoints> points_;
  StgHandle* stage_ = nullptr;
  qzui::Rect client_;
  bool timerRunning_ = false;
};

}  // namespace pelvoran
