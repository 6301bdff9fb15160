/*
 * Keeps a unit's named values and axes and runs its commands from a table keyed by number. Execute
 * looks up the handler; handlers change state through Put or start motions, which the device
 * carries out. Put reports real changes to the device, and Observe turns the unit's own changes
 * into "$" messages according to the bindings and the report mask. Names must be set up with
 * Define or AddAxis first, as Put ignores unknown ones.
 */
#include "simulator/unit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qzsim {

// Computed from the clock, not stepped. From 1000 to 2000 over 30 ms, the position after 10 ms is
// 1000 + trunc(333.3) = 1333. Past the end it stays at `to`, even while `moving` is still set.
std::int64_t Axis::PositionAt(SimTime now) const {
  if (!moving || now >= end) return moving ? to : pos;
  if (now <= start || end <= start) return from;
  const double done = static_cast<double>((now - start).count()) / static_cast<double>((end - start).count());
  return from + static_cast<std::int64_t>(std::trunc(static_cast<double>(to - from) * done));
}

Unit::Unit(UnitHost& device, const UnitProfile& profile)
    : device_(device), number_(profile.number), keys_(profile.keys) {}

Unit::~Unit() = default;

// An unknown number is reported before the busy check, and busy refuses just the commands added
// with that flag, so others still run during a motion.
Reply Unit::Execute(const WireCommand& command) {
  const CommandSpec* spec = Find(command.number);
  if (!spec) return Reply::Error(LineError::kUnknownCommand);
  if (spec->busy && Moving()) return Reply::Error(LineError::kBusy);
  return spec->run(command);
}

const CommandSpec* Unit::Find(int number) const {
  const auto found = commands_.find(number);
  return found == commands_.end() ? nullptr : &found->second;
}

bool Unit::Moving() const { return device_.HasMotion(*this); }

bool Unit::Has(std::string_view key) const { return FindAxis(key) || values_.find(key) != values_.end(); }

// An unknown key reads as 0; Has tells it from a real zero. An axis hides a value of the same
// name.
std::int64_t Unit::Get(std::string_view key) const {
  if (const Axis* axis = FindAxis(key)) return axis->PositionAt(Now());
  const auto found = values_.find(key);
  return found == values_.end() ? 0 : found->second;
}

void Unit::Put(std::string_view key, std::int64_t value, Origin origin) {
  if (Axis* axis = FindAxis(key)) {
    // PositionAt ignores pos while the axis is moving, so the motion has to be stopped before the
    // jump can show.
    if (axis->moving) device_.StopMotion(*axis);
    if (axis->pos == value) return;
    axis->pos = value;
  } else {
    const auto found = values_.find(key);
    if (found == values_.end()) return;
    if (found->second == value) return;
    found->second = value;
  }
  device_.Changed(*this, key, origin);
}

std::vector<std::string> Unit::QuantityNames() const {
  std::vector<std::string> names;
  for (const auto& axis : axes_) names.push_back(axis->key);
  for (const auto& [key, value] : values_) names.push_back(key);
  return names;
}

std::vector<std::string> Unit::State() const {
  std::vector<std::string> lines;
  for (const auto& axis : axes_) lines.push_back(axis->key + "=" + std::to_string(axis->PositionAt(Now())));
  for (const auto& [key, value] : values_) lines.push_back(key + "=" + std::to_string(value));
  // Added before the sort, so a model's own lines are ordered among the rest.
  AddStoredData(lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}

void Unit::Observe(Unit& source, std::string_view key, Origin origin) {
  if (&source != this) return;
  for (const Binding& binding : bindings_) {
    // line() is called at the moment of sending, so it can read the new value. Any shared bit is
    // enough: bits 6 match a mask of 2, and a mask of 0 silences everything.
    if ((binding.bits & mask_) != 0 && binding.key == key) device_.Emit(Output::Kind::kEvent, binding.line());
  }
}

// Adding a number again replaces the earlier command.
void Unit::Add(int number, CommandKind kind, std::function<Reply(const WireCommand&)> run, bool busy) {
  commands_[number] = CommandSpec{number, kind, std::move(run), busy};
}

void Unit::Define(std::string key, std::int64_t value) {
  // The key is copied here first because the next line moves it away.
  initial_[key] = value;
  values_[std::move(key)] = value;
}

void Unit::ResetSettings() {
  // Going through Put means that only quantities that differ from their start value are reported.
  for (const auto& [key, value] : initial_) Put(key, value, Origin::kCommand);
}

Axis& Unit::AddAxis(std::string key, std::int64_t pos, std::int64_t min, std::int64_t max) {
  // Allocated singly so that references handed out stay valid when the list grows.
  auto axis = std::make_unique<Axis>();
  axis->key = std::move(key);
  axis->pos = pos;
  axis->min = min;
  axis->max = max;
  axes_.push_back(std::move(axis));
  return *axes_.back();
}

Axis* Unit::FindAxis(std::string_view key) const {
  for (const auto& axis : axes_) {
    if (axis->key == key) return axis.get();
  }
  return nullptr;
}

void Unit::Bind(std::uint32_t bits, std::string key, std::function<std::string()> line) {
  bindings_.push_back(Binding{bits, std::move(key), std::move(line)});
}

void Unit::StartMove(Axis& axis, std::int64_t target, const WireCommand* replyTo, double fraction) {
  device_.StartMotion(*this, axis, target, MoveTime(fraction), replyTo);
}

void Unit::StartSweep(Axis& axis, std::int64_t end) {
  // At least 1, so an axis without range does not divide by zero.
  const double range = static_cast<double>(std::max<std::int64_t>(1, axis.max - axis.min));
  const double distance = static_cast<double>(std::llabs(end - axis.PositionAt(Now())));
  // The time follows the distance left, which keeps the speed constant: from 20000 to 50000 on an
  // axis of 0 to 50000 is 0.6 of the range, so 2.4 motion times, or 72 ms at 30 ms each.
  StartMove(axis, end, nullptr, distance / range * 4.0);
}

void Unit::StopMoves() {
  for (const auto& axis : axes_) {
    if (axis->moving) device_.StopMotion(*axis);
  }
}

std::chrono::microseconds Unit::MoveTime(double fraction) const {
  // The unit's own MoveMs wins over the stand's, and 30 applies when neither is set.
  const std::int64_t ms = keys_.Int("MoveMs", device_.profile().stand.Int("MoveMs", 30));
  const double scaled = static_cast<double>(ms) * 1000.0 * fraction * device_.motionScale();
  return std::chrono::microseconds(static_cast<std::int64_t>(std::max(0.0, scaled)));
}

SimTime Unit::Now() const { return device_.Now(); }

std::optional<std::int64_t> IntArg(const WireCommand& command, std::size_t i) {
  if (i >= command.args.size()) return std::nullopt;
  return ParseInt(command.args[i]);
}

// All or nothing: one bad parameter voids the list, so a handler cannot act on part of a command.
std::optional<std::vector<std::int64_t>> IntArgs(const WireCommand& command, std::size_t n) {
  if (command.args.size() != n) return std::nullopt;
  std::vector<std::int64_t> values;
  for (std::size_t i = 0; i < n; ++i) {
    const std::optional<std::int64_t> value = IntArg(command, i);
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

std::optional<std::int64_t> OneIntArg(const WireCommand& command) {
  if (command.args.size() != 1) return std::nullopt;
  return IntArg(command, 0);
}

// Reads the raw text rather than args, so a leading blank makes it fail where OneIntArg would
// accept the number.
std::optional<std::int64_t> IntParams(const WireCommand& command) { return ParseInt(command.params); }

}  // namespace qzsim
