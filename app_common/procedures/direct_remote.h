// CUJO2DirectRemote: the raw-command channel through which the procedure
// engine programs the inverted stand's per-objective method table (command
// "82031") and selects the current contrast method ("82035"). It sends
// nothing unless its hardware check found the stand, the transmitted-light
// module, lamp 1 and a nosepiece running with its server, so the same engine
// code runs unchanged in demo mode. Methods are passed in the engine's order
// (objective, BF, DF, PH, IC); the commands carry them as IC, DF, PH, BF.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "app_common/procedures/ujo2_owner.h"

namespace qz {

class CUJO2DirectRemote {
 public:
  static constexpr const char* kTraceFilePath = "C:\\UJO2LogFile.txt";

  explicit CUJO2DirectRemote(std::string traceFilePath = kTraceFilePath);
  virtual ~CUJO2DirectRemote() = default;
  CUJO2DirectRemote(const CUJO2DirectRemote&) = delete;
  CUJO2DirectRemote& operator=(const CUJO2DirectRemote&) = delete;

  // The owner (not owned); set before MicCheckHardware.
  void SetOwner(Ujo2Owner* owner) { owner_ = owner; }

  // Records which of the owner's handles exist and whether the nosepiece
  // runs with its server; returns whether commands will be sent.
  bool MicCheckHardware();
  bool IsHardwareAvailable() const { return hardwareAvailable_; }

  // Sends one complete command (without the carriage return) inside the
  // acknowledge bracket and returns the stand's answer; empty when nothing
  // was sent or the command failed.
  std::string SendToMicroscope(const std::string& command);

  // Empties the change-over trace file; nothing ever writes into it.
  void LOGFileDelete();
  void SetTraceFilePath(std::string path) { traceFilePath_ = std::move(path); }
  // Trace lines go to the trace file only while tracing is on, and the
  // programs keep it off: these write nothing.
  void LOGFileWriteProfile(const std::string& className, const std::string& method, const std::string& text) {}
  void LOGFileWriteLine(const std::string& text) {}

  // The method-table items of one objective (1..6; another objective sends
  // nothing). Each returns the answer of its command.
  std::string MicSetMethods(int ob, bool bf, bool df, bool ph, bool ic);
  std::string MicSetApertureDiameter(int ob, int bf, int df, int ph, int ic);
  std::string MicSetCondensor(int ob, int bf, int df, int ph, int ic);
  std::string MicSetICTurret(int ob, int bf, int df, int ph, int ic);
  std::string MicSetICTurretFine(int ob, int bf, int df, int ph, int ic);
  std::string MicSetFluoCube(int ob, int bf, int df, int ph, int ic);
  std::string MicSetPolarisator(int ob, int bf, int df, int ph, int ic);
  std::string MicSetLampIntensity(int ob, int bf, int df, int ph, int ic);

  // Selects the current method (a TLContrastMethod; another value selects
  // brightfield).
  std::string MicSetActualMethod(int m);

  // Programs the default table: brightfield only, no preferred methods.
  // Returns the answer of the last command.
  std::string MicSetDefaultValues();

 private:
  std::string SetValueItem(int ob, std::string_view item, int bf, int df, int ph, int ic);

  bool hardwareAvailable_ = false;
  bool standPresent_ = false;
  bool turretPresent_ = false;
  bool transmittedLightPresent_ = false;
  bool lamp1Present_ = false;
  bool icTurretPresent_ = false;
  bool fluorescencePresent_ = false;
  int turretMode_ = 1;  // 1 demo, 2 hardware
  std::string traceFilePath_;
  Ujo2Owner* owner_ = nullptr;
};

}  // namespace qz
