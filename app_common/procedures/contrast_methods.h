// The transmitted-light contrast methods of the inverted stand in their
// three codings: the procedure engine's index (TLContrastMethod), the stand's
// own code in its commands (StandContrastMethodCode) and the bit set of the
// logical microscope (TLContMeth).
#pragma once

namespace qz {

// TLContrastMethod; tables indexed by it keep a slot 0 without meaning.
inline constexpr int kMethodBF = 1;  // brightfield
inline constexpr int kMethodDF = 2;  // darkfield
inline constexpr int kMethodPH = 3;  // phase contrast
inline constexpr int kMethodIC = 4;  // interference contrast
inline constexpr int kMethodCount = 4;

// TLContMeth bits.
inline constexpr int kMethodBitBF = 1;
inline constexpr int kMethodBitPH = 2;
inline constexpr int kMethodBitDF = 4;
inline constexpr int kMethodBitIC = 8;

inline constexpr bool IsMethod(int m) { return m >= kMethodBF && m <= kMethodIC; }

// StandContrastMethodCode of a method: 0 BF, 1 PH, 2 DF, 3 IC; -1 for none.
inline constexpr int StandCodeOfMethod(int m) {
  switch (m) {
    case kMethodBF: return 0;
    case kMethodDF: return 2;
    case kMethodPH: return 1;
    case kMethodIC: return 3;
    default: return -1;
  }
}

// The method of a stand code; -1 for any other code.
inline constexpr int MethodOfStandCode(long long code) {
  switch (code) {
    case 0: return kMethodBF;
    case 1: return kMethodPH;
    case 2: return kMethodDF;
    case 3: return kMethodIC;
    default: return -1;
  }
}

// Objective index: nosepiece hole 1..6; per-objective tables keep a slot 0.
inline constexpr int kObjectiveCount = 6;
inline constexpr bool IsObjective(int ob) { return ob >= 1 && ob <= kObjectiveCount; }

}  // namespace qz
