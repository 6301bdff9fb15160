// The main dialog's polling loop and its nosepiece recovery.
#include <algorithm>
#include <array>
#include <cstring>

#include "control/control_strings.h"
#include "control/shell/main_dialog.h"
#include "control/shell/polling.h"

namespace pelvoran {

namespace {

// A change flag: 1 changed at the stand, 2 set by a program.
bool Changed(std::int32_t flag) { return flag == 1 || flag == 2; }

}  // namespace

// ---- Failures shown once per episode --------------------------------------------

CTest1Dlg::StepRun::StepRun(CTest1Dlg& dlg, PollStep step) : dlg_(dlg), outer_(dlg.activeEpisode_) {
  // The errors list stays as the step's previous run left it, because Admit needs it to recognise
  // a repeat; only the failed mark starts afresh. Setting ran tells EndTick that the step took
  // part in this tick.
  dlg_.activeEpisode_ = &dlg_.episodes_[step];
  dlg_.activeEpisode_->failed = false;
  dlg_.activeEpisode_->ran = true;
}

// A run that ends without a failure closes the episode: its errors are forgotten, so the same
// error is shown again if it returns later. Runs nest, and each must end before the one around it,
// since this reads activeEpisode_ as its own and then puts the outer one back.
CTest1Dlg::StepRun::~StepRun() {
  if (!dlg_.activeEpisode_->failed) dlg_.activeEpisode_->errors.clear();
  dlg_.activeEpisode_ = outer_;
}

// The episode of a user action lives inside this object and is gone with it. Its address goes into
// actionEpisodes_, so that a poll or timer tick running during the action can see which errors the
// action has already shown.
CTest1Dlg::ActionRun::ActionRun(CTest1Dlg& dlg) : dlg_(dlg), outer_(dlg.activeEpisode_) {
  episode_.action = true;
  dlg_.activeEpisode_ = &episode_;
  dlg_.actionEpisodes_.push_back(&episode_);
}

// pop_back takes off the newest entry, so action runs have to end in the reverse order of their
// start.
CTest1Dlg::ActionRun::~ActionRun() {
  dlg_.actionEpisodes_.pop_back();
  dlg_.activeEpisode_ = outer_;
}

// Wraps the caller's tick so that it runs through RunTimerTick under an episode of its own. The
// key is window and id together: the same id used by two windows gives two separate episodes.
void CTest1Dlg::EpisodeTimers::Set(qzui::WindowId owner, std::int32_t id, std::uint32_t intervalMs,
                                   std::function<void()> onTick) {
  timers_.Set(owner, id, intervalMs,
              [this, key = TimerKey{owner, id}, tick = std::move(onTick)] { dlg_.RunTimerTick(key, tick); });
}

// The episode goes with the timer, so a timer set again under the same key starts with no
// remembered errors. A tick that kills its own timer erases the episode it is running in, which is
// why RunTimerTick looks the key up again.
void CTest1Dlg::EpisodeTimers::Kill(qzui::WindowId owner, std::int32_t id) {
  timers_.Kill(owner, id);
  dlg_.timerEpisodes_.erase({owner, id});
}

void CTest1Dlg::RunTimerTick(const TimerKey& key, const std::function<void()>& tick) {
  PollEpisode* const outer = activeEpisode_;
  // The first tick of a timer creates its entry here; later ticks find the errors of the tick
  // before.
  PollEpisode& episode = timerEpisodes_[key];
  episode.failed = false;
  activeEpisode_ = &episode;
  tick();
  // The tick may have killed its own timer (and so its episode).
  const auto it = timerEpisodes_.find(key);
  if (it != timerEpisodes_.end() && !it->second.failed) it->second.errors.clear();
  activeEpisode_ = outer;
}

// An error is shown once per episode: a polling step's or a timer's is held
// back while any polling step, timer or user action that showed it keeps
// failing, and a reply lost or garbled until the line stays silent; a user
// action shows each error once.
bool CTest1Dlg::Admit(const ErrorRecord& record) {
  // Outside any step, timer tick or user action there is no episode to compare with, so the error
  // is shown.
  if (activeEpisode_ == nullptr) return true;
  // Marked before the decision to show or hold back: a held-back error must also keep the errors
  // list from being cleared when the run ends, or it would be shown at every second poll.
  activeEpisode_->failed = true;
  // A reply lost or garbled is read again by the next poll; a line that
  // stays silent is said once, until it answers again.
  if (!activeEpisode_->action && session_.LastErrorWasLineFault())
    return session_.LastErrorWasSilence() && !session_.SilenceTold();
  // Two failures are the same when class, number and text all agree. strnlen stops at the size of
  // the array, so a text that fills it without a closing zero is not read past its end.
  FailureKey key{record.errClass, record.number, std::string(record.text, strnlen(record.text, sizeof(record.text)))};
  const auto holds = [&key](const PollEpisode& e) {
    return std::find(e.errors.begin(), e.errors.end(), key) != e.errors.end();
  };
  // A user action compares with its own list alone, so it shows an error even if a poll showed it
  // before. A polling step or timer also searches the lists of all the others. Example: the lamp
  // step fails alike in ticks 1 and 2 and succeeds in tick 3: shown in tick 1, held back in tick
  // 2, and shown anew if it fails in tick 4.
  bool shownBefore = holds(*activeEpisode_);
  if (!activeEpisode_->action) {
    shownBefore = shownBefore || std::any_of(episodes_.begin(), episodes_.end(), holds) ||
                  std::any_of(timerEpisodes_.begin(), timerEpisodes_.end(),
                              [&](const auto& entry) { return holds(entry.second); }) ||
                  std::any_of(actionEpisodes_.begin(), actionEpisodes_.end(),
                              [&](const PollEpisode* e) { return holds(*e); });
  }
  // The error is noted here even when another episode showed it, so it stays held back after that
  // other episode ends. The key is moved away, so holds must not be called after this line.
  if (!holds(*activeEpisode_)) activeEpisode_->errors.push_back(std::move(key));
  return !shownBefore;
}

// Starts the bookkeeping of one tick. The nosepiece position that FinishNosepiecePoll stores is
// valid within a single tick, so it is dropped here and again in EndTick.
void CTest1Dlg::BeginTick() {
  for (PollEpisode& e : episodes_) e.ran = false;
  session_.polledNosepiecePosition.reset();
}

// A step that did not run, for instance because its sheet was closed, forgets its errors, so they
// are shown again once it is polled and fails. This must come after the last step of the tick; a
// tick waiting for the nosepiece's second read gets here from OnNosepieceRetry.
void CTest1Dlg::EndTick() {
  for (PollEpisode& e : episodes_)
    if (!e.ran) e.errors.clear();
  session_.polledNosepiecePosition.reset();
}

// ---- The loop --------------------------------------------------------------------

void CTest1Dlg::StartPollTimer() {
  // pollCallDepth_ is above 0 while OnTimer is on the call stack. ClearPollingFlag uses it to tell
  // a call from inside a tick from one made elsewhere.
  ui_.timers.Set(kMainDialogWindow, kPollTimerId, kPollIntervalMs, [this] {
    ++pollCallDepth_;
    OnTimer();
    --pollCallDepth_;
  });
  timerSet_ = true;
}

// Switches the component polling off; ticks that still come only refresh the information dialog.
// Called from inside a tick, it also sets the poll timer anew, before its caller goes on to a
// message box or a focus run.
void CTest1Dlg::ClearPollingFlag() {
  pollingEnabled = 0;
  if (pollCallDepth_ > 0 && timerSet_ && !closing_) StartPollTimer();
}

void CTest1Dlg::OnTimer() {
  // While the nosepiece's second read is awaited the tick is not over yet.
  if (g_bSuspendPolling != 0 || closing_ || nosepieceRetryPending_) return;
  // This path skips BeginTick and EndTick, so the steps that are paused keep their remembered
  // errors.
  if (pollingEnabled == 0) return RefreshInformationOnTick();
  BeginTick();
  // False means that the dialog is closing or the nosepiece waits for its second read. In the
  // second case OnNosepieceRetry does the remaining steps, the refresh and EndTick.
  if (!PollComponents(kPollLamp)) return;
  RefreshInformationOnTick();
  EndTick();
}

void CTest1Dlg::RefreshInformationOnTick() {
  if (closing_ || information_ == nullptr || !information_->HasWindow()) return;
  StepRun run(*this, kPollInformation);
  UpdateInformationDlg();
}

// Runs the steps from firstStep to the end of the table. The table has to follow the order of the
// PollStep values, because OnNosepieceRetry resumes at kPollNosepiece + 1. Its size is
// kPollInformation: a step added to the enumeration before that value but not listed here would
// leave a null pointer that the loop calls.
bool CTest1Dlg::PollComponents(std::size_t firstStep) {
  using Step = void (CTest1Dlg::*)();
  static constexpr std::array<Step, kPollInformation> kSteps = {
      &CTest1Dlg::PollLamp,       &CTest1Dlg::PollFluorescence,     &CTest1Dlg::PollStage,
      &CTest1Dlg::PollFocus,      &CTest1Dlg::PollIcTurret,         &CTest1Dlg::PollNosepiece,
      &CTest1Dlg::PollTransmittedLight, &CTest1Dlg::PollCondenser, &CTest1Dlg::PollProcedureSheet,
      &CTest1Dlg::PollTubeOptic,  &CTest1Dlg::PollTube,
  };
  for (auto step = kSteps.begin() + static_cast<std::ptrdiff_t>(firstStep); step < kSteps.end(); ++step) {
    (this->*(*step))();
    // A step can show a box or start the nosepiece's wait, so both conditions are tested after
    // each one and not just once before the loop.
    if (closing_ || nosepieceRetryPending_) return false;
  }
  return true;
}

void CTest1Dlg::PollLamp() {
  if (lampSheetShown == 0 || lamp_ == nullptr || session_.lamp1 == nullptr) return;
  // Made only after the guards above: a step that returns there keeps ran at false, and EndTick
  // then clears its errors. The other steps that create their run behind guards rely on the same
  // order.
  StepRun run(*this, kPollLamp);
  std::int32_t flag = 0;
  std::uint32_t err = 0;
  kyr_.LmpGetChg(session_.lamp1, &flag, &err);
  if (session_.ReportIfFailed(err)) return;
  if (Changed(flag)) lamp_->OnLampChanged();
}

void CTest1Dlg::PollFluorescence() {
  if (session_.fluorescence == nullptr || fluorescenceSheetShown == 0 || fluorescence_ == nullptr) return;
  StepRun run(*this, kPollFluorescence);
  CStandTimeoutGuard guard(kyr_, session_.stand, kFluorescencePollTimeoutMs);
  std::int32_t cube = 0;
  std::int32_t shutter = 0;
  std::uint32_t err = 0;
  kyr_.FloGetChg(session_.fluorescence, &cube, &shutter, &err);
  // With a motorized stand a failed read ends the step without a report; with other stands it is
  // reported first.
  if (err != 0) {
    if (!session_.IsMotorizedStand()) session_.ReportKyrError();
    return;
  }
  const int positions = session_.fluorescencePositions;
  // A position count below 1 is handled like 4. Any other count except 8, say 6, updates neither
  // kind of display.
  const bool fourPositions = positions == 4 || positions < 1;
  const bool eightPositions = positions == 8;
  if (Changed(cube)) {
    if (fourPositions) fluorescence_->OnFluoChanged(cube == 1 ? 4 : 1);
    if (eightPositions) fluorescence_->OnFluo8Changed(3);
  }
  // The cube update may have closed the dialog or removed the sheet, so both are tested again
  // before the shutter is handled.
  if (closing_ || fluorescence_ == nullptr) return;
  if (Changed(shutter)) {
    if (fourPositions) fluorescence_->OnFluoChanged(2);
    if (eightPositions) fluorescence_->OnFluo8Changed(3);
  }
}

// Gives 0 for no turret, a failed read or a hole outside the objective list, so callers test for a
// value above 0. Holes count from 1 and the list from 0: hole 3 reads objectives[2], and with six
// objectives hole 7 gives 0.
int CTest1Dlg::CurrentObjectiveMagnification() {
  if (session_.turret == nullptr) return 0;
  std::uint32_t err = 0;
  const std::int32_t hole = kyr_.TurGetPos(session_.turret, &err);
  if (err != 0) session_.DiscardLastError();
  if (err != 0 || hole < 1 || hole > static_cast<int>(setupData_.objectives.size())) return 0;
  return setupData_.objectives[static_cast<std::size_t>(hole - 1)].mag;
}

void CTest1Dlg::PollStage() {
  if (session_.stage == nullptr || stage_ == nullptr) return;
  StepRun run(*this, kPollStage);
  // With the stage sheet hidden, the position is still followed if an open autofocus is to run
  // after stage moves and the current objective has a magnification. That test stands last because
  // it reads the turret from the stand.
  if (stageSheetShown != 0) {
    stage_->UpdateMapPosition();
  } else if (autofocusOpen != 0 && settings_.autofocusAfterStageMove == 1 && CurrentObjectiveMagnification() > 0) {
    stage_->UpdateMapPosition();
  }
}

void CTest1Dlg::PollFocus() {
  // g_bSuspendPolling is tested again although OnTimer has done so, because an earlier step of the
  // same tick may have changed it.
  if (session_.focus == nullptr || focus_ == nullptr || focusSheetShown == 0 || g_bSuspendPolling != 0) return;
  StepRun run(*this, kPollFocus);
  std::uint32_t err = 0;
  const std::int32_t hardwareError = kyr_.ZdrGetHrdwError(session_.focus, &err);
  if (err != 0) session_.DiscardLastError();
  // The hardware error counts only if its own read succeeded. The thresholds are redrawn here
  // whether or not a change flag is set.
  if (err == 0 && (hardwareError == 808 || hardwareError == 809 || hardwareError == 801))
    focus_->UpdateThresholdControls();
  if (closing_ || focus_ == nullptr || focusSheetShown == 0) return;
  std::int32_t position = 0, upper = 0, lower = 0, stepWidth = 0;
  err = 0;
  kyr_.ZdrGetChg(session_.focus, &position, &upper, &lower, &stepWidth, &err);
  if (err != 0) return session_.DiscardLastError();
  if (Changed(position)) {
    focus_->UpdatePosition(0);
    // The step width is put back only as the objective holds it: one that
    // could not be read is not written.
    if (session_.IsMotorizedStand() && focus_->LoadStepWidth() && !closing_ && focus_ != nullptr)
      focus_->ApplyStepWidth();
  }
  if (Changed(stepWidth)) focus_->LoadStepWidth();
  if (Changed(upper) || Changed(lower)) focus_->UpdateThresholdControls();
}

void CTest1Dlg::PollIcTurret() {
  if (session_.icTurret == nullptr) return;
  StepRun run(*this, kPollIcTurret);
  std::int32_t flag = 0;
  std::uint32_t err = 0;
  kyr_.IctGetChg(session_.icTurret, &flag, &err);
  if (err != 0) return session_.DiscardLastError();
  if (!Changed(flag) || nosepiece_ == nullptr) return;
  nosepiece_->ShowIcPrismForObjective();
  // ShowIcPrismForObjective may end with the dialog closing or the sheet gone, hence the second
  // test.
  if (!closing_ && nosepiece_ != nullptr) nosepiece_->OnIcTurretChanged();
}

// Makes no StepRun itself: FinishNosepiecePoll does so, for the first read and for the delayed one
// alike. A failed read of the change flags is dropped, and the position read decides how the poll
// goes on.
void CTest1Dlg::PollNosepiece() {
  if (session_.turret == nullptr) return;
  NosepieceChanges changes;
  std::uint32_t err = 0;
  kyr_.TurGetChg(session_.turret, &changes.position, &changes.immersion, &changes.identity, &err);
  if (err != 0) session_.DiscardLastError();
  err = 0;
  const std::int32_t position = kyr_.TurGetPos(session_.turret, &err);
  // Only an error together with no usable position is worth a second read. An error with a
  // position of 1 or more goes on to FinishNosepiecePoll and is reported there.
  if (err != 0 && position < 1) {
    session_.DiscardLastError();
    // The second read comes 2 s later from a timer; the rest of the tick
    // waits for it, the window does not.
    pendingChanges_ = changes;
    // From here on OnTimer returns at once and PollComponents stops, until OnNosepieceRetry clears
    // the flag.
    nosepieceRetryPending_ = true;
    ui_.timers.Set(kMainDialogWindow, kNosepieceRetryTimerId, kNosepieceRetryMs, [this] { OnNosepieceRetry(); });
    return;
  }
  FinishNosepiecePoll(changes, position, err);
}

void CTest1Dlg::OnNosepieceRetry() {
  // The second read is wanted once, so the timer is stopped before anything else.
  ui_.timers.Kill(kMainDialogWindow, kNosepieceRetryTimerId);
  if (!nosepieceRetryPending_) return;
  // Has to be cleared before the steps go on: PollComponents would otherwise stop after its first
  // step, and OnTimer would skip the ticks to come.
  nosepieceRetryPending_ = false;
  // Polling stopped meanwhile (a box or dialog is up, a focus command runs,
  // the nosepiece is gone): the rest of this tick is dropped.
  if (closing_ || g_bSuspendPolling != 0 || pollingEnabled == 0 || session_.turret == nullptr) return;
  std::uint32_t err = 0;
  const std::int32_t position = kyr_.TurGetPos(session_.turret, &err);
  // Uses the change flags saved by the first read. A failure now is final for this tick: it is
  // reported, and no third read follows.
  FinishNosepiecePoll(pendingChanges_, position, err);
  if (closing_ || !PollComponents(kPollNosepiece + 1)) return;
  RefreshInformationOnTick();
  EndTick();
}

// Evaluates one nosepiece poll: first the report of a failed read, then the count of missing
// positions, then the changes. After every call that may show a box closing_ is tested, because
// the user can close the dialog meanwhile.
void CTest1Dlg::FinishNosepiecePoll(const NosepieceChanges& changes, std::int32_t position, std::uint32_t err) {
  StepRun run(*this, kPollNosepiece);
  if (err == 0) session_.polledNosepiecePosition = position;
  const bool reported = err != 0;
  if (reported) {
    session_.ReportKyrError();
    if (closing_) return;
  }
  // A reply lost or garbled, or a stand that no longer answers at all, is
  // no nosepiece lost.
  if (reported && session_.LastErrorWasLineFault()) {
    nosepieceMissingCount = 0;
  } else if (position < 1) {
    ++nosepieceMissingCount;
    // Each poll without a position adds one, and the recovery starts when the count exceeds the
    // limit: with a limit of 3 it would be the fourth such poll. A single bad reading therefore
    // brings up no box.
    if (nosepieceMissingCount > kNosepieceMissingLimit) {
      SuspendPolling();
      OnNosepieceMissing();
      if (closing_) return;
      ResumePolling();
      nosepieceMissingCount = 0;
    }
  }
  if (err == 0) {
    // Besides the flag, a position that returns after missing polls or differs from the last one
    // counts as a move. With last position 2, reading 3 is a move even if the flag is 0; reading 0
    // is stored below but updates nothing.
    const bool moved = Changed(changes.position) || (nosepieceMissingCount > 0 && position > 0) ||
                       position != lastNosepiecePosition;
    if (moved && position > 0) {
      OnNosepiecePositionChanged();
      if (closing_) return;
    }
    if (Changed(changes.immersion) && nosepiece_ != nullptr) {
      nosepiece_->OnImmDryModeChanged(changes.immersion);
      if (closing_) return;
    }
    // An identity that could not be read is asked for again at the next
    // poll: a failed read is no identity 0.
    if ((Changed(changes.identity) || nosepieceIdentityUnread_) && session_.turret != nullptr) {
      const std::optional<std::int32_t> identity = ReadNosepieceIdentity();
      if (closing_) return;
      // An empty optional does not equal 0, so a failed read does not start the recovery.
      if (identity == 0) {
        SuspendPolling();
        OnNosepieceMissing();
        if (closing_) return;
        ResumePolling();
      }
    }
    // A failed read leaves the last position: the next one that reads is no
    // change of the nosepiece.
    lastNosepiecePosition = position;
  }
}

// The caller must have checked that the turret exists. Every read sets or clears
// nosepieceIdentityUnread_, so one success ends the repeated asking in FinishNosepiecePoll.
std::optional<std::int32_t> CTest1Dlg::ReadNosepieceIdentity() {
  std::uint32_t err = 0;
  const std::int32_t identity = kyr_.TurGetID(session_.turret, &err);
  nosepieceIdentityUnread_ = session_.ReportIfFailed(err);
  if (nosepieceIdentityUnread_) return std::nullopt;
  return identity;
}

void CTest1Dlg::OnNosepiecePositionChanged() {
  if (nosepiece_ != nullptr) {
    nosepiece_->OnNosepieceChanged();
    if (closing_) return;
    if (nosepiece_ != nullptr && nosepiece_->IsSetupPageActive()) nosepiece_->OnSetupNosepieceChanged();
    if (closing_) return;
  }
  if (session_.transmittedLight != nullptr && transmittedLight_ != nullptr && transmittedLightSheetShown != 0)
    transmittedLight_->OnTrdChanged(4);
  if (information_ != nullptr && informationDlgShown != 0) information_->UpdateValues();
  nosepieceMissingCount = 0;
  // The autofocus comes last, after the sheets show the new objective, and runs only if
  // UpdateAutofocusButtons returns true.
  if (autofocusOpen != 0 && autofocus_ != nullptr && autofocus_->UpdateAutofocusButtons()) {
    RunAutofocusAfterObjectiveChange();
    if (closing_) return;
    if (autofocus_ != nullptr && autofocus_->IsSetupPageActive()) autofocus_->ShowRangesForObjective();
  }
}

void CTest1Dlg::PollTransmittedLight() {
  if (session_.transmittedLight == nullptr || transmittedLightSheetShown == 0 || transmittedLight_ == nullptr)
    return;
  StepRun run(*this, kPollTransmittedLight);
  // This update is made at every poll, without a change flag; the flags read below add theirs to
  // it.
  transmittedLight_->OnTrdChanged(3);
  if (closing_) return;
  std::int32_t aperture = 0, field = 0, topLens = 0;
  std::uint32_t err = 0;
  kyr_.TrdGetChg(session_.transmittedLight, &aperture, &field, &topLens, &err);
  if (session_.ReportIfFailed(err) || closing_ || transmittedLight_ == nullptr) return;
  if (Changed(aperture)) transmittedLight_->OnTrdChanged(1);
  if (Changed(field)) transmittedLight_->OnTrdChanged(2);
  if (Changed(topLens)) transmittedLight_->OnTrdChanged(3);
}

void CTest1Dlg::PollCondenser() {
  if (session_.transmittedLight == nullptr || !session_.IsUjo2Stand() || condenserSheetShown == 0 ||
      condenser_ == nullptr)
    return;
  StepRun run(*this, kPollCondenser);
  for (int page = 1; page <= 3 && !closing_ && condenser_ != nullptr; ++page) {
    if (!condenser_->IsActivePage(page)) continue;
    if (inverted_.condenserSettings != nullptr) inverted_.condenserSettings->WriteDebugReport();
    condenser_->UpdateComponent(page);
  }
}

void CTest1Dlg::PollProcedureSheet() {
  if (session_.transmittedLight == nullptr || !session_.IsUjo2Stand() || procedure_ == nullptr) return;
  StepRun run(*this, kPollProcedure);
  if (procedureSheetShown == 0) {
    // Repeated at each tick while the sheet is hidden, just as the start below is repeated while
    // it is shown, so the timer follows the sheet without a record of its last state.
    procedure_->StopRefreshTimer();
    return;
  }
  procedure_->StartRefreshTimer();
  for (int tab = 1; tab <= 4; ++tab) {
    if (closing_ || procedure_ == nullptr) return;
    if (!procedure_->IsActivePage(1) || !procedure_->IsActiveTab(tab)) continue;
    if (inverted_.engine != nullptr) inverted_.engine->ReadComponentNames();
    procedure_->UpdateComponent(1);
    procedure_->UpdateTab(tab);
  }
  if (closing_ || procedure_ == nullptr) return;
  if (procedure_->IsActivePage(2)) procedure_->UpdateComponent(2);
}

void CTest1Dlg::PollTubeOptic() {
  if (session_.tubeOptic == nullptr || tubeOptic_ == nullptr || !tubeOptic_->IsVisible()) return;
  StepRun run(*this, kPollTubeOptic);
  tubeOptic_->RefreshFromHardware();
}

void CTest1Dlg::PollTube() {
  if (session_.tube == nullptr || tubeSheetShown == 0 || tube_ == nullptr) return;
  StepRun run(*this, kPollTube);
  std::uint32_t err = 0;
  const std::int32_t mode = kyr_.TubGetHardwareMode(session_.tube, &err);
  // Mode 0 ends the step like a failed read does, but without a report.
  if (session_.ReportIfFailed(err) || mode == 0 || closing_ || tube_ == nullptr) return;
  if (tube_->RefreshFromHardware() && !closing_ && information_ != nullptr && informationDlgShown != 0)
    information_->UpdateValues();
}

// ---- Nosepiece missing or exchanged ------------------------------------------

void CTest1Dlg::ShowBox(std::int32_t textId, std::int32_t captionId, qzui::MessageModality modality) {
  qzui::MessageRequest box;
  box.text = ui_.strings.Text(textId);
  box.caption = ui_.strings.Text(captionId);
  box.modality = modality;
  box.icon = qzui::MessageIcon::Error;
  ui_.messages.Show(box);
}

// Asks for a nosepiece and reads its identity at most twice. An identity of 0 both times closes
// the main window; a new identity leads through ReinitNosepiece. Polling stays off during the
// boxes and is switched on at the end.
void CTest1Dlg::OnNosepieceMissing() {
  if (closing_) return;
  OutsideStep dialogs(*this);
  ClearPollingFlag();
  if (nosepiece_ != nullptr) nosepiece_->Hide();
  nosepieceSheetShown = 0;

  ShowBox(text::kInsertNosepiece, text::kNosepieceMissingCaption, qzui::MessageModality::Task);
  if (closing_) return;
  // An identity that could not be read is none of 0: the polling reads it
  // again (and comes back here when it is 0).
  const auto readIdentity = [this]() -> std::optional<std::int32_t> {
    // A missing turret counts as identity 0, so it leads to the second box and then to closing.
    if (session_.turret == nullptr) return 0;
    // Reads under the nosepiece step's episode, so an error shown here is not shown again by the
    // next nosepiece poll that fails the same way.
    StepRun read(*this, kPollNosepiece);
    return ReadNosepieceIdentity();
  };
  std::optional<std::int32_t> identity = readIdentity();
  if (closing_) return;
  if (identity == 0) {
    ShowBox(text::kInsertNosepiece, text::kNosepieceMissingCaption, qzui::MessageModality::System);
    if (closing_) return;
    identity = readIdentity();
    if (closing_) return;
    if (identity == 0) {
      CloseMainWindow();
      return;
    }
  }
  // An identity that could not be read changes nothing. With 12 stored and 15 read, 15 is stored
  // first and the turret is then opened anew.
  if (identity && *identity != session_.nosepieceId) {
    session_.nosepieceId = *identity;
    ReinitNosepiece();
    if (closing_) return;
  }
  if (nosepiece_ != nullptr) {
    if (nosepieceSheetShown == 0) nosepiece_->Show();
    nosepieceSheetShown = 1;
  }

  if (session_.turret != nullptr) {
    std::uint32_t err = 0;
    const std::int32_t position = kyr_.TurGetPos(session_.turret, &err);
    if (err != 0) session_.DiscardLastError();
    if (err == 0 && position > 0) {
      if (nosepiece_ != nullptr) nosepiece_->OnNosepieceChanged();
      if (closing_) return;
      if (session_.transmittedLight != nullptr && transmittedLight_ != nullptr && transmittedLightSheetShown != 0)
        transmittedLight_->OnTrdChanged(4);
      if (information_ != nullptr && informationDlgShown != 0) information_->UpdateValues();
    }
  }
  if (!closing_) pollingEnabled = 1;
}

void CTest1Dlg::ReinitNosepiece() {
  if (closing_) return;
  OutsideStep dialogs(*this);
  ClearPollingFlag();
  // Has to be asked before Retire, which gives up the sheet.
  const bool wasVisible = nosepiece_ != nullptr && nosepiece_->IsVisible();
  nosepieceSheetShown = 0;
  Retire(nosepiece_);

  // A result of 0 means that the turret did not open. The user gets one chance to put the previous
  // nosepiece back; a second 0 closes the main window and leaves polling off.
  if (session_.ReopenTurret() == 0) {
    if (closing_) return;
    ShowBox(text::kInsertPreviousNosepiece, text::kNosepieceInitCaption, qzui::MessageModality::Task);
    if (closing_) return;
    if (session_.ReopenTurret() == 0) {
      if (closing_) return;
      ShowBox(text::kNosepieceUnresolved, text::kNosepieceInitCaption, qzui::MessageModality::Task);
      if (closing_) return;
      CloseMainWindow();
      return;
    }
  }
  if (closing_) return;
  if (session_.turret != nullptr) {
    // The objective data are loaded before the new sheet is built; CurrentObjectiveMagnification
    // reads the same data.
    setupData_.LoadObjectiveData();
    if (closing_) return;
    BuildNosepieceSheet();
    if (wasVisible && nosepiece_ != nullptr) {
      nosepiece_->Show();
      nosepieceSheetShown = 1;
    }
  }
  pollingEnabled = 1;
}

// Runs only with the autofocus open, its setting at 1 and an objective with a known magnification.
// Polling is off from ClearPollingFlag until the end, so the component steps do not run in
// between.
void CTest1Dlg::RunAutofocusAfterObjectiveChange() {
  if (closing_ || autofocusOpen == 0 || settings_.autofocusAfterObjectiveChange != 1) return;
  if (CurrentObjectiveMagnification() <= 0) return;
  OutsideStep run(*this);
  ClearPollingFlag();
  if (autofocus_ != nullptr) autofocus_->BeginAutofocusDisplay();
  ErrorRecord record{};
  std::int32_t result = 0;
  if (autofocus_ != nullptr && autofocus_->IsExtendedAutofocus() != 0) {
    std::int32_t trigger = autofocus_->IsTriggerAutofocus();
    kyr_.af_Control(103, &trigger, &record);
    result = kyr_.af_ShortRangeFocus(1, &record);
  } else {
    result = kyr_.af_ShortRangeFocus(0, &record);
    // A result of 0 sends the standard autofocus on to the combined search, and if that gives a
    // result, the short range focus is tried once more. The extended branch above makes a single
    // attempt.
    if (result == 0) {
      // Both ranges are read before the far range is overwritten. With a short range of 40 and a
      // far range of 400, the combined search runs with a far range of 40.
      const std::int32_t shortRange = kyr_.af_GetShortRange();
      const std::int32_t farRange = kyr_.af_GetFarRange();
      kyr_.af_SetFarRange(shortRange);
      result = kyr_.af_FarCombFocus(0, &record);
      if (result != 0) {
        result = kyr_.af_ShortRangeFocus(0, &record);
        if (result == 0 && autofocus_ != nullptr) autofocus_->ReportAutofocusError(record);
      }
      if (closing_) return;
      kyr_.af_SetFarRange(farRange);
    }
  }
  if (closing_) return;
  if (autofocus_ != nullptr) autofocus_->EndAutofocusDisplay(result);
  if (!closing_) pollingEnabled = 1;
}

}  // namespace pelvoran
