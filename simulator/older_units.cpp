// Units of the older stands (unit 50 with the sub-units 60, 63-68 and 12)
// and the units 10, 11, 51 and 53: the parameter text right after the code,
// reply data right after the code (a blank in it is data), acknowledges
// switched per group (50030 for the stand, 10035 for unit 10) or always.
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "simulator/unit_models.h"

namespace qzsim {

namespace {

// SetAckGroup and SetAcks must name the same group for a switch to take effect, so both use these
// constants. The sub-units share the group of unit 50, and 50030 switches them along with it.
constexpr int kStandAckGroup = 50;
constexpr int kStageAckGroup = 10;

Reply Num(std::int64_t value) { return Reply::Data(std::to_string(value)); }
Reply Illegal() { return Reply::Error(LineError::kIllegalParameter); }
bool InRange(std::int64_t value, std::int64_t min, std::int64_t max) { return value >= min && value <= max; }

// A word of '0'/'1' characters of the given length, or nullopt.
std::optional<std::string> FlagWord(const std::string& text, std::size_t length) {
  if (text.size() != length || text.find_first_not_of("01") != std::string::npos) return std::nullopt;
  return text;
}

class OlderUnit : public Unit {
 public:
  // The helpers below store handlers that hold this or a reference to an axis, so a unit must stay
  // at its address as long as commands can reach it.
  OlderUnit(UnitHost& device, const UnitProfile& profile, int ackGroup) : Unit(device, profile) {
    SetAckGroup(ackGroup);
  }

 protected:
  // A value set by the digits after the code, read by another command.
  void AddSet(int number, const std::string& key, std::int64_t min, std::int64_t max) {
    Add(number, CommandKind::kSet, [this, key, min, max](const WireCommand& command) {
      const std::optional<std::int64_t> value = IntParams(command);
      if (!value || !InRange(*value, min, max)) return Illegal();
      Put(key, *value, Origin::kCommand);
      return Reply::Ack();
    });
  }
  void AddGet(int number, const std::string& key) {
    Add(number, CommandKind::kQuery, [this, key](const WireCommand&) { return Num(Get(key)); });
  }
  void AddAction(int number) {
    Add(number, CommandKind::kAction, [](const WireCommand&) { return Reply::Ack(); });
  }
  // An absolute (or relative) move given by the digits after the code.
  void AddMove(int number, Axis& axis, bool relative) {
    Add(
        number, CommandKind::kMotion,
        [this, &axis, relative](const WireCommand& command) {
          const std::optional<std::int64_t> value = IntParams(command);
          if (!value) return Illegal();
          // A relative move counts from the position at the moment of the command: at 5000, a
          // parameter of -200 gives the target 4800.
          return MoveTo(axis, relative ? axis.pos + *value : *value, command);
        },
        true);
  }
  Reply MoveTo(Axis& axis, std::int64_t target, const WireCommand& command) {
    // A target outside the axis is refused, not pulled to the nearest limit, and nothing starts to
    // move.
    if (!InRange(target, axis.min, axis.max)) return Illegal();
    // The command goes along with the move, as its acknowledge is due when the axis arrives and
    // not now.
    StartMove(axis, target, &command);
    return Reply::Later();
  }
  void AddBaudSwitch(int number) {
    Add(number, CommandKind::kSet, [this](const WireCommand& command) {
      const std::optional<std::int64_t> hundreds = IntParams(command);
      // 0 stands for both a parameter that is no number and one without a baud rate, so a single
      // test refuses the two.
      const std::uint32_t baud = hundreds ? BaudOfParameter(*hundreds) : 0;
      if (baud == 0) return Illegal();
      // The rate must not change before the acknowledge has gone out, or the sender would miss it.
      device_.SwitchBaudAfterReply(baud);
      return Reply::Ack();
    });
  }
};

// ---------------------------------------------------------------------------
// The older stand's sub-units. One that is not fitted answers its presence
// query with 0 and everything else with "unit not available".

class SubUnit : public OlderUnit {
 public:
  SubUnit(UnitHost& device, const UnitProfile& profile, bool fitted)
      : OlderUnit(device, profile, kStandAckGroup), fitted_(fitted) {
    Add(1, CommandKind::kQuery, [](const WireCommand&) { return Num(1); });
  }

  // Only commands addressed to the sub-unit itself pass here. Unit 50 calls the objects directly,
  // so its commands work on their values without this test.
  Reply Execute(const WireCommand& command) override {
    if (fitted_) return Unit::Execute(command);
    if (command.number == 1) return Num(0);
    return Reply::Error(LineError::kUnitAbsent);
  }

 private:
  bool fitted_;
};

// The focus drive, unit 60. Moves and sweeps are bounded by the axis range, while the upper and
// lower thresholds bound the step handshake and feed the error word of unit 50. That unit also
// uses the upper threshold as zero, so changing it shifts the positions 50008 reports.
class OlderFocus : public SubUnit {
 public:
  OlderFocus(UnitHost& device, const UnitProfile& profile, bool fitted)
      : SubUnit(device, profile, fitted),
        axis_(AddAxis("pos", Int("Position", 5000), Int("Min", 0), Int("Max", 20000))) {
    Define("upper", Int("Upper", 15000));  // the zero position
    Define("lower", Int("Lower", 1000));
    Define("upperset", Int("UpperSet", 1));
    Define("lowerset", Int("LowerSet", 1));
    Define("step", Int("Step", 10));
    Define("speed", 0);
    AddMove(2, axis_, false);
    AddMove(3, axis_, true);
    // The sign of the parameter picks the end to sweep to and 0 only stops: -3 runs towards the
    // minimum. It is acknowledged at once, since a sweep has no target the sender waits for.
    Add(4, CommandKind::kMotion, [this](const WireCommand& command) {
      const std::optional<std::int64_t> speed = IntParams(command);
      if (!speed) return Illegal();
      StopMoves();
      if (*speed != 0) StartSweep(axis_, *speed > 0 ? axis_.max : axis_.min);
      return Reply::Ack();
    });
    Add(6, CommandKind::kAction, [this](const WireCommand&) {
      StopMoves();
      return Reply::Ack();
    });
    AddSet(7, "step", 1, 10000);
    Add(8, CommandKind::kSet,
        [this](const WireCommand& command) { return SetThreshold(command, "upper", "upperset"); });
    Add(9, CommandKind::kSet,
        [this](const WireCommand& command) { return SetThreshold(command, "lower", "lowerset"); });
    AddGet(10, "pos");
    Add(11, CommandKind::kQuery,
        [this](const WireCommand&) { return Reply::Data(std::string("0000000") + (Moving() ? "1" : "0")); });
    AddGet(14, "upper");
    AddGet(15, "lower");
    AddGet(19, "step");
  }

  Axis& axis() { return axis_; }
  Reply Move(std::int64_t target, const WireCommand& command) { return MoveTo(axis_, target, command); }
  // One step of the step handshake: the reply byte.
  char Step(bool up) {
    // With the upper threshold at 15000 and a step of 10, a step up from 14995 would reach 15005:
    // the answer is 'u' and the position stays. From 14990 it lands on 15000 and is answered with
    // '2'.
    const std::int64_t target = Get("pos") + (up ? Get("step") : -Get("step"));
    // The tighter of threshold and axis limit counts, because a profile can place a threshold
    // outside the axis.
    if (up && target > std::min(Get("upper"), axis_.max)) return 'u';
    if (!up && target < std::max(Get("lower"), axis_.min)) return 'e';
    // The position is written directly and not through StartMove, so it is reached before the
    // reply byte goes out.
    Put("pos", target, Origin::kCommand);
    return up ? '2' : '3';
  }

 private:
  Reply SetThreshold(const WireCommand& command, const std::string& key, const std::string& setKey) {
    const std::optional<std::int64_t> value = IntParams(command);
    if (!value || !InRange(*value, axis_.min, axis_.max)) return Illegal();
    Put(key, *value, Origin::kCommand);
    Put(setKey, 1, Origin::kCommand);
    return Reply::Ack();
  }

  Axis& axis_;
};

// The nosepiece, unit 63, with positions counted from 1. It turns without an end: relative steps
// wrap around, while an absolute position beyond the last one is refused by MoveTo.
class OlderNosepiece : public SubUnit {
 public:
  // The number of positions is held to 1-9, which keeps it one digit in the reply to command 11,
  // and the start position is held to that range.
  OlderNosepiece(UnitHost& device, const UnitProfile& profile, bool fitted)
      : SubUnit(device, profile, fitted),
        positions_(std::clamp<std::int64_t>(Int("Positions", 6), 1, 9)),
        axis_(AddAxis("pos", std::clamp<std::int64_t>(Int("Position", 1), 1, positions_), 1, positions_)) {
    Define("turretid", Int("TurretId", 1));
    Define("mode", 0);
    Define("imm", Int("Dry", 1));
    AddMove(2, axis_, false);
    Add(
        3, CommandKind::kMotion,
        [this](const WireCommand& command) {
          const std::optional<std::int64_t> steps = IntParams(command);
          if (!steps) return Illegal();
          // Counting from 0, the remainder is taken twice since % keeps the sign of a negative
          // number. With six positions, 3 steps from 5 give 7 % 6 = 1, position 2; -1 step from 1
          // gives -1, then 5, position 6.
          return MoveTo(axis_, ((axis_.pos - 1 + *steps) % positions_ + positions_) % positions_ + 1, command);
        },
        true);
    AddGet(10, "pos");
    Add(11, CommandKind::kQuery, [this](const WireCommand&) {
      // At rest with six positions the reply is "006", while turning "016".
      return Reply::Data(std::string("0") + (Moving() ? "1" : "0") + std::to_string(positions_));
    });
    AddSet(12, "mode", 0, 2);
    AddGet(13, "mode");
    AddSet(16, "imm", 0, 1);
    AddGet(17, "imm");
  }

 private:
  // Must stay declared before axis_: members are initialised in this order, and the axis takes its
  // upper limit from positions_.
  const std::int64_t positions_;
  Axis& axis_;
};

// Aperture (64), field diaphragm with the top lens (65), IC turret (66),
// fluorescence with four (67) or eight (12) positions, lamp (68).
class OlderPositionUnit : public SubUnit {
 public:
  // min is also the start position when the profile gives none. A given one is pulled into the
  // range: with 1-4, a position of 7 starts at 4. min must not exceed max, as std::clamp requires.
  OlderPositionUnit(UnitHost& device, const UnitProfile& profile, bool fitted, std::int64_t min, std::int64_t max)
      : SubUnit(device, profile, fitted),
        axis_(AddAxis("pos", std::clamp<std::int64_t>(Int("Position", min), min, max), min, max)) {
    AddMove(2, axis_, false);
    AddGet(10, "pos");
  }

 protected:
  Axis& axis_;
};

class OlderAperture : public OlderPositionUnit {
 public:
  // The limit is read from profile.keys, because Int is a member of the base that is only
  // constructed with this argument.
  OlderAperture(UnitHost& device, const UnitProfile& profile, bool fitted)
      : OlderPositionUnit(device, profile, fitted, 0, profile.keys.Int("Max", 100)) {
    Define("phasering", Int("PhaseRing", 0));
    Add(11, CommandKind::kQuery,
        [this](const WireCommand&) { return Reply::Data(std::string("000") + (Get("phasering") ? "1" : "0")); });
  }
};

class OlderField : public OlderPositionUnit {
 public:
  OlderField(UnitHost& device, const UnitProfile& profile, bool fitted)
      : OlderPositionUnit(device, profile, fitted, 0, profile.keys.Int("Max", 100)) {
    Define("toplens", Int("TopLens", 1));
    AddSet(12, "toplens", 0, 1);
    AddGet(13, "toplens");
  }
};

// Units 67 and 12 are two objects of this class, each with its own position and shutter, but their
// changes share the second and third character of the change word.
class OlderFluorescence : public OlderPositionUnit {
 public:
  OlderFluorescence(UnitHost& device, const UnitProfile& profile, bool fitted, std::int64_t positions)
      : OlderPositionUnit(device, profile, fitted, 1, positions) {
    Define("shutter", Int("Shutter", 0));
    AddSet(12, "shutter", 0, 4);
    AddGet(13, "shutter");
  }
};

class OlderLamp : public SubUnit {
 public:
  OlderLamp(UnitHost& device, const UnitProfile& profile, bool fitted) : SubUnit(device, profile, fitted) {
    Define("intensity", Int("Intensity", 0));
    AddSet(2, "intensity", 0, 255);
    AddGet(10, "intensity");
  }
};

// ---------------------------------------------------------------------------
// Unit 50: the stand-level commands, the change words, the error and status
// words, the settings records, the filter names, the acknowledge switch and
// the step handshake.

struct SubUnits {
  // These pointers do not own the sub-units; CreateOlderUnits hands them over to the unit list.
  // None is null, as sub-units that are not fitted are built too.
  OlderFocus* focus;
  OlderNosepiece* nosepiece;
  OlderAperture* aperture;
  OlderField* field;
  OlderPositionUnit* icTurret;
  OlderFluorescence* fluo4;
  OlderFluorescence* fluo8;
  OlderLamp* lamp;
};

// A change word character of "50027" (1-10) or a bit of "50011" (0-5), by
// the quantity that changed.
struct ChangeSource {
  // unit and key are compared with the source of a change in OlderStand::Observe. unitChar counts
  // from 1 and standBit from 0, which is why their values for none differ.
  int unit;
  const char* key;
  int unitChar;  // 0: none
  int standBit;  // -1: none
};

// A row can feed both words, as the focus position does with character 1 and bit 0, and rows can
// share a character, as the two shutters do with 2.
constexpr ChangeSource kChangeSources[] = {
    {60, "pos", 1, 0},      {60, "upper", 0, 1},     {60, "lower", 0, 2}, {60, "step", 0, 5},   {67, "shutter", 2, -1},
    {12, "shutter", 2, -1}, {67, "pos", 3, -1},      {12, "pos", 3, -1},  {63, "pos", 4, 3},    {64, "pos", 5, -1},
    {65, "pos", 6, -1},     {68, "intensity", 7, 4}, {66, "pos", 8, -1},  {50, "setup", 9, -1}, {63, "imm", 10, -1},
};

// Unit 50 keeps little of the hardware itself: its commands work on the sub-unit objects, and
// Observe turns their changes into the words that 50011, 50027 and 50034 read and clear. Its own
// state is mainly the masks, the settings records and the filter names.
class OlderStand : public OlderUnit {
 public:
  OlderStand(UnitHost& device, const UnitProfile& profile, SubUnits subs)
      : OlderUnit(device, profile, kStandAckGroup), subs_(subs) {
    Define("testmode", Int("TestMode", 0));
    Define("overload", 0);
    Define("functionerror", 0);
    Define("setup", 0);
    LoadRecords();
    AddFocusCommands();
    AddStandCommands();
    AddChangeWords();
    AddRecords();
    // ValidRecord and AddStoredData look at this flag too. Without filter names, 50041 and 50042
    // get no handler and a cube record takes 0-26 instead of 0-39.
    hasFilterNames_ = Int("FilterNames", 1) != 0;
    if (hasFilterNames_) AddFilterNames();
  }

  // Called with changes of this unit and of others. A change that its mask hides is not kept for
  // later, so switching the mask on afterwards does not bring it up.
  void Observe(Unit& source, std::string_view key, Origin origin) override {
    Unit::Observe(source, key, origin);
    for (const ChangeSource& change : kChangeSources) {
      if (change.unit != source.number() || key != change.key) continue;
      if (change.unitChar > 0 && unitMask_[change.unitChar - 1] == '1') {
        // The latest change wins: a move by hand followed by one from a command reads '2'.
        unitWord_[change.unitChar - 1] = origin == Origin::kHand ? '1' : '2';
      }
      // The stand word has no mask and takes changes made by hand only; those from commands are
      // left out.
      if (change.standBit >= 0 && origin == Origin::kHand) standWord_[change.standBit] = '1';
      // Reached for the unit 12 rows of the table, shutter and position, whatever the origin. Of
      // the ten mask characters the third is the one that counts.
      if (source.number() == 12 && fluo8Mask_[2] == '1') fluo8Word_[2] = '1';
    }
  }

 private:
  void AddFocusCommands() {
    // The handlers capture the OlderFocus object behind this reference, not the local name, so
    // they stay valid after the method returns while the sub-unit lives.
    OlderFocus& focus = *subs_.focus;
    Add(1, CommandKind::kMotion, [&focus](const WireCommand& command) {
      const std::optional<std::int64_t> value = IntParams(command);
      if (!value) return Illegal();
      // Unit 50 counts from the upper threshold: with it at 15000, a parameter of -2000 moves to
      // 13000, and 50008 then answers -2000.
      return focus.Move(focus.Get("upper") + *value, command);
    });
    Add(2, CommandKind::kMotion, [&focus](const WireCommand& command) {
      const std::optional<std::int64_t> value = IntParams(command);
      if (!value) return Illegal();
      return focus.Move(focus.axis().pos + *value, command);
    });
    Add(4, CommandKind::kSet, [&focus](const WireCommand& command) {
      const std::optional<std::int64_t> value = IntParams(command);
      if (!value || !InRange(*value, 1, 10000)) return Illegal();
      focus.Put("step", *value, Origin::kCommand);
      return Reply::Ack();
    });
    Add(8, CommandKind::kQuery, [&focus](const WireCommand&) { return Num(focus.Get("pos") - focus.Get("upper")); });
    Add(18, CommandKind::kAction, [this, &focus](const WireCommand&) {
      // The handler gets single bytes. '2' steps up and '3' down, each answered by the byte Step
      // returns; '6' is echoed and ends the mode through the return value false; other bytes get
      // no answer.
      device_.EnterByteMode([this, &focus](char byte) {
        if (byte == '6') {
          device_.Emit(Output::Kind::kByte, "6");
          return false;
        }
        if (byte == '2' || byte == '3') device_.Emit(Output::Kind::kByte, std::string(1, focus.Step(byte == '2')));
        return true;
      });
      return Reply::Ack();
    });
  }

  void AddStandCommands() {
    OlderLamp& lamp = *subs_.lamp;
    Add(6, CommandKind::kSet, [&lamp](const WireCommand& command) {
      const std::optional<std::int64_t> value = IntParams(command);
      // 51 * 5 = 255 is the top of the lamp's own range, so the product cannot exceed what 68002
      // allows.
      if (!value || !InRange(*value, 0, 51)) return Illegal();
      lamp.Put("intensity", *value * 5, Origin::kCommand);
      return Reply::Ack();
    });
    // The division drops the remainder: an intensity of 103 set by 68002 reads 20 here, as does
    // 100.
    Add(9, CommandKind::kQuery, [&lamp](const WireCommand&) { return Num(lamp.Get("intensity") / 5); });
    AddBaudSwitch(7);
    OlderNosepiece& nosepiece = *subs_.nosepiece;
    Add(10, CommandKind::kQuery, [&nosepiece](const WireCommand&) {
      if (nosepiece.Get("turretid") == 0) return Reply::Data(" ");  // no nosepiece
      return Num(nosepiece.Get("pos"));
    });
    Add(20, CommandKind::kQuery, [&nosepiece](const WireCommand&) { return Num(nosepiece.Get("turretid")); });
    Add(12, CommandKind::kQuery, [this](const WireCommand&) { return Reply::Data(ErrorWord()); });
    Add(13, CommandKind::kQuery, [this](const WireCommand&) {
      const OlderFocus& focus = *subs_.focus;
      return Reply::Data(std::to_string(Get("testmode") ? 1 : 0) + std::to_string(focus.Get("upperset") ? 1 : 0) +
                         std::to_string(focus.Get("lowerset") ? 1 : 0));
    });
    AddAction(14);
    AddAction(15);
    const std::string version = Text("Version", "V1.0");
    const std::string identity = Text("Identity", device_.profile().stand.Text("Name", "STAND"));
    Add(25, CommandKind::kQuery, [version](const WireCommand&) { return Reply::Data(version); });
    Add(26, CommandKind::kQuery, [identity](const WireCommand&) { return Reply::Data(identity); });
    Add(30, CommandKind::kSet, [this](const WireCommand& command) {
      if (command.params != "0" && command.params != "1") return Illegal();
      device_.SetAcks(kStandAckGroup, command.params == "1");
      return Reply::Ack();
    });
  }

  // The error word: 9 characters, '1' where the condition holds.
  std::string ErrorWord() const {
    // At position 0, with minimum 0 and the lower threshold set at 1000, the word is "000100010":
    // below the threshold and at the lower end of the axis. The third character stays '0'.
    const OlderFocus& focus = *subs_.focus;
    const std::int64_t pos = focus.Get("pos");
    std::string word(9, '0');
    word[0] = Get("testmode") ? '1' : '0';
    word[1] = Get("overload") ? '1' : '0';
    word[3] = focus.Get("lowerset") && pos <= focus.Get("lower") ? '1' : '0';
    word[4] = focus.Get("lowerset") ? '0' : '1';
    word[5] = focus.Get("upperset") ? '0' : '1';
    word[6] = pos >= subs_.focus->axis().max ? '1' : '0';
    word[7] = pos <= subs_.focus->axis().min ? '1' : '0';
    word[8] = Get("functionerror") ? '1' : '0';
    return word;
  }

  void AddChangeWords() {
    // Reading these words clears them through Take, so each reply covers the time since the last
    // one.
    Add(11, CommandKind::kQuery, [this](const WireCommand&) { return Reply::Data(Take(standWord_)); });
    Add(27, CommandKind::kQuery, [this](const WireCommand&) { return Reply::Data(Take(unitWord_)); });
    Add(28, CommandKind::kQuery, [this](const WireCommand&) {
      // Tells only whether something waits in the unit word and leaves it there for 50027.
      return Reply::Data(unitWord_.find_first_not_of('0') == std::string::npos ? "0" : "1");
    });
    Add(29, CommandKind::kSet, [this](const WireCommand& command) {
      std::optional<std::string> mask = FlagWord(command.params, 10);
      if (!mask) mask = FlagWord(command.params, 8);
      if (!mask) return Illegal();
      // An 8-character mask gets two zeros: "11111111" becomes "1111111100", which switches the
      // characters 9 and 10 off.
      unitMask_ = (*mask + "00").substr(0, 10);
      return Reply::Ack();
    });
    Add(34, CommandKind::kQuery, [this](const WireCommand&) { return Reply::Data(Take(fluo8Word_)); });
    Add(36, CommandKind::kSet, [this](const WireCommand& command) {
      const std::optional<std::string> mask = FlagWord(command.params, 10);
      if (!mask) return Illegal();
      fluo8Mask_ = *mask;
      return Reply::Ack();
    });
  }

  // Returns a copy and resets the word in place, keeping its length, since Observe writes to fixed
  // indexes.
  static std::string Take(std::string& word) {
    std::string taken = word;
    std::fill(word.begin(), word.end(), '0');
    return taken;
  }

  // Settings records: "63"+n objective records, "500"/"501" stand settings,
  // "67"+p filter cubes, "66"+p IC turret settings.
  void LoadRecords() {
    // The set of keys is fixed here: 50037 and 50038 refuse a record that is not in the map and
    // add none.
    for (int n = 1; n <= 14; ++n) {
      records_["63" + std::to_string(n)] = SplitBlanks(Text("Objective" + std::to_string(n), "5 0 1 0 1 0 4 6 0"));
      // Keeps each objective record at nine values, which ValidRecord demands of later writes too:
      // "5 0 1" in the profile becomes "5 0 1 0 0 0 0 0 0", and more than nine are cut.
      records_["63" + std::to_string(n)].resize(9, "0");
    }
    records_["500"] = {Text("Setting500", "0")};
    records_["501"] = {Text("Setting501", "0")};
    for (int p = 1; p <= 8; ++p)
      records_["67" + std::to_string(p)] = {Text("Cube" + std::to_string(p), std::to_string(DemoKitCubeEntry(p)))};
    for (int p = 1; p <= 4; ++p) records_["66" + std::to_string(p)] = {Text("Prism" + std::to_string(p), "0")};
  }

  // Values a record holds: 9 integers, one digit 0/1, or one integer. A
  // filter cube holds an index of the designations (0-26), or of the
  // stand's own filter names (0-39) on a stand that has them.
  bool ValidRecord(const std::string& key, const std::vector<std::string>& values) const {
    const bool objective = key.rfind("63", 0) == 0;
    if (values.size() != (objective ? 9u : 1u)) return false;
    for (const std::string& value : values) {
      // Needed before the range check below, which dereferences ParseInt without another test.
      if (!ParseInt(value)) return false;
    }
    if (key == "500" || key == "501") return values[0] == "0" || values[0] == "1";
    if (key.rfind("67", 0) == 0) return InRange(*ParseInt(values[0]), 0, hasFilterNames_ ? 39 : 26);
    return true;
  }

  void AddRecords() {
    Add(37, CommandKind::kQuery, [this](const WireCommand& command) {
      const auto found = records_.find(command.params);
      if (found == records_.end()) return Illegal();
      // The key leads the reply: "631 5 0 1 0 1 0 4 6 0" for the default of the first objective.
      std::string data = found->first;
      for (const std::string& value : found->second) data += " " + value;
      return Reply::Data(data);
    });
    Add(38, CommandKind::kSet, [this](const WireCommand& command) {
      // Must come first: without an argument there is no args[0], and begin() + 1 would pass the
      // end.
      if (command.args.empty()) return Illegal();
      const auto found = records_.find(command.args[0]);
      const std::vector<std::string> values(command.args.begin() + 1, command.args.end());
      if (found == records_.end() || !ValidRecord(found->first, values)) return Illegal();
      found->second = values;
      // The value counts writes to the two stand settings, so it differs after each one even when
      // the same digit is sent. Its key is character 9 of the change word.
      if (found->first == "500" || found->first == "501") Put("setup", Get("setup") + 1, Origin::kCommand);
      return Reply::Ack();
    });
  }

  // The stand's 40 filter names: "50041"+(entry-1) reads one, "50042" writes.
  void AddFilterNames() {
    for (int i = 0; i < 40; ++i) {
      const std::string text = Text("Filter" + std::to_string(i + 1), DemoKitFilter(i + 1));
      const std::size_t comma = text.find(',');
      // "BF,1" gives the name BF and type '1'; "Pol2" has no comma and gives Pol and '0'. Without
      // a comma std::min turns npos into 3.
      filterNames_[i] = {text.substr(0, std::min<std::size_t>(comma, 3)),
                         comma != std::string::npos && text.substr(comma + 1) == "1" ? '1' : '0'};
    }
    Add(41, CommandKind::kQuery, [this](const WireCommand& command) {
      const std::optional<std::int64_t> entry = IntParams(command);
      if (!entry || !InRange(*entry, 0, 39)) return Illegal();
      char name[8];
      // Pads the name on the left to three characters, so that entry 4 with BF and '1' reads "4
      // BF1". Names are cut to three when stored, which fits the buffer.
      std::snprintf(name, sizeof name, "%3s", filterNames_[*entry].first.c_str());
      return Reply::Data(std::to_string(*entry) + name + filterNames_[*entry].second);
    });
    Add(42, CommandKind::kSet, [this](const WireCommand& command) {
      const std::string& text = command.params;
      // The text is taken apart from its end, because the entry number can have one or two digits:
      // "12 BF1" has type '1', the name " BF" before it, and entry 12. Five characters are the
      // least that can hold all three.
      if (text.size() < 5) return Illegal();
      const std::optional<std::int64_t> entry = ParseInt(text.substr(0, text.size() - 4));
      const char type = text.back();
      if (!entry || !InRange(*entry, 0, 39) || (type != '0' && type != '1')) return Illegal();
      const std::vector<std::string> name = SplitBlanks(text.substr(text.size() - 4, 3));
      filterNames_[*entry] = {name.empty() ? std::string() : name[0], type};
      return Reply::Ack();
    });
  }

  // Lists the state kept outside the values made by Define. The filter numbers here start at 0, as
  // in 50041, while the profile keys start at Filter1.
  void AddStoredData(std::vector<std::string>& lines) const override {
    for (const auto& [key, values] : records_) {
      std::string line = "record." + key + "=";
      for (std::size_t i = 0; i < values.size(); ++i) line += (i > 0 ? " " : "") + values[i];
      lines.push_back(line);
    }
    if (!hasFilterNames_) return;
    for (std::size_t i = 0; i < filterNames_.size(); ++i)
      lines.push_back("filter." + std::to_string(i) + "=" + filterNames_[i].first + filterNames_[i].second);
  }

  SubUnits subs_;
  // Both masks start at zero, so the unit word and the word for unit 12 stay empty until 50029 and
  // 50036 set them.
  std::string unitWord_ = std::string(10, '0');
  std::string unitMask_ = std::string(10, '0');
  std::string standWord_ = std::string(6, '0');
  std::string fluo8Word_ = std::string(10, '0');
  std::string fluo8Mask_ = std::string(10, '0');
  std::map<std::string, std::vector<std::string>> records_;
  std::array<std::pair<std::string, char>, 40> filterNames_;
  bool hasFilterNames_ = false;
};

// ---------------------------------------------------------------------------
// Unit 10: the XY stage controller.

class StageController : public OlderUnit {
 public:
  // The controller has two axes and a value, initialised, on which they depend: while it is 0,
  // moves are refused and positions read "?" until 10011 or 10038 has run to its end.
  StageController(UnitHost& device, const UnitProfile& profile)
      : OlderUnit(device, profile, kStageAckGroup),
        x_(AddAxis("x", Int("X", 0), Int("MinX", -1000000), Int("MaxX", 1000000))),
        y_(AddAxis("y", Int("Y", 0), Int("MinY", -1000000), Int("MaxY", 1000000))) {
    Define("initialised", Int("Initialised", 1));
    Define("speedx", 1000);
    Define("speedy", 1000);
    Define("lowerx", -1);
    Define("upperx", -1);
    Define("lowery", -1);
    Define("uppery", -1);
    Define("ramp", 10);
    Define("speedmode", 0);
    Define("controlmode", 0);
    Define("rangex", 100000);
    Define("rangey", 100000);
    Define("factorx", 1);
    Define("factory", 1);
    Define("switch1", 0);
    Define("switch2", 0);
    dynamics_.fill(0);
    const std::string identity = Text("Identity", "QZVUD");
    const std::string version = Text("Version", "V1.0");
    Add(1, CommandKind::kQuery, [identity](const WireCommand&) { return Reply::Data(identity); });
    Add(43, CommandKind::kQuery, [version](const WireCommand&) { return Reply::Data(version); });
    Add(
        2, CommandKind::kMotion, [this](const WireCommand& command) { return MoveBoth(command, false); }, true);
    Add(
        5, CommandKind::kMotion, [this](const WireCommand& command) { return MoveBoth(command, true); }, true);
    Add(
        6, CommandKind::kMotion, [this](const WireCommand& command) { return MoveOne(command, x_); }, true);
    Add(
        7, CommandKind::kMotion, [this](const WireCommand& command) { return MoveOne(command, y_); }, true);
    AddSet(8, "speedx", 5, 30000);
    AddSet(9, "speedy", 5, 30000);
    AddGet(39, "speedx");
    AddGet(40, "speedy");
    Add(10, CommandKind::kAction, [this](const WireCommand&) {
      StopMoves();
      return Reply::Ack();
    });
    Add(
        11, CommandKind::kMotion, [this](const WireCommand& command) { return Initialise(command); }, true);
    Add(
        38, CommandKind::kMotion, [this](const WireCommand& command) { return Initialise(command); }, true);
    AddSet(12, "lowerx", -1, 2000000);
    AddSet(13, "upperx", -1, 2000000);
    AddSet(14, "lowery", -1, 2000000);
    AddSet(15, "uppery", -1, 2000000);
    AddGet(20, "lowerx");
    AddGet(21, "upperx");
    AddGet(22, "lowery");
    AddGet(23, "uppery");
    Add(16, CommandKind::kQuery, [this](const WireCommand&) { return Position("x"); });
    Add(17, CommandKind::kQuery, [this](const WireCommand&) { return Position("y"); });
    Add(18, CommandKind::kQuery, [this](const WireCommand&) { return Reply::Data(Status()); });
    // The first two characters are cleared by reading, the switch states are not: after a command
    // has moved X the replies are "2000" and then "0000".
    Add(19, CommandKind::kQuery, [this](const WireCommand&) {
      std::string word = changes_;
      changes_ = "00";
      word += Get("switch1") ? "1" : "0";
      word += Get("switch2") ? "1" : "0";
      return Reply::Data(word);
    });
    Add(25, CommandKind::kQuery, [this](const WireCommand& command) { return SwitchPosition(command, "x"); });
    Add(26, CommandKind::kQuery, [this](const WireCommand& command) { return SwitchPosition(command, "y"); });
    Add(30, CommandKind::kSet, [this](const WireCommand& command) { return SetDynamics(command); });
    Add(31, CommandKind::kQuery, [this](const WireCommand& command) {
      if (command.args.size() != 3) return Illegal();
      const std::optional<std::int64_t> index = IntArg(command, 2);
      if (!index || !InRange(*index, 0, 63) || !IntArg(command, 0) || !IntArg(command, 1)) return Illegal();
      return Num(dynamics_[static_cast<std::size_t>(*index)]);
    });
    AddSet(32, "ramp", 0, 999);
    AddGet(33, "ramp");
    AddSet(34, "speedmode", 0, 1);
    Add(35, CommandKind::kSet, [this](const WireCommand& command) {
      if (command.params != "0" && command.params != "1") return Illegal();
      device_.SetAcks(kStageAckGroup, command.params == "1");
      return Reply::Ack();
    });
    AddSet(37, "controlmode", 0, 1);
    AddGet(41, "controlmode");
    Add(42, CommandKind::kQuery, [this](const WireCommand&) { return Num(Int("ControlUnit", 1)); });
    Add(44, CommandKind::kQuery, [this](const WireCommand&) { return Num(Int("Origin", 0)); });
    AddSet(45, "rangex", 0, 9999999);
    AddSet(46, "rangey", 0, 9999999);
    AddGet(47, "rangex");
    AddGet(48, "rangey");
    Add(49, CommandKind::kSet, [this](const WireCommand& command) {
      const std::optional<std::int64_t> fx = IntArg(command, 0);
      const std::optional<std::int64_t> fy = IntArg(command, 1);
      // X takes the factors 1 and 2, Y takes 1, 2 and 4. Both are checked before either is stored,
      // so a bad pair changes nothing.
      if (command.args.size() != 2 || !fx || !fy || !InRange(*fx, 1, 2) || (*fy != 1 && *fy != 2 && *fy != 4)) {
        return Illegal();
      }
      Put("factorx", *fx, Origin::kCommand);
      Put("factory", *fy, Origin::kCommand);
      return Reply::Ack();
    });
    Add(50, CommandKind::kQuery, [this](const WireCommand&) {
      return Reply::Data(std::to_string(Get("factorx")) + " " + std::to_string(Get("factory")));
    });
  }

  void Observe(Unit& source, std::string_view key, Origin origin) override {
    Unit::Observe(source, key, origin);
    // Changes of other units arrive here too and must not mark this stage, even if they have a key
    // of the same name.
    if (&source != this) return;
    const char mark = origin == Origin::kHand ? '1' : '2';
    if (key == "x") changes_[0] = mark;
    if (key == "y") changes_[1] = mark;
  }

  void MotionEnded(Axis&) override {
    // Runs once per axis, so at the end of the first one the other may still be moving;
    // initialised is set only when both have stopped.
    if (initialising_ && !Moving()) {
      initialising_ = false;
      Put("initialised", 1, Origin::kCommand);
    }
  }

 private:
  Reply Position(const char* axis) const {
    if (!Get("initialised")) return Reply::Data("?");
    return Num(Get(axis));
  }

  std::string Status() const {
    const std::int64_t x = Get("x");
    const std::int64_t y = Get("y");
    // Y comes before X, and each pair gives the lower limit first: X at its minimum with Y in
    // between reads "00100" at speedmode 0.
    std::string word;
    word += y <= y_.min ? '1' : '0';
    word += y >= y_.max ? '1' : '0';
    word += x <= x_.min ? '1' : '0';
    word += x >= x_.max ? '1' : '0';
    word += Get("speedmode") ? '1' : '0';
    return word;
  }

  Reply MoveBoth(const WireCommand& command, bool relative) {
    const std::optional<std::int64_t> x = IntArg(command, 0);
    const std::optional<std::int64_t> y = IntArg(command, 1);
    // All checks come before the first StartMove, so a refused command never leaves one axis
    // moving alone. A target out of range is reported as illegal even when the stage is not
    // initialised.
    if (command.args.size() != 2 || !x || !y) return Illegal();
    const std::int64_t targetX = relative ? x_.pos + *x : *x;
    const std::int64_t targetY = relative ? y_.pos + *y : *y;
    if (!InRange(targetX, x_.min, x_.max) || !InRange(targetY, y_.min, y_.max)) return Illegal();
    if (!Get("initialised")) return Reply::Error(LineError::kExecution);
    StartMove(x_, targetX, nullptr);
    StartMove(y_, targetY, &command);  // ends with X; acknowledged when both are there
    return Reply::Later();
  }

  Reply MoveOne(const WireCommand& command, Axis& axis) {
    const std::optional<std::int64_t> offset = IntParams(command);
    if (!offset) return Illegal();
    if (!Get("initialised")) return Reply::Error(LineError::kExecution);
    // An offset of 0 starts no motion whose end could bring the acknowledge, so it is given now.
    if (*offset == 0) return Reply::Ack();
    return MoveTo(axis, axis.pos + *offset, command);
  }

  Reply Initialise(const WireCommand& command) {
    // Set before the moves start, because MotionEnded needs it to tell this run from an ordinary
    // move.
    initialising_ = true;
    // Both axes go to 0, or to the limit nearest to it: with MinX at 500, X goes to 500.
    StartMove(x_, std::clamp<std::int64_t>(0, x_.min, x_.max), nullptr);
    StartMove(y_, std::clamp<std::int64_t>(0, y_.min, y_.max), &command);
    return Reply::Later();
  }

  Reply SwitchPosition(const WireCommand& command, const char* axis) const {
    const std::optional<std::int64_t> which = IntParams(command);
    if (!which || !InRange(*which, 1, 2)) return Illegal();
    if (!Get("initialised")) return Reply::Data("?");
    // The key is put together from number and axis, such as Switch2y, and read from the profile.
    return Num(Int(std::string("Switch") + std::to_string(*which) + axis, 0));
  }

  // "10030<first> <second> <64 values of three digits>".
  Reply SetDynamics(const WireCommand& command) {
    if (command.args.size() != 3 || !IntArg(command, 0) || !IntArg(command, 1)) return Illegal();
    const std::string& values = command.args[2];
    // 64 * 3 = 192 digits without separators. As only digits pass, std::stoi cannot throw and
    // gives 0-999; "007" is stored as 7.
    if (values.size() != 64 * 3 || values.find_first_not_of("0123456789") != std::string::npos) return Illegal();
    for (std::size_t i = 0; i < 64; ++i) dynamics_[i] = std::stoi(values.substr(i * 3, 3));
    return Reply::Ack();
  }

  void AddStoredData(std::vector<std::string>& lines) const override {
    std::string values;
    for (std::int64_t value : dynamics_) values += (values.empty() ? "" : " ") + std::to_string(value);
    lines.push_back("dynamics=" + values);
  }

  Axis& x_;
  Axis& y_;
  std::string changes_ = "00";
  bool initialising_ = false;
  std::array<std::int64_t, 64> dynamics_{};
};

// ---------------------------------------------------------------------------
// Units 11 (photo unit), 51 (photo/TV and tube unit) and 53 (tube zoom
// unit): mostly settings in a range, each acknowledged, and status queries.

struct RangeSetting {
  int number;
  std::int64_t min;
  std::int64_t max;
};

class TableUnit : public OlderUnit {
 public:
  TableUnit(UnitHost& device, const UnitProfile& profile) : OlderUnit(device, profile, 0) {}

 protected:
  void AddSettings(std::initializer_list<RangeSetting> settings) {
    for (const RangeSetting& setting : settings) {
      // The setting of command 42 is stored as c42; the status queries read it back under that
      // key, so a changed number needs its query changed as well.
      const std::string key = "c" + std::to_string(setting.number);
      Define(key, 0);
      AddSet(setting.number, key, setting.min, setting.max);
    }
  }
  void AddActions(std::initializer_list<int> numbers) {
    for (int number : numbers) AddAction(number);
  }
  // A text of at most `max` characters, stored as sent.
  void AddText(int number, std::size_t max, std::string* store) {
    // store points to a member of the derived unit and is used whenever the command arrives, so
    // the string must live as long as the handler.
    Add(number, CommandKind::kSet, [max, store](const WireCommand& command) {
      if (command.params.size() > max) return Illegal();
      *store = command.params;
      return Reply::Ack();
    });
  }
  // Echoes the parameter text.
  void AddEcho(int number) {
    Add(number, CommandKind::kQuery, [](const WireCommand& command) { return Reply::Data(command.params); });
  }
  void AddConstant(int number, std::string data) {
    Add(number, CommandKind::kQuery, [data](const WireCommand&) { return Reply::Data(data); });
  }
  // A zoom: move to a position, continuous moves down and up, stop.
  void AddZoomDrive(Axis& zoom, int moveTo, int down, int up, int stop) {
    // The move is acknowledged on arrival, both sweeps at once, since those run until a limit or
    // the stop command.
    AddMove(moveTo, zoom, false);
    Add(down, CommandKind::kMotion, [this, &zoom](const WireCommand&) {
      StartSweep(zoom, zoom.min);
      return Reply::Ack();
    });
    Add(up, CommandKind::kMotion, [this, &zoom](const WireCommand&) {
      StartSweep(zoom, zoom.max);
      return Reply::Ack();
    });
    Add(stop, CommandKind::kAction, [this](const WireCommand&) {
      StopMoves();
      return Reply::Ack();
    });
  }
};

// The photo unit mixes plain settings with commands that answer with data where others
// acknowledge, such as 4, 30-32 and 52, and with stores for texts, two program blocks and films.
// Stored settings come back through other numbers: 42 through 8, 13 through 17 and 21, 60 through
// 64.
class PhotoUnit : public TableUnit {
 public:
  PhotoUnit(UnitHost& device, const UnitProfile& profile) : TableUnit(device, profile) {
    AddActions({1, 14, 15, 16, 18});
    AddSettings({{2, 0, 6},
                 {3, 0, 2},
                 {9, 0, 1},
                 {10, 0, 5},
                 {11, 0, 3},
                 {12, 0, 99},
                 {13, 0, 599999},
                 {20, 0, 1},
                 {33, 0, 1},
                 {34, 0, 1},
                 {35, 0, 1},
                 {40, 0, 8},
                 {41, 0, 1},
                 {42, 0, 40},
                 {43, 0, 7},
                 {44, 0, 3},
                 {60, 0, 999999},
                 {70, 0, 1}});
    Define("wind", 0);
    Add(4, CommandKind::kSet, [this](const WireCommand& command) {
      const std::optional<std::int64_t> mode = IntParams(command);
      if (!mode || !InRange(*mode, 0, 39)) return Illegal();
      Put("wind", *mode, Origin::kCommand);
      return Num(*mode);
    });
    AddText(5, 8, &data8_);
    AddText(6, 32, &data32_);
    AddConstant(7, "0");
    Add(8, CommandKind::kQuery, [this](const WireCommand&) { return Num(Get("c42")); });
    Add(17, CommandKind::kQuery, [this](const WireCommand&) { return Num(Get("c13")); });
    Add(21, CommandKind::kQuery, [this](const WireCommand&) { return Num(Get("c13")); });
    AddConstant(23, "0");
    AddConstant(37, "0");
    Add(30, CommandKind::kSet, [](const WireCommand& command) {
      if (command.params != "0" && command.params != "S" && command.params != "C") return Illegal();
      return Reply::Data(command.params);
    });
    Add(31, CommandKind::kSet, [](const WireCommand& command) {
      // '0' to '2' must stand alone and get a "0" appended, so "1" is answered "10". '3' must be
      // followed by a number and comes back unchanged: "325" stays "325".
      const std::string& text = command.params;
      if (text.empty() || text[0] < '0' || text[0] > '3' || (text[0] != '3' && text.size() != 1) ||
          (text[0] == '3' && !ParseInt(text.substr(1)))) {
        return Illegal();
      }
      return Reply::Data(text[0] == '3' ? text : text + "0");
    });
    Add(32, CommandKind::kSet, [](const WireCommand& command) {
      const std::string& text = command.params;
      // One digit 0-2 and a number up to 255 without a blank between: "1128" is 1 and 128, while
      // "0256" is refused.
      if (text.size() < 2 || text[0] < '0' || text[0] > '2') return Illegal();
      const std::optional<std::int64_t> brightness = ParseInt(text.substr(1));
      if (!brightness || !InRange(*brightness, 0, 255)) return Illegal();
      return Reply::Data(text);
    });
    AddConstant(51, Text("AlignSpot", "0012345"));
    Add(52, CommandKind::kSet, [this](const WireCommand& command) {
      const std::string& text = command.params;
      if (text.size() < 2 || (text[0] != 'x' && text[0] != 'y')) return Illegal();
      const std::optional<std::int64_t> value = ParseInt(text.substr(1));
      if (!value || !InRange(*value, -127, 127)) return Illegal();
      // "x-5" stores -5 in the first place, and 53 with "x" then answers "x-5".
      spot_[text[0] == 'x' ? 0 : 1] = *value;
      return Reply::Data(text);
    });
    Add(53, CommandKind::kQuery, [this](const WireCommand& command) {
      if (command.params != "x" && command.params != "y") return Illegal();
      return Reply::Data(command.params + std::to_string(spot_[command.params == "x" ? 0 : 1]));
    });
    Add(54, CommandKind::kQuery, [this](const WireCommand& command) { return Sensitivity(command); });
    AddEcho(61);
    AddBaudSwitch(62);
    AddConstant(63, Text("Eprom", "EPROM OK"));
    Add(64, CommandKind::kQuery, [this](const WireCommand&) { return Num(Get("c60")); });
    Add(65, CommandKind::kSet, [this](const WireCommand& command) { return StoreProgram(command); });
    Add(66, CommandKind::kQuery, [this](const WireCommand& command) { return RecallProgram(command); });
    Add(67, CommandKind::kSet, [this](const WireCommand& command) { return StoreFilm(command); });
    Add(68, CommandKind::kQuery, [this](const WireCommand& command) { return RecallFilm(command); });
    AddConstant(69, Text("EpromSens", "SENS OK"));
  }

 private:
  // The first character chooses: 1 stores, 2 and 3 read. "11.250" keeps "1.250", and "2" then
  // answers "21.250".
  Reply Sensitivity(const WireCommand& command) {
    const std::string& text = command.params;
    if (text == "2" || text == "3") return Reply::Data(text + sensitivity_);
    if (text.size() == 6 && text[0] == '1' && text[2] == '.') {
      sensitivity_ = text.substr(1);
      return Reply::Data(text);
    }
    return Illegal();
  }

  // Block 0: "0 " name(32) " " field(8) " n1 n2"; block 1: "1 " and 24 numbers.
  Reply StoreProgram(const WireCommand& command) {
    const std::string& text = command.params;
    // The least length, 43, is the prefix with name, blank and field; the block is stored without
    // the prefix.
    if (text.rfind("0 ", 0) == 0 && text.size() >= 2 + 32 + 1 + 8) {
      program_[0] = text.substr(2);
      return Reply::Ack();
    }
    if (text.rfind("1 ", 0) == 0 && SplitBlanks(text.substr(2)).size() == 24) {
      program_[1] = text.substr(2);
      return Reply::Ack();
    }
    return Illegal();
  }

  Reply RecallProgram(const WireCommand& command) {
    const std::string& text = command.params;
    // The block is asked for with 58 equal characters, all '0' or all '1'. After this test text[0]
    // - '0' can only be 0 or 1, an index of program_.
    if (text.size() != 58 || (text != std::string(58, '0') && text != std::string(58, '1'))) return Illegal();
    const int block = text[0] - '0';
    return Reply::Data(std::to_string(block) + " " + program_[block]);
  }

  // " ss v aa name": slot, value, sensitivity, then the name as sent.
  Reply StoreFilm(const WireCommand& command) {
    const std::string& text = command.params;
    std::vector<std::string> words;
    std::size_t at = 0;
    // Only three words are split off, so blanks inside the name survive: " 05 2 21 My Film" is
    // stored under slot 5 as "05 2 21 My Film".
    while (words.size() < 3) {
      const std::size_t start = text.find_first_not_of(' ', at);
      if (start == std::string::npos) return Illegal();
      at = std::min(text.find(' ', start), text.size());
      words.push_back(text.substr(start, at - start));
    }
    const std::optional<std::int64_t> slot = ParseInt(words[0]);
    if (!slot || !InRange(*slot, 0, 34) || !ParseInt(words[1]) || !ParseInt(words[2])) return Illegal();
    const std::string name = at + 1 < text.size() ? text.substr(at + 1) : std::string();
    films_[*slot] = words[0] + " " + words[1] + " " + words[2] + " " + name;
    return Reply::Ack();
  }

  Reply RecallFilm(const WireCommand& command) {
    const std::vector<std::string> words = SplitBlanks(command.params);
    const std::optional<std::int64_t> slot = words.empty() ? std::nullopt : ParseInt(words[0]);
    if (!slot || !InRange(*slot, 0, 34)) return Illegal();
    const auto found = films_.find(*slot);
    char empty[32];
    // A slot without a film answers in the stored form with zeros and an empty name, "05 0 00 "
    // for slot 5.
    std::snprintf(empty, sizeof empty, "%02d 0 00 ", static_cast<int>(*slot));
    return Reply::Data(found == films_.end() ? std::string(empty) : found->second);
  }

  void AddStoredData(std::vector<std::string>& lines) const override {
    lines.push_back("text8=" + data8_);
    lines.push_back("text32=" + data32_);
    lines.push_back("sensitivity=" + sensitivity_);
    lines.push_back("spot=" + std::to_string(spot_[0]) + " " + std::to_string(spot_[1]));
    lines.push_back("program.0=" + program_[0]);
    lines.push_back("program.1=" + program_[1]);
    for (const auto& [slot, film] : films_) lines.push_back("film." + std::to_string(slot) + "=" + film);
  }

  std::string data8_;
  std::string data32_;
  std::string sensitivity_ = "1.000";
  std::array<std::int64_t, 2> spot_{};
  std::array<std::string, 2> program_ = {std::string(32, ' ') + " " + std::string(8, ' ') + " 0 0",
                                         "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"};
  std::map<std::int64_t, std::string> films_;
};

// Unit 51 has settings that share one wide range, apart from 43 and 46, and the zoom on commands
// 13-16. Those four numbers, like the ones of the texts, actions and queries, are left out of the
// settings list; a number in both would be registered twice.
class PhotoTvUnit : public TableUnit {
 public:
  PhotoTvUnit(UnitHost& device, const UnitProfile& profile)
      : TableUnit(device, profile), zoom_(AddAxis("zoom", Int("Zoom", 100), Int("ZoomMin", 0), Int("ZoomMax", 999))) {
    AddActions({29, 30, 33, 34, 36, 37, 38, 41});
    AddSettings({{1, -99, 9999999},  {2, -99, 9999999},  {3, -99, 9999999},  {4, -99, 9999999},  {5, -99, 9999999},
                 {6, -99, 9999999},  {7, -99, 9999999},  {8, -99, 9999999},  {9, -99, 9999999},  {10, -99, 9999999},
                 {11, -99, 9999999}, {12, -99, 9999999}, {17, -99, 9999999}, {18, -99, 9999999}, {19, -99, 9999999},
                 {20, -99, 9999999}, {21, -99, 9999999}, {22, -99, 9999999}, {23, -99, 9999999}, {24, -99, 9999999},
                 {25, -99, 9999999}, {26, -99, 9999999}, {31, -99, 9999999}, {32, -99, 9999999}, {35, -99, 9999999},
                 {39, -99, 9999999}, {42, -99, 9999999}, {43, 0, 999999},    {46, 0, 1}});
    AddText(27, 32, &data32_);
    AddText(28, 8, &data8_);
    AddZoomDrive(zoom_, 13, 14, 15, 16);
    // Any text is taken, an empty one too, and 63 returns it exactly as sent.
    Add(40, CommandKind::kSet, [this](const WireCommand& command) {
      program_ = command.params;
      return Reply::Ack();
    });
    AddEcho(50);
    AddBaudSwitch(51);
    for (int number : {52, 53, 54, 55, 57, 58, 59, 60, 61}) AddConstant(number, "0");
    Add(56, CommandKind::kQuery, [this](const WireCommand&) { return Num(Get("zoom")); });
    AddConstant(62, Text("Eprom", "EPROM OK"));
    Add(63, CommandKind::kQuery, [this](const WireCommand&) { return Reply::Data(program_); });
    Add(64, CommandKind::kQuery, [](const WireCommand& command) {
      if (!ParseInt(command.params)) return Illegal();
      return Reply::Data("0.5");
    });
    Add(65, CommandKind::kQuery, [this](const WireCommand&) { return Num(Get("c43")); });
  }

 private:
  void AddStoredData(std::vector<std::string>& lines) const override {
    lines.push_back("text8=" + data8_);
    lines.push_back("text32=" + data32_);
    lines.push_back("program=" + program_);
  }

  Axis& zoom_;
  std::string data8_;
  std::string data32_;
  // A program as the unit keeps it: name, field and 35 numbers.
  std::string program_ = std::string(32, ' ') + " " + std::string(8, ' ') + [] {
    // The lambda is called on the spot to build the initial text: 32 + 1 + 8 characters and 35
    // times " 0" make 111.
    std::string zeros;
    for (int i = 0; i < 35; ++i) zeros += " 0";
    return zeros;
  }();
};

class ZoomUnit : public TableUnit {
 public:
  ZoomUnit(UnitHost& device, const UnitProfile& profile)
      : TableUnit(device, profile), zoom_(AddAxis("zoom", Int("Zoom", 100), Int("ZoomMin", 0), Int("ZoomMax", 999))) {
    AddSettings({{1, 0, 9}, {6, 0, 9}, {7, 0, 9}});
    AddZoomDrive(zoom_, 2, 3, 4, 5);
    AddEcho(50);
    AddBaudSwitch(51);
    // Status: three flag characters, the switch, the second axis.
    Add(52, CommandKind::kQuery, [this](const WireCommand&) {
      // Both settings are 0-9, so the status always has five characters: "01000" while the zoom
      // moves and both settings are 0.
      return Reply::Data(std::string("0") + (Moving() ? "1" : "0") + "0" + std::to_string(Get("c7")) +
                         std::to_string(Get("c6")));
    });
    Add(53, CommandKind::kQuery, [this](const WireCommand&) { return Num(Get("zoom")); });
    AddConstant(54, Text("Version", "V1.0"));
  }

 private:
  Axis& zoom_;
};

UnitProfile SubUnitProfile(const Profile& profile, int number) {
  UnitProfile unit;
  unit.number = number;
  unit.model = "olderstand";
  unit.keys = profile.SectionKeys(number);
  return unit;
}

}  // namespace

// Adds the units of the profile to units. An unknown model ends the loop with false, and with a
// message if error is given; units added before it stay in the list.
bool CreateOlderUnits(UnitHost& device, const Profile& profile, std::vector<std::unique_ptr<Unit>>& units,
                      std::string* error) {
  bool stand = false;
  for (const UnitProfile& unit : profile.units) {
    if (unit.model == "olderstand") {
      // Only noted: several entries can have this model, for the stand and its sub-units, and all
      // of them are built once after the loop.
      stand = true;
    } else if (unit.model == "stagecontroller") {
      units.push_back(std::make_unique<StageController>(device, unit));
    } else if (unit.model == "photounit") {
      units.push_back(std::make_unique<PhotoUnit>(device, unit));
    } else if (unit.model == "phototv") {
      units.push_back(std::make_unique<PhotoTvUnit>(device, unit));
    } else if (unit.model == "zoomunit") {
      units.push_back(std::make_unique<ZoomUnit>(device, unit));
    } else {
      if (error) *error = "unknown model " + unit.model + " for unit " + std::to_string(unit.number);
      return false;
    }
  }
  if (!stand) return true;
  const auto fitted = [&profile](int number) {
    // A sub-unit counts as fitted when the profile has a unit of its number with the stand's
    // model; the number with another model does not.
    const UnitProfile* unit = profile.Unit(number);
    return unit && unit->model == "olderstand";
  };
  // All eight are built even when not fitted, because the handlers of unit 50 use them without a
  // null test.
  auto focus = std::make_unique<OlderFocus>(device, SubUnitProfile(profile, 60), fitted(60));
  auto nosepiece = std::make_unique<OlderNosepiece>(device, SubUnitProfile(profile, 63), fitted(63));
  auto aperture = std::make_unique<OlderAperture>(device, SubUnitProfile(profile, 64), fitted(64));
  auto field = std::make_unique<OlderField>(device, SubUnitProfile(profile, 65), fitted(65));
  auto icTurret = std::make_unique<OlderPositionUnit>(device, SubUnitProfile(profile, 66), fitted(66), 1, 4);
  auto fluo4 = std::make_unique<OlderFluorescence>(device, SubUnitProfile(profile, 67), fitted(67), 4);
  auto fluo8 = std::make_unique<OlderFluorescence>(device, SubUnitProfile(profile, 12), fitted(12), 8);
  auto lamp = std::make_unique<OlderLamp>(device, SubUnitProfile(profile, 68), fitted(68));
  // Taken before the std::move calls below, which empty the unique_ptrs; the objects stay where
  // they are, so the pointers remain valid.
  const SubUnits subs{focus.get(),    nosepiece.get(), aperture.get(), field.get(),
                      icTurret.get(), fluo4.get(),     fluo8.get(),    lamp.get()};
  units.push_back(std::make_unique<OlderStand>(device, SubUnitProfile(profile, 50), subs));
  units.push_back(std::move(focus));
  units.push_back(std::move(nosepiece));
  units.push_back(std::move(aperture));
  units.push_back(std::move(field));
  units.push_back(std::move(icTurret));
  units.push_back(std::move(fluo4));
  units.push_back(std::move(fluo8));
  units.push_back(std::move(lamp));
  return true;
}

}  // namespace qzsim
