// The wire-command codes of the current stands (units 70 to 98, and 20 on
// the QZGYK stand), one namespace per unit, named after what each command
// does. A name stands for the five digits alone: parameters are added where
// the command is sent, each after one blank ("71022" and " 5000").
//
// The units share a few command numbers: 001 description, 002 name and
// firmware version, 003 report mask (one " 0" or " 1" per event bit), 004
// state word, 005 manual control on/off and 006 its state, 018 factory
// settings; on the units that move, 020 initialise and 021 stop. A unit's
// namespace holds those the kit sends to it.
//
// A code whose meaning is not settled is named by its command number
// (kCommand037).
#pragma once

#include "ZOV/stand_link/commands/wire_code.h"

namespace qzcmd {

// The QZGYK stand, which answers as unit 20 instead of 70.
namespace qzgyk {
inline constexpr int kUnit = 20;
inline constexpr char kDescription[] = "20001";  // the stand's identity
inline constexpr char kSetBaudRate[] = "20022";  // " <baud/100> <handshake>"
}  // namespace qzgyk

// The stand itself.
namespace stand {
inline constexpr int kUnit = 70;
inline constexpr char kDescription[] = "70001";  // the stand's name and its fitted units
inline constexpr char kVersion[] = "70002";
inline constexpr char kSetManualControl[] = "70005";
inline constexpr char kManualControl[] = "70006";
inline constexpr char kInitialise[] = "70020";
inline constexpr char kStop[] = "70021";         // stops every motion
inline constexpr char kSetBaudRate[] = "70022";  // " <baud/100> <handshake>"
inline constexpr char kIdentityItem[] = "70024";     // " <item>" 0 ... 6: type, order number, serial number ...
inline constexpr char kSetIdentityItem[] = "70025";  // " <item> <text>"
}  // namespace stand

// Focus drive. Positions in stand units; the zero position is the upper limit.
namespace focus {
inline constexpr int kUnit = 71;
inline constexpr char kDescription[] = "71001";
inline constexpr char kVersion[] = "71002";
inline constexpr char kSetReportMask[] = "71003";
inline constexpr char kState[] = "71004";
inline constexpr char kSetManualControl[] = "71005";
inline constexpr char kManualControl[] = "71006";
inline constexpr char kResetToFactorySettings[] = "71018";
inline constexpr char kInitialise[] = "71020";
inline constexpr char kStop[] = "71021";
inline constexpr char kMoveTo[] = "71022";       // " <absolute position>"
inline constexpr char kPosition[] = "71023";     // the absolute position
inline constexpr char kMoveBy[] = "71024";       // " <offset>"
inline constexpr char kMoveAtSpeed[] = "71025";  // " <signed speed>": until stopped or at a limit
inline constexpr char kSetLowerLimit[] = "71026";
inline constexpr char kSetUpperLimit[] = "71027";
inline constexpr char kLowerLimit[] = "71028";
inline constexpr char kUpperLimit[] = "71029";
inline constexpr char kSetRamp[] = "71030";
inline constexpr char kRamp[] = "71031";
inline constexpr char kSetSpeed[] = "71032";
inline constexpr char kSpeed[] = "71033";
inline constexpr char kMoveToZero[] = "71034";  // to the upper limit
inline constexpr char kCommand040[] = "71040";  // sent before every run of the autofocus scan
inline constexpr char kRecordedPositions[] = "71041";  // " <count> <first sample>": the positions of the samples
}  // namespace focus

// Stage axis X.
namespace stage_x {
inline constexpr int kUnit = 72;
inline constexpr char kDescription[] = "72001";
inline constexpr char kVersion[] = "72002";
inline constexpr char kSetReportMask[] = "72003";
inline constexpr char kState[] = "72004";
inline constexpr char kSetManualControl[] = "72005";
inline constexpr char kManualControl[] = "72006";
inline constexpr char kInitialise[] = "72020";
inline constexpr char kStop[] = "72021";
inline constexpr char kMoveTo[] = "72022";
inline constexpr char kPosition[] = "72023";
inline constexpr char kMoveBy[] = "72024";
inline constexpr char kSetLowerLimit[] = "72026";
inline constexpr char kSetUpperLimit[] = "72027";
inline constexpr char kLowerLimit[] = "72028";
inline constexpr char kUpperLimit[] = "72029";
inline constexpr char kSetRamp[] = "72030";
inline constexpr char kRamp[] = "72031";
inline constexpr char kSetSpeed[] = "72032";
inline constexpr char kSpeed[] = "72033";
}  // namespace stage_x

// Stage axis Y: the commands of axis X.
namespace stage_y {
inline constexpr int kUnit = 73;
inline constexpr char kDescription[] = "73001";
inline constexpr char kVersion[] = "73002";
inline constexpr char kSetReportMask[] = "73003";
inline constexpr char kState[] = "73004";
inline constexpr char kSetManualControl[] = "73005";
inline constexpr char kManualControl[] = "73006";
inline constexpr char kInitialise[] = "73020";
inline constexpr char kStop[] = "73021";
inline constexpr char kMoveTo[] = "73022";
inline constexpr char kPosition[] = "73023";
inline constexpr char kMoveBy[] = "73024";
inline constexpr char kSetLowerLimit[] = "73026";
inline constexpr char kSetUpperLimit[] = "73027";
inline constexpr char kLowerLimit[] = "73028";
inline constexpr char kUpperLimit[] = "73029";
inline constexpr char kSetRamp[] = "73030";
inline constexpr char kRamp[] = "73031";
inline constexpr char kSetSpeed[] = "73032";
inline constexpr char kSpeed[] = "73033";
}  // namespace stage_y

// The stand's display.
namespace display {
inline constexpr int kUnit = 75;
inline constexpr char kShowText[] = "75020";
}  // namespace display

// Motorised nosepiece, with the objective settings of every position.
namespace nosepiece {
inline constexpr int kUnit = 76;
inline constexpr char kDescription[] = "76001";
inline constexpr char kVersion[] = "76002";
inline constexpr char kSetReportMask[] = "76003";
inline constexpr char kState[] = "76004";
inline constexpr char kSetManualControl[] = "76005";
inline constexpr char kManualControl[] = "76006";
inline constexpr char kResetToFactorySettings[] = "76018";
inline constexpr char kInitialise[] = "76020";
inline constexpr char kStop[] = "76021";
inline constexpr char kSetPosition[] = "76022";
inline constexpr char kPosition[] = "76023";
inline constexpr char kTurnBy[] = "76024";  // " <number of positions>"
inline constexpr char kSetMode[] = "76025";
inline constexpr char kMode[] = "76026";
inline constexpr char kSetImmersionDry[] = "76027";  // " I" or " D"
inline constexpr char kImmersionDry[] = "76028";
inline constexpr char kTurretType[] = "76031";  // the turret type and its number of positions
inline constexpr char kSetObjectiveSetting[] = "76032";  // " <turret> <position> <setting> <value>"
inline constexpr char kObjectiveSetting[] = "76033";     // " <turret> <position> <setting>"
}  // namespace nosepiece

// Lamp.
namespace lamp {
inline constexpr int kUnit = 77;
inline constexpr char kDescription[] = "77001";
inline constexpr char kVersion[] = "77002";
inline constexpr char kSetReportMask[] = "77003";
inline constexpr char kState[] = "77004";
inline constexpr char kSetManualControl[] = "77005";
inline constexpr char kManualControl[] = "77006";
inline constexpr char kSetIntensity[] = "77020";
inline constexpr char kIntensity[] = "77021";
}  // namespace lamp

// Fluorescence module: filter block, shutter, the stand's table of filter
// entries (name and type) and the entry in each cube position.
namespace fluorescence {
inline constexpr int kUnit = 78;
inline constexpr char kDescription[] = "78001";
inline constexpr char kVersion[] = "78002";
inline constexpr char kSetReportMask[] = "78003";
inline constexpr char kState[] = "78004";
inline constexpr char kSetManualControl[] = "78005";
inline constexpr char kManualControl[] = "78006";
inline constexpr char kResetToFactorySettings[] = "78018";
inline constexpr char kSetFilterBlock[] = "78022";
inline constexpr char kFilterBlock[] = "78023";
inline constexpr char kSetShutter[] = "78025";
inline constexpr char kShutter[] = "78026";
inline constexpr char kFilterEntry[] = "78027";     // " <entry>"
inline constexpr char kSetFilterEntry[] = "78028";  // " <entry> <name><type digit>"
inline constexpr char kSetCubeFilter[] = "78029";   // " <cube position> <entry>"
inline constexpr char kCubeFilter[] = "78030";      // " <cube position>"
}  // namespace fluorescence

// Tube optic (magnification changer).
namespace tube_optic {
inline constexpr int kUnit = 79;
inline constexpr char kDescription[] = "79001";
inline constexpr char kVersion[] = "79002";
inline constexpr char kSetReportMask[] = "79003";
inline constexpr char kSetManualControl[] = "79005";
inline constexpr char kManualControl[] = "79006";
inline constexpr char kSetPosition[] = "79022";
inline constexpr char kPosition[] = "79023";
}  // namespace tube_optic

// Motorised tube: prism position and person sensor.
namespace tube {
inline constexpr int kUnit = 80;
inline constexpr char kDescription[] = "80001";
inline constexpr char kVersion[] = "80002";
inline constexpr char kSetReportMask[] = "80003";
inline constexpr char kSetPrismPosition[] = "80022";
inline constexpr char kPrismPosition[] = "80023";
inline constexpr char kSetPersonSensor[] = "80025";
inline constexpr char kPersonSensor[] = "80026";
}  // namespace tube

// Condenser top lens: 1 swung in, 0 swung out.
namespace top_lens {
inline constexpr int kUnit = 81;
inline constexpr char kDescription[] = "81001";
inline constexpr char kVersion[] = "81002";
inline constexpr char kSetReportMask[] = "81003";
inline constexpr char kState[] = "81004";
inline constexpr char kSetManualControl[] = "81005";
inline constexpr char kSetPosition[] = "81022";
inline constexpr char kPosition[] = "81023";
}  // namespace top_lens

// Condenser: the condenser disc with a filter name per position, the method
// table kept per objective position, and the transmitted-light contrast
// methods (methods 0 to 3 on the wire).
namespace condenser {
inline constexpr int kUnit = 82;
inline constexpr char kDescription[] = "82001";
inline constexpr char kVersion[] = "82002";
inline constexpr char kSetManualControl[] = "82005";
inline constexpr char kCommand020[] = "82020";
inline constexpr char kCommand021[] = "82021";
inline constexpr char kSetPosition[] = "82022";
inline constexpr char kPosition[] = "82023";
inline constexpr char kCommand024[] = "82024";
inline constexpr char kFilterName[] = "82027";     // " <position>"
inline constexpr char kSetFilterName[] = "82028";  // " <position> <name>"
inline constexpr char kMinPosition[] = "82029";
inline constexpr char kMaxPosition[] = "82030";
inline constexpr char kSetMethodTableItem[] = "82031";  // " <objective position> <item> <values>"
inline constexpr char kMethodTableItem[] = "82032";     // " <objective position> <item>"
inline constexpr char kSetMethods[] = "82033";          // " <set of methods>" 1 ... 15
inline constexpr char kMethods[] = "82034";
inline constexpr char kSetCurrentMethod[] = "82035";
inline constexpr char kCurrentMethod[] = "82036";
inline constexpr char kCommand037[] = "82037";
inline constexpr char kSetPreferredMethod[] = "82038";  // " <objective position> <method or -1>"
inline constexpr char kPreferredMethod[] = "82039";     // " <objective position>"
inline constexpr char kSetProcedureDialog[] = "82044";  // " 0" while the procedure dialog shows, " 1" else
inline constexpr char kProcedureDialog[] = "82045";
inline constexpr char kSetHandControl[] = "82050";  // " 1" on, " 0" off
}  // namespace condenser

// Field diaphragm.
namespace field_diaphragm {
inline constexpr int kUnit = 83;
inline constexpr char kDescription[] = "83001";
inline constexpr char kVersion[] = "83002";
inline constexpr char kSetReportMask[] = "83003";
inline constexpr char kState[] = "83004";
inline constexpr char kSetManualControl[] = "83005";
inline constexpr char kInitialise[] = "83020";  // " <parameter>"
inline constexpr char kSetPosition[] = "83022";
inline constexpr char kPosition[] = "83023";
inline constexpr char kStoreOffset[] = "83025";
}  // namespace field_diaphragm

// Aperture diaphragm.
namespace aperture {
inline constexpr int kUnit = 84;
inline constexpr char kDescription[] = "84001";
inline constexpr char kVersion[] = "84002";
inline constexpr char kSetReportMask[] = "84003";
inline constexpr char kState[] = "84004";
inline constexpr char kSetManualControl[] = "84005";
inline constexpr char kManualControl[] = "84006";
inline constexpr char kInitialise[] = "84020";  // " <parameter>"
inline constexpr char kCommand021[] = "84021";
inline constexpr char kSetPosition[] = "84022";
inline constexpr char kPosition[] = "84023";
inline constexpr char kCommand024[] = "84024";
inline constexpr char kStoreOffset[] = "84025";
inline constexpr char kCommand026[] = "84026";
inline constexpr char kMinPosition[] = "84029";
inline constexpr char kMaxPosition[] = "84030";
}  // namespace aperture

// IC prism turret: positions with a prism type each, and a fine position.
namespace ic_turret {
inline constexpr int kUnit = 85;
inline constexpr char kDescription[] = "85001";
inline constexpr char kVersion[] = "85002";
inline constexpr char kSetReportMask[] = "85003";
inline constexpr char kManualControl[] = "85005";  // " 1" or " 0" sets it; without a parameter it is read
inline constexpr char kCommand020[] = "85020";
inline constexpr char kCommand021[] = "85021";
inline constexpr char kSetPosition[] = "85022";
inline constexpr char kPosition[] = "85023";
inline constexpr char kPrismType[] = "85024";     // " <position>"
inline constexpr char kSetPrismType[] = "85025";  // " <position> <letter>"
inline constexpr char kMinPosition[] = "85026";
inline constexpr char kMaxPosition[] = "85027";
inline constexpr char kCommand028[] = "85028";
inline constexpr char kCommand029[] = "85029";
inline constexpr char kCommand030[] = "85030";
inline constexpr char kSetFinePosition[] = "85031";
inline constexpr char kFinePosition[] = "85033";
inline constexpr char kMinFinePosition[] = "85034";
inline constexpr char kMaxFinePosition[] = "85035";
}  // namespace ic_turret

// Stand switch unit: the two switches of the stand settings, and the
// handwheel's speed for each of its steps.
namespace stand_switch {
inline constexpr int kUnit = 86;
inline constexpr char kDescription[] = "86001";
inline constexpr char kVersion[] = "86002";
inline constexpr char kSetFirstSwitch[] = "86020";
inline constexpr char kFirstSwitch[] = "86021";
inline constexpr char kSetSecondSwitch[] = "86022";
inline constexpr char kSecondSwitch[] = "86023";
inline constexpr char kSetStepSpeed[] = "86024";  // " <step> <speed>"
inline constexpr char kStepSpeed[] = "86025";     // " <step>"
}  // namespace stand_switch

// Polariser.
namespace polariser {
inline constexpr int kUnit = 98;
inline constexpr char kCommand020[] = "98020";
inline constexpr char kCommand021[] = "98021";
inline constexpr char kSetPosition[] = "98022";
inline constexpr char kPosition[] = "98023";
inline constexpr char kCommand024[] = "98024";
inline constexpr char kCommand027[] = "98027";
inline constexpr char kCommand028[] = "98028";
}  // namespace polariser

// Unit 93: the event channel knows its message, not what the unit is.
namespace unit93 {
inline constexpr int kUnit = 93;
inline constexpr char kCommand004[] = "93004";
}  // namespace unit93

}  // namespace qzcmd
