// The nosepiece and objective model.
#include "wizard/nosepiece_model.h"

#include <algorithm>
#include <optional>

#include "app_common/kyr_api/ack_mode_bracket.h"
#include "app_common/procedures/focus_retract.h"
#include "app_common/procedures/lamp_focus_helpers.h"
#include "app_common/setup_data/objective_record.h"
#include "app_common/setup_data/objective_values.h"
#include "app_common/setup_data/stand_types.h"
#include "wizard/buffer_text.h"
#include "wizard/stand_base.h"
#include "wizard/wizard_strings.h"

namespace sundrell {

using qz::KyrApi;
using qzsetup::kStandGyv;
using qzsetup::kStandKev;
using qzsetup::kStandNewerOska;
using qzsetup::kStandOska;

namespace {

constexpr std::int32_t kLensDescriptionSize = 200;
constexpr int kMaxRetract = 40000;
// A low focus limit at or above this value counts as none set, and the load turns it into 0.
constexpr std::int32_t kThresholdUnset = 9999999;
// The widest gap RepairParfocality allows below the highest value. It limits both the floor that
// low values are lifted to and the spread that a missing value is derived from.
constexpr int kMaxParfocalitySpread = 10000;

constexpr qz::AckModeBracket::ReadFailure kReported = qz::AckModeBracket::ReadFailure::Reported;

// The nine values DetectObjectiveChanges compares and takes over.
bool SameStandData(const CObjective& a, const CObjective& b) {
  // The lens number and its name are not compared: a lens exchanged for one with the same nine
  // values is no change here.
  return a.apertureDia == b.apertureDia && a.conTop == b.conTop && a.fieldDia == b.fieldDia && a.icPrism == b.icPrism &&
         a.magIndex == b.magIndex && a.immersion == b.immersion && a.parfocality == b.parfocality &&
         a.phase == b.phase && a.step == b.step;
}

// Must cover the same fields as SameStandData. A field compared but not copied would make
// DetectObjectiveChanges find the same difference again at each call.
void CopyStandData(const CObjective& from, CObjective& to) {
  to.apertureDia = from.apertureDia;
  to.conTop = from.conTop;
  to.fieldDia = from.fieldDia;
  to.icPrism = from.icPrism;
  to.magIndex = from.magIndex;
  to.immersion = from.immersion;
  to.parfocality = from.parfocality;
  to.phase = from.phase;
  to.step = from.step;
}

}  // namespace

// ---------------------------------------------------------------- CObjective

std::string CObjective::CleanName(std::string name) {
  qzsetup::BlankLensDescriptionMarks(name);
  return name;
}

// Returns -1 for a failed read, but a stored -1 looks the same. Only failedReads tells them apart,
// so a caller that cares compares the count before and after the call.
int CObjective::ReadKey(int position, const char* key) {
  std::int32_t value = -1;
  const int source = stand->ObjectiveDataSource();
  if (stand->call()(&KyrApi::TurGetLensPosData, stand->turretHandle, source, position, key, &value)) return value;
  ++failedReads;
  return -1;
}

bool CObjective::WriteKey(int position, const char* key, int value) {
  const int source = stand->ObjectiveDataSource();
  return static_cast<bool>(
      stand->call()(&KyrApi::TurSetLensPosData, stand->turretHandle, source, position, key, value));
}

// Reading can also write: on some stands a mode or magnification is put back while loading. Data a
// stand type is not asked for (prism, lamp, low focus, dip depth) keep the value the record
// already had. failedReads starts at 0 here, so afterwards it tells whether this one load was
// complete.
void CObjective::Load(int position) {
  if (stand == nullptr || stand->turretHandle == nullptr) return;
  lensChanged = false;
  failedReads = 0;
  const bool motorized = stand->IsMotorizedStand();
  const int type = stand->standType;

  lens = ReadKey(position, "Lens");
  // The lens number, written as text, is the key into the lens list. No number, an unread number
  // or no lens list all end as "Empty".
  if (stand->lensHandle != nullptr && lens != -1) {
    char description[kLensDescriptionSize] = {};
    stand->call()(&KyrApi::LenGetDescription, stand->lensHandle, description, kLensDescriptionSize,
                  std::to_string(lens).c_str());
    name = CleanName(BufferText(description, sizeof description));
  } else {
    name = "Empty";
  }

  magIndex = ReadKey(position, "Mag");
  if (motorized && magIndex == 0) WriteKey(position, "Mag", 0);
  // An index outside the list shows the first entry's text and is kept.
  const auto& list = stand->magnifications;
  if (magIndex >= 0 && magIndex < static_cast<int>(list.size()))
    magText = list[static_cast<std::size_t>(magIndex)].text;
  else
    magText = list.empty() ? std::string() : list.front().text;

  phase = ReadKey(position, "Phase");

  // The count is noted because -1 cannot serve as the sign of a failure: it may also be the stored
  // value.
  const int unreadBefore = failedReads;
  immersion = ReadKey(position, "DIM");
  // A mode that could not be read is not written over.
  const bool immersionRead = failedReads == unreadBefore;
  // Remembered for Save, which must not write the substitute set below as if the stand had
  // reported it.
  immersionHeld = !immersionRead;
  if (immersion == -1) immersion = kDimCombi;
  // This stand type is modelled with immersion objectives only, so a different mode is replaced in
  // the record and, if it was really read, on the stand as well.
  if (type == kStandGyv && immersion != kDimImmersion) {
    immersion = kDimImmersion;
    if (immersionRead) WriteKey(position, "DIM", immersion);
  }
  // Runs after the -1 substitution, so on a PE stand an unread mode ends as dry, in the record
  // only.
  if (stand->IsPeStand() && immersion == kDimCombi) {
    immersion = kDimDry;
    if (immersionRead) WriteKey(position, "DIM", immersion);
  }

  // A datum that could not be read stays -1, which no save writes: the
  // load's rules below apply to what was read.
  const int unreadBefore2 = failedReads;
  const int parf = ReadKey(position, "Parf");
  // A negative value that was read becomes 0, while a failed read stays -1. RepairParfocality
  // depends on this: it fills in a 0 but leaves a -1 alone.
  parfocality = failedReads == unreadBefore2 ? std::max(parf, 0) : -1;
  step = ReadKey(position, "Step");
  if (type == kStandNewerOska || stand->IsUjo2Stand()) icPrism = ReadKey(position, "ICPrism");
  apertureDia = ReadKey(position, "ApertDia");
  fieldDia = ReadKey(position, "FieldDia");
  conTop = ReadKey(position, "ConTop");

  if (motorized) {
    // Each datum by its rule when read, -1 when not.
    const auto readAs = [&](const char* key, auto rule) {
      // Each call notes the count afresh, so one failed key does not mark the following ones as
      // unread.
      const int before = failedReads;
      const int value = ReadKey(position, key);
      return failedReads == before ? rule(value) : -1;
    };
    lampSetting = readAs("LmpSet", [](int v) { return v < 1 ? 0 : v; });
    // For example 9999999 and -5 both become 0, while 9999998 is kept.
    focusLow = readAs("FocLow", [](int v) { return v < 0 || v >= kThresholdUnset ? 0 : v; });
    // Depths of 1 to 210000 are kept; 0, negative values and 210001 upwards become 0.
    if (type == kStandGyv) dipDepth = readAs("FocDip", [](int v) { return v < 1 || v > 210000 ? 0 : v; });
  }
}

// Writes the whole record in one batch, with the acknowledge bracket nested inside it when the
// nosepiece is driven by hardware. Steps do not stop at a failure: each one is counted, and the
// result is true only when the count is still 0 after the commit.
bool CObjective::Save(int position) {
  if (stand == nullptr) return false;
  int failures = 0;
  SaveBatch save(*stand, qz::server::kTypeTurret);
  std::optional<qz::AckModeBracket> bracket;
  if (stand->NosepieceHardwareMode() != 0)
    bracket.emplace(
        stand->kyr(), stand->micHandle,
        [&] {
          ++failures;
          stand->ReportKyrError();
        },
        1, kReported);
  if (stand->turretHandle != nullptr) {
    qzsetup::ObjectiveSettings record;
    record.lens = lens;
    record.lensChanged = lensChanged;
    record.mag = magIndex;
    record.phase = phase;
    // An unread mode that still shows the Combi substitute goes out as -1, which is not written.
    // Once another mode stands in the record it is written normally.
    record.dim = immersionHeld && immersion == kDimCombi ? -1 : immersion;
    record.parf = parfocality;
    record.step = step;
    record.icPrism = icPrism;
    record.apertDia = apertureDia;
    record.fieldDia = fieldDia;
    record.conTop = conTop;
    record.lmpSet = lampSetting;
    record.focLow = focusLow;
    record.focDip = dipDepth;
    // The changed mark is dropped only after a successful write, so a later save still knows that
    // the lens was exchanged.
    if (qzsetup::WriteObjectiveRecord(stand->call(), stand->turretHandle, stand->ObjectiveDataSource(), position,
                                      record, stand->ObjectiveStand()))
      lensChanged = false;
    else
      ++failures;
    // The record is read back after the call, so the model takes over the values as the record
    // holds them then. A mode other than -1 is from here on a known one and no longer held back.
    if (record.dim != -1) {
      immersion = record.dim;
      immersionHeld = false;
    }
    parfocality = record.parf;
    apertureDia = record.apertDia;
    fieldDia = record.fieldDia;
    lampSetting = record.lmpSet;
    focusLow = record.focLow;
    dipDepth = record.focDip;
  }
  // Closed by hand before the commit and the return: the callback counts into failures, so an
  // error it reports on closing must arrive before the result is formed.
  bracket.reset();
  if (!save.Commit()) ++failures;
  return failures == 0;
}

// ---------------------------------------------------------------- CTurret

CTurret::CTurret() = default;

int CTurret::FocDipToIndex(std::int32_t value) { return qzsetup::FocDipToIndex(value); }

std::int32_t CTurret::IndexToFocDip(int index) { return qzsetup::IndexToFocDip(index); }

// Index and result both count from 1. With a sequence of 3, 1, 2, index 1 gives 3, and index 0 or
// 4 gives -1.
int CTurret::LearnSequencePosition(int index) const {
  if (index < 1 || index > static_cast<int>(learnSequence.size())) return -1;
  return learnSequence[static_cast<std::size_t>(index - 1)];
}

// Checked against positionCount and not the array size: records past the count exist but were not
// loaded.
CObjective* CTurret::Objective(int position) {
  if (position < 1 || position > positionCount) return nullptr;
  return &objectives[static_cast<std::size_t>(position - 1)];
}

void CTurret::Load() {
  if (stand == nullptr || stand->turretHandle == nullptr) return;
  const qz::KyrCaller& call = stand->call();
  TurHandle* tur = stand->turretHandle;
  const int type = stand->standType;
  const bool controlUnits = type == kStandKev || type == kStandNewerOska || stand->IsMotorizedStand();
  // Chosen before the limit and the lens data are read, so that those calls already run with the
  // selected units.
  call(&KyrApi::TurSelectUnits, tur, controlUnits ? "Control" : "HoleID");
  hardwareMode = call(&KyrApi::TurGetHardwareMode, tur).value;
  nosepieceId = call(&KyrApi::TurGetID, tur).value;
  const std::int32_t limit = call(&KyrApi::TurGetUpperLimit, tur).value;
  // Positions above the seventh are not modelled.
  positionCount = std::clamp<std::int32_t>(limit, 0, kMaxNosepiecePositions);

  LoadPositions(objectives, currentList);
  // The second load takes the repaired values back from the stand. It has to come before the copy
  // below, so that the records as loaded already contain the repair.
  if ((type == kStandKev || type == kStandNewerOska) && RepairParfocality()) LoadPositions(objectives, currentList);
  // The records as loaded are a copy: each position is read once.
  loadedObjectives = objectives;
  loadedList.assign(currentList.size(), nullptr);
  // These pointers must lead into loadedObjectives. A plain copy of currentList would point at the
  // records being edited, and the original values would be lost to its users.
  for (std::size_t i = 0; i < loadedList.size(); ++i) loadedList[i] = &loadedObjectives[i];
  // Both orders are built from currentList, so they come after the last load. They hold slots and
  // are not updated by themselves when a magnification or immersion mode changes.
  BuildObjectiveOrderAscending();
  BuildObjectiveOrderDescending();
}

void CTurret::LoadPositions(std::array<CObjective, kMaxNosepiecePositions>& records, std::vector<CObjective*>& list) {
  list.assign(static_cast<std::size_t>(positionCount), nullptr);
  for (int i = 0; i < positionCount; ++i) {
    CObjective& record = records[static_cast<std::size_t>(i)];
    // Set before the load, which returns at once without a stand.
    record.stand = stand;
    record.Load(i + 1);
    list[static_cast<std::size_t>(i)] = &record;
  }
}

// Works in two passes over the values read: low ones are lifted to the floor, then zeros still
// left get a value inside the spread. Each changed record is saved at once. The result tells
// whether a 0 was present before the repair; lifting alone does not make it true.
bool CTurret::RepairParfocality() {
  int highest = 0;
  int lowest = 0;
  bool started = false;
  bool anyZero = false;
  for (int i = 0; i < positionCount; ++i) {
    const int parf = objectives[static_cast<std::size_t>(i)].parfocality;
    if (parf == 0) anyZero = true;
    if (parf <= 0) continue;
    // The first positive value seeds both ends. Starting from 0 would leave lowest at 0 and make
    // the spread as large as the highest value.
    if (!started) {
      highest = lowest = parf;
      started = true;
    }
    highest = std::max(highest, parf);
    lowest = std::min(lowest, parf);
  }
  const int spread = std::min(highest - lowest, kMaxParfocalitySpread);
  const int half = spread / 2;
  // With 30000 and 15000 the floor is 20000, so the second value is lifted to 20000. With a
  // highest value of 10000 or less the floor is not positive and nothing is lifted.
  const int floor = highest - kMaxParfocalitySpread;
  for (int i = 0; i < positionCount; ++i) {
    CObjective& o = objectives[static_cast<std::size_t>(i)];
    // A parfocality that could not be read is not repaired over.
    if (o.parfocality < 0 || o.parfocality >= floor) continue;
    o.parfocality = floor;
    if (o.parfocality > 0) o.Save(i + 1);
  }
  for (int i = 0; i < positionCount; ++i) {
    CObjective& o = objectives[static_cast<std::size_t>(i)];
    if (o.parfocality != 0) continue;
    // With 8000, 6000 and 0 the spread is 2000 and the 0 becomes 7000. When no position has a
    // positive value the result is 0, and it is not saved.
    o.parfocality = highest - half;
    if (o.parfocality > 0) o.Save(i + 1);
  }
  return anyZero;
}

// Both lists hold slots counted from 0, highest magnification first. For indices 3, 5, 3 in slots
// 0 to 2 the result is 1, 0, 2. An objective with any other mode joins neither group and so
// appears in no order.
void CTurret::BuildGroups(std::vector<std::uint16_t>& dryAndCombi, std::vector<std::uint16_t>& immersion) const {
  dryAndCombi.clear();
  immersion.clear();
  for (std::size_t i = 0; i < currentList.size(); ++i) {
    const CObjective* o = currentList[i];
    if (o == nullptr) continue;
    std::vector<std::uint16_t>* group = nullptr;
    if (o->immersion == kDimDry || o->immersion == kDimCombi) group = &dryAndCombi;
    if (o->immersion == kDimImmersion) group = &immersion;
    if (group == nullptr) continue;
    // Before the first placed objective of a smaller index: falling index,
    // equal indices in position order.
    auto place = std::find_if(group->begin(), group->end(),
                              [&](std::uint16_t placed) { return currentList[placed]->magIndex < o->magIndex; });
    group->insert(place, static_cast<std::uint16_t>(i));
  }
}

// Each group is reversed by itself, so dry and combi objectives still come before immersion. Equal
// indices therefore appear in falling slot order: 1, 0, 2 becomes 2, 0, 1, and the learn sequence,
// counted from 1, is 3, 1, 2.
void CTurret::BuildObjectiveOrderAscending() {
  std::vector<std::uint16_t> dryAndCombi;
  std::vector<std::uint16_t> immersion;
  BuildGroups(dryAndCombi, immersion);
  ascendingOrder.assign(dryAndCombi.rbegin(), dryAndCombi.rend());
  ascendingOrder.insert(ascendingOrder.end(), immersion.rbegin(), immersion.rend());
  learnSequence.clear();
  for (std::uint16_t slot : ascendingOrder) learnSequence.push_back(slot + 1);
}

// Not the ascending order read backwards: the immersion group comes last here too.
void CTurret::BuildObjectiveOrderDescending() {
  std::vector<std::uint16_t> dryAndCombi;
  std::vector<std::uint16_t> immersion;
  BuildGroups(dryAndCombi, immersion);
  descendingOrder = dryAndCombi;
  descendingOrder.insert(descendingOrder.end(), immersion.begin(), immersion.end());
}

// Checks, separately for each group, that magnification rises with the position on the nosepiece.
// It walks ascendingOrder, so that must be up to date. A group with fewer than two usable
// objectives passes.
void CTurret::CheckMagnificationSequence() {
  auto groupPasses = [&](bool dryAndCombiGroup) {
    const CObjective* previous = nullptr;
    std::uint16_t previousSlot = 0;
    for (std::uint16_t slot : ascendingOrder) {
      if (slot >= currentList.size() || currentList[slot] == nullptr) continue;
      const CObjective* o = currentList[slot];
      const bool inGroup =
          dryAndCombiGroup ? (o->immersion == kDimDry || o->immersion == kDimCombi) : o->immersion == kDimImmersion;
      // Empty or unread places have no magnification to compare and are passed over without
      // breaking the sequence.
      if (!inGroup || o->magIndex <= 0) continue;
      // Index 5 in slot 0 and 3 in slot 1 fail, since the walk goes from slot 1 back to 0. Equal
      // indices are exempt because the ascending order lists them with falling slots.
      if (previous != nullptr && slot <= previousSlot && o->magIndex != previous->magIndex) return false;
      previous = o;
      previousSlot = slot;
    }
    return true;
  };
  sequenceFlag = groupPasses(true) && groupPasses(false) ? 1 : 0;
}

void CTurret::ChangeObjective(int target, bool lowerFocus) {
  if (stand == nullptr) return;
  // On these stands no command is sent to turret or focus: the dialog is created at the first
  // request, reused later and given the current handle each time.
  if (stand->IsHu2Stand() || stand->IsKemOrHuFamilyStand()) {
    if (changeObjectiveDialog == nullptr && promptFactory_) changeObjectiveDialog = promptFactory_();
    if (changeObjectiveDialog != nullptr) {
      changeObjectiveDialog->SetNosepiece(stand->turretHandle);
      changeObjectiveDialog->ShowRequest(target);
    }
    return;
  }
  const qz::KyrCaller& call = stand->call();
  TurHandle* tur = stand->turretHandle;
  ZdrHandle* focus = stand->focusHandle;
  // Lives to the end of the method, so it spans the retraction, the turn and the way back up.
  std::optional<qz::AckModeBracket> bracket;
  if (hardwareMode != 0)
    bracket.emplace(
        stand->kyr(), stand->micHandle, [this] { stand->ReportKyrError(); }, 1, kReported);

  const CObjective* objective = Objective(target);
  // A target outside the nosepiece has no record and counts as not lowering.
  const bool lowering = objective != nullptr && objective->immersion == kDimImmersion && lowerFocus;
  const bool protectsItself = stand->IsMotorizedStand() || stand->IsOskaStand();
  // Stays 0 unless the focus is lowered below, so the final raise has nothing to put back in the
  // other cases.
  int retract = 0;
  if (!protectsItself) {
    // When lowering is wanted but there is no focus drive, neither branch runs and the mode stays
    // as it is.
    if (lowering && focus != nullptr) {
      call(&KyrApi::TurSetImmDryMode, tur, 0);
      // Never below the lower threshold; 40000 when none is set.
      retract = qz::LowerFocus(call, focus, kMaxRetract, qz::RetractLimit::kRoomAboveLowerThreshold);
    } else if (!lowering) {
      call(&KyrApi::TurSetImmDryMode, tur, 1);
    }
  }
  // Comes after the choice above and before the turn, so on these stands the target's own DIM
  // value has the last word on the mode.
  if (stand->IsKev2OrUjo2Stand() || stand->IsPeStand() || stand->IsOskaStand()) SetImmDryModeForPosition(target);
  // A motorized stand's own refusal to turn is not reported.
  if (!call.Quiet(&KyrApi::TurSetPos, tur, target) && !stand->IsMotorizedStand()) stand->ReportKyrError();
  // What was retracted goes back up, also from below 0.
  qz::RaiseFocus(call, focus, retract, qz::RetractLimit::kRoomAboveLowerThreshold);
}

void CTurret::SetImmDryModeForPosition(int position) {
  const qz::KyrCaller& call = stand->call();
  TurHandle* tur = stand->turretHandle;
  const std::int32_t mode = call(&KyrApi::TurGetImmDryMode, tur).value;
  // Stands for no value: only 0 and 1 lead to a change, and only when the current mode differs.
  // DIM 1 with mode 0 sets 1; DIM 1 with mode 1 sends nothing.
  std::int32_t dim = -1;
  call(&KyrApi::TurGetLensPosData, tur, 2, position, "DIM", &dim);
  if (dim == 1 && mode == 0)
    call(&KyrApi::TurSetImmDryMode, tur, 1);
  else if (dim == 0 && mode == 1)
    call(&KyrApi::TurSetImmDryMode, tur, 0);
}

void CTurret::CloseChangeObjectiveDialog() {
  if (changeObjectiveDialog != nullptr) changeObjectiveDialog->Hide();
}

// Updates only the model's record; the stand is not written. Any failed read ends the method with
// the record unchanged.
void CTurret::SyncStepWidth() {
  if (stand == nullptr || stand->standType == kStandGyv || stand->turretHandle == nullptr ||
      stand->focusHandle == nullptr)
    return;
  const qz::KyrCaller& call = stand->call();
  const qz::Called<std::int32_t> first = call(&KyrApi::TurGetPos, stand->turretHandle);
  if (!first || first.value <= 0) return;
  const qz::Called<std::int32_t> width = call(&KyrApi::ZdrGetStepWidth, stand->focusHandle);
  if (!width) return;
  // The second reading selects the record, and its range is checked against the array itself since
  // it is used as an index: position 3 is entry 2.
  const qz::Called<std::int32_t> position = call(&KyrApi::TurGetPos, stand->turretHandle);
  if (!position || position.value < 1 || position.value > kMaxNosepiecePositions) return;
  CObjective& o = objectives[static_cast<std::size_t>(position.value - 1)];
  if (o.step != width.value) o.step = width.value;
}

// Keeps a failed read apart from an ID of 0, which CheckNosepieceID answers with a request to
// insert the nosepiece.
std::optional<int> CTurret::ReadId() {
  const qz::Called<std::int32_t> id = stand->call()(&KyrApi::TurGetID, stand->turretHandle);
  if (!id) return std::nullopt;
  return id.value;
}

void CTurret::Prompt(std::int32_t textId) {
  qzui::MessageRequest box;
  box.text = stand->Text(textId);
  box.caption = stand->Text(text::kErrorCaption);
  box.modality = qzui::MessageModality::Task;
  stand->ui().messages.Show(box);
}

// Asks the user at most twice. An ID of 0 brings the insert request, repeated once if it stays 0;
// a foreign ID brings the switch-back request. The reading after the last request decides, and a
// failed reading at any point ends the check as not read.
CTurret::NosepieceCheck CTurret::CheckNosepieceID() {
  if (stand == nullptr || stand->turretHandle == nullptr) return NosepieceCheck::kNotConfirmed;
  const auto confirmed = [this](int id) {
    // The test for 0 matters when the loaded ID is itself 0: two zeros must not count as a match.
    return id != 0 && id == nosepieceId ? NosepieceCheck::kConfirmed : NosepieceCheck::kNotConfirmed;
  };
  std::optional<int> id = ReadId();
  if (!id) return NosepieceCheck::kNotRead;
  if (*id == 0) {
    Prompt(text::kInsertNosepiece);
    id = ReadId();
    if (!id) return NosepieceCheck::kNotRead;
    if (*id == 0) {
      Prompt(text::kInsertNosepiece);
      id = ReadId();
      if (!id) return NosepieceCheck::kNotRead;
      return confirmed(*id);
    }
  }
  if (*id == nosepieceId) return NosepieceCheck::kConfirmed;
  Prompt(text::kSwitchNosepieceBack);
  id = ReadId();
  if (!id) return NosepieceCheck::kNotRead;
  return confirmed(*id);
}

// Compares the stand with the model through the spare record, so the current records stay
// untouched until a difference has been read completely twice. True and objectiveChangesUnread can
// both result from one call, for different positions.
bool CTurret::DetectObjectiveChanges() {
  if (stand == nullptr) return false;
  bool changed = false;
  objectiveChangesUnread = false;
  spare.stand = stand;
  for (int position = 1; position <= positionCount; ++position) {
    CObjective& current = objectives[static_cast<std::size_t>(position - 1)];
    spare.Load(position);
    if (spare.failedReads == 0 && SameStandData(spare, current)) continue;
    if (spare.failedReads == 0) spare.Load(position);
    // A value that could not be read is none: the position is compared again.
    if (spare.failedReads != 0) {
      // The current record keeps its old values, so a later call finds the difference again.
      objectiveChangesUnread = true;
      continue;
    }
    CopyStandData(spare, current);
    changed = true;
  }
  return changed;
}

void CTurret::SetLearnMode(bool on) {
  if (stand == nullptr || !stand->IsMotorizedOrOskaStand() || stand->turretHandle == nullptr) return;
  const qz::KyrCaller& call = stand->call();
  TurHandle* tur = stand->turretHandle;
  ZdrHandle* focus = stand->focusHandle;
  const int type = stand->standType;
  // The mode for switching learning off; switching on replaces it with 1 below.
  std::int32_t mode = type == kStandGyv ? 2 : 0;
  if (on) {
    // Must be read before the new mode is set at the end, which would overwrite it.
    savedOperMode = call(&KyrApi::TurGetOperMode, tur).value;
    // The focus is moved before the turret changes its mode, here to the absolute position 0.
    if (type == kStandGyv && focus != nullptr) call(&KyrApi::ZdrSetPos, focus, 0, ZDR_POS_ABSOLUTE);
    if ((type == kStandOska || type == kStandNewerOska) && focus != nullptr) {
      int failed = 0;
      qz::LowerFocusToSafePosition(stand->kyr(), focus, &failed);
      if (failed != 0) stand->ReportKyrError();
    }
    mode = 1;
  }
  call(&KyrApi::TurSetOperMode, tur, mode);
}

}  // namespace sundrell
