// CMicSession: the control program's one connection to the logical
// microscope. Opens it, identifies stand, tube and stage, holds the component
// handles and the capabilities the pages test, and reports every library
// failure the one way (ReportKyrError). AckModeBracket wraps stand commands
// so that they run with the stand's acknowledge on and leave the mode as
// found.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "app_common/kyr_api/ack_mode_bracket.h"
#include "app_common/kyr_api/kyr_api.h"
#include "app_common/kyr_api/kyr_call.h"
#include "app_common/kyr_api/line_watch.h"
#include "app_common/setup_data/stand_types.h"
#include "app_common/ui/services.h"

namespace pelvoran {

// The start-up progress window as the connection uses it.
class StartupProgress {
 public:
  virtual ~StartupProgress() = default;
  virtual void ShowMessage(const std::string& text) = 0;  // also advances the bar by one
  virtual void SetBar(int position) = 0;
  virtual void ShowMicroscopeLine(const std::string& standName) = 0;
  virtual void Hide() = 0;
  virtual void Show() = 0;
};

// The main dialog's polling-enabled flag.
class PollingSwitch {
 public:
  virtual ~PollingSwitch() = default;
  virtual void SetPollingEnabled(bool enabled) = 0;
};

// Decides whether a failure the reporter is about to show is shown; the
// main dialog's polling loop lets a failing read through once, not on
// every tick.
class ReportGate {
 public:
  virtual ~ReportGate() = default;
  virtual bool Admit(const ErrorRecord& record) = 0;
};

// Modal windows the connection opens.
class ConnectionDialogs {
 public:
  virtual ~ConnectionDialogs() = default;
  // The warning that the stage controller's origin DIP switches are wrong.
  virtual void ShowStageDipSwitchWarning() = 0;
};

// Stand type code of a configured stand name; firmware() is asked only for
// "OSKA" names.
int StandTypeCode(const std::string& standName, const std::function<std::string()>& firmware);
int StageTypeCode(const std::string& stageDescription, int standType);
int TubeTypeCode(const std::string& tubeDescription, bool automaticFunctions);
// String id of the error box caption for a record's module.
std::int32_t ModuleCaptionId(std::int32_t module);

class CMicSession {
 public:
  CMicSession(qz::KyrApi& kyr, qzui::Services& ui, ConnectionDialogs& dialogs);
  CMicSession(const CMicSession&) = delete;
  CMicSession& operator=(const CMicSession&) = delete;

  void SetProgressWindow(StartupProgress* progress) { progress_ = progress; }
  void SetPollingSwitch(PollingSwitch* polling) { polling_ = polling; }
  void SetReportGate(ReportGate* gate) { gate_ = gate; }

  // 1 when the logical microscope is open (single components may be absent).
  int Open();
  int ReopenTurret();
  void IdentifyStand();
  int ReadCapabilities();
  int InitStage();
  int InitStageSimple();

  // Fetches the process's last error and shows it under the module's
  // caption (unless the report gate holds it back); call it right after
  // the failing call.
  int ReportKyrError();
  // The same for a call that served one component (type id module; 0: the
  // record's module): shown under that component's caption.
  int ReportKyrErrorOf(std::int32_t module);
  // ReportKyrError when err is set; true when it was.
  bool ReportIfFailed(std::uint32_t err);
  // The process's last error, fetched now to be shown later (ShowError),
  // after what must come first (a change put back before its box).
  ErrorRecord TakeLastError();
  // ReportKyrError of a record fetched before.
  int ShowError(const ErrorRecord& record) { return Report(record, 0, false); }
  // For a read of what the stand may not have: a function the component
  // does not offer is no fault and shows nothing (true); another failure is
  // reported (false), as is nothing when err is clear.
  bool FunctionMissing(std::uint32_t err);
  // The last error fetched by ReportKyrError came from a line on which the
  // stand no longer answers (port error, time-out, no connection).
  bool LastErrorWasLineLost() const { return lastErrorLineLost_; }
  // ... was a reply lost or garbled (which the next read may well get), or
  // one of a run of them on its component after which its line is silent.
  bool LastErrorWasLineFault() const { return line_.LastFailureWasLineFault(); }
  bool LastErrorWasSilence() const { return line_.LastFailureWasSilence(); }
  // The silence of the line told (a box showed it) until it answers again.
  bool SilenceTold() const { return line_.SilenceTold(); }
  // A failed Open showed its box ("Connection to the stand").
  bool FailedOpenShown() const { return failedOpenShown_; }
  // Drops the process's last error after a failure left unreported, so
  // that a later report does not show it under another component.
  void DiscardLastError();
  // Calls of the facade, each with its own flag and a failure reported by
  // ReportKyrError right after it.
  qz::KyrCaller& call() { return call_; }

  // Whether the kit configures the component slot ("Tubeoptic", ...): a
  // slot without a handle that is configured failed to open.
  bool IsConfigured(const std::string& slot) const { return unconfiguredSlots.count(slot) == 0; }

  // The logical microscope gave a handle of at least one component.
  bool HasComponents() const;
  int IsMotorizedStand() const;
  int IsGeneration2Stand() const;
  int IsKev2Stand() const { return standType == qzsetup::kStandKev2; }
  int IsUjo2Stand() const { return standType == qzsetup::kStandUjo2; }
  int IsHu2Stand() const { return standType == qzsetup::kStandHu2; }
  int IsPeFamilyStand() const { return standType == qzsetup::kStandPe || standType == qzsetup::kStandPej; }
  int IsPeStand() const { return standType == qzsetup::kStandPe; }
  int IsPejStand() const { return standType == qzsetup::kStandPej; }
  int IsPgyvStand() const { return standType == qzsetup::kStandGyv; }
  int IsPeFamilyOrPgyvStand() const { return IsPeFamilyStand() || IsPgyvStand(); }
  int IsKev2OrHu2Stand() const { return standType == qzsetup::kStandKev2 || standType == qzsetup::kStandHu2; }
  int IsKev2OrUjo2Stand() const { return standType == qzsetup::kStandKev2 || standType == qzsetup::kStandUjo2; }
  int IsDawStage() const { return stageType == 122; }
  int IsMotorizedGyvTube() const { return tubeCode == 102; }
  int IsMotorizedGyvWoxTube() const { return tubeCode == 103; }
  int HasMotorizedPortSwitcher() const { return motorizedPortSwitcher; }

  // The facade every call of the program goes through (it watches the line).
  qz::KyrApi& kyr() { return kyr_; }
  qzui::Services& ui() { return ui_; }

  KyrHandle* stand = nullptr;
  TurHandle* turret = nullptr;
  ZdrHandle* focus = nullptr;
  StgHandle* stage = nullptr;
  LmpHandle* lamp1 = nullptr;
  LmpHandle* lamp2 = nullptr;
  LenHandle* lens = nullptr;
  TubHandle* tube = nullptr;
  TopHandle* tubeOptic = nullptr;
  TrdHandle* transmittedLight = nullptr;
  FloHandle* fluorescence = nullptr;
  IctHandle* icTurret = nullptr;

  // The slots the kit does not configure, found when the handles were asked.
  std::set<std::string> unconfiguredSlots;
  std::string standName;
  int standType = 0;
  int ledLamp = 0;
  int nosepieceId = 0;
  int stageSpeed = 0;
  int selectedFilterCube = 0;
  int fluorescencePositions = 0;
  int advancedFilterNaming = 0;
  std::string tubeDescription;
  int tubeCode = 0;
  int stageHardwareMode = 0;
  // The stage's travel in its position unit, as its unit tables give it
  // (their logical limits before the program sets its own): low and high
  // corner; all 0 when unknown.
  int stageTravelLowX = 0, stageTravelLowY = 0, stageTravelHighX = 0, stageTravelHighY = 0;
  std::string stageDescription;
  int stageType = 0;
  int zUpperLimit = 0;
  int zLowerLimit = 0;
  int motorizedPortSwitcher = 0;
  // The nosepiece position the main dialog's polling read in the tick that
  // runs now: the refreshes it calls afterwards take it from here rather
  // than ask the stand again. Empty outside a tick, before that read, and
  // once dialog work in the tick may have changed the nosepiece.
  std::optional<std::int32_t> polledNosepiecePosition;

  static constexpr std::int32_t kStageNormalTimeout = 40000;

 private:
  template <class Handle>
  Handle* ComponentHandle(const char* slot, std::int32_t messageId, std::uint32_t& err);
  void ShowProgressMessage(std::int32_t id);
  void PrepareNosepiece();
  std::uint32_t PrepareFocus();
  void AdjustSpeedToFactors();
  void AskToLowerFocus();
  bool RunReferenceRun();
  void CheckStoredRanges(std::int32_t rangeX, std::int32_t rangeY);
  void ReadStageTravel();
  // ReportKyrError under the caption of that component (0: the record's
  // module); a failed open of the logical microscope is said as every
  // program says it (failed_open.h).
  int Report(std::int32_t captionModule, bool failedOpen);
  int Report(const ErrorRecord& record, std::int32_t captionModule, bool failedOpen);

  qz::LineWatchKyrApi line_;
  qz::KyrApi& kyr_ = line_;
  qzui::Services& ui_;
  ConnectionDialogs& dialogs_;
  qz::KyrCaller call_{kyr_, [this] { ReportKyrError(); }};
  StartupProgress* progress_ = nullptr;
  PollingSwitch* polling_ = nullptr;
  ReportGate* gate_ = nullptr;
  bool lastErrorLineLost_ = false;
  bool lastErrorNotConfigured_ = false;
  bool failedOpenShown_ = false;
};

// The acknowledge bracket on the connection's stand, failures reported by
// the connection (a mode that could not be read is neither reported nor
// restored).
class AckModeBracket : public qz::AckModeBracket {
 public:
  explicit AckModeBracket(CMicSession& session, std::int32_t mode = 1);
};

}  // namespace pelvoran
