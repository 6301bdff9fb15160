// CWizSheet: the wizard sheet. It owns every page and the three component
// windows, chooses the pages of this run from the stand model, keeps the
// component windows beside itself and polls the stand every 2500 ms for
// what the user changes at the microscope.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_common/ui/services.h"
#include "wizard/shell/component_windows.h"
#include "wizard/shell/page_host.h"
#include "wizard/shell/pages/factory_settings_page.h"
#include "wizard/shell/pages/filter_cube_page.h"
#include "wizard/shell/pages/focus_positions_page.h"
#include "wizard/shell/pages/gyv_parfocality_page.h"
#include "wizard/shell/pages/gyv_port_page.h"
#include "wizard/shell/pages/ic_turret_page.h"
#include "wizard/shell/pages/info2_page.h"
#include "wizard/shell/pages/koehler_page.h"
#include "wizard/shell/pages/manual_stand_page.h"
#include "wizard/shell/pages/objective_properties_page.h"
#include "wizard/shell/pages/parfocality_page.h"
#include "wizard/shell/pages/pe_parfocality_page.h"
#include "wizard/shell/pages/ptm_exit_page.h"
#include "wizard/shell/pages/sequence_info_page.h"
#include "wizard/shell/pages/stage_page.h"
#include "wizard/shell/pages/sundrell_page.h"
#include "wizard/shell/pages/top_lens_page.h"
#include "wizard/shell/pages/tube_camera_exit_page.h"
#include "wizard/shell/pages/tube_optic_page.h"
#include "wizard/shell/pages/tube_top_page.h"
#include "wizard/shell/pages/video_autofocus_page.h"
#include "wizard/shell/pages/visual_exit_page.h"
#include "wizard/shell/pages/y3kj_exit_page.h"
#include "wizard/shell/wizard_frame.h"

namespace sundrell {

class CStand;

inline constexpr std::int32_t kSheetTitleString = 103;
inline constexpr std::int32_t kTooManyVisualExits = 108;
inline constexpr std::int32_t kPollingTimer = 2108;
inline constexpr std::uint32_t kPollingPeriodMs = 2500;
// The sheet as the owner of its window timers.
inline constexpr qzui::WindowId kSheetWindow = 102;

class CWizSheet : public WizardFrame, public PageHost {
 public:
  // links: the services, guarded timers and busy cursor shared with the
  // component windows; the stand is set later through SetStand.
  CWizSheet(ComponentWindowLinks& links, std::string helpFile);
  ~CWizSheet() override;

  // Hands the stand model to every page and component window.
  void SetStand(CStand* stand);
  CStand* stand() const { return links_.stand; }
  BusyCursor* busy() const override { return links_.busy; }
  qzui::Services* ui() const { return links_.ui; }
  // Adds the pages of this run (once, before the sheet runs).
  void BuildPageList();
  // The inverted stand's pages, made by the main dialog (null where the
  // program builds none); they are added by BuildPageList when they apply.
  void SetInvertedStandPages(SundrellPage* reset, SundrellPage* condenserHead, SundrellPage* condenserTurret,
                             SundrellPage* procedure);

  // The procedure engine of the objective and learning pages (UJO2 with
  // "Trdia8").
  void SetProcedureEngine(qz::CUJO2VerfahrensUmschaltung* engine) {
    page3.SetEngine(engine);
    pagePeParf.SetEngine(engine);
  }

  // The class names of the pages in order (for tests and logs).
  std::vector<std::string> PageNames() const;
  // Every page the sheet may show, on any stand (the inverted stand's once
  // they are given).
  std::vector<SundrellPage*> AllPages();

  // The component windows.
  void ShowZDriveWindow() override;
  void HideZDriveWindow() override;
  void ShowTransLightWindow() override;
  void HideTransLightWindow() override;
  void ShowLampWindow(bool show) override;
  CZDriveControlDlg& zDriveWindow() override { return zDrive_; }
  CTransLightControlDlg& transLightWindow() override { return transLight_; }
  CLampControlDlg& lampWindow() { return lamp_; }
  // The sheet's own place on the screen (kept by the window side).
  void SetSheetRect(const WindowRect& rect) { sheetRect_ = rect; }
  // Where the screen has no room for the transmitted-light window right of
  // the Z-drive window, it goes below that window, this far below its top
  // (its frame's height and a pixel; the window side knows the screen and
  // the frames). 0 keeps it beside.
  void SetTransLightBelowZDrive(int offset) { transLightBelow_ = offset; }
  // The sheet grew (for a wider page or title): the component windows shown
  // go beside it again.
  void PlaceShownWindows();
  const WindowRect& sheetRect() const { return sheetRect_; }

  void StartPolling();
  void StopPolling() override;
  bool IsPolling() const { return timerId_ != 0; }
  void OnTimer();

  // PageHost
  void SetKoehlerPageShowing(bool showing) override { koehlerPageShowing = showing ? 1 : 0; }
  bool IsSequenceInfoPage(int index) const override { return GetPage(index) == &pageInfo3; }
  void ForgetParfocalityObjective() override { pagePeParf.ForgetCurrentObjective(); }
  void RebuildTubePages(SundrellPage* topPage, int topChoice) override;

  // Told when the main window is to close (the nosepiece check failed).
  void SetCloseMainWindow(std::function<void()> close) { closeMainWindow_ = std::move(close); }

  // Page-showing flags.
  int objectivePageShowing = 0;
  int parfocalityPageShowing = 0;
  int koehlerPageShowing = 0;
  int sequencePageShowing = 0;

  // The pages.
  CWizPage2 page2;
  CWizPage21 page21;
  CWizPage3 page3;
  CWizPage4 page4;
  CWizPage5 page5;
  CWizPage51 page51;
  CWizPage6 page6;
  CWizPage7 page7;
  CWizPage8 page8;
  CWizPage9 page9;
  CWizPage10 page10;
  CWizPage11 page11;
  CWizPage12 page12;
  CWizPage13 page13;
  CWizPageGYVport pageGyvPort;
  CWizPageY3KJGYexit pageY3kjExit;
  CWizQZPGYVparf pageGyvParf;
  CWizQZPEparf pagePeParf;
  CWizPageInfo3 pageInfo3;
  CWizPageFactorySettings pageFactory;
  CWizAFMatrox pageAfMatrox;
  CWizPageInfo2 pageInfo2;

 protected:
  void OnInitDialog() override;
  void OnShowWindow(bool show) override;
  void OnDestroy() override;

 private:
  // Each shown window's place beside the sheet (and the others).
  void PlaceZDriveWindow();
  void PlaceTransLightWindow();
  void PlaceLampWindow();
  void AddTubePages();

  ComponentWindowLinks& links_;
  std::string helpFile_;
  CZDriveControlDlg zDrive_;
  CTransLightControlDlg transLight_;
  CLampControlDlg lamp_;
  WindowRect sheetRect_{100, 60, 520, 400};
  int transLightBelow_ = 0;
  std::int32_t timerId_ = 0;
  // An exchanged nosepiece whose identity could not be read yet.
  bool nosepieceCheckDue_ = false;
  std::function<void()> closeMainWindow_;
  SundrellPage* resetPage_ = nullptr;
  SundrellPage* condenserHeadPage_ = nullptr;
  SundrellPage* condenserTurretPage_ = nullptr;
  SundrellPage* procedurePage_ = nullptr;
};

}  // namespace sundrell
