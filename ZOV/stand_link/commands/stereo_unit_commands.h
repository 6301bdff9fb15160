// The units on the stereo stand's port: the motor focus (70) and the motor
// zoom (60), which its server drives, and the hand control units of focus
// (71) and zoom (61), which the stereo control program addresses. They speak a line format of their own, not the five-digit
// codes of the current stand: a unit number and a two-digit command number
// ("60 38"). The logical microscope's pass-through takes a command as one
// number, unit * 1000 + command ("60038"), which the port's server writes
// as it is. So unit 71 here is the focus hand unit, not the current stand's
// focus drive, and its 040 is not that drive's command 71040.
#pragma once

namespace qzcmd::stereo {

// A command as the pass-through takes it: PassThroughCode(60, 38) is 60038.
constexpr int PassThroughCode(int unit, int command) { return unit * 1000 + command; }

// What the motor focus and the motor zoom both answer.
namespace motor_unit {
inline constexpr int kIdentity = 1;
inline constexpr int kVersion = 2;
}  // namespace motor_unit

// The motor focus. Positions in steps; the thresholds bound its travel.
namespace focus {
inline constexpr int kUnit = 70;
inline constexpr int kMoveUp = 10;  // towards the upper threshold
inline constexpr int kMoveDown = 11;
inline constexpr int kStop = 12;
inline constexpr int kStoreUpperThreshold = 13;  // the present position
inline constexpr int kMoveTo = 30;               // " <position>"
inline constexpr int kMoveBy = 31;               // " <offset>"
inline constexpr int kPosition = 32;
inline constexpr int kSpeed = 33;  // " <speed>"
inline constexpr int kState = 35;
inline constexpr int kSetLowerThreshold = 37;  // " <position>"
inline constexpr int kLowerThreshold = 39;
}  // namespace focus

// A hand control unit: it keeps five positions, slots 1 to 5.
namespace hand_unit {
inline constexpr int kFocusUnit = 71;
inline constexpr int kZoomUnit = 61;
inline constexpr int kIdentity = 1;          // "ORVIA BUJ ..."
inline constexpr int kStorePosition = 40;    // slot 1, " <position>"; the slots follow: 41 is slot 2
inline constexpr int kStoredPosition = 45;   // slot 1; the slots follow; kNoneStored: none stored
inline constexpr int kNoneStored = 2147483647;
}  // namespace hand_unit

// The motor zoom. Positions and the objective's magnification are in
// thousandths of the magnification factor.
namespace zoom {
inline constexpr int kUnit = 60;
inline constexpr int kIdentity = 1;  // "ORVIA XJ ..."
inline constexpr int kMoveUp = 10;
inline constexpr int kMoveDown = 11;
inline constexpr int kStop = 12;
inline constexpr int kFollowUp = 20;  // sent after a new objective; its answer is not read
inline constexpr int kMoveTo = 30;           // " <position>"
inline constexpr int kPosition = 32;
inline constexpr int kUpperLimit = 38;
inline constexpr int kLowerLimit = 39;
inline constexpr int kListFactor = 41;
inline constexpr int kSetObjective = 42;  // " <magnification>"
inline constexpr int kObjective = 43;     // the magnification last set
inline constexpr int kExtraFactorFlag = 96;

// The setup wizard hands the zoom its tube and objective as pass-through
// texts of their own form: the unit, a space and three digits
// (kSetObjective is command 42 above, kFollowUp command 20).
namespace setup {
inline constexpr char kTubeMagnification[] = "60 040";     // " <visual exit's magnification>"
inline constexpr char kTopExitMagnification[] = "60 044";  // " <top exit's magnification>"
inline constexpr char kTubeFactorIs15[] = "60 095";        // " 1" with the 1.5 tube factor, else " 0"
inline constexpr char kSetObjective[] = "60 042";          // " <magnification>"
inline constexpr char kFollowUp[] = "60 020";
}  // namespace setup
}  // namespace zoom

}  // namespace qzcmd::stereo
