// CStageSheet: the modeless sheet of the motorised XY stage ("Stage
// module") with the control page (the stage map, speed slider, go to start
// or load position, STOP) and the setup page (track, scan region, digit
// colour, saved points, stage properties), and the two modal dialogs the
// setup page opens: scan stage region and stage properties.
#pragma once

#include <cstdint>
#include <string>

#include "app_common/ui/control_view.h"
#include "app_common/ui/property_sheet_model.h"
#include "control/sheets/stage/stage_map_window.h"
#include "control/shell/sheet_hooks.h"

namespace pelvoran {

namespace stagectl {
inline constexpr qzui::ControlId kMapFrame = 1300;
inline constexpr qzui::ControlId kGoToStart = 1229;
inline constexpr qzui::ControlId kGoToLoad = 1230;
inline constexpr qzui::ControlId kHelp = 57670;
inline constexpr qzui::ControlId kDirectGroup = 1227;
inline constexpr qzui::ControlId kDirectBitmap = 1235;
inline constexpr qzui::ControlId kDirectText = 1239;
inline constexpr qzui::ControlId kSpeedSlider = 1238;
inline constexpr qzui::ControlId kSpeedText = 1240;
inline constexpr qzui::ControlId kStop = 381;
// Setup page.
inline constexpr qzui::ControlId kScanRegion = 1091;
inline constexpr qzui::ControlId kRescanNote = 1280;
inline constexpr qzui::ControlId kTrace = 345;
inline constexpr qzui::ControlId kDeleteTrack = 1082;
inline constexpr qzui::ControlId kRed = 1093;
inline constexpr qzui::ControlId kYellow = 1094;
inline constexpr qzui::ControlId kGreen = 1095;
inline constexpr qzui::ControlId kSaveStart = 1084;
inline constexpr qzui::ControlId kSaveLoad = 1085;
inline constexpr qzui::ControlId kProperties = 381;
// Scan region dialog.
inline constexpr qzui::ControlId kScanButton = 1090;
inline constexpr qzui::ControlId kScanLine1 = 1088;
inline constexpr qzui::ControlId kScanLine2 = 499;
// Stage properties dialog.
inline constexpr qzui::ControlId kMotorType = 1014;
inline constexpr qzui::ControlId kPitch = 1015;
}  // namespace stagectl

namespace stagetext {
inline constexpr std::int32_t kScanUpperLeft = 59145;
inline constexpr std::int32_t kScanThenOk = 59146;
inline constexpr std::int32_t kScanLowerRight = 59147;
inline constexpr std::int32_t kScanRegionNoSize = 411;
inline constexpr std::int32_t kInitialisationCaption = 59228;
inline constexpr std::int32_t kReinitialise = 59229;
}  // namespace stagetext

// The page's map frame (control 1300) in page pixels.
inline constexpr qzui::Rect kStageMapFrame{12, 64, 232, 214};
inline constexpr qzui::Point kStageDigitsX{33, 23};
inline constexpr qzui::Point kStageDigitsY{158, 23};
inline constexpr int kStageDigitSize = 7;
inline constexpr int kStageDigitCells = 7;
inline constexpr double kPositioningSpeedFactor = 0.040826;
inline constexpr int kPositioningMinSpeed = 2450;

qzui::ColorRef StageColourOfIndex(int index);

class CScanRegionDlg {
 public:
  CScanRegionDlg(CMicSession& session, CMICINIdata& settings, CStageMapWnd& map, CStageViewSink* sink);
  void OnInitDialog();
  void OnOK();
  // Cancel: the map keeps the region it had before the dialog.
  void OnCancel();
  // 0 while open, 1 OK, 2 Cancel.
  int result() const { return result_; }
  int step() const { return step_; }
  qzui::ControlView& view() { return view_; }
  // The button's bitmap (name or id as text) and its pressed look.
  const std::string& buttonBitmap() const { return bitmap_; }
  bool buttonPressed() const { return pressed_; }

 private:
  CMicSession& session_;
  CMICINIdata& settings_;
  CStageMapWnd& map_;
  CStageViewSink* sink_;
  qzui::ControlView view_;
  int step_ = 0;
  StagePoint first_, second_;
  StagePoint mapLowerCorner_;  // the map's before the first corner was taken
  std::string bitmap_;
  bool pressed_ = false;
  int result_ = 0;
};

class CStagePropertiesDlg {
 public:
  explicit CStagePropertiesDlg(CMicSession& session);
  void OnInitDialog();
  // True when the properties were set (the dialog then ends).
  bool OnApply();
  void OnCancel() { result_ = 2; }
  int result() const { return result_; }
  qzui::ControlView& view() { return view_; }

 private:
  CMicSession& session_;
  qzui::ControlView view_;
  int result_ = 0;
};

// The help of the setup page's dialogs (they have no Help button): their
// dialog numbers.
inline constexpr std::int32_t kScanRegionHelpContext = 254;
inline constexpr std::int32_t kStagePropertiesHelpContext = 310;

// Runs the setup page's modal dialogs (the window side, or a test).
class StageDialogRunner {
 public:
  virtual ~StageDialogRunner() = default;
  virtual void RunScanRegion(CScanRegionDlg& dialog) = 0;
  virtual void RunStageProperties(CStagePropertiesDlg& dialog) = 0;
};

class CStageSetup;

class CStageCtl : public qzui::PropertyPage, public StageMapHost {
 public:
  CStageCtl();
  void SetLinks(const SheetLinks& links) { links_ = links; }
  void SetSetupPage(CStageSetup* setup) { setup_ = setup; }

  void OnInitDialog() override;
  void OnSetActive() override;
  // StageMapHost.
  void UpdateSpeed() override;
  void ShowWaitCursor(bool on) override;
  void OnGoToStart() { GoToSavedPoint(1); }
  void OnGoToLoad() { GoToSavedPoint(0); }
  void OnStop();
  // WM_PAINT: the cross hair on stand 90, else the digits.
  void OnPaint();

  qzui::ControlView& view() { return view_; }
  CStageMapWnd& map() { return map_; }
  int speed() const { return speed_; }
  int hardwareMode() const { return hardwareMode_; }

 private:
  void OnNotify(const qzui::Notification& n);
  void GoToSavedPoint(int point);
  void ShowSpeed(int speed);

  SheetLinks links_;
  CStageSetup* setup_ = nullptr;
  qzui::ControlView view_;
  CStageMapWnd map_;
  int speed_ = 0;
  int hardwareMode_ = 0;
  int waitDepth_ = 0;
};

class CStageSetup : public qzui::PropertyPage {
 public:
  CStageSetup();
  void SetLinks(const SheetLinks& links) { links_ = links; }
  void SetViewSink(CStageViewSink* sink) { sink_ = sink; }
  void SetMap(CStageMapWnd* map) { map_ = map; }
  void SetDialogRunner(StageDialogRunner* runner) { runner_ = runner; }

  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnKillActive() override;
  // Reads the controls into the user settings (marks them modified when changed).
  void ReadControls();
  void OnDeleteTrack() { deleteTrack = 1; }
  void OnSaveStart() { SavePoint(1); }
  void OnSaveLoad() { SavePoint(0); }
  void OnScanRegion();
  void OnStageProperties();

  qzui::ControlView& view() { return view_; }
  bool active() const { return active_; }
  void SetActiveFlag(bool active) { active_ = active; }
  int deleteTrack = 0;

 private:
  void OnNotify(const qzui::Notification& n);
  void SavePoint(int point);
  static void SetPoint(CMICINIdata& settings, int point, int x, int y);

  SheetLinks links_;
  CStageViewSink* sink_ = nullptr;
  CStageMapWnd* map_ = nullptr;
  StageDialogRunner* runner_ = nullptr;
  qzui::ControlView view_;
  bool active_ = false;
  int trace_ = 0;
  int colour_ = -1;
};

class CStageSheet : public StageSheetHooks {
 public:
  CStageSheet();
  void InitSheet() override;
  void UpdateMapPosition() override;

  CStageCtl& controlPage() { return control_; }
  CStageSetup& setupPage() { return setup_; }
  int hardwareMode() const { return hardwareMode_; }
  void SetDialogRunner(StageDialogRunner* runner) { setup_.SetDialogRunner(runner); }

 private:
  CStageCtl control_;
  CStageSetup setup_;
  int hardwareMode_ = 0;
  bool pagesAdded_ = false;
};

}  // namespace pelvoran
