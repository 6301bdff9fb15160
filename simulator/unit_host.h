// What a unit asks of the device it belongs to: the profile and the clock,
// its motions, the changes it reports and the bytes it sends on its own, and
// the device-wide switches some of its commands turn. The Device is the
// host; units see it through this interface only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "simulator/firmware.h"
#include "simulator/profile.h"
#include "simulator/sim_clock.h"
#include "simulator/wire_codec.h"

namespace qzsim {

class Unit;
struct Axis;

// What the device sends.
struct Output {
  enum class Kind { kReply, kEvent, kByte, kRaw };
  Kind kind = Kind::kReply;
  std::string bytes;
  std::string code;        // the command a reply answers ("71023"), else empty
  std::uint32_t baud = 0;  // the device's rate when the output was made
};

enum class Origin { kCommand, kHand };  // a change by a command, or at the device (by hand, by a test)

class UnitHost {
 public:
  virtual const Profile& profile() const = 0;
  virtual SimTime Now() const = 0;
  virtual double motionScale() const = 0;
  virtual FirmwareStore& firmware() = 0;
  virtual const FirmwareStore& firmware() const = 0;
  virtual Unit* FindUnit(int number) const = 0;

  // Bytes the unit sends on its own: a "$" message, a handshake byte.
  virtual void Emit(Output::Kind kind, std::string bytes) = 0;
  // A change of a quantity of the source unit; every unit observes it.
  virtual void Changed(Unit& source, std::string_view key, Origin origin) = 0;
  // Moves the axis to target over duration; replyTo gets its acknowledge
  // at the end.
  virtual void StartMotion(Unit& unit, Axis& axis, std::int64_t target, std::chrono::microseconds duration,
                           const WireCommand* replyTo) = 0;
  virtual void StopMotion(Axis& axis) = 0;
  virtual bool HasMotion(const Unit& unit) const = 0;

  // The device changes to this rate once the reply of the command in hand
  // has gone out.
  virtual void SwitchBaudAfterReply(std::uint32_t baud) = 0;
  // Bytes go to the handler instead of the line assembler while it returns true.
  virtual void EnterByteMode(std::function<bool(char)> handler) = 0;
  virtual void SetAcks(int group, bool on) = 0;
  virtual void SetLoaderMode(bool on) = 0;
  virtual void SetSilent(bool on) = 0;

 protected:
  ~UnitHost() = default;
};

}  // namespace qzsim
