/*
 * Opens the logical microscope, fetches a handle for each component slot and turns names and
 * descriptions into the type codes the program branches on. Open identifies the stand first,
 * because the stage code and the preparation of nosepiece, focus and stage depend on standType;
 * then come the handles, the capabilities and the preparation. A component that is absent leaves a
 * null handle, which later steps test before use. Shown failures pass through Report, which mostly
 * works from the process's last error, so that error must be fetched before another library call
 * can replace it.
 */
#include "control/mic_session.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "app_common/kyr_api/error_titles.h"
#include "app_common/kyr_api/failed_open.h"
#include "app_common/setup_data/stand_types.h"
#include "control/control_strings.h"
#include "platform/qzdefs.h"
#include "platform/text.h"

namespace pelvoran {

namespace {

using plat::Contains;

// The length is bounded by the buffer, so a text that fills it without a terminator is not read
// past its end.
std::string BufferText(const char* buf, std::size_t size) { return std::string(buf, strnlen(buf, size)); }

const std::map<std::int32_t, std::string>& LineLostTexts() {
  static const std::map<std::int32_t, std::string> kEnglish{
      {text::kStandDoesNotAnswer,
       "The microscope does not answer. Check its cable and power; once it answers again, close this program and "
       "start it again."}};
  return kEnglish;
}

// Marks an axis for which StgLoadRange found no stored range; RunReferenceRun then uses the
// default travel of that axis.
constexpr std::int32_t kNoneStoredRange = -1;
constexpr std::int32_t kDefaultRangeX = 720000;
constexpr std::int32_t kDefaultRangeY = 320000;
// Holds only during the reference run; kStageNormalTimeout replaces it afterwards, also when a
// step failed.
constexpr std::int32_t kReferenceTimeout = 4000000;
constexpr std::int32_t kUnboundedRange = 9999999;

}  // namespace

int StandTypeCode(const std::string& standName, const std::function<std::string()>& firmware) {
  return qzsetup::ClassifyStandName(standName, qzsetup::kPelvoranStandNames, firmware);
}

// The first match wins, so a description with both "DAWMIC" and "QZ" gives 122. "QZ" alone gives
// 90 on a kStandGy stand and 1 on others, which is why standType must be known before. An unknown
// stage gives 0.
int StageTypeCode(const std::string& stageDescription, int standType) {
  if (Contains(stageDescription, "DAWMIC")) return 122;
  if (Contains(stageDescription, "QZ")) return standType == qzsetup::kStandGy ? 90 : 1;
  if (Contains(stageDescription, "Lunem")) return 2;
  if (Contains(stageDescription, "Brenmouth")) return 3;
  return 0;
}

// The same description can give different codes depending on whether the tube has automatic
// functions: "GYVmot WOX" is 103 with them and 3 without, "GYVmot" is 102 or 3. Within each branch
// the tests run in order and the first match wins; no match gives 0.
int TubeTypeCode(const std::string& d, bool automaticFunctions) {
  if (automaticFunctions) {
    if (Contains(d, "WUK")) return 1;
    if (Contains(d, "GYVmot") || Contains(d, "UJO PRISM-CHANGER")) return Contains(d, "WOX") ? 103 : 102;
    if (Contains(d, "HO")) return 2;
    return 0;
  }
  if (Contains(d, "ZAV")) return Contains(d, "3T") ? 30 : 31;
  if (Contains(d, "GYV")) return 3;
  if (Contains(d, "NUQ")) return 4;
  if (Contains(d, "Y3KJ")) return 3;
  if (Contains(d, "binocular")) return 20;
  if (Contains(d, "trinocular")) return 21;
  return 0;
}

std::int32_t ModuleCaptionId(std::int32_t module) {
  return qz::ModuleCaptionStringId(module, text::kCaptionIcTurret);
}

// kyr_ is bound by its member initializer to line_, which is declared before it, so calls made
// through kyr_ or kyr() pass the line watch rather than going straight to the facade given here.
CMicSession::CMicSession(qz::KyrApi& kyr, qzui::Services& ui, ConnectionDialogs& dialogs)
    : line_(kyr), ui_(ui), dialogs_(dialogs) {}

bool CMicSession::HasComponents() const {
  // The stand's own handle is left out on purpose of the count: an open stand with no component
  // gives false.
  for (const void* handle : {static_cast<const void*>(turret), static_cast<const void*>(focus),
                             static_cast<const void*>(stage), static_cast<const void*>(lamp1),
                             static_cast<const void*>(lamp2), static_cast<const void*>(lens),
                             static_cast<const void*>(tube), static_cast<const void*>(tubeOptic),
                             static_cast<const void*>(transmittedLight), static_cast<const void*>(fluorescence),
                             static_cast<const void*>(icTurret)})
    if (handle != nullptr) return true;
  return false;
}

// Open prepares the nosepiece and the focus drive only for these types, so adding a type here also
// changes what is written to that stand at start-up.
int CMicSession::IsMotorizedStand() const {
  switch (standType) {
    case qzsetup::kStandGyv:
    case qzsetup::kStandPe:
    case qzsetup::kStandKev2:
    case qzsetup::kStandUjo2:
    case qzsetup::kStandHu2:
    case qzsetup::kStandPej: return 1;
    default:
      return 0;
  }
}

int CMicSession::IsGeneration2Stand() const {
  return standType == qzsetup::kStandKev2 || standType == qzsetup::kStandHu2 || standType == qzsetup::kStandUjo2;
}

int CMicSession::ReportKyrError() { return Report(0, false); }

int CMicSession::ReportKyrErrorOf(std::int32_t module) { return Report(module, false); }

int CMicSession::Report(std::int32_t captionModule, bool failedOpen) {
  ErrorRecord record{};
  kyr_.KyrGetLastError(&record);
  return Report(record, captionModule, failedOpen);
}

int CMicSession::Report(const ErrorRecord& record, std::int32_t captionModule, bool failedOpen) {
  // Both flags are set before the early returns, so callers can ask about the last error even when
  // no box was shown. ComponentHandle relies on this for slots that are not configured.
  lastErrorLineLost_ = qz::IsLineLost(record);
  lastErrorNotConfigured_ = record.number == 37 && record.errClass == 3;
  if (lastErrorNotConfigured_) return 1;
  // The gate is asked before the progress window and the polling are touched, so a failure held
  // back has no visible effect.
  if (gate_ != nullptr && !gate_->Admit(record)) return 1;
  if (record.number == 817 && record.module == 9) {
    ui_.beeper.Beep(qzui::BeepKind::Default);
    return 1;
  }
  // The progress window is hidden and polling is off while the box is open; both are turned on
  // again after it closes.
  if (progress_ != nullptr) progress_->Hide();
  if (polling_ != nullptr) polling_->SetPollingEnabled(false);
  const std::string shown = BufferText(record.text, sizeof(record.text));
  // A port or protocol failure names the line it was on.
  const std::string port = record.errClass == qz::kClassPort ? qz::LinePortOf(kyr_, record.module) : std::string();
  qzui::MessageRequest box;
  if (failedOpen) {
    box = qz::FailedOpenBox(record, shown, ui_.strings, port);
  } else {
    // A captionModule of 0 means that the caption follows the module in the record; another value
    // names the component the call served.
    box.caption = ui_.strings.Text(ModuleCaptionId(captionModule != 0 ? captionModule : record.module));
    box.text = qz::WithPortDevice(record, shown);
    const std::string line = qz::LineFaultText(record, port, ui_.strings);
    if (!line.empty()) box.text += "\n" + line;
    // A reply lost now and then is tried again; a line that stays silent
    // is what to act on. At start-up a line fault says what to check.
    if (lastErrorLineLost_ && line_.LastFailureWasSilence()) {
      box.text += "\n\n" + TextOr(ui_.strings, text::kStandDoesNotAnswer, LineLostTexts());
    } else if (progress_ != nullptr && !line.empty()) {
      box.text += "\n\n" + qz::FailedOpenAdvice(record, ui_.strings);
    }
    box.icon = qzui::MessageIcon::Error;
  }
  // Marked before the box opens, so that SilenceTold already holds for code that runs while the
  // box is up.
  if (line_.LastFailureWasSilence()) line_.TellSilence();
  ui_.messages.Show(box);
  // Set only when the box was really shown; a failed open that was held back or not configured
  // returns earlier.
  if (failedOpen) failedOpenShown_ = true;
  if (polling_ != nullptr) polling_->SetPollingEnabled(true);
  if (progress_ != nullptr) progress_->Show();
  return 1;
}

void CMicSession::DiscardLastError() {
  ErrorRecord record{};
  kyr_.KyrGetLastError(&record);
}

bool CMicSession::ReportIfFailed(std::uint32_t err) {
  if (err == 0) return false;
  ReportKyrError();
  return true;
}

ErrorRecord CMicSession::TakeLastError() {
  ErrorRecord record{};
  kyr_.KyrGetLastError(&record);
  return record;
}

bool CMicSession::FunctionMissing(std::uint32_t err) {
  if (err == 0) return false;
  ErrorRecord record{};
  kyr_.KyrGetLastError(&record);
  // The record is fetched once and handed on to Report, since the overload without a record would
  // ask the library for the last error a second time.
  if (qz::IsFunctionMissing(record)) return true;
  Report(record, 0, false);
  return false;
}

void CMicSession::ShowProgressMessage(std::int32_t id) {
  if (progress_ != nullptr) progress_->ShowMessage(ui_.strings.Text(id));
}

template <class Handle>
Handle* CMicSession::ComponentHandle(const char* slot, std::int32_t messageId, std::uint32_t& err) {
  // An id of 0 fetches the handle without a progress message, as for "Lens".
  if (messageId != 0) ShowProgressMessage(messageId);
  void* handle = kyr_.KyrGetComponentHandle(stand, slot, &err);
  // ReportIfFailed must be evaluated first: it refreshes lastErrorNotConfigured_ for this call.
  // Without an error the second test is skipped, so a flag left by an earlier slot does not mark
  // this one as unconfigured.
  if (ReportIfFailed(err) && lastErrorNotConfigured_) unconfiguredSlots.insert(slot);
  return static_cast<Handle*>(handle);
}

int CMicSession::Open() {
  std::uint32_t err = 0;
  ShowProgressMessage(text::kInitialisingServer);
  stand = kyr_.KyrOpn(&err);
  // Captioned by what failed: the connection to the stand, whichever
  // component's open found the fault.
  if (err != 0) Report(0, true);
  // Only a missing handle ends Open. An error that comes with a handle is shown and the start goes
  // on with what is there.
  if (stand == nullptr) return 0;
  if (progress_ != nullptr) progress_->SetBar(40);
  kyr_.KyrSetStandAckMode(stand, 1, &err);
  ReportIfFailed(err);
  // Must precede ReadCapabilities and the preparation steps, which branch on standType.
  IdentifyStand();

  turret = ComponentHandle<TurHandle>("Turret", text::kInitialisingNosepiece, err);
  focus = ComponentHandle<ZdrHandle>("Focus", text::kInitialisingFocus, err);
  lamp1 = ComponentHandle<LmpHandle>("Lamp1", text::kInitialisingLamp1, err);
  lamp2 = ComponentHandle<LmpHandle>("Lamp2", text::kInitialisingLamp2, err);
  lens = ComponentHandle<LenHandle>("Lens", 0, err);
  tube = ComponentHandle<TubHandle>("Tube", text::kInitialisingTube, err);
  tubeOptic = ComponentHandle<TopHandle>("Tubeoptic", text::kInitialisingTubeOptic, err);
  transmittedLight = ComponentHandle<TrdHandle>("Trdiamod", text::kInitialisingTransmittedLight, err);
  fluorescence = ComponentHandle<FloHandle>("Fluomod", text::kInitialisingFluorescence, err);
  icTurret = ComponentHandle<IctHandle>("ICTurret", text::kInitialisingIcTurret, err);
  stage = ComponentHandle<StgHandle>("Stage", text::kInitialisingStage, err);

  ReadCapabilities();
  // Dropped after ReadCapabilities, so the filter cube count is read but later code finds no
  // fluorescence component on this stand.
  if (standType == qzsetup::kStandOska) fluorescence = nullptr;
  if (IsMotorizedStand() && turret != nullptr) PrepareNosepiece();
  // PrepareFocus replaces err, which otherwise still holds the flag of the "Stage" handle call.
  // The stage is set up only when whichever of the two came last is clear.
  if (IsMotorizedStand() && focus != nullptr) err = PrepareFocus();

  if (err == 0 && stage != nullptr) {
    if (standType == qzsetup::kStandGy || standType == qzsetup::kStandGyv) {
      // A 0 means that the stage's origin setting was refused; the handle is cleared so the stage
      // counts as absent from here on.
      if (InitStageSimple() == 0) stage = nullptr;
    } else {
      InitStage();
    }
  }
  return 1;
}

int CMicSession::ReopenTurret() {
  std::uint32_t err = 0;
  void* handle = kyr_.KyrReopnComponent(stand, "Turret", &err);
  // The old handle is replaced even when the reopen gives null, so after such a failure turret is
  // null and its users must test it.
  turret = static_cast<TurHandle*>(handle);
  if (handle == nullptr || err != 0) {
    if (err != 0) ReportKyrError();
    return 0;
  }
  return 1;
}

void CMicSession::IdentifyStand() {
  std::uint32_t err = 0;
  char name[128] = {};
  kyr_.KyrGetStandName(stand, name, sizeof(name), &err);
  ReportIfFailed(err);
  standName = BufferText(name, sizeof(name));
  // The version is asked through a callback, so the extra query to the stand is made only if the
  // classification needs it.
  standType = StandTypeCode(standName, [&] {
    char version[50] = {};
    std::uint32_t versionErr = 0;
    kyr_.KyrGetStandEpromVersion(stand, version, sizeof(version), &versionErr);
    ReportIfFailed(versionErr);
    return BufferText(version, sizeof(version));
  });
  if (standType != qzsetup::kStandNone && progress_ != nullptr) progress_->ShowMicroscopeLine(standName);
  if (standType == qzsetup::kStandOska || standType == qzsetup::kStandNewerOska) {
    kyr_.KyrSetStandAckMode(stand, 1, &err);
    ReportIfFailed(err);
  }
}

// Works from the handles that are set, so it belongs after they are fetched. The text buffer is
// shared by the descriptions and is emptied before each call; otherwise a failed call could leave
// the previous component's text, or uninitialised bytes, to be read as this one's.
int CMicSession::ReadCapabilities() {
  std::uint32_t err = 0;
  char text[128];
  if (stage != nullptr) {
    text[0] = '\0';
    kyr_.StgGetDescription(stage, text, sizeof(text), &err);
    ReportIfFailed(err);
    stageDescription = BufferText(text, sizeof(text));
    stageType = StageTypeCode(stageDescription, standType);
    stageHardwareMode = kyr_.StgGetHardwareMode(stage, &err);
  }
  if (lamp1 != nullptr) {
    // Cleared first, so a lamp whose description cannot be read counts as not LED.
    ledLamp = 0;
    text[0] = '\0';
    kyr_.LmpGetDescription(lamp1, text, sizeof(text), &err);
    if (!ReportIfFailed(err)) {
      const std::string description = BufferText(text, sizeof(text));
      if (Contains(description, "Diode") || Contains(description, "LED")) ledLamp = 1;
    }
  }
  if (fluorescence != nullptr) {
    fluorescencePositions = kyr_.FloGetMaxFiltercubes(fluorescence, &err);
    ReportIfFailed(err);
    advancedFilterNaming = kyr_.FloAdvancedOrviaFilterNameHandling(fluorescence, &err);
    ReportIfFailed(err);
  }
  if (focus != nullptr) {
    zUpperLimit = kyr_.ZdrGetUpperLimit(focus, &err);
    ReportIfFailed(err);
    zLowerLimit = kyr_.ZdrGetLowLimit(focus, &err);
    ReportIfFailed(err);
  } else {
    // Without a focus drive the limits get a fixed symmetric span in place of values read from the
    // stand.
    zUpperLimit = 250000;
    zLowerLimit = -250000;
  }
  // Reset before the test of the handle, so that a repeated call without a tube does not keep the
  // codes of an earlier one.
  tubeCode = 0;
  motorizedPortSwitcher = 0;
  if (tube != nullptr) {
    text[0] = '\0';
    kyr_.TubGetDescription(tube, text, sizeof(text), &err);
    ReportIfFailed(err);
    tubeDescription = BufferText(text, sizeof(text));
    // The port switcher is asked for only on this stand type; on others motorizedPortSwitcher
    // stays 0.
    if (IsUjo2Stand()) {
      const std::int32_t valid = kyr_.TubIsValidPortNo(tube, 1, 2, &err);
      if (!ReportIfFailed(err) && valid != 0) motorizedPortSwitcher = 1;
    }
    const std::int32_t automatic = kyr_.TubExistsAutoFuncs(tube, &err);
    ReportIfFailed(err);
    tubeCode = TubeTypeCode(tubeDescription, automatic != 0);
  }
  return 1;
}

// Each call's flag is tested; the first failure is reported and ends the
// preparation.
void CMicSession::PrepareNosepiece() {
  std::uint32_t err = 0;
  if (standType == qzsetup::kStandGyv) {
    kyr_.TurSetOperMode(turret, 2, &err);
    // The immersion call is made only once the operating mode has been accepted.
    if (ReportIfFailed(err)) return;
    kyr_.TurSetImmDryMode(turret, 0, &err);
    ReportIfFailed(err);
  } else {
    kyr_.TurSetOperMode(turret, 0, &err);
    ReportIfFailed(err);
  }
}

// Gives the focus drive usable thresholds; failures are not reported. Returns
// the error flag of the last call.
std::uint32_t CMicSession::PrepareFocus() {
  std::uint32_t err = 0;
  // The thresholds below are read, computed and written in "Control" units; the drive is switched
  // to "Microns" at the end, so steps that use these numbers must stay between the two calls.
  kyr_.ZdrSelectUnits(focus, "Control", &err);
  std::int32_t upper = kyr_.ZdrGetUpperThreshold(focus, &err);
  const std::int32_t lower = kyr_.ZdrGetLowThreshold(focus, &err);
  // An upper threshold below 1 is taken as not set, and the present absolute position becomes the
  // threshold.
  if (upper < 1) {
    upper = kyr_.ZdrGetPos(focus, ZDR_POS_ABSOLUTE, &err);
    kyr_.ZdrSetUpperThreshold(focus, upper, &err);
  }
  // The lower threshold is placed 4000 below the upper one but not under 0: an upper of 10000
  // gives 6000, an upper of 3000 gives 0. On kStandGyv it is set to 0 whatever was read.
  if (lower < 1 && standType != qzsetup::kStandGyv) kyr_.ZdrSetLowThreshold(focus, std::max(upper - 4000, 0), &err);
  if (standType == qzsetup::kStandGyv) kyr_.ZdrSetLowThreshold(focus, 0, &err);
  kyr_.ZdrSelectUnits(focus, "Microns", &err);
  return err;
}

// Replaces the stageSpeed its caller has set, so it must run after that assignment. Factors 2 and
// 1 give 7500, equal factors of 1 or 2 give 15000, and another pair such as 1 and 2 leaves the
// speed as it was. If the version cannot be read, the speed is not touched.
void CMicSession::AdjustSpeedToFactors() {
  std::uint32_t err = 0;
  char version[255] = {};
  kyr_.StgGetVersion(stage, version, sizeof(version), &err);
  if (err != 0) return;
  std::int32_t first = 1;
  std::int32_t second = 1;
  kyr_.StgGetFactor(stage, &first, &second, &err);
  if (second == 1 && first == 2) stageSpeed = 7500;
  else if (second == 1 && first == 1) stageSpeed = 15000;
  else if (second == 2 && first == 2) stageSpeed = 15000;
}

void CMicSession::AskToLowerFocus() {
  if (progress_ != nullptr) progress_->Hide();
  qzui::MessageRequest box;
  box.text = ui_.strings.Text(text::kLowerFocusForStage);
  box.caption = ui_.strings.Text(text::kInformationCaption);
  box.icon = qzui::MessageIcon::Information;
  box.modality = qzui::MessageModality::Task;
  ui_.messages.Show(box);
  if (progress_ != nullptr) progress_->Show();
}

// Reads both corners before storing either, so the travel fields are never half updated; a failure
// leaves them as they were. Each 64-bit result carries an x and y pair. The failures are not
// shown, hence the last error is discarded.
void CMicSession::ReadStageTravel() {
  std::uint32_t err = 0;
  const std::int64_t low = kyr_.StgGetLowLimit(stage, &err);
  if (err != 0) return DiscardLastError();
  const std::int64_t high = kyr_.StgGetUpperLimit(stage, &err);
  if (err != 0) return DiscardLastError();
  stageTravelLowX = qz::ValuePairFirst(low);
  stageTravelLowY = qz::ValuePairSecond(low);
  stageTravelHighX = qz::ValuePairFirst(high);
  stageTravelHighY = qz::ValuePairSecond(high);
}

int CMicSession::InitStage() {
  std::uint32_t err = 0;
  // Must come before the limits are set below, or the program's own limits would be read back as
  // the stage's travel.
  ReadStageTravel();
  stageSpeed = 30000;
  if (stageType == 122) {
    stageSpeed = 244942;
    kyr_.StgSelectUnits(stage, "Control", &err);
    ReportIfFailed(err);
  }
  // In hardware mode 0 the stage gets fixed limits and no reference run; its position is not asked
  // for.
  if (stageHardwareMode == 0) {
    kyr_.StgSetLowLimit(stage, 0, 0, &err);
    ReportIfFailed(err);
    kyr_.StgSetUpperLimit(stage, kDefaultRangeX, kDefaultRangeY, &err);
    ReportIfFailed(err);
    return 1;
  }
  const std::int32_t x = kyr_.StgGetPosX(stage, &err);
  // A failed read and a position of -1 both count as an unreferenced stage. The failed read is not
  // shown; it leads to the reference run instead.
  const bool needsReference = err != 0 || x == -1;
  // Placed before the reference run, which moves with stageSpeed. A known factor pair also
  // replaces the speed set above for type 122.
  AdjustSpeedToFactors();
  if (needsReference) RunReferenceRun();
  if (progress_ != nullptr) progress_->Show();
  return 1;
}

namespace {

// Runs body with the focus drive's units switched to "Control" and restores
// the units it had.
template <class Body>
void InControlUnits(qz::KyrApi& kyr, ZdrHandle* focus, Body body) {
  std::uint32_t err = 0;
  char units[64] = {};
  kyr.ZdrGetUnits(focus, units, sizeof(units), &err);
  // The earlier units are selected again only if their name was read and is not empty.
  const bool restore = err == 0 && units[0] != '\0';
  kyr.ZdrSelectUnits(focus, "Control", &err);
  body();
  if (restore) kyr.ZdrSelectUnits(focus, units, &err);
}

}  // namespace

// Runs the stage to its ends to measure its travel. The focus is lowered first, by the drive or by
// the user, then the stage is initialised, moved by the known range and initialised again; the
// position reached is the measured travel. Afterwards the stage goes to the middle, a differing
// range is saved and the focus returns. True means that the moving steps and both position reads
// succeeded.
bool CMicSession::RunReferenceRun() {
  std::uint32_t err = 0;
  kyr_.StgSetAckMode(stage, 1, &err);
  ReportIfFailed(err);

  bool focusMoved = false;
  std::int32_t focusBack = 0;
  // Only this stand type with a focus in a non-zero hardware mode is lowered by the program; in
  // other cases the user is asked to do it.
  if (standType == qzsetup::kStandKev && focus != nullptr && kyr_.ZdrGetHardwareMode(focus, &err) != 0) {
    InControlUnits(kyr_, focus, [&] {
      std::uint32_t zErr = 0;
      const std::int32_t low = kyr_.ZdrGetLowThreshold(focus, &zErr);
      // This return leaves only the lambda, so InControlUnits still restores the units. focusMoved
      // stays false and the user is asked to lower the focus.
      if (zErr != 0 || low == -1) return;
      // The position is taken before the move, since it is where the focus returns at the end.
      focusBack = kyr_.ZdrGetPos(focus, ZDR_POS_ABSOLUTE, &zErr);
      if (ReportIfFailed(zErr)) return;
      kyr_.ZdrSetPos(focus, low, ZDR_POS_ABSOLUTE, &zErr);
      // Set only after a successful move; a refused move falls back to asking the user, and no
      // return move is made later.
      focusMoved = !ReportIfFailed(zErr);
    });
  }
  if (!focusMoved) AskToLowerFocus();

  // The range is opened wide before the run, so that an earlier, smaller range does not limit the
  // travel to be measured.
  kyr_.StgSetRange(stage, kUnboundedRange, kUnboundedRange, &err);
  ReportIfFailed(err);
  std::int32_t rangeX = kDefaultRangeX;
  std::int32_t rangeY = kDefaultRangeY;
  kyr_.StgLoadRange(stage, &rangeX, &rangeY, &err);
  ReportIfFailed(err);
  // An axis without a stored range keeps the default travel.
  if (rangeX == kNoneStoredRange) rangeX = kDefaultRangeX;
  if (rangeY == kNoneStoredRange) rangeY = kDefaultRangeY;

  // The moving steps stop at the first failure; the link's mode and time-out
  // are restored in any case.
  const std::function<void(std::uint32_t*)> steps[] = {
      [&](std::uint32_t* e) { kyr_.StgSetTimeout(stage, kReferenceTimeout, e); },
      [&](std::uint32_t* e) { kyr_.StgSetAckMode(stage, 1, e); },
      [&](std::uint32_t* e) { kyr_.StgInit(stage, 1, e); },
      [&](std::uint32_t* e) { kyr_.StgSetSpeed(stage, stageSpeed, stageSpeed, e); },
      [&](std::uint32_t* e) { kyr_.StgSetPosXYOffs(stage, rangeX, rangeY, e); },
      [&](std::uint32_t* e) { kyr_.StgInit(stage, 2, e); },
  };
  bool ran = true;
  for (const auto& step : steps) {
    step(&err);
    // Stopping here keeps a later move from starting after an initialisation, speed or time-out
    // setting that failed.
    if (ReportIfFailed(err)) {
      ran = false;
      break;
    }
  }
  kyr_.StgSetAckMode(stage, 0, &err);
  ReportIfFailed(err);
  kyr_.StgSetTimeout(stage, kStageNormalTimeout, &err);
  ReportIfFailed(err);

  if (ran) {
    const std::int32_t x = kyr_.StgGetPosX(stage, &err);
    ran = !ReportIfFailed(err);
    // Y is asked only after X was read, so that one failure gives one message.
    const std::int32_t y = ran ? kyr_.StgGetPosY(stage, &err) : 0;
    ran = ran && !ReportIfFailed(err);
    if (ran) {
      // With the origin at one end, half the measured travel is the middle: 600000 by 300000 goes
      // to 300000 by 150000.
      kyr_.StgSetPosXY(stage, x / 2, y / 2, &err);
      ReportIfFailed(err);
      const auto newRange = [](std::int32_t measured, std::int32_t loaded) {
        // Widened to 64 bits so that the subtraction cannot overflow.
        const std::int64_t difference = static_cast<std::int64_t>(measured) - loaded;
        // -1 means that the loaded range still fits, which is when the measured travel exceeds it
        // by 1 to 30000. Loaded 720000 and measured 725000 gives -1; measured 600000 gives 570000.
        // That new range is exactly 30000 below the travel, so an equal measurement next time
        // gives -1 and nothing is saved again.
        return difference < 1 || difference > 30000 ? measured - 30000 : -1;
      };
      const std::int32_t newX = newRange(x, rangeX);
      const std::int32_t newY = newRange(y, rangeY);
      // One axis with a new range is enough to save; the other is then passed as -1.
      if (newX >= 0 || newY >= 0) {
        kyr_.StgSaveRange(stage, newX, newY, &err);
        ReportIfFailed(err);
      }
    }
  }
  // Outside the test of ran, so the focus returns to its old height even when the reference run
  // failed. focusBack was read in "Control" units and must be written in them.
  if (focusMoved) {
    InControlUnits(kyr_, focus, [&] {
      std::uint32_t zErr = 0;
      kyr_.ZdrSetPos(focus, focusBack, ZDR_POS_ABSOLUTE, &zErr);
      ReportIfFailed(zErr);
    });
  }
  return ran;
}

// The stage set-up for kStandGy and kStandGyv. A stage that already knows its position, or is in
// hardware mode 0, is left as it is and gives 1. Otherwise the origin setting is checked before
// anything moves; 0 makes Open drop the stage.
int CMicSession::InitStageSimple() {
  std::uint32_t err = 0;
  ReadStageTravel();
  stageSpeed = 30000;
  bool needsReference = false;
  if (stageHardwareMode != 0) {
    const std::int32_t x = kyr_.StgGetPosX(stage, &err);
    needsReference = err != 0 || x == -1;
    AdjustSpeedToFactors();
  }
  if (!needsReference) return 1;
  AskToLowerFocus();
  const std::int32_t origin = kyr_.StgGetOrigin(stage, &err);
  ReportIfFailed(err);
  // The initialisation below runs only with an origin of 4; with another value the user is warned
  // and no move is started.
  if (origin != 4) {
    if (progress_ != nullptr) progress_->Hide();
    dialogs_.ShowStageDipSwitchWarning();
    if (progress_ != nullptr) progress_->Show();
    return 0;
  }
  // Unlike in RunReferenceRun, a failure here is shown and the following steps still run, so the
  // result is 1 either way.
  kyr_.StgInit(stage, 1, &err);
  ReportIfFailed(err);
  kyr_.StgSetRange(stage, kUnboundedRange, kUnboundedRange, &err);
  ReportIfFailed(err);
  kyr_.StgSetSpeed(stage, 30000, 30000, &err);
  ReportIfFailed(err);
  kyr_.StgSetLowLimit(stage, 0, 0, &err);
  ReportIfFailed(err);
  kyr_.StgSetUpperLimit(stage, 999999, 999999, &err);
  ReportIfFailed(err);
  return 1;
}

// The stand's handle is taken when the bracket is built, so the session must be open by then. The
// error callback refers to the session, which must therefore outlive the bracket.
AckModeBracket::AckModeBracket(CMicSession& session, std::int32_t mode)
    : qz::AckModeBracket(session.kyr(), session.stand, [&session] { session.ReportKyrError(); }, mode) {}

}  // namespace pelvoran
