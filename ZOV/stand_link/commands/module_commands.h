// The commands every module of a current stand answers under its own unit
// number, for callers that learn the unit only at run time (from the
// stand's module list or a firmware package). Each is the three-digit
// command number; the code is the unit's two digits followed by it ("%02d"
// with 76, then kVersion: "76002"). Where a unit's table in
// current_stand_commands.h names one of them, it has the same number.
#pragma once

namespace qzcmd::any_module {

inline constexpr char kDescription[] = "001";  // the master's lists the ids of the stand's modules
inline constexpr char kVersion[] = "002";      // the module's name and firmware version
inline constexpr char kUpdateReady[] = "008";  // ready for a download when the answer's second character is '0'
inline constexpr char kSelectBank[] = "009";   // " <bank> <flag>"
inline constexpr char kHexRecord[] = "010";    // " <one record line of a HEX file>"
inline constexpr char kFirmwareAccepted[] = "011";  // answers 1 when the module took its new firmware
inline constexpr char kResetToFactorySettings[] = "018";
inline constexpr char kIdentityItem[] = "024";  // " <item>"
inline constexpr char kCommand099[] = "099";    // sent before the first bank of a module whose ticket allows it

}  // namespace qzcmd::any_module
