// CWizSheet: the wizard sheet. It owns every page and the three component
// windows, chooses the pages of this run from the stand model, keeps the
// component windows beside itself and polls the stand every 2500 ms for
// what the user changes at the microscope.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "component_windows.h"
#include "services.h"
#include "wizard_frame.h"
#include "wizard_pages.h"

namespace sundrell {

class CStand;

inline constexpr std::int32_t kSheetTitleString = 103;
inline constexpr std::int32_t kTooManyVisualExits = 108;
inline constexpr std::int32_t kPollingTimer = 2108;
inline constexpr std::uint32_t kPollingPeriodMs = 2500;
// The sheet as the owner of its window timers.
inline constexpr qzui::WindowId kSheetWindow = 102;

class CWizSheet : public WizardFrame {
 public:
  // links: the services, guarded timers and busy cursor shared with the
  // component windows; the stand is set later through SetStand.
  CWizSheet(ComponentWindowLinks& links, std::string helpFile);
  ~CWizSheet() override;

  // Hands the stand model to every page and component window.
  void SetStand(CStand* stand);
  CStand* stand() const { return links_.stand; }
  // Adds the pages of this run (once, before the sheet runs).
  void BuildPageList();
  // The inverted stand's pages, made by the main dialog (null where the
  // program builds none); they are added by BuildPageList when they apply.
  void SetInvertedStandPages(SundrellPage* reset, SundrellPage* condenserHead, SundrellPage* condenserTurret,
                             SundrellPage* procedure);

  // The class names of the pages in order (for tests and logs).
  std::vector<std::string> PageNames() const;

  // The component windows.
  void ShowZDriveWindow();
  void HideZDriveWindow();
  void ShowTransLightWindow();
  void HideTransLightWindow();
  void ShowLampWindow(bool show);
  CZDriveControlDlg& zDriveWindow() { return zDrive_; }
  CTransLightControlDlg& transLightWindow() { return transLight_; }
  CLampControlDlg& lampWindow() { return lamp_; }
  // The sheet's own place on the screen (kept by the window side).
  void SetSheetRect(const WindowRect& rect) { sheetRect_ = rect; }
  const WindowRect& sheetRect() const { return sheetRect_; }

  void StartPolling();
  void StopPolling();
  bool IsPolling() const { return timerId_ != 0; }
  void OnTimer();

  // Told when the main window is to close (the nosepiece check failed).
  void SetCloseMainWindow(std::function<void()> close) { closeMainWindow_ = std::move(close); }

  // Page-showing flags.
  int objectivePageShowing = 0;
  int parfocalityPageShowing = 0;
  int koehlerPageShowing = 0;
  int sequencePageShowing = 0;

  // The pages (a frame page each for the pages still to come).
  FramePage page2{"CWizPage2", 105, "Setup  -  Manual stand control "};
  FramePage page21{"CWizPage21", 771, "IC Turret"};
  FramePage page3{"CWizPage3", 106, "Setup  -  Properties for Objective No. "};
  FramePage page4{"CWizPage4", 108, "Setup -   Focus-Drive  Positions/Thresholds"};
  FramePage page5{"CWizPage5", 109, "Setup -   Parfocality for Objective No. "};
  FramePage page51{"CWizPage51", 133, "Setup -  Toplens Type"};
  FramePage page6{"CWizPage6", 110, "Setup  -  Koehler illumination for Objective No. "};
  FramePage page7{"CWizPage7", 111, "Setup  -  Properties for Filter Cube No. "};
  FramePage page8{"CWizPage8", 112, "Setup  -  Tube Optic"};
  FramePage page9{"CWizPage9", 114, "Setup  -  Visual Tube Exit"};
  FramePage page10{"CWizPage10", 115, "Setup  -  Top for Tube"};
  FramePage page11{"CWizPage11", 116, "Setup  -  Tube "};
  FramePage page13{"CWizPage13", 772, "Setup  -  Stage properties"};
  FramePage pageGyvPort{"CWizPageGYVport", 116, "Setup  -  Tube "};
  FramePage pageY3kjExit{"CWizPageY3KJGYexit", 775, "Setup  -  Tube "};
  FramePage pageGyvParf{"CWizQZPGYVparf", 773, "Setup - Parfocality/Home/Illumination for Objective No. "};
  FramePage pagePeParf{"CWizQZPEparf", 167, "Setup - Parfocality/Illumination/Aperture for Objective No. "};
  FramePage pageInfo3{"CWizPageInfo3", 143, "Information- Sequence of the Objectives"};
  FramePage pageFactory{"CWizPageFactorySettings", 178, "Reset to Factory Settings", false};
  FramePage pageAfMatrox{"CWizAFMatrox", 198, "Matrox-Framegrabber based Video-Autofocus", false};
  CWizPageInfo2 pageInfo2;

 protected:
  void OnInitDialog() override;
  void OnShowWindow(bool show) override;
  void OnDestroy() override;

 private:
  void AddTubePages();
  std::vector<SundrellPage*> AllPages();

  ComponentWindowLinks& links_;
  std::string helpFile_;
  CZDriveControlDlg zDrive_;
  CTransLightControlDlg transLight_;
  CLampControlDlg lamp_;
  WindowRect sheetRect_{100, 60, 520, 400};
  std::int32_t timerId_ = 0;
  std::function<void()> closeMainWindow_;
  SundrellPage* resetPage_ = nullptr;
  SundrellPage* condenserHeadPage_ = nullptr;
  SundrellPage* condenserTurretPage_ = nullptr;
  SundrellPage* procedurePage_ = nullptr;
};

}  // namespace sundrell
