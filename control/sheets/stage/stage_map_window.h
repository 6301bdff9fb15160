// CStageMapWnd: the map on the stage control page. It shows where the XY
// stage stands, the track of past positions and the position digits, and
// moves the stage on a double click (or a right drag on stand 90). Modes:
// positioning stage (stage type 122) drawn by a CStageMapGeometry,
// joystick (stand 90) with a cross hair and relative moves, and region
// mode (all others): a stage region in one of four orientations with a
// caret and a track of offsets.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "control/sheets/stage/stage_map_geometry.h"

namespace pelvoran {

class CMICINIdata;
class CMicSession;
class CTest1Dlg;

// What the map needs of the control page.
class StageMapHost {
 public:
  virtual ~StageMapHost() = default;
  virtual void UpdateSpeed() = 0;
  virtual void ShowWaitCursor(bool on) = 0;
};

inline constexpr int kCaretBitmap = 297;
inline constexpr int kCaretSize = 9;
inline constexpr std::size_t kRegionTrackLimit = 150;
inline constexpr int kDemoStageUpperX = 720000;
inline constexpr int kDemoStageUpperY = 320000;
inline constexpr std::int32_t kStageMoveTimeout = 4000000;
inline constexpr std::int32_t kStageNormalTimeout = 20000;
// Polls without movement after which a pending go-to target that was not
// reached exactly is dropped.
inline constexpr int kPendingTargetSettlePolls = 4;

class CStageMapWnd : public CStageViewSink {
 public:
  enum class Mode { Positioning, Joystick, Region };

  CStageMapWnd() = default;
  ~CStageMapWnd() override;
  CStageMapWnd(const CStageMapWnd&) = delete;
  CStageMapWnd& operator=(const CStageMapWnd&) = delete;

  void SetLinks(CMICINIdata* settings, CMicSession* session, CTest1Dlg* mainDialog);
  void SetHost(StageMapHost* host) { host_ = host; }
  // The setup page's delete-track request.
  void SetDeleteTrackRequest(int* request) { deleteTrack_ = request; }
  // Window side: repaint the map; repaint the page's digits.
  std::function<void()> onInvalidate;
  std::function<void()> onDigits;

  // WM_CREATE with the client rectangle; 0, or -1 without links.
  int OnCreate(const qzui::Rect& client);
  bool IsCreated() const { return created_; }
  Mode mode() const { return mode_; }

  int UpdatePosition();
  void DrawDigits();
  void DrawTrack();
  void ClearTrack();
  void ReloadMarks();
  void DrawCrossHair();
  // The page's activation: start and load points and digit colour.
  void TakeUserSettings();
  void SetClientRect(const qzui::Rect& client) { client_ = client; }
  const qzui::Rect& clientRect() const { return client_; }

  // CStageViewSink (positioning-stage mode only).
  void SetRegion(int x0, int y0, int x1, int y1) override;
  void ShowTrack(int show) override;

  // The scan region dialog's corners.
  StagePoint lowerCorner() const { return {lowerX_, lowerY_}; }
  void SetLowerCorner(int x, int y);
  void SetUpperCornerOrdered(int x, int y);
  void SetOrientation(int orientation) { orientation_ = orientation; }

  // Messages.
  void OnPaint(MapDrawing& out);
  void OnShowWindow();
  void OnLButtonDblClk(qzui::Point p);
  void OnRButtonDown(qzui::Point p);
  void OnRButtonUp();
  // The mouse capture went away during a right drag: stops as a release.
  void OnCaptureLost();
  // STOP: the pending go-to target is dropped.
  void DropGoToTarget() { targetPending_ = false; }

  // Region-mode conversions; none when a span or the window is empty.
  StagePoint OffsetOf(int x, int y) const;
  std::optional<qzui::Point> WindowPointOfOffset(StagePoint d) const;
  std::optional<StagePoint> OffsetOfWindowPoint(qzui::Point p) const;
  StagePoint TargetOfOffset(StagePoint d) const;
  // Joystick mode: the relative move of a right press at p.
  StagePoint RightDragMove(qzui::Point p, int x, int y) const;

  // State for tests and the window side.
  int positionX() const { return x_; }
  int positionY() const { return y_; }
  int digitsX() const { return digitsX_; }
  int digitsY() const { return digitsY_; }
  qzui::ColorRef digitColour() const { return digitColour_; }
  int orientation() const { return orientation_; }
  StagePoint upper() const { return {upperX_, upperY_}; }
  StagePoint lower() const { return {lowerX_, lowerY_}; }
  StagePoint travelLimit() const { return {limitX_, limitY_}; }
  const std::deque<StagePoint>& regionTrack() const { return track_; }
  bool targetPending() const { return targetPending_; }
  StagePoint target() const { return target_; }
  int settleCounter() const { return settleCounter_; }
  bool moving() const { return moving_; }
  bool dragging() const { return dragging_; }
  qzui::Point crossHairCentre() const { return centre_; }
  std::optional<qzui::Point> caret() const { return caret_; }
  CStageMapGeometry* geometry() const { return geometry_.get(); }
  StagePoint startPoint() const { return start_; }
  StagePoint loadPoint() const { return load_; }

 private:
  void Invalidate();
  void AutofocusCheck();
  void AddOffset(StagePoint d);
  void RegionDoubleClick(qzui::Point p);
  void PositioningDoubleClick(qzui::Point p);
  bool HasHardware() const;

  CMICINIdata* settings_ = nullptr;
  CMicSession* session_ = nullptr;
  CTest1Dlg* main_ = nullptr;
  StageMapHost* host_ = nullptr;
  int* deleteTrack_ = nullptr;
  bool created_ = false;
  Mode mode_ = Mode::Region;
  qzui::Rect client_;

  int x_ = 0, y_ = 0;
  int digitsX_ = -1, digitsY_ = -1;
  int limitX_ = 999999, limitY_ = 999999;
  qzui::Point centre_;
  bool dragging_ = false;
  qzui::Point dragPoint_;
  std::optional<qzui::Point> dragLine_;
  int upperX_ = 0, upperY_ = 0, lowerX_ = 0, lowerY_ = 0;
  int orientation_ = 3;
  StagePoint start_, load_;
  qzui::ColorRef digitColour_ = qzui::Rgb(255, 255, 0);

  std::deque<StagePoint> track_;  // newest first
  StagePoint lastOffset_;
  qzui::Point lastWindowPoint_;
  StagePoint target_;
  bool targetPending_ = false;
  StagePoint pendingSeen_{-1, -1};
  int pendingStill_ = 0;
  std::optional<StagePoint> lastSeen_;
  int settleCounter_ = 0;
  bool moving_ = false;
  std::optional<qzui::Point> caret_;

  std::unique_ptr<CStageMapGeometry> geometry_;
};

}  // namespace pelvoran
