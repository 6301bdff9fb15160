// Kem's state, one set per loaded library: its serial-client module and
// what its change polls keep between calls.
#pragma once

#include <cstdint>

#include "ZOV/older_server_scaffold/older_stand.h"

namespace kem {

inline constexpr char kDeviceTag[] = "KEM";

// Characters of the stand's change word "50011", from 1.
enum ChangeCharacter : std::size_t {
  kFocusPositionChanged = 1,
  kUpperThresholdChanged = 2,
  kLowerThresholdChanged = 3,
  kNosepieceChanged = 4,
  kLampChanged = 5,
  kStepWidthChanged = 6,
};
inline constexpr std::size_t kChangeWordLength = qzolder::kChangeWord.length;

// The change flag a program's own setting gives.
inline constexpr std::int32_t kSetByProgram = 2;

// What the opens learn of the stand, from the first open to the last close.
struct KemState {
  qzolder::PendingChanges changes;  // read from "50011", not yet polled
  std::int32_t focusSet = 0;        // kSetByProgram after a focus move
  std::int32_t lampSet = 0;         // kSetByProgram after a lamp setting
  std::int32_t turretId = 0;        // the nosepiece identity seen last
};

qzclient::SerialClient& Client();
inline qzlink::StandLink& Link() { return Client().link(); }
KemState& State();

// Reads the change word into the pending changes; false when the exchange
// failed.
bool ReadChangeWord(const qzlink::Caller& caller);
// The nosepiece identity: 0 when the stand reports none, -1 when an
// exchange failed.
std::int32_t ReadTurretId(const qzlink::Caller& caller);

// An out flag the caller may not have given.
inline void Put(std::int32_t* out, std::int32_t value) {
  if (out != nullptr) *out = value;
}

}  // namespace kem
