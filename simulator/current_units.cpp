// Units of the current stands (70-98 and 20): five-digit codes, a blank
// before every parameter and every reply field, acknowledges always sent,
// "$" messages by report mask (UU003).
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <tuple>

#include "simulator/unit_models.h"

namespace qzsim {

namespace {

constexpr std::int64_t kMaxSpeed = 16777216;  // 2 to the power 24
constexpr std::int64_t kNoLimit = -1;          // a focus limit that is none

// Number replies leave the leading blank to Field, while handlers that send plain text write the
// blank themselves.
Reply Number(std::int64_t value) { return Reply::Data(Field(value)); }
Reply Illegal() { return Reply::Error(LineError::kIllegalParameter); }

// Both ends belong to the range.
bool InRange(std::int64_t value, std::int64_t min, std::int64_t max) { return value >= min && value <= max; }

// What every current unit has: identity texts, report mask, state word,
// manual control, and "$" lines made from the unit's own query replies.
class CurrentUnit : public Unit {
 public:
  // Registers no command itself. Each derived constructor builds its command set from the helpers
  // below, so units differ in which helpers they call and with which numbers.
  CurrentUnit(UnitHost& device, const UnitProfile& profile) : Unit(device, profile) {}

 protected:
  // 001 description, 002 module name and version.
  void AddIdentity(std::string_view name, std::string_view description) {
    // The texts are fixed here and copied into the handlers. The version is asked for again at
    // each 002, because an accepted download can change it.
    const std::string nameText = Text("Name", name);
    const std::string descriptionText = Text("Description", description);
    Add(1, CommandKind::kQuery, [descriptionText](const WireCommand&) { return Reply::Data(" " + descriptionText); });
    Add(2, CommandKind::kQuery,
        [this, nameText](const WireCommand&) { return Reply::Data(" " + nameText + " " + Version()); });
    AddFirmware();
  }

  // The profile's version until a download was accepted, then the version
  // text of the firmware the module took.
  std::string Version(std::string_view profileDefault = "V1.0") const {
    // A module without a firmware record, or with a record that holds no version text, falls
    // through to the profile.
    if (const ModuleFirmware* firmware = device_.firmware().Find(number())) {
      if (firmware->version) return *firmware->version;
    }
    return Text("Version", profileDefault);
  }

  // The firmware download: 008 ready test, 009 "<bank> <flag>" bank
  // selection (flag 1 erases the bank and takes the lines that follow, 0
  // selects the checksum or checks the bank), 010 "<record line>", 011
  // accept (" 1" when banks and checksum arrived), 018 defaults, 099 ticket.
  void AddFirmware() {
    // The answer is inverted: 0 means ready. Selecting a bank with flag 0 in 009 is what sets
    // ready here.
    Add(8, CommandKind::kQuery, [this](const WireCommand&) { return Reply::Data(Firmware().ready ? " 0" : " 1"); });
    Add(9, CommandKind::kSet, [this](const WireCommand& command) {
      ModuleFirmware& firmware = Firmware();
      const auto values = IntArgs(command, 2);
      // Both values are checked before anything changes, so a refused command leaves the earlier
      // selection in force. With two banks, "1 1" opens bank 1 for writing and "2 0" is illegal.
      if (!values || !InRange((*values)[0], 0, firmware.banks - 1) || !InRange((*values)[1], 0, 1)) return Illegal();
      const std::int64_t bank = (*values)[0];
      const bool writing = (*values)[1] == 1;
      // A locked module refuses writing, but selection with flag 0 still passes.
      if (writing && firmware.locked) return Reply::Error(LineError::kExecution);
      firmware.bank = bank;
      firmware.writing = writing;
      if (writing) {
        // Lines taken earlier for this bank are dropped, so sending a bank a second time replaces
        // its content instead of adding to it.
        firmware.written[bank].clear();
        firmware.erased.insert(bank);
      } else {
        firmware.ready = true;
      }
      return Reply::Ack();
    });
    Add(10, CommandKind::kSet, [this](const WireCommand& command) {
      ModuleFirmware& firmware = Firmware();
      if (command.args.size() != 1 || !IsValidRecordLine(command.args[0])) return Illegal();
      // A negative bank means none is selected. 011 puts it back to -1, so records that follow an
      // accept are refused until the next 009.
      if (firmware.bank < 0) return Reply::Error(LineError::kExecution);
      if (firmware.writing) {
        firmware.written[firmware.bank].push_back(command.args[0]);
      } else {
        // With flag 0 the record joins one checksum list, whichever bank was selected.
        firmware.checksum.push_back(command.args[0]);
      }
      // The count is raised before the comparison: with hangAfter 3 it is the third valid record
      // that sets the device silent. Records refused above are not counted.
      if (++firmware.records == firmware.hangAfter) device_.SetSilent(true);
      return Reply::Ack();
    });
    Add(11, CommandKind::kQuery, [this](const WireCommand&) {
      ModuleFirmware& firmware = Firmware();
      std::vector<std::string> lines;
      // The lines of all banks are joined, first to see that anything arrived and then to search
      // them for a version text. A bank that was erased but got no record adds nothing.
      for (const auto& [bank, written] : firmware.written) lines.insert(lines.end(), written.begin(), written.end());
      // The selection ends whether or not the accept succeeds.
      firmware.bank = -1;
      // A refused accept keeps the lines and checksum gathered so far, so the missing part can
      // still be sent after a new 009.
      if (lines.empty() || firmware.checksum.empty()) return Reply::Data(" 0");
      ++firmware.accepted;
      // When the lines carry no version text, the version of an earlier download stays.
      if (std::optional<std::string> version = FirmwareVersionIn(lines)) firmware.version = *version;
      firmware.checksum.clear();
      if (Unit* unit = device_.FindUnit(number())) unit->ResetSettings();  // the new firmware starts afresh
      // A master that ran its loader starts its new firmware.
      if (number() == device_.profile().master) device_.SetLoaderMode(false);
      return Reply::Data(" 1");
    });
    // 018 and 099 just count their calls in the firmware record; neither touches the unit's
    // settings.
    Add(18, CommandKind::kAction, [this](const WireCommand&) {
      ++Firmware().defaults;
      return Reply::Ack();
    });
    Add(99, CommandKind::kAction, [this](const WireCommand&) {
      ++Firmware().tickets;
      return Reply::Ack();
    });
  }
  // The record is held by the device under the unit's number, not by the unit object. The loader
  // has the number of the master, so a download taken by the loader is the one the master's
  // Version reports.
  ModuleFirmware& Firmware() { return device_.firmware().Module(number(), keys()); }

  // "<item>": the stand's identity items 0 to 6 (type, order number,
  // serial number and the rest), as the master and its loader answer them.
  void AddIdentityItems(int number) {
    Add(number, CommandKind::kQuery, [this](const WireCommand& command) {
      const std::optional<std::int64_t> item = OneIntArg(command);
      if (!item || !InRange(*item, 0, 6)) return Illegal();
      // A profile key "Item<n>" wins over the default text, for example "Item3" for the order
      // number line.
      return Reply::Data(" " + Text("Item" + std::to_string(*item), DefaultItem(static_cast<int>(*item))));
    });
  }
  std::string DefaultItem(int item) const {
    const std::string name = device_.profile().stand.Text("Name", "STAND");
    // Items 0, 4 and 6 have no text of their own and answer "NONE". For a stand named STAND, item
    // 1 is "TYPE STAND" and item 2 is "STAND/STAND".
    switch (item) {
      case 1:
        return "TYPE " + name;
      case 2:
        return name + "/STAND";
      case 3:
        return "ORDER BZ:NONE";
      case 5:
        return "SERIAL-" + name;
      default:
        return "NONE";
    }
  }

  // 003: one "0" or "1" per report bit.
  void AddMask(std::size_t bits) {
    Add(3, CommandKind::kSet, [this, bits](const WireCommand& command) {
      // The number of digits must match exactly, and the mask is built aside and set at the end,
      // so one bad digit leaves the old mask whole. The first argument is bit 0: "1 0 0 0 0 1 0 0"
      // gives 0x21.
      if (command.args.size() != bits) return Illegal();
      std::uint32_t mask = 0;
      for (std::size_t i = 0; i < bits; ++i) {
        if (command.args[i] != "0" && command.args[i] != "1") return Illegal();
        if (command.args[i] == "1") mask |= 1u << i;
      }
      SetMask(mask);
      return Reply::Ack();
    });
  }

  // 004: single-digit fields.
  void AddState(std::function<std::vector<int>()> fields) {
    // The function is stored, not its result, so each 004 reads the present values. StateText is
    // reached through the 004 registered here, so units without AddState don't call the empty
    // function.
    stateFields_ = std::move(fields);
    Add(4, CommandKind::kQuery, [this](const WireCommand&) { return Reply::Data(StateText()); });
  }
  std::string StateText() const {
    std::string text;
    for (int field : stateFields_()) text += Field(field);
    return text;
  }

  // 005 on/off, 006 (or 005 without a parameter) reads it.
  void AddManual(bool readBy005) {
    Define("manual", Int("Manual", 1));
    Add(5, CommandKind::kSet, [this, readBy005](const WireCommand& command) {
      // This test must come before the parameter is parsed, because an empty command would
      // otherwise be refused as illegal.
      if (command.args.empty() && readBy005) return Number(Get("manual"));
      const std::optional<std::int64_t> on = OneIntArg(command);
      if (!on || !InRange(*on, 0, 1)) return Illegal();
      Put("manual", *on, Origin::kCommand);
      return Reply::Ack();
    });
    // A unit that reads by 005 gets no 006.
    if (!readBy005) Add(6, CommandKind::kQuery, [this](const WireCommand&) { return Number(Get("manual")); });
  }

  // A value set by one command and read by another.
  void AddSetting(int set, int get, const std::string& key, std::int64_t min, std::int64_t max) {
    // The key is copied into the handler, which outlives this call. AddSetting does not define the
    // value: the caller does that with Define first. An illegal or out-of-range parameter leaves
    // the value as it was.
    Add(set, CommandKind::kSet, [this, key, min, max](const WireCommand& command) {
      const std::optional<std::int64_t> value = OneIntArg(command);
      if (!value || !InRange(*value, min, max)) return Illegal();
      Put(key, *value, Origin::kCommand);
      return Reply::Ack();
    });
    AddRead(get, key);
  }
  void AddRead(int get, const std::string& key) {
    Add(get, CommandKind::kQuery, [this, key](const WireCommand&) { return Number(Get(key)); });
  }

  // An absolute move of an axis; the acknowledge comes when it ends.
  void AddMoveTo(int number, Axis& axis, std::function<bool()> allowed = {}) {
    Add(
        number, CommandKind::kMotion,
        [this, &axis, allowed](const WireCommand& command) {
          // The target is checked before the permission, so a target outside the axis gets the
          // illegal parameter error even when moves are not allowed at the moment.
          const std::optional<std::int64_t> target = OneIntArg(command);
          if (!target || !InRange(*target, axis.min, axis.max)) return Illegal();
          if (allowed && !allowed()) return Reply::Error(LineError::kExecution);
          // The command goes along with the move because its acknowledge is still owed.
          // Reply::Later tells the caller that none is sent now.
          StartMove(axis, *target, &command);
          return Reply::Later();
        },
        true);
  }

  // "UU022 <baud/100> [<handshake>]": acknowledged at the old rate.
  void AddBaudSwitch(int number) {
    Add(number, CommandKind::kSet, [this](const WireCommand& command) {
      if (command.args.empty() || command.args.size() > 2) return Illegal();
      const std::optional<std::int64_t> hundreds = IntArg(command, 0);
      // An unreadable number is turned into rate 0, the same value that stands for an unsupported
      // rate, so one test refuses both.
      const std::uint32_t baud = hundreds ? BaudOfParameter(*hundreds) : 0;
      if (baud == 0) return Illegal();
      // The handshake parameter is checked for 0 or 1 but changes nothing here.
      if (command.args.size() == 2 && command.args[1] != "0" && command.args[1] != "1") return Illegal();
      device_.SwitchBaudAfterReply(baud);
      return Reply::Ack();
    });
  }

  void AddStop(int number) {
    Add(number, CommandKind::kAction, [this](const WireCommand&) {
      StopMoves();
      return Reply::Ack();
    });
  }

  // "$" + code + the data of the unit's own query `query`.
  void BindQuery(std::uint32_t bits, std::string key, int query) {
    // The text is made when the message is due, not now, so it carries the values of that moment,
    // and the query may be registered after this call. Unit 71 with query 23 reports under code
    // 71023.
    Bind(bits, std::move(key), [this, query] { return FormatEvent(FormatCode(number(), query), QueryData(query)); });
  }
  std::string QueryData(int query) const {
    const CommandSpec* spec = Find(query);
    if (!spec) return {};
    // The handler runs with a command that has no arguments, so just queries without parameters
    // can be bound this way. The nosepiece builds its objective messages itself for that reason.
    WireCommand command;
    command.unit = number();
    command.number = query;
    command.code = FormatCode(number(), query);
    return spec->run(command).data;
  }

 private:
  std::function<std::vector<int>()> stateFields_;
};

// Focus drive (71) and stage axes (72, 73): a position with limits, moves,
// continuous moves, ramp and speed.
class AxisUnit : public CurrentUnit {
 public:
  // One class serves the focus drive and both stage axes. The focus flag picks the defaults, the
  // width of the report mask, whether a limit may be switched off, and the extra commands 025 and
  // 034.
  AxisUnit(UnitHost& device, const UnitProfile& profile, bool focus)
      : CurrentUnit(device, profile),
        axis_(AddAxis("pos", Int("Position", focus ? 400000 : 500000), Int("Min", 0),
                      Int("Max", focus ? 800000 : 1000000))) {
    // A negative Position in the profile makes an axis that is not initialised. Its moves are then
    // refused with an execution error until the initialising move of 020 has ended.
    const bool initialised = axis_.pos >= 0;
    Define("initialised", initialised ? 1 : 0);
    // The focus limits start inside the range of travel (100000 and 600000 in 0 to 800000),
    // whereas a stage axis starts with the ends of its range.
    Define("lower", Int("Lower", focus ? 100000 : axis_.min));
    Define("upper", Int("Upper", focus ? 600000 : axis_.max));
    Define("ramp", Int("Ramp", 5));
    Define("speed", Int("Speed", 100000));
    AddIdentity(focus ? "FOCUS" : (number() == 72 ? "STAGEX" : "STAGEY"),
                focus ? "FOCUS DRIVE" : (number() == 72 ? "STAGE AXIS X" : "STAGE AXIS Y"));
    AddMask(focus ? 8 : 6);
    AddState([this] {
      const std::int64_t pos = Get("pos");
      const std::int64_t lower = Get("lower");
      const std::int64_t upper = Get("upper");
      // The fields are moving, manual control, at or below the lower limit, at or above the upper
      // limit, and initialised. A focus drive with default settings resting at 100000 reads 0 1 1
      // 0 1. A limit of -1 keeps its flag at 0.
      return std::vector<int>{Moving() ? 1 : 0, static_cast<int>(Get("manual")),
                              lower != kNoLimit && pos <= lower ? 1 : 0, upper != kNoLimit && pos >= upper ? 1 : 0,
                              static_cast<int>(Get("initialised"))};
    });
    AddManual(false);
    // This is a function rather than a value, so the handlers that copy it see the state when a
    // command arrives, not the one at construction.
    const auto initialisedNow = [this] { return Get("initialised") != 0; };
    Add(
        20, CommandKind::kMotion,
        [this](const WireCommand& command) {
          // The flag is raised before the move starts, so MotionEnded finds it however soon the
          // move ends.
          initialising_ = true;
          // An InitPosition outside the axis is pulled to the nearest end. Unlike the other moves,
          // this one does not ask whether the axis is initialised.
          StartMove(axis_, std::clamp(Int("InitPosition", axis_.min), axis_.min, axis_.max), &command);
          return Reply::Later();
        },
        true);
    AddStop(21);
    AddMoveTo(22, axis_, initialisedNow);
    Add(23, CommandKind::kQuery, [this](const WireCommand&) { return Number(Get("pos")); });
    Add(
        24, CommandKind::kMotion,
        [this, initialisedNow](const WireCommand& command) {
          const std::optional<std::int64_t> offset = OneIntArg(command);
          if (!offset) return Illegal();
          // The target is refused, not shortened, when it leaves the axis: from 799000 on a range
          // up to 800000, an offset of 2000 is illegal.
          const std::int64_t target = axis_.pos + *offset;
          if (!InRange(target, axis_.min, axis_.max)) return Illegal();
          if (!initialisedNow()) return Reply::Error(LineError::kExecution);
          StartMove(axis_, target, &command);
          return Reply::Later();
        },
        true);
    AddLimit(26, 28, "lower", "upper", true, focus);
    AddLimit(27, 29, "upper", "lower", false, focus);
    // A ramp of 0 is accepted, but the lowest speed is 1.
    AddSetting(30, 31, "ramp", 0, kMaxSpeed);
    AddSetting(32, 33, "speed", 1, kMaxSpeed);
    if (focus) {
      Add(25, CommandKind::kMotion,
          [this, initialisedNow](const WireCommand& command) { return Sweep(command, initialisedNow()); });
      Add(
          34, CommandKind::kMotion,
          [this, initialisedNow](const WireCommand& command) {
            if (!initialisedNow()) return Reply::Error(LineError::kExecution);
            StartMove(axis_, std::clamp(Get("upper"), axis_.min, axis_.max), &command);
            return Reply::Later();
          },
          true);
      // Bits 0 to 4, as many as the state word has fields, share one message. The mask sizes given
      // to AddMask follow from the bindings: 8 for the focus drive with bits up to 7, and 6 for a
      // stage axis with bits up to 5.
      BindQuery(0x1f, "state", 4);
      BindQuery(1u << 5, "pos", 23);
      BindQuery(1u << 6, "lower", 28);
      BindQuery(1u << 7, "upper", 29);
    } else {
      BindQuery(0x1f, "state", 4);
      BindQuery(1u << 5, "pos", 23);
    }
  }

  // A limit set and read as AddSetting does, a position of the axis; the
  // focus drive also takes -1, no limit. With the profile's LimitOrder=1
  // the unit keeps its limits in order, as a stand does: a lower limit
  // above the upper one, or an upper limit below the lower one, is
  // acknowledged and not taken (no limit crosses nothing).
  void AddLimit(int set, int get, const std::string& key, const std::string& other, bool lower, bool noLimit) {
    // Read once at construction and copied into the handler.
    const bool ordered = Int("LimitOrder", 0) != 0;
    Add(set, CommandKind::kSet, [this, key, other, lower, noLimit, ordered](const WireCommand& command) {
      const std::optional<std::int64_t> value = OneIntArg(command);
      // -1 passes for the focus drive even though it lies outside the axis range.
      if (!value || !(InRange(*value, axis_.min, axis_.max) || (noLimit && *value == kNoLimit))) return Illegal();
      const std::int64_t held = Get(other);
      // Equal limits count as ordered. With the upper limit at 600000 and LimitOrder=1, a lower
      // limit of 700000 is acknowledged and the old one stays, so a client learns of it by reading
      // the limit back.
      const bool inOrder =
          *value == kNoLimit || held == kNoLimit || (lower ? *value <= held : *value >= held);
      if (!ordered || inOrder) Put(key, *value, Origin::kCommand);
      return Reply::Ack();
    });
    AddRead(get, key);
  }

  void MotionEnded(Axis& axis) override {
    // Just the end of the initialising move marks the axis as initialised. The flag is cleared
    // here so that later moves leave the value alone.
    if (&axis == &axis_ && initialising_) {
      initialising_ = false;
      Put("initialised", 1, Origin::kCommand);
    }
  }

 private:
  // A move at a speed (the sign gives the direction) until stopped or the
  // end of the range; acknowledged at once.
  Reply Sweep(const WireCommand& command, bool initialised) {
    const std::optional<std::int64_t> speed = OneIntArg(command);
    if (!speed || !InRange(*speed, -kMaxSpeed, kMaxSpeed)) return Illegal();
    // Speed 0 is handled before the initialised test, so a stop is accepted on an axis that is not
    // initialised.
    if (*speed == 0) {
      StopMoves();
      return Reply::Ack();
    }
    if (!initialised) return Reply::Error(LineError::kExecution);
    // The sweep heads for the end of the axis range, not for the lower or upper limit setting. No
    // command is passed along, because the acknowledge goes out at once.
    StartSweep(axis_, *speed > 0 ? axis_.max : axis_.min);
    return Reply::Ack();
  }

  Axis& axis_;
  // Set by 020 and cleared in MotionEnded: it tells the initialising move from any other.
  bool initialising_ = false;
};

// Objective setting texts of the nosepiece, by setting number.
bool ValidObjectiveSetting(int setting, const std::string& value) {
  // The texts are compared as written, not as numbers: "1.6" is valid and "1.60" is not.
  static const std::vector<std::string> kMag = {"--", "1",  "1.25", "1.6", "2.5", "4",  "5",   "10",  "16",
                                                "20", "25", "32",   "40",  "50",  "63", "100", "150", "250"};
  static const std::vector<std::string> kPhase = {"--", "PH0", "PH1", "PH2", "PH3"};
  static const std::vector<std::string> kDim = {"I", "D", "C"};
  static const std::vector<std::string> kPrism = {"-", "H", "A", "B", "C", "D", "E", "F"};
  const auto in = [&value](const std::vector<std::string>& list) {
    return std::find(list.begin(), list.end(), value) != list.end();
  };
  switch (setting) {
    case 1:
      return in(kMag);
    case 2:
      return in(kPhase);
    case 3:
      return in(kDim);
    case 4:
      return in(kPrism);
    case 7:
      return value == "0" || value == "1";
    default:
      // The settings without a list or rule of their own, 5, 6 and 8 to 12, take any integer.
      return ParseInt(value).has_value();
  }
}

// Motorised nosepiece (76) with the objective settings of every position.
class Nosepiece : public CurrentUnit {
 public:
  // Both the number of positions and the start position are clamped, so the axis has at least one
  // position and starts on one it has.
  Nosepiece(UnitHost& device, const UnitProfile& profile)
      : CurrentUnit(device, profile),
        positions_(std::clamp<std::int64_t>(Int("Positions", 6), 1, 9)),
        axis_(AddAxis("pos", std::clamp<std::int64_t>(Int("Position", 1), 1, positions_), 1, positions_)) {
    // 1 stands for dry ("D") and 0 for immersion ("I"), as 027 writes and 028 reads it.
    Define("imm", Int("Dry", 1));
    // 76026 answers 1 in normal operation (the server's mode 0), as a stand
    // does at power-up; 0 is the learn mode.
    Define("mode", Int("Mode", 1));
    Define("type", Int("TurretType", 1));
    LoadObjectives();
    AddIdentity("NOSEPIECE", "NOSEPIECE");
    AddMask(8);
    AddState([this] {
      // The order differs from the axis units: manual control comes first and the motion flag
      // second.
      return std::vector<int>{static_cast<int>(Get("manual")), Moving() ? 1 : 0, static_cast<int>(Get("imm")),
                              Get("type") > 0 ? 1 : 0};
    });
    AddManual(false);
    Add(
        20, CommandKind::kMotion,
        [this](const WireCommand& command) {
          // Initialising is a move to the position already held: the position stays, but the
          // acknowledge comes as for any other move.
          StartMove(axis_, axis_.pos, &command);
          return Reply::Later();
        },
        true);
    AddStop(21);
    AddMoveTo(22, axis_);
    Add(
        23, CommandKind::kQuery, [this](const WireCommand&) { return Number(Get("pos")); }, true);
    Add(
        24, CommandKind::kMotion,
        [this](const WireCommand& command) {
          const std::optional<std::int64_t> steps = OneIntArg(command);
          if (!steps) return Illegal();
          // Steps wrap around the turret. The second addition is needed because the remainder of a
          // negative number is negative in C++: with 6 positions, one step back from 1 gives -1,
          // then 5, then position 6, and one step on from 6 gives 0 and position 1.
          const std::int64_t target = ((axis_.pos - 1 + *steps) % positions_ + positions_) % positions_ + 1;
          StartMove(axis_, target, &command);
          return Reply::Later();
        },
        true);
    AddSetting(25, 26, "mode", 0, 2);
    Add(27, CommandKind::kSet, [this](const WireCommand& command) {
      if (command.args.size() != 1 || (command.args[0] != "I" && command.args[0] != "D")) return Illegal();
      Put("imm", command.args[0] == "D" ? 1 : 0, Origin::kCommand);
      return Reply::Ack();
    });
    Add(28, CommandKind::kQuery, [this](const WireCommand&) { return Reply::Data(Get("imm") ? " D" : " I"); });
    Add(31, CommandKind::kQuery, [this](const WireCommand&) {
      if (Get("type") <= 0) return Reply::Error(LineError::kExecution);  // no turret inserted
      return Reply::Data(Field(Get("type")) + Field(positions_));
    });
    Add(32, CommandKind::kSet, [this](const WireCommand& command) { return WriteSetting(command); });
    Add(33, CommandKind::kQuery, [this](const WireCommand& command) { return ReadSetting(command); });
    BindQuery(1u << 0, "state", 4);
    BindQuery(1u << 6, "imm", 28);
    // Pairs of mask bit and objective setting. Bits 0 and 6 are left out because the state and the
    // immersion messages use them, which is why settings 8 and 9 sit on bits 5 and 7.
    static constexpr std::array<std::pair<int, int>, 6> kSettingBits = {
        {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 8}, {7, 9}}};
    for (const auto& [bit, setting] : kSettingBits) {
      // A position change can thus report settings of the objective now in place. The setting is
      // copied by an init capture, since C++17 does not let a lambda capture a structured binding
      // by its plain name.
      Bind(1u << bit, "pos", [this, setting = setting] {
        const int type = static_cast<int>(Get("type"));
        const int pos = static_cast<int>(Get("pos"));
        return FormatEvent(FormatCode(number(), 33), SettingText(type, pos, setting));
      });
    }
  }

 private:
  using Key = std::tuple<int, int, int>;  // turret type, position, setting

  void AddStoredData(std::vector<std::string>& lines) const override {
    // The map is ordered by type, position and setting, and so are the lines, for example
    // "objective.1.2.1=10" for the second default objective.
    for (const auto& [key, value] : settings_) {
      const auto& [type, pos, setting] = key;
      lines.push_back("objective." + std::to_string(type) + "." + std::to_string(pos) + "." +
                      std::to_string(setting) + "=" + value);
    }
  }

  void LoadObjectives() {
    // The objectives of the demo kit's nosepiece, hole by hole, which the
    // kits on the simulated stands keep.
    static const char* kDefaults[] = {"5,--,D,-,20,35,0,45000,4",   "10,PH1,D,H,30,45,1,45000,3",
                                      "20,--,D,A,45,60,1,45000,2",  "40,--,D,B,60,70,1,45000,2",
                                      "63,--,I,C,80,85,1,45000,1",  "100,--,I,D,90,95,1,45000,1"};
    for (int pos = 1; pos <= positions_; ++pos) {
      // The table has six holes; positions 7 to 9 take the empty objective.
      const std::string def = pos <= 6 ? kDefaults[pos - 1] : "--,--,D,-,0,0,0,0,1";
      std::vector<std::string> values;
      std::string text = Text("Objective" + std::to_string(pos), def);
      std::size_t at = 0;
      // Splits at most nine fields and ignores what follows. A shorter text is filled up with "0"
      // below: "10,PH1" gives 10, PH1 and seven zeros.
      while (values.size() < 9) {
        const std::size_t comma = text.find(',', at);
        values.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
      values.resize(9, "0");
      // Settings 10 to 12 (lamp, focus low and dip depth), "0" unless the
      // profile's "Objective<n>Extra" gives them.
      const std::string extra = Text("Objective" + std::to_string(pos) + "Extra", "0,0,0");
      // The step looks for the same comma again and moves behind it. It is reached just when there
      // is one, because the break leaves the loop after the last field.
      for (std::size_t from = 0; values.size() < 12; from = extra.find(',', from) + 1) {
        const std::size_t comma = extra.find(',', from);
        values.push_back(extra.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
      }
      values.resize(12, "0");
      // Both turret types start with the same objectives and drift apart through 032. Settings
      // count from 1 and the values from 0, so setting 7 is values[6].
      for (int type = 1; type <= 2; ++type)
        for (int setting = 1; setting <= 12; ++setting) settings_[{type, pos, setting}] = values[setting - 1];
    }
  }

  std::string SettingText(int type, int pos, int setting) const {
    // The address is repeated in front of the value. With the defaults, type 1, position 2 and
    // setting 1 read as 1 2 1 10. An address that is not stored reads as "0".
    const auto found = settings_.find({type, pos, setting});
    return Field(type) + Field(pos) + Field(setting) + " " + (found == settings_.end() ? "0" : found->second);
  }

  bool ValidAddress(std::int64_t type, std::int64_t pos, std::int64_t setting) const {
    return InRange(type, 1, 2) && InRange(pos, 1, positions_) && InRange(setting, 1, 12);
  }

  Reply ReadSetting(const WireCommand& command) {
    // "a <setting>": the objective in the light path of the fitted turret.
    if (command.args.size() == 2 && command.args[0] == "a") {
      // This form answers with the full address as well, so the caller learns which type and
      // position were meant. Without a turret there is no such objective, and the error is one of
      // execution, not of the parameter.
      const std::optional<std::int64_t> setting = IntArg(command, 1);
      if (!setting || !InRange(*setting, 1, 12)) return Illegal();
      if (Get("type") <= 0) return Reply::Error(LineError::kExecution);
      return Reply::Data(SettingText(static_cast<int>(Get("type")), static_cast<int>(Get("pos")),
                                     static_cast<int>(*setting)));
    }
    const auto address = IntArgs(command, 3);
    if (!address || !ValidAddress((*address)[0], (*address)[1], (*address)[2])) return Illegal();
    return Reply::Data(
        SettingText(static_cast<int>((*address)[0]), static_cast<int>((*address)[1]), static_cast<int>((*address)[2])));
  }

  Reply WriteSetting(const WireCommand& command) {
    if (command.args.size() != 4) return Illegal();
    const std::optional<std::int64_t> type = IntArg(command, 0);
    const std::optional<std::int64_t> pos = IntArg(command, 1);
    const std::optional<std::int64_t> setting = IntArg(command, 2);
    if (!type || !pos || !setting || !ValidAddress(*type, *pos, *setting)) return Illegal();
    // The address is checked before the value because the setting number decides which texts are
    // valid. The table changes after all checks have passed.
    if (!ValidObjectiveSetting(static_cast<int>(*setting), command.args[3])) return Illegal();
    settings_[{static_cast<int>(*type), static_cast<int>(*pos), static_cast<int>(*setting)}] = command.args[3];
    return Reply::Ack();
  }

  // Must stay declared before axis_: members are initialised in declaration order, and the axis
  // takes its upper end from this value.
  const std::int64_t positions_;
  Axis& axis_;
  std::map<Key, std::string> settings_;
};

// Lamp (77): intensity set by 020 and read by 021.
class Lamp : public CurrentUnit {
 public:
  Lamp(UnitHost& device, const UnitProfile& profile) : CurrentUnit(device, profile) {
    Define("intensity", Int("Intensity", 0));
    AddIdentity("LAMP", "LAMP");
    AddMask(2);
    AddState([this] { return std::vector<int>{Get("intensity") > 0 ? 1 : 0}; });
    AddManual(false);
    // The upper end comes from the profile once, at construction; a greater intensity is refused,
    // not cut.
    AddSetting(20, 21, "intensity", 0, Int("Max", 255));
    // Both messages hang on the same value: bit 0 reports the state word (lamp on or off) and bit
    // 1 the intensity itself.
    BindQuery(1u << 0, "intensity", 4);
    BindQuery(1u << 1, "intensity", 21);
  }
};

// Fluorescence module (78): filter block, shutter pairs, the stand's table
// of filter names with types, and the filter in each cube position (by
// default the demo kit's, which the kits on the simulated stands keep).
class Fluorescence : public CurrentUnit {
 public:
  Fluorescence(UnitHost& device, const UnitProfile& profile)
      : CurrentUnit(device, profile),
        cubes_(std::clamp<std::int64_t>(Int("Cubes", 8), 1, 8)),
        axis_(AddAxis("fb", std::clamp<std::int64_t>(Int("Position", 1), 1, cubes_), 1, cubes_)) {
    // Each shutter pair has code numbers of its own (0 and 1, 2 and 4, 5 and 6), so the code in
    // 025 also tells which pair is meant. The start values are the lower code of each pair.
    Define("shutter", 0);
    Define("shutter2", 2);
    Define("shutter3", 5);
    LoadFilters();
    AddIdentity("FLUO", "FLUORESCENCE");
    AddMask(1);
    // The state word has a text between its numbers: at rest on position 1 it reads 0 READY 1.
    Add(4, CommandKind::kQuery,
        [this](const WireCommand&) { return Reply::Data(Field(Moving() ? 1 : 0) + " READY" + Field(Get("fb"))); });
    AddManual(false);
    Add(25, CommandKind::kSet, [this](const WireCommand& command) {
      const std::optional<std::int64_t> code = OneIntArg(command);
      if (!code) return Illegal();
      // 3 belongs to no pair and is refused like any other unknown code.
      switch (*code) {
        case 0:
        case 1:
          Put("shutter", *code, Origin::kCommand);
          break;
        case 2:
        case 4:
          Put("shutter2", *code, Origin::kCommand);
          break;
        case 5:
        case 6:
          Put("shutter3", *code, Origin::kCommand);
          break;
        default:
          return Illegal();
      }
      return Reply::Ack();
    });
    Add(26, CommandKind::kQuery, [this](const WireCommand&) {
      return Reply::Data(Field(Get("shutter")) + Field(Get("shutter2")) + Field(Get("shutter3")));
    });
    // With FilterBlock=0 the commands 022, 023 and 027 to 030 and the reports do not exist; the
    // state word and the shutters remain.
    if (Int("FilterBlock", 1) != 0) AddFilterBlock();
  }

 private:
  struct Filter {
    std::string name;
    int type = 0;
  };

  void AddStoredData(std::vector<std::string>& lines) const override {
    for (std::size_t i = 0; i < filters_.size(); ++i) lines.push_back("filter." + std::to_string(i) + "=" + Entry(static_cast<std::int64_t>(i)));
    // All eight places are listed, also when the profile has fewer cubes.
    for (std::size_t pos = 1; pos <= cube_.size(); ++pos)
      lines.push_back("cube." + std::to_string(pos) + "=" + std::to_string(cube_[pos - 1]));
  }

  void AddFilterBlock() {
    AddMoveTo(22, axis_);
    Add(23, CommandKind::kQuery, [this](const WireCommand&) {
      const std::int64_t fb = Get("fb");
      // The reply holds the position, the table entry of the filter there and the first shutter.
      // Positions count from 1 and the array from 0.
      return Reply::Data(Field(fb) + Field(cube_[fb - 1]) + Field(Get("shutter")));
    });
    Add(27, CommandKind::kQuery, [this](const WireCommand& command) {
      const std::optional<std::int64_t> entry = OneIntArg(command);
      if (!entry || !InRange(*entry, 0, static_cast<std::int64_t>(filters_.size()) - 1)) return Illegal();
      // The first field is the highest entry number, not the count: a table of 40 filters answers
      // 39.
      return Reply::Data(Field(static_cast<std::int64_t>(filters_.size()) - 1) + Field(*entry) + " " + Entry(*entry));
    });
    Add(28, CommandKind::kSet, [this](const WireCommand& command) {
      const std::optional<std::int64_t> entry = IntArg(command, 0);
      if (command.args.size() != 2 || !entry || !InRange(*entry, 0, static_cast<std::int64_t>(filters_.size()) - 1)) {
        return Illegal();
      }
      const std::string& text = command.args[1];
      // The last character is the type and the rest the name, so the text has 2 to 4 characters:
      // "A41" becomes the name "A4" with type 1.
      if (text.size() < 2 || text.size() > 4 || (text.back() != '0' && text.back() != '1')) return Illegal();
      filters_[*entry] = Filter{text.substr(0, text.size() - 1), text.back() - '0'};
      return Reply::Ack();
    });
    Add(29, CommandKind::kSet, [this](const WireCommand& command) {
      const auto values = IntArgs(command, 2);
      if (!values || !InRange((*values)[0], 1, cubes_) ||
          !InRange((*values)[1], 0, static_cast<std::int64_t>(filters_.size()) - 1)) {
        return Illegal();
      }
      // The entry was checked against the table, which keeps the later lookups through cube_
      // inside filters_.
      cube_[(*values)[0] - 1] = (*values)[1];
      return Reply::Ack();
    });
    Add(30, CommandKind::kQuery, [this](const WireCommand& command) {
      const std::optional<std::int64_t> pos = OneIntArg(command);
      if (!pos || !InRange(*pos, 1, cubes_)) return Illegal();
      const std::int64_t entry = cube_[*pos - 1];
      return Reply::Data(Field(*pos) + Field(entry) + " " + Entry(entry));
    });
    // Both values are bound to the same query because its reply carries the position and the
    // shutter together.
    BindQuery(1u << 0, "fb", 23);
    BindQuery(1u << 0, "shutter", 23);
  }

  void LoadFilters() {
    const std::int64_t count = std::clamp<std::int64_t>(Int("Filters", 40), 1, 40);
    for (std::int64_t i = 0; i < count; ++i) {
      // Profile keys count from 1 and table entries from 0: "Filter1" is entry 0.
      const std::string text = Text("Filter" + std::to_string(i + 1), DemoKitFilter(static_cast<int>(i + 1)));
      const std::size_t comma = text.find(',');
      // The name ends at the comma or after three characters, whichever comes first. Without a
      // comma the type stays 0.
      Filter filter{text.substr(0, std::min<std::size_t>(comma, 3)), 0};
      if (comma != std::string::npos) filter.type = text.substr(comma + 1) == "1" ? 1 : 0;
      filters_.push_back(filter);
    }
    for (std::int64_t pos = 1; pos <= 8; ++pos) {
      // All eight places are filled whatever the number of cubes, and a number beyond the table is
      // pulled to its last entry. The count is at least 1, so entry 0 exists.
      const std::int64_t entry = Int("Cube" + std::to_string(pos), DemoKitCubeEntry(static_cast<int>(pos)));
      cube_[pos - 1] = std::clamp<std::int64_t>(entry, 0, count - 1);
    }
  }

  std::string Entry(std::int64_t entry) const {
    // There is no range check here. The callers pass a checked parameter, a loop index below the
    // table size or a value of cube_, which LoadFilters and 029 keep within the table.
    const Filter& filter = filters_[static_cast<std::size_t>(entry)];
    return filter.name + (filter.type == 1 ? "1" : "0");
  }

  // Must stay declared before axis_, whose upper end is initialised from it.
  const std::int64_t cubes_;
  Axis& axis_;
  std::vector<Filter> filters_;
  std::array<std::int64_t, 8> cube_{};
};

// A unit with one positioned part: tube optic (79), tube prism (80), top
// lens (81), condenser disk (82), diaphragms (83, 84), polarizer (98).
class PositionUnit : public CurrentUnit {
 public:
  // The fixed traits of one kind of unit. The range and start are defaults that the profile may
  // replace with Min, Max and Position; positionBit counts just when there is a report mask.
  struct Shape {
    const char* name;
    const char* description;
    std::int64_t min, max, start;
    int maskBits;     // 0: no report mask
    int positionBit;  // the mask bit of the position message
    int stateFields;  // 0: no state word
    bool manual;
  };

  PositionUnit(UnitHost& device, const UnitProfile& profile, const Shape& shape)
      : CurrentUnit(device, profile),
        axis_(AddAxis("pos", Int("Position", shape.start), Int("Min", shape.min), Int("Max", shape.max))) {
    AddIdentity(shape.name, shape.description);
    if (shape.maskBits > 0) AddMask(static_cast<std::size_t>(shape.maskBits));
    if (shape.stateFields > 0) {
      const int count = shape.stateFields;
      AddState([this, count] {
        // The fields beyond the first two stay 0: a top lens at rest under default settings reads
        // 0 1 0 0.
        std::vector<int> fields(static_cast<std::size_t>(count), 0);
        fields[0] = Moving() ? 1 : 0;
        // Has is asked when the query runs, by which time AddManual further down has defined the
        // value for the units that have it.
        if (count > 1 && Has("manual")) fields[1] = static_cast<int>(Get("manual"));
        return fields;
      });
      if (shape.maskBits > 0) BindQuery(1u << 0, "state", 4);
    }
    if (shape.manual) AddManual(false);
    AddMoveTo(22, axis_);
    Add(23, CommandKind::kQuery, [this](const WireCommand&) { return Number(Get("pos")); });
    // The position message needs a mask to switch it on, so units without one, such as the
    // condenser disk, send none.
    if (shape.maskBits > 0) BindQuery(1u << shape.positionBit, "pos", 23);
  }

 protected:
  // Initialise with a parameter, store the offset, report the limits.
  void AddDiaphragmCommands(bool limits) {
    Add(
        20, CommandKind::kMotion,
        [this](const WireCommand& command) {
          // An integer must be given, but its value plays no part: the diaphragm moves to the
          // lower end of its range.
          if (!OneIntArg(command)) return Illegal();
          StartMove(axis_, axis_.min, &command);
          return Reply::Later();
        },
        true);
    Add(25, CommandKind::kAction, [](const WireCommand&) { return Reply::Ack(); });
    if (limits) {
      Add(29, CommandKind::kQuery, [this](const WireCommand&) { return Number(axis_.min); });
      Add(30, CommandKind::kQuery, [this](const WireCommand&) { return Number(axis_.max); });
    }
  }

  Axis& axis_;
};

// The numbers are minimum, maximum, start, mask bits, position bit and state fields. The top lens,
// for example, goes from 0 to 1, starts at 1, has two mask bits with the position on bit 1, and
// shows four state fields.
constexpr PositionUnit::Shape kTubeOptic{"MAGCHANGER", "MAGNIFICATION CHANGER", 1, 4, 1, 1, 0, 0, true};
constexpr PositionUnit::Shape kTube{"TUBE", "TUBE", 1, 3, 1, 1, 0, 0, false};
constexpr PositionUnit::Shape kTopLens{"TOPLENS", "CONDENSER TOP LENS", 0, 1, 1, 2, 1, 4, true};
constexpr PositionUnit::Shape kCondenser{"CONDENSER", "CONDENSER DISK", 1, 6, 1, 0, 0, 0, true};
constexpr PositionUnit::Shape kFieldDia{"FIELDDIA", "FIELD DIAPHRAGM", 0, 100, 50, 2, 1, 2, true};
constexpr PositionUnit::Shape kAperture{"APERTURE", "APERTURE DIAPHRAGM", 0, 100, 50, 3, 2, 2, true};
constexpr PositionUnit::Shape kPolarizer{"POLARIZER", "POLARIZER", 0, 3, 0, 0, 0, 0, false};

class Tube : public PositionUnit {
 public:
  // The base constructor has already set up 022 and 023 from the shape, so a derived unit just
  // adds commands with other numbers.
  Tube(UnitHost& device, const UnitProfile& profile) : PositionUnit(device, profile, kTube) {
    Define("sensor", Int("Sensor", 0));
    AddSetting(25, 26, "sensor", 0, 1);
  }
};

class Diaphragm : public PositionUnit {
 public:
  // limits decides whether 029 and 030 report the ends of the range; the aperture diaphragm has
  // them and the field diaphragm does not.
  Diaphragm(UnitHost& device, const UnitProfile& profile, const Shape& shape, bool limits)
      : PositionUnit(device, profile, shape) {
    AddDiaphragmCommands(limits);
  }
};

// Condenser disk (82): positions with filter names, the condenser
// settings kept per objective position (82031/82032, 82038/82039), and the
// transmitted-light contrast methods of the inverted stand: the set of
// methods (82033/82034), the current method (82035/82036, 0 to 3), the
// procedure dialog's flag (82044/82045) and the hand control switch (82050).
class Condenser : public PositionUnit {
 public:
  Condenser(UnitHost& device, const UnitProfile& profile) : PositionUnit(device, profile, kCondenser) {
    Define("methods", Int("Methods", 15));
    Define("method", Int("Method", 0));
    Define("dialog", 1);
    Define("handcontrol", 1);
    // The lowest value is 1, so the set of methods cannot be emptied.
    AddSetting(33, 34, "methods", 1, 15);
    AddSetting(35, 36, "method", 0, 3);
    AddSetting(44, 45, "dialog", 0, 1);
    Add(50, CommandKind::kSet, [this](const WireCommand& command) {
      const std::optional<std::int64_t> on = OneIntArg(command);
      if (!on || !InRange(*on, 0, 1)) return Illegal();
      Put("handcontrol", *on, Origin::kCommand);
      return Reply::Ack();
    });
    // Every position of the axis gets a name here, and no other place adds one. That lets 027 and
    // 028 use names_.count as their range check. Without a profile text, position 1 is DISKA and
    // position 2 is DISKB, and the letters start again after Z.
    for (std::int64_t pos = axis_.min; pos <= axis_.max; ++pos) {
      names_[pos] =
          Text("Name" + std::to_string(pos), "DISK" + std::string(1, static_cast<char>('A' + (pos - 1) % 26)));
    }
    Add(27, CommandKind::kQuery, [this](const WireCommand& command) {
      const std::optional<std::int64_t> pos = OneIntArg(command);
      if (!pos || !names_.count(*pos)) return Illegal();
      return Reply::Data(" " + names_[*pos]);
    });
    Add(28, CommandKind::kSet, [this](const WireCommand& command) {
      const std::optional<std::int64_t> pos = IntArg(command, 0);
      if (!pos || !names_.count(*pos) || command.args.size() < 2) return Illegal();
      // The name is cut from the raw parameters, not from the split arguments, so blanks inside it
      // survive. The search starts behind the position number, or it could find that number
      // instead of the name: in "3 3X" it begins at index 1 and finds "3X" at index 2.
      names_[*pos] = command.params.substr(command.params.find(command.args[1], command.args[0].size()));
      return Reply::Ack();
    });
    Add(29, CommandKind::kQuery, [this](const WireCommand&) { return Number(axis_.min); });
    Add(30, CommandKind::kQuery, [this](const WireCommand&) { return Number(axis_.max); });
    Add(31, CommandKind::kSet, [this](const WireCommand& command) { return WriteSettings(command); });
    Add(32, CommandKind::kQuery, [this](const WireCommand& command) {
      const auto address = IntArgs(command, 2);
      // The first number is an objective position from 1 to 9, not a position of the condenser
      // disk.
      if (!address || !InRange((*address)[0], 1, 9) || !ValidGroup((*address)[1])) return Illegal();
      const auto found = groups_.find({(*address)[0], (*address)[1]});
      // Reading a default does not store it, so groups_ holds just what was written.
      const std::string value = found != groups_.end() ? found->second : DefaultSettings((*address)[1]);
      return Reply::Data(Field((*address)[0]) + Field((*address)[1]) + " " + value);
    });
    Add(38, CommandKind::kSet, [this](const WireCommand& command) {
      const auto values = IntArgs(command, 2);
      // -1 is a valid code; a position that was not written reads as 0.
      if (!values || !InRange((*values)[0], 1, 9) || !InRange((*values)[1], -1, 3)) return Illegal();
      codes_[(*values)[0]] = (*values)[1];
      return Reply::Ack();
    });
    Add(39, CommandKind::kQuery, [this](const WireCommand& command) {
      const std::optional<std::int64_t> pos = OneIntArg(command);
      if (!pos || !InRange(*pos, 1, 9)) return Illegal();
      return Number(codes_.count(*pos) ? codes_[*pos] : 0);
    });
  }

 private:
  static bool ValidGroup(std::int64_t group) { return group == 4 || InRange(group, 11, 17); }

  // Settings and codes never written read as their defaults: only the
  // others are listed.
  void AddStoredData(std::vector<std::string>& lines) const override {
    for (const auto& [pos, name] : names_) lines.push_back("name." + std::to_string(pos) + "=" + name);
    for (const auto& [address, value] : groups_) {
      // A group written back to its default text is left out as well, so the list is the same as
      // if it had not been touched.
      if (value == DefaultSettings(address.second)) continue;
      lines.push_back("settings." + std::to_string(address.first) + "." + std::to_string(address.second) + "=" + value);
    }
    for (const auto& [pos, code] : codes_)
      if (code != 0) lines.push_back("code." + std::to_string(pos) + "=" + std::to_string(code));
  }

  static std::string DefaultSettings(std::int64_t group) {
    // Group 4 is one word of 16 binary digits, the others are sixteen separate numbers. The texts
    // must have the form WriteSettings stores, because AddStoredData compares the two.
    return group == 4 ? std::string("0000000000000001") : std::string("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
  }

  Reply WriteSettings(const WireCommand& command) {
    if (command.args.size() < 3) return Illegal();
    const std::optional<std::int64_t> pos = IntArg(command, 0);
    const std::optional<std::int64_t> group = IntArg(command, 1);
    if (!pos || !group || !InRange(*pos, 1, 9) || !ValidGroup(*group)) return Illegal();
    std::string value;
    if (*group == 4) {
      const std::string& bits = command.args[2];
      if (command.args.size() != 3 || bits.size() != 16 || bits.find_first_not_of("01") != std::string::npos) {
        return Illegal();
      }
      // The length and the digits were checked above, so stoll cannot throw. The range 1 to 15
      // allows just the last four digits to be set and asks for at least one: "0000000000000101"
      // is 5 and passes, "0000000000010000" is 16 and is refused.
      const std::int64_t set = std::stoll(bits, nullptr, 2);
      if (!InRange(set, 1, 15)) return Illegal();
      value = bits;
    } else {
      // 18 arguments are the position, the group and sixteen values.
      if (command.args.size() != 18) return Illegal();
      for (std::size_t i = 2; i < command.args.size(); ++i) {
        if (!IntArg(command, i)) return Illegal();
        // The values are joined by single blanks, the form the default text has.
        value += (i > 2 ? " " : "") + command.args[i];
      }
    }
    groups_[{*pos, *group}] = value;
    return Reply::Ack();
  }

  std::map<std::int64_t, std::string> names_;
  std::map<std::pair<std::int64_t, std::int64_t>, std::string> groups_;
  std::map<std::int64_t, std::int64_t> codes_;
};

// IC turret (85): position 1-4 with a prism type per position, and a fine
// position.
class IcTurret : public CurrentUnit {
 public:
  IcTurret(UnitHost& device, const UnitProfile& profile)
      : CurrentUnit(device, profile),
        axis_(AddAxis("pos", Int("Position", 1), 1, std::clamp<std::int64_t>(Int("Positions", 4), 1, 9))),
        fine_(AddAxis("fine", Int("Fine", 0), Int("FineMin", -100), Int("FineMax", 100))) {
    static const char* kDefaults[] = {"-", "H", "A", "B"};
    // The prism letters cover positions 1 to 4, the range 024 and 025 accept.
    for (std::int64_t pos = 1; pos <= 4; ++pos) prism_[pos] = Text("Prism" + std::to_string(pos), kDefaults[pos - 1]);
    AddIdentity("ICPRISM", "IC PRISM TURRET");
    AddMask(1);
    // This unit reads manual control by 005 without a parameter and has no 006.
    AddManual(true);
    AddMoveTo(22, axis_);
    Add(23, CommandKind::kQuery, [this](const WireCommand&) { return Number(Get("pos")); });
    Add(24, CommandKind::kQuery, [this](const WireCommand& command) {
      const std::optional<std::int64_t> pos = OneIntArg(command);
      if (!pos || !InRange(*pos, 1, 4)) return Illegal();
      // The index operator adds nothing to the map here, since the constructor filled positions 1
      // to 4 and the range was just checked.
      return Reply::Data(Field(*pos) + " " + prism_[*pos]);
    });
    Add(25, CommandKind::kSet, [this](const WireCommand& command) {
      const std::optional<std::int64_t> pos = IntArg(command, 0);
      static const std::string kLetters = "-HABCDEF";
      // One character out of the list is accepted. The length is tested first, so the index on an
      // empty argument is not reached.
      if (command.args.size() != 2 || !pos || !InRange(*pos, 1, 4) || command.args[1].size() != 1 ||
          kLetters.find(command.args[1][0]) == std::string::npos) {
        return Illegal();
      }
      prism_[*pos] = command.args[1];
      return Reply::Ack();
    });
    Add(26, CommandKind::kQuery, [this](const WireCommand&) { return Number(axis_.min); });
    Add(27, CommandKind::kQuery, [this](const WireCommand&) { return Number(axis_.max); });
    // The fine position is a second axis with its own move, reading and limits, independent of the
    // turret position.
    AddMoveTo(31, fine_);
    Add(33, CommandKind::kQuery, [this](const WireCommand&) { return Number(Get("fine")); });
    Add(34, CommandKind::kQuery, [this](const WireCommand&) { return Number(fine_.min); });
    Add(35, CommandKind::kQuery, [this](const WireCommand&) { return Number(fine_.max); });
    // Just the turret position is reported; the fine position has to be read with 033.
    BindQuery(1u << 0, "pos", 23);
  }

 private:
  void AddStoredData(std::vector<std::string>& lines) const override {
    for (const auto& [pos, prism] : prism_) lines.push_back("prism." + std::to_string(pos) + "=" + prism);
  }

  Axis& axis_;
  Axis& fine_;
  std::map<std::int64_t, std::string> prism_;
};

// Stand unit 86: the two switches of the stand settings and the
// handwheel's step table (speed of each of its five steps).
class StandSwitch : public CurrentUnit {
 public:
  StandSwitch(UnitHost& device, const UnitProfile& profile) : CurrentUnit(device, profile) {
    static constexpr std::array<std::int64_t, kSteps> kDefaultSpeeds = {1, 2, 5, 10, 20};
    Define("switch1", Int("Switch1", 0));
    Define("switch2", Int("Switch2", 0));
    for (std::int64_t step = 0; step < static_cast<std::int64_t>(kSteps); ++step) {
      // Speeds from the profile are pulled into the valid range (0 becomes 1, 70000 becomes
      // 65535), whereas 024 refuses such values.
      const std::int64_t speed = Int("Step" + std::to_string(step), kDefaultSpeeds[static_cast<std::size_t>(step)]);
      Define(StepKey(step), std::clamp<std::int64_t>(speed, 1, kMaxStepSpeed));
    }
    AddIdentity("HANDWHEEL", "STAND HANDWHEEL");
    AddSetting(20, 21, "switch1", 0, 1);
    AddSetting(22, 23, "switch2", 0, 1);
    Add(24, CommandKind::kSet, [this](const WireCommand& command) {
      const auto values = IntArgs(command, 2);
      // Steps count from 0: "4 30" sets the last step to speed 30, and "5 30" is illegal.
      if (!values || !InRange((*values)[0], 0, kLastStep) || !InRange((*values)[1], 1, kMaxStepSpeed))
        return Illegal();
      Put(StepKey((*values)[0]), (*values)[1], Origin::kCommand);
      return Reply::Ack();
    });
    Add(25, CommandKind::kQuery, [this](const WireCommand& command) {
      const std::optional<std::int64_t> step = OneIntArg(command);
      if (!step || !InRange(*step, 0, kLastStep)) return Illegal();
      return Reply::Data(Field(*step) + Field(Get(StepKey(*step))));
    });
  }

 private:
  static constexpr std::size_t kSteps = 5;
  // Derived from kSteps, which also sizes the default table, so the number of steps is changed in
  // one place, together with the default speeds.
  static constexpr std::int64_t kLastStep = static_cast<std::int64_t>(kSteps) - 1;
  static constexpr std::int64_t kMaxStepSpeed = 65535;
  // Define, Put and Get must name a step alike, so all of them take the key from here.
  static std::string StepKey(std::int64_t step) { return "step" + std::to_string(step); }
};

// Display (75): the text shown.
class Display : public CurrentUnit {
 public:
  Display(UnitHost& device, const UnitProfile& profile) : CurrentUnit(device, profile) {
    AddIdentity("DISPLAY", "DISPLAY");
    Add(20, CommandKind::kSet, [this](const WireCommand& command) {
      // The raw parameters are kept, so blanks within the text survive. An empty command clears
      // the text, and 021 then answers a single blank.
      text_ = command.params;
      return Reply::Ack();
    });
    Add(21, CommandKind::kQuery, [this](const WireCommand&) { return Reply::Data(" " + text_); });
  }

 private:
  void AddStoredData(std::vector<std::string>& lines) const override { lines.push_back("text=" + text_); }

  std::string text_;
};

// The stand itself (70, or 20 on the QZGYK stand): identity with the list
// of fitted units, identity items, the baud switch, stop of every motion.
class Stand : public CurrentUnit {
 public:
  Stand(UnitHost& device, const UnitProfile& profile) : CurrentUnit(device, profile) {
    // The profile's Identity wins, then the stand's Name, then "STAND".
    const std::string identity = Text("Identity", device.profile().stand.Text("Name", "STAND"));
    std::string units;
    // A stand unit numbered 20 answers with its identity alone. The list is built once, from the
    // units the profile names at construction.
    if (number() == 70) {
      for (const UnitProfile& unit : device.profile().units) units += Field(unit.number);
    }
    Add(1, CommandKind::kQuery, [identity, units](const WireCommand&) { return Reply::Data(" " + identity + units); });
    Add(2, CommandKind::kQuery,
        [this, identity](const WireCommand&) { return Reply::Data(" " + identity + " " + Version()); });
    AddFirmware();
    AddManual(false);
    // Acknowledged without any effect here.
    Add(20, CommandKind::kAction, [](const WireCommand&) { return Reply::Ack(); });
    Add(21, CommandKind::kAction, [this](const WireCommand&) {
      // Unit numbers have two digits, so 0 to 99 covers them all; FindUnit gives null for the ones
      // that are not fitted. Each unit stops its own moves.
      for (int unit = 0; unit < 100; ++unit) {
        if (Unit* found = device_.FindUnit(unit)) found->StopMoves();
      }
      return Reply::Ack();
    });
    AddBaudSwitch(22);
    AddIdentityItems(24);
  }
};

// The loader of a current stand: it knows only itself, its version, the
// baud switch, the stand's identity items and the master's firmware
// download.
class Loader : public CurrentUnit {
 public:
  Loader(UnitHost& device, const UnitProfile& profile) : CurrentUnit(device, profile) {
    // The version is a fixed text and does not go through Version, so the loader goes on reporting
    // its own after a download was accepted.
    const std::string version = device.profile().stand.Text("LoaderVersion", "V0.9");
    Add(1, CommandKind::kQuery, [](const WireCommand&) { return Reply::Data(" BIOS MASTER"); });
    Add(2, CommandKind::kQuery, [version](const WireCommand&) { return Reply::Data(" BIOS " + version); });
    AddBaudSwitch(22);
    AddIdentityItems(24);
    // The loader works on the master's firmware record because it carries the master's number. An
    // accept by this unit number ends loader mode.
    AddFirmware();
  }
};

}  // namespace

std::unique_ptr<Unit> CreateCurrentUnit(UnitHost& device, const UnitProfile& profile) {
  // Some models share a class and differ in a flag or a shape. A model that is not listed gives
  // null, which the caller must expect; "loader" is among these, as CreateLoaderUnit makes that
  // one.
  const std::string& model = profile.model;
  if (model == "stand") return std::make_unique<Stand>(device, profile);
  if (model == "focus") return std::make_unique<AxisUnit>(device, profile, true);
  if (model == "stageaxis") return std::make_unique<AxisUnit>(device, profile, false);
  if (model == "nosepiece") return std::make_unique<Nosepiece>(device, profile);
  if (model == "lamp") return std::make_unique<Lamp>(device, profile);
  if (model == "fluorescence") return std::make_unique<Fluorescence>(device, profile);
  if (model == "tubeoptic") return std::make_unique<PositionUnit>(device, profile, kTubeOptic);
  if (model == "tube") return std::make_unique<Tube>(device, profile);
  if (model == "toplens") return std::make_unique<PositionUnit>(device, profile, kTopLens);
  if (model == "condenser") return std::make_unique<Condenser>(device, profile);
  if (model == "fielddia") return std::make_unique<Diaphragm>(device, profile, kFieldDia, false);
  if (model == "aperture") return std::make_unique<Diaphragm>(device, profile, kAperture, true);
  if (model == "icturret") return std::make_unique<IcTurret>(device, profile);
  if (model == "standswitch") return std::make_unique<StandSwitch>(device, profile);
  if (model == "polarizer") return std::make_unique<PositionUnit>(device, profile, kPolarizer);
  if (model == "display") return std::make_unique<Display>(device, profile);
  return nullptr;
}

std::unique_ptr<Unit> CreateLoaderUnit(UnitHost& device) {
  // No unit entry of the device's profile is used: this one is put together from the master's
  // number and the keys of that number's section, so the loader's identity items come from the
  // same keys.
  UnitProfile profile;
  profile.number = device.profile().master;
  profile.model = "loader";
  profile.keys = device.profile().SectionKeys(profile.number);
  return std::make_unique<Loader>(device, profile);
}

}  // namespace qzsim
