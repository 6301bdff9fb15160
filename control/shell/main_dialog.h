// CTest1Dlg: the control program's main dialog (dialog 102 "Pelvoran"). It
// owns the long-lived objects (start-up progress window, user settings,
// connection, stand setup data, main setup dialog, the Information and tube
// optic dialogs, the component sheets and the inverted stand's condenser
// settings and procedure engine), builds a sheet for every component the
// stand has (sheet_hooks.h), shows and hides them with its buttons, polls
// the change flags of the shown ones every 250 ms, recovers from a missing
// or exchanged nosepiece and shuts the program down.
//
// A failing read of the polling loop is shown once per episode: an episode
// of a step lasts until the step runs without a failure (or a whole tick
// passes without it), and an error is shown once while any step's episode
// holds it, whichever component it came through (a stand that stopped
// answering is one box, not one per sheet); another error is shown. The
// nosepiece's second read, 2 s after a failed one, waits on a timer, so the
// window stays usable meanwhile.
//
// Shutdown (OnCancel) happens once: it first leaves every shown sheet as
// its close box does (what a page writes on leaving is written; a page that
// stays keeps the program, unless CloseMainWindow ends it), then marks the
// dialog closing, and from then on the timer, the nosepiece recovery and
// every service return at once; a second close does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_common/procedures/procedure_services.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/services.h"
#include "control/mic_session.h"
#include "control/shell/main_setup.h"
#include "control/shell/sheet_hooks.h"
#include "control/shell/startup_progress.h"
#include "control/stand_setup_data.h"
#include "control/startup.h"
#include "control/startup_read_copy.h"
#include "control/user_settings.h"

namespace pelvoran {

namespace mainids {
inline constexpr qzui::ControlId kExit = 2;
inline constexpr qzui::ControlId kFocusButton = 342;           // "ZDR"
inline constexpr qzui::ControlId kMainSetup = 357;
inline constexpr qzui::ControlId kInformation = 364;
inline constexpr qzui::ControlId kTubeButton = 375;            // "TUBE"
inline constexpr qzui::ControlId kAutofocusButton = 376;       // "AF"
inline constexpr qzui::ControlId kTransmittedLightButton = 377;  // "TRD"
inline constexpr qzui::ControlId kTubeOpticButton = 378;       // "TOP"
inline constexpr qzui::ControlId kDicButton = 379;             // "DIC"
inline constexpr qzui::ControlId kStageButton = 380;           // "STG"
inline constexpr qzui::ControlId kPcoButton = 381;             // "PCO"
inline constexpr qzui::ControlId kLampButton = 393;            // "L1"
inline constexpr qzui::ControlId kNosepieceButton = 1003;      // "TUR"
inline constexpr qzui::ControlId kFluorescenceButton = 1007;   // "FLO"
inline constexpr qzui::ControlId kGroup = 1151;
inline constexpr qzui::ControlId kHelp = 57670;
}  // namespace mainids

inline constexpr qzui::WindowId kMainDialogWindow = 102;
inline constexpr std::int32_t kPollTimerId = 10126;
inline constexpr std::int32_t kNosepieceRetryTimerId = 10127;  // one shot: the nosepiece's second read
inline constexpr std::uint32_t kPollIntervalMs = 250;
inline constexpr int kAboutCommand = 16;
inline constexpr int kNosepieceMissingLimit = 30;   // polls without a position before the dialog
inline constexpr std::uint32_t kNosepieceRetryMs = 2000;
inline constexpr std::int32_t kFluorescencePollTimeoutMs = 200;
inline constexpr std::int32_t kMainDialogHelpContext = 102;

// The four bitmaps of a component button: normal, selected, focus, disabled.
struct ButtonBitmapIds {
  int up = 0, down = 0, focused = 0, disabled = 0;
  friend bool operator==(const ButtonBitmapIds&, const ButtonBitmapIds&) = default;
};

struct Tooltip {
  qzui::ControlId id;
  std::int32_t stringId;
};

// What the main dialog needs of its own window and of the windows it runs.
class MainDialogHost {
 public:
  virtual ~MainDialogHost() = default;
  virtual std::string WindowText() const = 0;
  virtual void SetWindowText(const std::string& text) = 0;
  virtual void SetProgramIcon() = 0;
  virtual void EnableWindow(bool enabled) = 0;
  virtual void SetTopmost(bool topmost) = 0;
  virtual void CentreWindow() = 0;
  // Puts the bitmap button on the control and sizes it to its bitmap.
  virtual void AttachButton(qzui::ControlId id, const ButtonBitmapIds& bitmaps) = 0;
  // A separator and the command in the window's menu.
  virtual void AddSystemMenuCommand(int command, const std::string& text) = 0;
  // A later tooltip of the same control replaces the earlier one.
  virtual void AddTooltip(qzui::ControlId id, const std::string& text) = 0;
  // Closing: SendClose runs OnCancel now; PostClose asks for another close
  // once the current event is done; EndDialog ends the dialog's modal run.
  virtual void SendClose() = 0;
  virtual void PostClose() = 0;
  virtual void EndDialog() = 0;
  // Modal windows.
  virtual void RunAboutBox() = 0;
  virtual void RunStageDipSwitchWarning() = 0;
};

// The inverted research stand's objects, and the engine's test whether a
// component is served by a server.
struct InvertedStandObjects {
  qzproc::CondenserSettings* condenserSettings = nullptr;
  qzproc::ProcedureEngine* engine = nullptr;
  std::function<bool(const std::string& component, const std::string& server)> isServerConfigured;
};

struct MainDialogEnvironment {
  qz::KyrApi& kyr;
  qzui::Services& ui;
  MainDialogHost& host;
  SheetFactory& sheets;
  const CTest1App& app;  // version texts and the help file
  InvertedStandObjects inverted;
  std::string userSettingsPath = "micini.dat";
};

class CTest1Dlg : public PollingSwitch, public ConnectionDialogs, public MainSetupOwner, public ReportGate {
 public:
  explicit CTest1Dlg(MainDialogEnvironment env);
  ~CTest1Dlg() override;
  CTest1Dlg(const CTest1Dlg&) = delete;
  CTest1Dlg& operator=(const CTest1Dlg&) = delete;

  // Start-up: TRUE (1), or FALSE (0) when the logical microscope did not
  // open and the program is closing. What it reads, it reads once.
  int OnInitDialog();
  // The polling loop (timer 10126).
  void OnTimer();
  // The nosepiece's second read and the rest of the tick (timer 10127).
  void OnNosepieceRetry();
  // The shutdown: the "Exit" button, Escape, the close box and
  // CloseMainWindow (also at the end of the desktop session).
  void OnCancel();
  // A window-menu command; true when it was the About command.
  bool OnSysCommand(int command);

  // Buttons.
  void OnZdrButton();
  void OnL1Button();
  void OnTurButton();
  void OnFloButton();
  void OnStgButton();
  void OnTopButton();
  void OnTrdButton();
  void OnTubeButton();
  void OnAfButton();
  void OnDicButton();
  void OnPcoButton();
  void OnInformation();
  void OnMainSetup();
  void OnHelp();
  // The application's help at a page's context.
  void ShowHelp(std::int32_t context) override;

  // Services for the sheets and pages.
  void SuspendPolling();
  void ResumePolling();
  void SetExpertMode(int expert) override;
  void ApplyTopmostSetting() override;
  void UpdateInformationDlg();
  void ReinitInformationDlg();
  void RefreshComponentPages();
  void OnNosepieceMissing();
  void ReinitNosepiece();
  void RunAutofocusAfterObjectiveChange();
  void CloseMainWindow();
  // The main window's caption and enabled state (the procedure sheet
  // changes them around its work).
  std::string GetWindowText() const { return host_.WindowText(); }
  void SetWindowText(const std::string& text) { host_.SetWindowText(text); }
  void EnableWindow(bool enabled) { host_.EnableWindow(enabled); }

  // PollingSwitch: the polling-enabled flag (ignored while closing).
  void SetPollingEnabled(bool enabled) override;
  // ConnectionDialogs.
  void ShowStageDipSwitchWarning() override;
  // ReportGate: inside a polling step, an error already shown in a running
  // episode is held back.
  bool Admit(const ErrorRecord& record) override;

  // True when the start-up failed (no logical microscope).
  bool startupFailed() const { return startupFailed_; }
  // True while the nosepiece's second read is awaited.
  bool nosepieceRetryPending() const { return nosepieceRetryPending_; }

  bool closing() const { return closing_; }
  // The help file the sheets' Help buttons open.
  const std::string& helpFile() const { return app_.helpFilePath(); }
  qzui::ControlView& view() { return view_; }
  CStartupProgressDlg& progress() { return progress_; }
  CMICINIdata& userSettings() { return settings_; }
  CMicSession& session() { return session_; }
  CStandSetupData& setupData() { return setupData_; }
  CMainSetupDlg& mainSetup() { return mainSetup_; }

  InformationDialogHooks* informationDialog() const { return information_.get(); }
  TubeOpticDialogHooks* tubeOpticDialog() const { return tubeOptic_.get(); }
  FluorescenceSheetHooks* fluorescenceSheet() const { return fluorescence_.get(); }
  NosepieceSheetHooks* nosepieceSheet() const { return nosepiece_.get(); }
  StageSheetHooks* stageSheet() const { return stage_.get(); }
  LampSheetHooks* lampSheet() const { return lamp_.get(); }
  TransmittedLightSheetHooks* transmittedLightSheet() const { return transmittedLight_.get(); }
  CondenserSheetHooks* condenserSheet() const { return condenser_.get(); }
  ProcedureSheetHooks* procedureSheet() const { return procedure_.get(); }
  FocusSheetHooks* focusSheet() const { return focus_.get(); }
  TubeSheetHooks* tubeSheet() const { return tube_.get(); }
  AutofocusSheetHooks* autofocusSheet() const { return autofocus_.get(); }

  // The bitmaps control 377 gets on this stand, and the tooltips in the
  // order they are added.
  ButtonBitmapIds TransmittedLightBitmaps() const;
  std::vector<Tooltip> Tooltips() const;

  int autofocusOpen = 0;
  int pollingEnabled = 0;
  int nosepieceMissingCount = 0;
  int lastNosepiecePosition = 0;
  // Shown flags: set by the buttons, cleared by the sheets' close boxes,
  // read by the timer.
  int nosepieceSheetShown = 0;
  int transmittedLightSheetShown = 0;
  int condenserSheetShown = 0;
  int focusSheetShown = 0;
  int stageSheetShown = 0;
  int fluorescenceSheetShown = 0;
  int tubeSheetShown = 0;
  int lampSheetShown = 0;
  int procedureSheetShown = 0;
  int informationDlgShown = 0;

 private:
  // Sets the poll timer going (again); a tick runs OnTimer.
  void StartPollTimer();
  // Clears the polling flag for a box or dialog. From inside the poll
  // timer's call the timer is set anew first: a timer does not fire while
  // its own call runs, and the ticks under the box refresh the Information
  // dialog.
  void ClearPollingFlag();
  // The steps of the polling loop, in their order, and the Information
  // dialog's refresh that ends every tick.
  enum PollStep : std::size_t {
    kPollLamp, kPollFluorescence, kPollStage, kPollFocus, kPollIcTurret, kPollNosepiece,
    kPollTransmittedLight, kPollCondenser, kPollProcedure, kPollTubeOptic, kPollTube,
    kPollInformation, kPollStepCount
  };
  // An error as the episodes compare it (the module only picks the box's
  // caption).
  struct FailureKey {
    std::int32_t errClass, number;
    std::string text;
    friend bool operator==(const FailureKey&, const FailureKey&) = default;
  };
  // The errors one step reported since it last ran without one.
  struct PollEpisode {
    std::vector<FailureKey> errors;
    bool failed = false;  // a failure was reported in the current run
    bool ran = false;     // the step ran in the current tick
    bool action = false;  // a user action's: its first showing of an error is never held back
  };
  // A user action (a notification of a control, a tab chosen, a sheet's
  // close box): an error it reports again is held back until it ends.
  class ActionRun {
   public:
    explicit ActionRun(CTest1Dlg& dlg);
    ~ActionRun();
    ActionRun(const ActionRun&) = delete;
    ActionRun& operator=(const ActionRun&) = delete;

   private:
    CTest1Dlg& dlg_;
    PollEpisode* outer_;
    PollEpisode episode_;
  };
  // The window timers of the sheets and dialogs: each tick of a timer is a
  // run of the timer's episode, as a polling step's is (an error held back
  // while the timer keeps failing with it).
  using TimerKey = std::pair<qzui::WindowId, std::int32_t>;
  class EpisodeTimers : public qzui::Timers {
   public:
    EpisodeTimers(qzui::Timers& timers, CTest1Dlg& dlg) : timers_(timers), dlg_(dlg) {}
    void Set(qzui::WindowId owner, std::int32_t id, std::uint32_t intervalMs, std::function<void()> onTick) override;
    void Kill(qzui::WindowId owner, std::int32_t id) override;

   private:
    qzui::Timers& timers_;
    CTest1Dlg& dlg_;
  };
  void RunTimerTick(const TimerKey& key, const std::function<void()>& tick);
  // A step's run: failures reported meanwhile belong to its episode, which
  // ends when the run had none.
  class StepRun {
   public:
    StepRun(CTest1Dlg& dlg, PollStep step);
    ~StepRun();
    StepRun(const StepRun&) = delete;
    StepRun& operator=(const StepRun&) = delete;

   private:
    CTest1Dlg& dlg_;
    PollEpisode* outer_;
  };
  // Dialog work inside a step (the nosepiece dialogs, the autofocus run):
  // its failures are shown as any other.
  class OutsideStep {
   public:
    explicit OutsideStep(CTest1Dlg& dlg) : dlg_(dlg), outer_(dlg.activeEpisode_) {
      dlg_.activeEpisode_ = nullptr;
      dlg_.session_.polledNosepiecePosition.reset();
    }
    ~OutsideStep() { dlg_.activeEpisode_ = outer_; }
    OutsideStep(const OutsideStep&) = delete;
    OutsideStep& operator=(const OutsideStep&) = delete;

   private:
    CTest1Dlg& dlg_;
    PollEpisode* outer_;
  };
  struct NosepieceChanges {
    std::int32_t position = 0, immersion = 0, identity = 0;
  };

  // Start-up.
  // The start-up failed: the box (reason, or the logical microscope's
  // message 109) unless the failure has been shown already, then the
  // program ends with status 1.
  int StartUp();
  int FailStartup(const std::string& reason = std::string(), bool showBox = true);
  std::string NoComponentsText();
  SheetLinks Links(bool withSetupData);
  void BuildMainSetupDialog();
  void BuildInformationDialog();
  void BuildSheets();
  void BuildNosepieceSheet();
  void AttachButtons();
  void AddTooltips();
  bool UsesInvertedStandSheets();

  // Polling steps, from the given one on; false when the tick ended early
  // (closing, or waiting for the nosepiece's second read).
  bool PollComponents(std::size_t firstStep);
  void PollLamp();
  void PollFluorescence();
  void PollStage();
  void PollFocus();
  void PollIcTurret();
  void PollNosepiece();
  void FinishNosepiecePoll(const NosepieceChanges& changes, std::int32_t position, std::uint32_t err);
  // TurGetID; nullopt when the read failed (reported, and read again at the
  // next poll).
  std::optional<std::int32_t> ReadNosepieceIdentity();
  void OnNosepiecePositionChanged();
  void PollTransmittedLight();
  void PollCondenser();
  void PollProcedureSheet();
  void PollTubeOptic();
  void PollTube();
  void RefreshInformationOnTick();
  // Around a whole tick: the episodes of the steps that did not run end.
  void BeginTick();
  void EndTick();
  // Magnification class of the objective in the current nosepiece position.
  int CurrentObjectiveMagnification();

  void OnCommand(const qzui::Notification& n);
  // Hides the sheet and keeps it until the dialog ends.
  template <class Sheet>
  void Retire(std::unique_ptr<Sheet>& sheet) {
    if (sheet == nullptr) return;
    sheet->Hide();
    retired_.push_back(std::move(sheet));
  }
  void ForgetHandles();
  // Leaves every shown sheet as its close box does; false when a page kept
  // its sheet shown.
  bool LeaveSheets();
  void ShowBox(std::int32_t textId, std::int32_t captionId, qzui::MessageModality modality);

  // What the start-up reads, each datum once; every call goes through it.
  StartupReadCopy readCopy_;
  qzui::Services& ui_;
  MainDialogHost& host_;
  SheetFactory& factory_;
  const CTest1App& app_;
  InvertedStandObjects inverted_;

  qzui::ControlView view_;
  // The services of the connection and so of every sheet: the program's,
  // with the window timers run as episodes.
  EpisodeTimers sheetTimers_;
  qzui::Services sheetUi_;
  CStartupProgressDlg progress_;
  CMICINIdata settings_;
  CMicSession session_;
  qz::KyrApi& kyr_;  // the connection's facade, which watches the line
  CStandSetupData setupData_;
  std::unique_ptr<InformationDialogHooks> information_;
  CMainSetupDlg mainSetup_;
  std::unique_ptr<TubeOpticDialogHooks> tubeOptic_;
  std::unique_ptr<FluorescenceSheetHooks> fluorescence_;
  std::unique_ptr<NosepieceSheetHooks> nosepiece_;
  std::unique_ptr<StageSheetHooks> stage_;
  std::unique_ptr<LampSheetHooks> lamp_;
  std::unique_ptr<TransmittedLightSheetHooks> transmittedLight_;
  std::unique_ptr<CondenserSheetHooks> condenser_;
  std::unique_ptr<ProcedureSheetHooks> procedure_;
  std::unique_ptr<FocusSheetHooks> focus_;
  std::unique_ptr<TubeSheetHooks> tube_;
  std::unique_ptr<AutofocusSheetHooks> autofocus_;
  // Sheets dropped by the shutdown or a nosepiece exchange, freed with the
  // dialog in the order they were dropped.
  std::vector<std::unique_ptr<LinkedWindow>> retired_;
  bool timerSet_ = false;
  int pollCallDepth_ = 0;  // calls of the poll timer running (a box open from one)
  bool closing_ = false;
  bool leavingSheets_ = false;  // the shutdown leaves the shown sheets
  bool forcedClose_ = false;    // CloseMainWindow: the program ends whatever a page keeps
  bool startupFailed_ = false;
  bool actionScopeSet_ = false;
  std::array<PollEpisode, kPollStepCount> episodes_{};
  std::map<TimerKey, PollEpisode> timerEpisodes_;
  std::vector<const PollEpisode*> actionEpisodes_;  // the user actions running, outermost first
  PollEpisode* activeEpisode_ = nullptr;
  bool nosepieceRetryPending_ = false;
  bool nosepieceIdentityUnread_ = false;  // the last identity read failed
  NosepieceChanges pendingChanges_;
};

// The help topic context of the main dialog's help file (no file without a
// main dialog); nothing without a session.
void ShowSheetHelp(const SheetLinks& links, std::int32_t context);

}  // namespace pelvoran
