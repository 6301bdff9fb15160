// Units of the stereo port: the motor focus (70), the motor zoom (60) and
// the hand control units of focus (71) and zoom (61). Lines "UU CC p1 p2
// p3"; only queries are answered ("UU CC data"), errors always ("UU 250 n"),
// five-digit bypass lines always (sets with an echo of their parameters).
#include <algorithm>
#include <array>
#include <climits>

#include "simulator/unit_models.h"

namespace qzsim {

namespace {

// Start value of the focus's lower threshold when the profile gives none. It lies outside the
// default axis range of 0 to 50000, so there command 37 refuses it: a threshold once set over the
// line can't be unset that way.
constexpr std::int64_t kThresholdNotSet = -793744;
// Also the top of the range the slot commands accept, so a host that stores 2147483647 leaves the
// slot reading as empty.
constexpr std::int64_t kEmptySlot = INT_MAX;  // 2147483647
// The zoom keeps the objective's magnification in thousandths (1600: 1.6x).
constexpr std::int64_t kLargestObjective = 99999;

Reply Num(std::int64_t value) { return Reply::Data(std::to_string(value)); }
Reply Illegal() { return Reply::Error(LineError::kIllegalParameter); }

// Helpers that register handlers by command number. The handlers keep `this` and references to
// axes, so the unit must stay at its address; keys and texts are copied because the caller's
// strings may be temporaries.
class StereoUnit : public Unit {
 public:
  StereoUnit(UnitHost& device, const UnitProfile& profile) : Unit(device, profile) {}

 protected:
  void AddText(int number, std::string text) {
    Add(number, CommandKind::kQuery, [text](const WireCommand&) { return Reply::Data(text); });
  }
  // Both bounds are inclusive, and a missing or refused value leaves the stored one unchanged. For
  // "speed" (1 to 100000), 0 is an error and 100000 is kept.
  void AddSet(int number, const std::string& key, std::int64_t min, std::int64_t max) {
    Add(number, CommandKind::kSet, [this, key, min, max](const WireCommand& command) {
      const std::optional<std::int64_t> value = OneIntArg(command);
      if (!value || *value < min || *value > max) return Illegal();
      Put(key, *value, Origin::kCommand);
      return Reply::Ack();
    });
  }
  void AddGet(int number, const std::string& key) {
    Add(number, CommandKind::kQuery, [this, key](const WireCommand&) { return Num(Get(key)); });
  }
  // Moves to an end of the axis and stays moving until stopped or there.
  void AddSweep(int number, Axis& axis, bool up) {
    Add(number, CommandKind::kMotion, [this, &axis, up](const WireCommand& command) {
      if (!command.args.empty()) return Illegal();
      StartSweep(axis, up ? axis.max : axis.min);
      return Reply::Ack();
    });
  }
  // `limits` is called for each command rather than once at registration, so the target is checked
  // against the axis range as it stands then.
  void AddMoveTo(int number, Axis& axis, std::function<std::pair<std::int64_t, std::int64_t>()> limits) {
    Add(number, CommandKind::kMotion, [this, &axis, limits](const WireCommand& command) {
      const std::optional<std::int64_t> target = OneIntArg(command);
      const auto [min, max] = limits();
      if (!target || *target < min || *target > max) return Illegal();
      StartMove(axis, *target, nullptr);
      return Reply::Ack();
    });
  }
  void AddStop(int number) {
    Add(number, CommandKind::kAction, [this](const WireCommand&) {
      StopMoves();
      return Reply::Ack();
    });
  }
};

class StereoFocus : public StereoUnit {
 public:
  // The axis is created in the initialiser list because `axis_` is a reference, and the
  // definitions and handlers below already use it.
  StereoFocus(UnitHost& device, const UnitProfile& profile)
      : StereoUnit(device, profile), axis_(AddAxis("pos", Int("Position", 20000), Int("Min", 0), Int("Max", 50000))) {
    Define("speed", 1000);
    Define("upper", Int("Upper", axis_.max));
    Define("lower", Int("Lower", kThresholdNotSet));
    AddText(1, Text("Description", "ORVIA BOQ 31/34 MOTOR FOCUS"));
    AddText(2, Text("Version", "BOQ: V1.3"));
    AddSweep(10, axis_, true);
    AddSweep(11, axis_, false);
    AddStop(12);
    // Takes the current position as the upper threshold; parameters are ignored.
    Add(13, CommandKind::kSet, [this](const WireCommand&) {
      Put("upper", Get("pos"), Origin::kCommand);
      return Reply::Ack();
    });
    AddMoveTo(30, axis_, [this] { return std::make_pair(axis_.min, axis_.max); });
    // A move relative to the current position, with the sum checked and not the offset. From 20000
    // in a range of 0 to 50000, an offset of 30000 is accepted and 30001 refused.
    Add(31, CommandKind::kMotion, [this](const WireCommand& command) {
      const std::optional<std::int64_t> offset = OneIntArg(command);
      if (!offset) return Illegal();
      const std::int64_t target = Get("pos") + *offset;
      if (target < axis_.min || target > axis_.max) return Illegal();
      StartMove(axis_, target, nullptr);
      return Reply::Ack();
    });
    AddGet(32, "pos");
    AddSet(33, "speed", 1, 100000);
    // Motion commands get no answer of their own on a plain line, so a host polls this to see when
    // the unit has come to rest.
    Add(35, CommandKind::kQuery, [this](const WireCommand&) { return Reply::Data(Moving() ? "33" : "0"); });
    // Unlike the limits of command 30, these bounds are copied once, at construction.
    AddSet(37, "lower", axis_.min, axis_.max);
    AddGet(39, "lower");
  }

 private:
  Axis& axis_;
};

class StereoZoom : public StereoUnit {
 public:
  // The profile keys "Lower" and "Upper" are the axis limits here, whereas in the focus they are
  // thresholds and "Min" and "Max" limit the axis.
  StereoZoom(UnitHost& device, const UnitProfile& profile)
      : StereoUnit(device, profile),
        axis_(AddAxis("pos", Int("Position", 1000), Int("Lower", 630), Int("Upper", 8000))) {
    Define("objective", Int("Objective", 0));
    AddText(1, Text("Description", "ORVIA XJ MOTOR ZOOM"));
    AddText(2, Text("Version", "ZOOM: V1.2"));
    AddSweep(10, axis_, true);
    AddSweep(11, axis_, false);
    AddStop(12);
    // Accepted without any effect on the unit's state.
    Add(20, CommandKind::kAction, [](const WireCommand&) { return Reply::Ack(); });
    AddMoveTo(30, axis_, [this] { return std::make_pair(axis_.min, axis_.max); });
    AddGet(32, "pos");
    Add(38, CommandKind::kQuery, [this](const WireCommand&) { return Num(axis_.max); });
    // The axis minimum, not a settable threshold as 39 is in the focus.
    Add(39, CommandKind::kQuery, [this](const WireCommand&) { return Num(axis_.min); });
    // Read from the profile once; the handler holds its own copy, and no command here changes it.
    const std::int64_t listFactor = Int("ListFactor", 1000);
    Add(41, CommandKind::kQuery, [listFactor](const WireCommand&) { return Num(listFactor); });
    AddSet(42, "objective", 0, kLargestObjective);
    AddGet(43, "objective");
    const std::int64_t extraFactor = Int("ExtraFactor", 0);
    Add(96, CommandKind::kQuery, [extraFactor](const WireCommand&) { return Num(extraFactor); });
  }

 private:
  Axis& axis_;
};

// A hand control unit: five stored positions (40-44 store, 45-49 report).
class HandUnit : public StereoUnit {
 public:
  HandUnit(UnitHost& device, const UnitProfile& profile) : StereoUnit(device, profile) {
    AddText(1, Text("Description", number() == 61 ? "ORVIA BUJ ZOOM HAND UNIT" : "ORVIA BUJ FOCUS HAND UNIT"));
    // Slot 1 uses 40 and 45, slot 5 uses 44 and 49. A sixth slot would store with 45, which
    // already reports slot 1.
    for (int slot = 1; slot <= 5; ++slot) {
      const std::string key = "slot" + std::to_string(slot);
      Define(key, Int("Slot" + std::to_string(slot), kEmptySlot));
      AddSet(39 + slot, key, INT_MIN, INT_MAX);
      AddGet(44 + slot, key);
    }
  }
};

}  // namespace

// Null for any other model name, so the caller must test the result.
std::unique_ptr<Unit> CreateStereoUnit(UnitHost& device, const UnitProfile& profile) {
  if (profile.model == "stereofocus") return std::make_unique<StereoFocus>(device, profile);
  if (profile.model == "stereozoom") return std::make_unique<StereoZoom>(device, profile);
  if (profile.model == "handunit") return std::make_unique<HandUnit>(device, profile);
  return nullptr;
}

}  // namespace qzsim
