/*
 * Turns received bytes into command lines, has the addressed unit execute each one, and queues
 * what the device sends until TakeOutput collects it. Bytes go from Receive through HandleByte to
 * HandleLine, or to HandleLoaderLine in loader mode, and both finish in Answer. Motions run beside
 * this: StartMotion records an end time, and an axis comes to rest when Advance finds that time
 * passed or StopMotion ends it early. Replies and messages alike go through Record, which stamps
 * them with the line rate in force at that moment.
 */
#include "simulator/device.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "simulator/unit_models.h"

namespace qzsim {

namespace {

constexpr std::size_t kMaxLine = 1024;

}  // namespace

// The clock is kept by reference and must outlive the device. Units are created in the body
// because they receive *this as their host, so the members have to be initialized first.
Device::Device(Profile profile, const Clock& clock, DeviceOptions options)
    : profile_(std::move(profile)), clock_(clock), options_(options), baud_(profile_.baud) {
  CreateUnits();
}

Device::~Device() = default;

void Device::CreateUnits() {
  std::string error;
  units_ = CreateModelUnits(*this, profile_, &error);
  if (units_.empty()) throw std::invalid_argument(error.empty() ? "profile has no units" : error);
  // These raw pointers are what FindUnit and StateText search. The loader unit stays out of both
  // lists, so normal commands cannot address it and Changed does not reach it.
  for (const auto& unit : units_) addressable_.push_back(unit.get());
  if (profile_.dialect == Dialect::kCurrent) loaderUnit_ = CreateLoaderUnit(*this);
}

void Device::Receive(std::string_view bytes, std::uint32_t lineBaud) {
  // Judged once per call: a rate switch caused by a command within these bytes does not change how
  // the rest of them are taken.
  const bool wrongRate = lineBaud != 0 && lineBaud != baud_;
  if (wrongRate && profile_.wrongRate == WrongRate::kIgnore) return;
  for (char byte : bytes) HandleByte(wrongRate ? Garbled(byte) : byte);
}

void Device::HandleByte(char byte) {
  if (silent_) return;
  if (byteMode_) {
    if (commandObserver_) commandObserver_({});
    // Runs a copy because the handler may reach EnterByteMode and replace the member while it
    // executes. Returning false ends the mode, and would also drop a handler installed during that
    // call. A CR is an ordinary byte here.
    const auto handler = byteMode_;
    if (!handler(byte)) byteMode_ = nullptr;
    return;
  }
  if (byte != '\r') {
    if (line_.size() < kMaxLine) {
      line_ += byte;
    } else {
      overflow_ = true;
    }
    return;
  }
  std::string line;
  line.swap(line_);
  // The first 1024 bytes could still parse as a command, so an overlong line is discarded whole
  // instead of being executed cut short.
  if (overflow_) {
    overflow_ = false;
    line.assign(1, '?');  // answered as a malformed line
  }
  if (loader_) {
    HandleLoaderLine(line);
  } else {
    HandleLine(line);
  }
}

void Device::HandleLine(std::string_view line) {
  const Dialect dialect = profile_.dialect;
  const WireCommand command = ParseLine(dialect, line);
  if (command.blank) {
    if (dialect != Dialect::kStereo) EmitReply(FormatError(dialect, profile_.master, -1, LineError::kMalformed), {});
    return;
  }
  if (command.malformed) {
    // The error names the unit the line gave if one was parsed; kStereo also requires that unit to
    // be fitted. Otherwise the master unit answers.
    const int unit =
        command.unit >= 0 && (dialect != Dialect::kStereo || FindUnit(command.unit)) ? command.unit : profile_.master;
    EmitReply(FormatError(dialect, unit, -1, LineError::kMalformed), {});
    return;
  }
  if (commandObserver_) commandObserver_(command.code);
  Unit* unit = FindUnit(command.unit);
  if (!unit) {
    if (dialect == Dialect::kStereo) return;  // nothing on the line answers
    // With kCurrent, an unfitted unit 75 gives kUnitAbsent, while 40, outside the known numbers,
    // gives kIdUnknown.
    const LineError error = IsKnownUnitNumber(command.unit) ? LineError::kUnitAbsent : LineError::kIdUnknown;
    EmitReply(FormatError(dialect, command.unit, command.number, error), command.code);
    return;
  }
  // Messages that the command's changes bring follow its reply.
  inCommand_ = true;
  const Reply reply = unit->Execute(command);
  inCommand_ = false;
  Answer(*unit, command, reply);
  // These messages were stamped during Execute, so they keep the old line rate even if Answer has
  // just switched it.
  for (Output& event : deferred_) output_.push_back(std::move(event));
  deferred_.clear();
}

void Device::HandleLoaderLine(std::string_view line) {
  const WireCommand command = ParseLine(Dialect::kCurrent, line);
  if (command.blank) {
    EmitReply(FormatError(Dialect::kCurrent, profile_.master, -1, LineError::kMalformed), {});
    return;
  }
  if (!command.malformed && commandObserver_) commandObserver_(command.code);
  // Unlike HandleLine, a bad line, another unit or an unknown command number gets silence, not an
  // error. inCommand_ stays false here, so an event raised by Execute is queued ahead of the
  // reply.
  if (!loaderUnit_ || command.malformed || command.unit != profile_.master) return;
  if (!loaderUnit_->Find(command.number)) return;
  Answer(*loaderUnit_, command, loaderUnit_->Execute(command));
}

void Device::Answer(Unit& unit, const WireCommand& command, const Reply& reply) {
  const Dialect dialect = profile_.dialect;
  switch (reply.kind) {
    case Reply::Kind::kData:
      EmitReply(FormatReply(dialect, command, reply.data), command.code);
      break;
    case Reply::Kind::kLater:
      // The regular acknowledge for a deferred reply comes from Finish when the motion ends.
      // Finish sends none for kStereo, so a bypass command is acknowledged here at once.
      if (dialect == Dialect::kStereo && command.bypass) EmitReply(FormatAck(dialect, command), command.code);
      break;
    case Reply::Kind::kAck:
      if (dialect == Dialect::kStereo ? command.bypass : AcksOn(unit.ackGroup())) {
        EmitReply(FormatAck(dialect, command), command.code);
      }
      break;
    case Reply::Kind::kError:
      EmitReply(FormatError(dialect, command.unit, command.number, reply.error), command.code);
      break;
    case Reply::Kind::kNone:
      break;
  }
  // Switched only after the reply is recorded: with 9600 in force and 19200 pending, the reply
  // goes out at 9600 and later output at 19200. This also happens when the command has no reply.
  if (pendingBaud_) {
    baud_ = *pendingBaud_;
    pendingBaud_.reset();
  }
}

void Device::EmitReply(std::string bytes, std::string code) {
  Record(Output::Kind::kReply, std::move(bytes), std::move(code));
}

void Device::Emit(Output::Kind kind, std::string bytes) { Record(kind, std::move(bytes), {}); }

void Device::Record(Output::Kind kind, std::string bytes, std::string code) {
  Output output{kind, std::move(bytes), std::move(code), baud_};
  // Only events wait; a reply recorded during Execute, such as the acknowledge of a motion the
  // command stops, goes out at once.
  if (inCommand_ && kind == Output::Kind::kEvent) {
    deferred_.push_back(std::move(output));
  } else {
    output_.push_back(std::move(output));
  }
}

// Ends due motions one by one, earliest first, and rescans after each because Finish may start or
// stop others and shift the indexes. With ends at 30, 10 and 20 and the time at 25, it finishes
// 10, then 20, and leaves 30. Equal ends go in list order.
void Device::Advance() {
  for (;;) {
    const SimTime now = Now();
    std::size_t due = motions_.size();
    for (std::size_t i = 0; i < motions_.size(); ++i) {
      if (motions_[i].axis->end <= now && (due == motions_.size() || motions_[i].axis->end < motions_[due].axis->end)) {
        due = i;
      }
    }
    if (due == motions_.size()) return;
    Finish(due);
  }
}

std::optional<SimTime> Device::NextDeadline() const {
  std::optional<SimTime> next;
  for (const Motion& motion : motions_) {
    if (!next || motion.axis->end < *next) next = motion.axis->end;
  }
  return next;
}

std::vector<Output> Device::TakeOutput() {
  std::vector<Output> taken;
  taken.swap(output_);
  return taken;
}

Unit* Device::FindUnit(int number) const {
  for (Unit* unit : addressable_) {
    if (unit->number() == number) return unit;
  }
  return nullptr;
}

bool Device::SetValue(int unit, std::string_view key, std::int64_t value) {
  Unit* found = FindUnit(unit);
  if (!found || !found->Has(key)) return false;
  found->Put(key, value, Origin::kHand);
  return true;
}

std::optional<std::int64_t> Device::Value(int unit, std::string_view key) const {
  const Unit* found = FindUnit(unit);
  if (!found || !found->Has(key)) return std::nullopt;
  return found->Get(key);
}

std::string Device::StateText() const {
  std::string text;
  for (const Unit* unit : addressable_) {
    // Room for a number of up to eight characters besides the fixed text and the terminator.
    char header[16];
    std::snprintf(header, sizeof header, "[Unit%02d]\n", unit->number());
    text += header;
    for (const std::string& line : unit->State()) text += line + "\n";
  }
  return text;
}

void Device::Changed(Unit& source, std::string_view key, Origin origin) {
  for (const auto& unit : units_) unit->Observe(source, key, origin);
}

void Device::StartMotion(Unit& unit, Axis& axis, std::int64_t target, std::chrono::microseconds duration,
                         const WireCommand* replyTo) {
  // StopMotion ends only the first entry it finds for an axis, so a running motion is finished
  // where it stands before another is added. Its own pending acknowledge is sent then too.
  if (axis.moving) StopMotion(axis);
  const SimTime now = Now();
  axis.from = axis.pos;
  axis.to = target;
  axis.start = now;
  axis.end = now + duration;
  axis.moving = true;
  Motion motion{&unit, &axis, std::nullopt};
  // Copied, since the motion can outlast the command object of the caller.
  if (replyTo) motion.replyTo = *replyTo;
  motions_.push_back(std::move(motion));
  Changed(unit, "state", Origin::kCommand);
}

void Device::StopMotion(Axis& axis) {
  for (std::size_t i = 0; i < motions_.size(); ++i) {
    if (motions_[i].axis == &axis) {
      // Making the present position the target lets Finish treat a stop like a normal end, with
      // the same acknowledge and notifications. An axis without a motion is left alone.
      axis.to = axis.PositionAt(Now());
      Finish(i);
      return;
    }
  }
}

void Device::Finish(std::size_t index) {
  // Taken out of the list before anything is notified, because Changed and MotionEnded can lead
  // back to StartMotion or StopMotion, which alter motions_.
  Motion motion = std::move(motions_[index]);
  motions_.erase(motions_.begin() + static_cast<std::ptrdiff_t>(index));
  Axis& axis = *motion.axis;
  // Compared before pos is overwritten; a motion that ends where it began reports only "state".
  const bool moved = axis.to != axis.pos;
  axis.pos = axis.to;
  axis.moving = false;
  if (motion.replyTo && profile_.dialect != Dialect::kStereo && AcksOn(motion.unit->ackGroup())) {
    EmitReply(FormatAck(profile_.dialect, *motion.replyTo), motion.replyTo->code);
  }
  if (moved) Changed(*motion.unit, axis.key, Origin::kCommand);
  Changed(*motion.unit, "state", Origin::kCommand);
  // Comes last so that the unit sees the axis at rest and can start its next motion from there.
  motion.unit->MotionEnded(axis);
}

bool Device::HasMotion(const Unit& unit) const {
  return std::any_of(motions_.begin(), motions_.end(), [&unit](const Motion& m) { return m.unit == &unit; });
}

// Group 0 cannot be switched off. Other groups follow their last SetAcks, or the profile's AckOn,
// which counts as on when absent.
bool Device::AcksOn(int group) const {
  if (group == 0) return true;
  const auto found = acks_.find(group);
  return found == acks_.end() ? profile_.stand.Int("AckOn", 1) != 0 : found->second;
}

bool Device::IsKnownUnitNumber(int unit) const {
  if (profile_.dialect == Dialect::kCurrent) return unit == 20 || (unit >= 70 && unit <= 98);
  return unit == 10 || unit == 11 || unit == 12 || unit == 50 || unit == 51 || unit == 53 || (unit >= 60 && unit <= 68);
}

}  // namespace qzsim
