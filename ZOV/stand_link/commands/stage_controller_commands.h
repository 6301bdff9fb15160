// The commands of the XY stage controller, unit 10. The first parameter
// follows the code directly, further ones after a blank ("10002" + "100 -50").
#pragma once

namespace qzcmd::stage_controller {

inline constexpr char kIdentity[] = "10001";
inline constexpr char kMoveTo[] = "10002";  // + X, Y
inline constexpr char kMoveBy[] = "10005";  // + offset X, offset Y
inline constexpr char kMoveXBy[] = "10006";
inline constexpr char kMoveYBy[] = "10007";
inline constexpr char kSetSpeedX[] = "10008";
inline constexpr char kSetSpeedY[] = "10009";
inline constexpr char kStop[] = "10010";
inline constexpr char kInitialiseKind1[] = "10011";
inline constexpr char kSetLowerThresholdX[] = "10012";
inline constexpr char kSetUpperThresholdX[] = "10013";
inline constexpr char kSetLowerThresholdY[] = "10014";
inline constexpr char kSetUpperThresholdY[] = "10015";
inline constexpr char kPositionX[] = "10016";  // "?": not initialised
inline constexpr char kPositionY[] = "10017";
inline constexpr char kStatus[] = "10018";   // the end switches, then the speed mode
inline constexpr char kChanges[] = "10019";  // X and Y changed, then switches 1 and 2
inline constexpr char kLowerThresholdX[] = "10020";
inline constexpr char kUpperThresholdX[] = "10021";
inline constexpr char kLowerThresholdY[] = "10022";
inline constexpr char kUpperThresholdY[] = "10023";
inline constexpr char kSwitchPositionX[] = "10025";  // + switch 1 or 2
inline constexpr char kSwitchPositionY[] = "10026";
inline constexpr char kSetDynamics[] = "10030";
inline constexpr char kDynamicsValue[] = "10031";  // + blank, first, blank, second, blank, index
inline constexpr char kSetRamp[] = "10032";
inline constexpr char kRamp[] = "10033";
inline constexpr char kSetSpeedMode[] = "10034";
inline constexpr char kSetAcknowledge[] = "10035";  // + "1" on, "0" off
inline constexpr char kSetControlMode[] = "10037";
inline constexpr char kInitialiseKind2[] = "10038";
inline constexpr char kSpeedX[] = "10039";
inline constexpr char kSpeedY[] = "10040";
inline constexpr char kControlMode[] = "10041";
inline constexpr char kControlUnit[] = "10042";
inline constexpr char kVersion[] = "10043";
inline constexpr char kOrigin[] = "10044";
inline constexpr char kSetRangeX[] = "10045";
inline constexpr char kSetRangeY[] = "10046";
inline constexpr char kRangeX[] = "10047";
inline constexpr char kRangeY[] = "10048";
inline constexpr char kSetFactors[] = "10049";  // + X, Y
inline constexpr char kFactors[] = "10050";

}  // namespace qzcmd::stage_controller
