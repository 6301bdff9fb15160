// Boq.so: the server of a stereo microscope's motor focus (unit 70) and
// motor zoom (unit 60), which share one serial port with their hand control
// units and speak a line format of their own: "unit command p1 p2 p3" with
// CR, replies "unit command data", error replies "unit 250 n". Boq opens
// the port itself (serial_line.h), with its settings file "mic\boq.i&i"
// under the kit root and its own traffic log. It serves the focus drive,
// the tube optic (the zoom) and the stand functions; map kit/mic/boq.api.
//
// Exports end with the module id (component type id), the error flag and
// the error record; the exports the contract calls with them but that need
// none ignore them. Failures of a command:
//   port not open       3/800 with the unit's name ("Orvia Motor Focus",
//                       "Orvia Motor Zoom"); MoveBOQZDrive 1/512; the
//                       version, description and error reads: no error
//   line not written    1/514 with the unit's name; MoveBOQZDrive,
//                       StopBOQZDriveMove and BreakBOQ 1/512
//   reply               shorter than 6 characters (no reply) 2/800 with
//                       the unit's name; "250" with 1, 2 or 3 3/17, with 4
//                       2/803 ("250" with other data or none is a reply);
//                       replies of another unit or command are passed
//                       over until the read's time-out; data that is no
//                       number where one is read 1/523 with the data
// A failed write of a focus move closes the port.
#pragma once

#include <cstdint>

#include "logical_microscope/server_contract.h"

// ---- open and close (focus drive, tube optic and stand)
// "Open": the component "Focus" or "Tubeoptic". Reopens the port, asks both
// units who they are: 1 when the component is configured and its unit
// answers, 0 without an error when it is not configured.
extern "C" QZ_SERVER_EXPORT qz::server::focus::Open OpenBOQ;
// "Close": stops the focus and closes the port (for both components); 0.
extern "C" QZ_SERVER_EXPORT qz::server::focus::Close CloseBOQ;

// ---- focus drive (positions in the unit's counts, absolute)
// "SetZDrivePos": mode 1 only (else 3/17, 0); speed 1000, then the move. 1.
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDrivePos SetBOQZDrivePos;
// "SetZDriveOffs": speed 1000, then the move by the offset. 1.
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveOffs SetBOQZDriveOffs;
// "GetZDrivePos": mode 1 only; the position.
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDrivePos GetBOQZDrivePos;
// "GetZdriveErr": reads a queued error reply without sending: 17 (3/17),
// 803 (2/803) or 0.
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZdriveErr GetBOQZDriveError;
// "GetZdriveChng": the four flags 0; 3/28, 0.
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZdriveChng GetBOQZDriveChanges;
// "MoveZdrive": speed 0 sends nothing (0); else the speed's magnitude, then
// up (positive) or down (negative); the speed.
extern "C" QZ_SERVER_EXPORT qz::server::focus::MoveZdrive MoveBOQZDrive;
// "StopZdriveMove": 1.
extern "C" QZ_SERVER_EXPORT qz::server::focus::StopZdriveMove StopBOQZDriveMove;
// "GetZDriveModes": 1 (positions of one type).
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveModes GetBOQZDriveModes;
// "IsZDriveMoving": after 500 ms, 1 while the focus reports "33".
extern "C" QZ_SERVER_EXPORT qz::server::focus::IsZDriveMoving IsBOQZDriveMoving;
// "SetZDriveUpperThreshold": moves there, waits until the focus stands,
// stores the position as the upper threshold. 1.
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveUpperThreshold SetBOQZDriveUpperThreshold;
// "SetZDriveLowerThreshold": 1.
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveLowerThreshold SetBOQZDriveLowerThreshold;
// "GetZDriveLowerThreshold": the threshold; one not set is error 2/808, 0.
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveLowerThreshold GetBOQZDriveLowerThreshold;
// "GetZDriveUpperThreshold": 0 (the unit does not tell it).
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveUpperThreshold GetBOQZDriveUpperThreshold;
// "SetZDriveStep", "GetZDriveStep": 3/28, 0.
extern "C" QZ_SERVER_EXPORT qz::server::focus::SetZDriveStep SetBOQZDriveStepWidth;
extern "C" QZ_SERVER_EXPORT qz::server::focus::GetZDriveStep GetBOQZDriveStepWidth;

// ---- tube optic (positions: the zoom factor in thousandths)
// "GetTopPos": the position.
extern "C" QZ_SERVER_EXPORT qz::server::tube_optic::GetTopPos BoqTopGetPos;
// "SetTopPos": within the zoom's limits (its upper limit not 0), else 3/17
// and 0. 1.
extern "C" QZ_SERVER_EXPORT qz::server::tube_optic::SetTopPos Boq2TopSetPos;

// ---- stand functions, and what the focus drive and tube optic share
// "SetAckMode": 0 is kept and returned, another mode gives -1.
extern "C" QZ_SERVER_EXPORT qz::server::stand::SetAckMode SetBOQAckMode;
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetAckMode GetBOQAckMode;  // "GetAckMode"
// "ByPass": writes the command and parameter texts joined by a blank (a
// missing text counts as empty, a single blank is not written); a line of
// more than 63 characters is error 3/17 with nothing written. Without an
// answer buffer 0; with one, the reply's data (32 characters at most, and
// the terminator) into it: 1, or 0 with the error set.
extern "C" QZ_SERVER_EXPORT qz::server::stand::ByPass ByPassBOQ;
// "SetTimeout": the reply time-out in ms (0 or less: 3/17, -1); the value.
extern "C" QZ_SERVER_EXPORT qz::server::stand::SetTimeout SetBOQTimeout;
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetTimeout GetBOQTimeout;  // "GetTimeout"
// "GetStandEpromVersion", "GetZDriveVersion", "GetTopVersion": the unit's
// version (module 2 or 10 the focus, 7 the zoom; another module 3/17),
// without its name, cut to size - 1 characters. 1, 0 on failure; no
// buffer is error 3/4.
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetStandEpromVersion GetBOQVersion;
// "GetStandDescription", "GetZDriveDescription", "GetTopDescription": the
// unit's identity (module 2 the focus, 7 the zoom) or "Stereo Microscope
// Stand" (module 10), cut to size - 1 characters.
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetStandDescription GetBOQDescription;
// "InitializeStand", "InitializeZDrive": moves the focus up until it
// stands (500 ms rounds, 300 s at most) and stores the upper threshold. 1.
extern "C" QZ_SERVER_EXPORT qz::server::stand::InitializeStand InitializeBOQ;
// "BreakStand", "BreakZDrive": stops the zoom and the focus; 1 when both
// were sent.
extern "C" QZ_SERVER_EXPORT qz::server::stand::BreakStand BreakBOQ;
// What the units do not have: 3/28.
extern "C" QZ_SERVER_EXPORT qz::server::stand::SetStandSettings SetBOQStandSettings;   // -1
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetStandSettings GetBOQStandSettings;   // -1
extern "C" QZ_SERVER_EXPORT qz::server::stand::SetManualControl SetBOQManualControl;   // -1
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetStandManualControl GetBOQManualControl;  // -1
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetSetupChanges GetBOQSetupChanges;     // 0
// No tag: 0.
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs GetBOQOpenCount;
