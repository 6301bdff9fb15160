// The commands of the older stands: the stand itself (unit 50) and its
// sub-units (focus 60, nosepiece 63, aperture diaphragm 64, field diaphragm
// 65, IC turret 66, fluorescence 67 or 12, lamp 68). The parameter text
// follows the code directly ("50006" + "120"). Every sub-unit answers its
// presence query with 1 when it is fitted.
#pragma once

namespace qzcmd::older {

// Unit 50: the stand. Its focus positions count from the zero position (the
// upper threshold).
namespace stand {
inline constexpr char kFocusMoveTo[] = "50001";        // + position from the zero position
inline constexpr char kFocusMoveBy[] = "50002";        // + offset
inline constexpr char kSetFocusStepWidth[] = "50004";  // + width
inline constexpr char kSetLamp[] = "50006";            // + intensity
inline constexpr char kSetBaudRate[] = "50007";        // + baud rate / 100
inline constexpr char kFocusPosition[] = "50008";      // from the zero position
inline constexpr char kLamp[] = "50009";
inline constexpr char kNosepiecePosition[] = "50010";  // a blank: no nosepiece
inline constexpr char kChangeWord[] = "50011";         // the change bits, one character each
inline constexpr char kErrorWord[] = "50012";
inline constexpr char kStatusWord[] = "50013";
inline constexpr char kManualControlMode0[] = "50014";  // manual control, mode 0
inline constexpr char kManualControlMode1[] = "50015";  // manual control, mode 1
inline constexpr char kStartStepping[] = "50018";       // then the step handshake, one byte a step
inline constexpr char kNosepieceId[] = "50020";
inline constexpr char kFirmwareVersion[] = "50025";
inline constexpr char kIdentity[] = "50026";
inline constexpr char kUnitChangeWord[] = "50027";           // one character per unit
inline constexpr char kUnitChangeNews[] = "50028";           // "1": the unit change word has news
inline constexpr char kSetUnitChangeReports[] = "50029";     // + one '0'/'1' per unit
inline constexpr char kSetAcknowledge[] = "50030";           // + "1" on, "0" off
inline constexpr char kFluorescence8ChangeWord[] = "50034";  // the eight-position fluorescence's changes
inline constexpr char kSetFluorescence8ChangeReports[] = "50036";  // + one '0'/'1' per character
inline constexpr char kReadRecord[] = "50037";                     // + record key
inline constexpr char kWriteRecord[] = "50038";                    // + record key, blank, values
inline constexpr char kFilterName[] = "50041";                     // + entry (from 0)
inline constexpr char kSetFilterName[] = "50042";                  // + entry, name field, type
}  // namespace stand

// Unit 60: the focus drive; its positions are absolute.
namespace focus {
inline constexpr char kPresent[] = "60001";
inline constexpr char kMoveTo[] = "60002";
inline constexpr char kMoveBy[] = "60003";
inline constexpr char kMoveAtSpeed[] = "60004";  // 0 stops
inline constexpr char kStop[] = "60006";
inline constexpr char kSetStepWidth[] = "60007";
inline constexpr char kSetUpperThreshold[] = "60008";
inline constexpr char kSetLowerThreshold[] = "60009";
inline constexpr char kPosition[] = "60010";
inline constexpr char kState[] = "60011";  // character 8: moving
inline constexpr char kUpperThreshold[] = "60014";
inline constexpr char kLowerThreshold[] = "60015";
inline constexpr char kStepWidth[] = "60019";
}  // namespace focus

// Unit 63: the nosepiece.
namespace nosepiece {
inline constexpr char kPresent[] = "63001";
inline constexpr char kMoveTo[] = "63002";
inline constexpr char kTurnBy[] = "63003";  // + number of positions
inline constexpr char kPosition[] = "63010";
inline constexpr char kState[] = "63011";  // character 2: moving, 3: number of positions
inline constexpr char kSetMode[] = "63012";
inline constexpr char kMode[] = "63013";
inline constexpr char kSetImmersionMode[] = "63016";
inline constexpr char kImmersionMode[] = "63017";
}  // namespace nosepiece

// Unit 64: the aperture diaphragm of the transmitted-light module.
namespace aperture {
inline constexpr char kPresent[] = "64001";
inline constexpr char kMoveTo[] = "64002";
inline constexpr char kPosition[] = "64010";
inline constexpr char kState[] = "64011";  // character 4: a phase ring in the condenser disk
}  // namespace aperture

// Unit 65: the field diaphragm of the transmitted-light module, with the
// condenser top lens.
namespace field_diaphragm {
inline constexpr char kPresent[] = "65001";
inline constexpr char kMoveTo[] = "65002";
inline constexpr char kPosition[] = "65010";
inline constexpr char kSetTopLens[] = "65012";  // + "1" in, "0" out
inline constexpr char kTopLens[] = "65013";
}  // namespace field_diaphragm

// Unit 66: the IC turret.
namespace ic_turret {
inline constexpr char kPresent[] = "66001";
inline constexpr char kPosition[] = "66010";
}  // namespace ic_turret

// Unit 67: the fluorescence module of four positions, with its shutter.
namespace fluorescence {
inline constexpr char kPresent[] = "67001";
inline constexpr char kMoveFilterBlock[] = "67002";
inline constexpr char kFilterBlock[] = "67010";
inline constexpr char kSetShutter[] = "67012";
inline constexpr char kShutter[] = "67013";
}  // namespace fluorescence

// Unit 12: the upright stand's fluorescence module of eight positions; its
// commands are those of unit 67.
namespace eight_position_fluorescence {
inline constexpr char kPresent[] = "12001";
inline constexpr char kMoveFilterBlock[] = "12002";
inline constexpr char kFilterBlock[] = "12010";
inline constexpr char kSetShutter[] = "12012";
inline constexpr char kShutter[] = "12013";
}  // namespace eight_position_fluorescence

// Unit 68: the lamp.
namespace lamp {
inline constexpr char kPresent[] = "68001";
inline constexpr char kSetIntensity[] = "68002";
inline constexpr char kIntensity[] = "68010";
}  // namespace lamp

}  // namespace qzcmd::older
