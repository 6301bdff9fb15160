// A unit of a device: state (named quantities and moving axes) plus a
// command table (query / set / action / motion, each with its handler). It
// reaches its device through the UnitHost interface (unit_host.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/profile.h"
#include "simulator/sim_clock.h"
#include "simulator/unit_host.h"
#include "simulator/wire_codec.h"

namespace qzsim {

enum class CommandKind { kQuery, kSet, kAction, kMotion };

struct Reply {
  enum class Kind { kNone, kData, kAck, kError, kLater };
  Kind kind = Kind::kNone;
  std::string data;
  LineError error = LineError::kExecution;

  static Reply Data(std::string data) { return {Kind::kData, std::move(data)}; }
  static Reply Ack() { return {Kind::kAck, {}}; }
  static Reply Error(LineError error) { return {Kind::kError, {}, error}; }
  static Reply None() { return {}; }
  // The acknowledge follows when the motion the command started ends.
  static Reply Later() { return {Kind::kLater, {}}; }
};

// A position that moves linearly from `from` to `to` between `start` and `end`.
struct Axis {
  std::string key;
  std::int64_t pos = 0;
  std::int64_t min = 0;
  std::int64_t max = 0;
  bool moving = false;
  std::int64_t from = 0;
  std::int64_t to = 0;
  SimTime start{};
  SimTime end{};

  std::int64_t PositionAt(SimTime now) const;
};

struct CommandSpec {
  int number = 0;
  CommandKind kind = CommandKind::kQuery;
  std::function<Reply(const WireCommand&)> run;
  bool busy = false;  // refused with the busy error while the unit moves
};

class Unit {
 public:
  Unit(UnitHost& device, const UnitProfile& profile);
  virtual ~Unit();
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  int number() const { return number_; }
  const KeySet& keys() const { return keys_; }
  // The group whose acknowledge switch rules this unit's acknowledges; 0
  // for a unit that always acknowledges.
  int ackGroup() const { return ackGroup_; }

  virtual Reply Execute(const WireCommand& command);
  const CommandSpec* Find(int number) const;
  bool Moving() const;

  // Quantities by name; axes give their position at the current time.
  bool Has(std::string_view key) const;
  std::int64_t Get(std::string_view key) const;
  // Sets a quantity (an axis jumps there); a different value is reported as
  // a change of that origin.
  void Put(std::string_view key, std::int64_t value, Origin origin);
  std::vector<std::string> QuantityNames() const;
  // What the unit holds now, one "key=value" a line, sorted: every quantity
  // and axis, and what its model keeps besides (objective settings, filter
  // names, ...).
  std::vector<std::string> State() const;
  // Every quantity (not the axes) back to the value the unit started with,
  // as new firmware does.
  void ResetSettings();

  // A change anywhere on the device (this unit's own ones included).
  virtual void Observe(Unit& source, std::string_view key, Origin origin);
  // Called when a motion of this unit has ended or was stopped.
  virtual void MotionEnded(Axis& axis) {}
  // A model's data beyond its quantities, as "key=value" lines.
  virtual void AddStoredData(std::vector<std::string>& lines) const {}
  void StopMoves();  // stops every motion of the unit

 protected:
  void Add(int number, CommandKind kind, std::function<Reply(const WireCommand&)> run, bool busy = false);
  // Keys of the unit's profile section.
  std::string Text(std::string_view key, std::string_view def) const { return keys_.Text(key, def); }
  std::int64_t Int(std::string_view key, std::int64_t def) const { return keys_.Int(key, def); }
  void Define(std::string key, std::int64_t value);
  Axis& AddAxis(std::string key, std::int64_t pos, std::int64_t min, std::int64_t max);
  Axis* FindAxis(std::string_view key) const;
  void SetAckGroup(int group) { ackGroup_ = group; }

  // "$" messages: a change of `key` sends line() when the report mask has
  // any of `bits` set (masks of current stands, command UU003).
  void Bind(std::uint32_t bits, std::string key, std::function<std::string()> line);
  void SetMask(std::uint32_t mask) { mask_ = mask; }
  std::uint32_t mask() const { return mask_; }

  // Moves an axis to target over the profile's motion time (scaled by
  // `fraction` of the full time); replyTo gets its acknowledge at the end.
  void StartMove(Axis& axis, std::int64_t target, const WireCommand* replyTo, double fraction = 1.0);
  // A continuous move towards an end of the axis: the whole range takes four
  // motion times; it runs until stopped or there.
  void StartSweep(Axis& axis, std::int64_t end);
  std::chrono::microseconds MoveTime(double fraction = 1.0) const;

  SimTime Now() const;
  UnitHost& device_;

 private:
  struct Binding {
    std::uint32_t bits;
    std::string key;
    std::function<std::string()> line;
  };

  int number_;
  KeySet keys_;
  int ackGroup_ = 0;
  std::map<int, CommandSpec> commands_;
  std::map<std::string, std::int64_t, std::less<>> values_;
  std::map<std::string, std::int64_t, std::less<>> initial_;
  std::vector<std::unique_ptr<Axis>> axes_;
  std::vector<Binding> bindings_;
  std::uint32_t mask_ = 0;
};

// Parameter i of a command as an integer; nullopt when missing or no number.
std::optional<std::int64_t> IntArg(const WireCommand& command, std::size_t i);
// Exactly n integer parameters, or nullopt.
std::optional<std::vector<std::int64_t>> IntArgs(const WireCommand& command, std::size_t n);
// Exactly one integer parameter, or nullopt.
std::optional<std::int64_t> OneIntArg(const WireCommand& command);
// The whole parameter text as an integer (older dialect: digits right after the code).
std::optional<std::int64_t> IntParams(const WireCommand& command);

}  // namespace qzsim
