// A simulated device on one serial line: assembles received bytes into
// lines, dispatches them to its units, keeps the acknowledge switches, the
// device's own line rate, the step handshake and the loader mode, runs the
// motions and collects what the device sends. No I/O of its own: the
// Simulator feeds it bytes and writes its output. Its units reach it as
// their UnitHost.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/firmware.h"
#include "simulator/profile.h"
#include "simulator/sim_clock.h"
#include "simulator/unit.h"
#include "simulator/unit_host.h"
#include "simulator/wire_codec.h"

namespace qzsim {

struct DeviceOptions {
  double motionScale = 1.0;  // factor on every motion time; 0 makes motions end at once
};

class Device : public UnitHost {
 public:
  Device(Profile profile, const Clock& clock, DeviceOptions options = {});
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Bytes that arrived while the line ran at lineBaud (0: unknown, taken as
  // the device's rate).
  void Receive(std::string_view bytes, std::uint32_t lineBaud);
  // Ends the motions that are due.
  void Advance();
  std::optional<SimTime> NextDeadline() const;
  std::vector<Output> TakeOutput();

  const Profile& profile() const override { return profile_; }
  Dialect dialect() const { return profile_.dialect; }
  std::uint32_t baud() const { return baud_; }
  SimTime Now() const override { return clock_.Now(); }

  // The loader of the firmware download: only the probe and the loader's
  // commands are answered.
  void SetLoaderMode(bool on) override { loader_ = on; }
  bool loaderMode() const { return loader_; }
  // A silent device takes no input (a stand that hangs).
  void SetSilent(bool on) override { silent_ = on; }
  bool silent() const { return silent_; }
  FirmwareStore& firmware() override { return firmware_; }
  const FirmwareStore& firmware() const override { return firmware_; }

  Unit* FindUnit(int number) const override;
  // A change at the device (by hand): false for an unknown unit or quantity.
  bool SetValue(int unit, std::string_view key, std::int64_t value);
  std::optional<std::int64_t> Value(int unit, std::string_view key) const;
  // Every unit's state (Unit::State), a "[UnitNN]" line before each.
  std::string StateText() const;
  // Told each command's code as the device takes the command, before it
  // answers it, and "" for each byte of a step handshake.
  void SetCommandObserver(std::function<void(std::string_view code)> observer) {
    commandObserver_ = std::move(observer);
  }

  // For the units (UnitHost).
  void Emit(Output::Kind kind, std::string bytes) override;
  void Changed(Unit& source, std::string_view key, Origin origin) override;
  void StartMotion(Unit& unit, Axis& axis, std::int64_t target, std::chrono::microseconds duration,
                   const WireCommand* replyTo) override;
  void StopMotion(Axis& axis) override;
  bool HasMotion(const Unit& unit) const override;
  void SwitchBaudAfterReply(std::uint32_t baud) override { pendingBaud_ = baud; }
  void EnterByteMode(std::function<bool(char)> handler) override { byteMode_ = std::move(handler); }
  void SetAcks(int group, bool on) override { acks_[group] = on; }
  bool AcksOn(int group) const;
  double motionScale() const override { return options_.motionScale; }

 private:
  struct Motion {
    Unit* unit;
    Axis* axis;
    std::optional<WireCommand> replyTo;
  };

  void CreateUnits();
  void HandleByte(char byte);
  void HandleLine(std::string_view line);
  void HandleLoaderLine(std::string_view line);
  void Answer(Unit& unit, const WireCommand& command, const Reply& reply);
  void EmitReply(std::string bytes, std::string code);
  void Record(Output::Kind kind, std::string bytes, std::string code);
  void Finish(std::size_t index);
  bool IsKnownUnitNumber(int unit) const;

  Profile profile_;
  const Clock& clock_;
  DeviceOptions options_;
  std::uint32_t baud_;
  std::optional<std::uint32_t> pendingBaud_;
  bool loader_ = false;
  bool silent_ = false;
  FirmwareStore firmware_;
  std::string line_;
  bool overflow_ = false;
  std::function<bool(char)> byteMode_;
  std::function<void(std::string_view)> commandObserver_;
  std::map<int, bool> acks_;
  std::vector<std::unique_ptr<Unit>> units_;  // fitted units first, in profile order
  std::vector<Unit*> addressable_;
  std::unique_ptr<Unit> loaderUnit_;
  std::vector<Motion> motions_;
  std::vector<Output> output_;
  bool inCommand_ = false;
  std::vector<Output> deferred_;  // messages raised by the command in hand
};

}  // namespace qzsim
