// Wuk28.so: the server of the motorised tube zoom unit, function unit 53
// (device tag "WUK28"), over the serial-client module: a zoom drive, a
// three-position switch and a second positioning axis. The tube binds it
// for the tube type WUK28 (map kit/mic/wuk28.api).
//
// Every command export takes its own arguments, then the component type
// id, the error flag and the error record. Command lines carry the value
// right after the five-digit code, in decimal and in full; answers are read
// whole and never past their end. Settings return 1 whatever the exchange
// gave: a failure shows in the error flag alone. Queries return -1 when
// their command failed. ComTest's text may hold no control character (CR,
// LF and the like) and must fit a command line, else error 3/17 and 0 with
// nothing sent.
//
// The unit has no prism command: its second positioning axis serves the
// tube's prism 1 (ports sent and read as they are).
#pragma once

#include <cstdint>

#include "logical_microscope/server_contract.h"

// ---- link
extern "C" QZ_SERVER_EXPORT qz::server::tube::Open OpenWuk28;    // "Open"
extern "C" QZ_SERVER_EXPORT qz::server::tube::Close CloseWuk28;  // "Close": the port's users after it
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs Wuk28GetOpenCount;  // no tag: the link's open count

// ---- settings: 1
extern "C" QZ_SERVER_EXPORT qz::server::IntArg SetCtl;                  // 53001 + value
extern "C" QZ_SERVER_EXPORT qz::server::tube::SetZoomPos PosZoom;       // "SetZoomPos": 53002 + position
extern "C" QZ_SERVER_EXPORT qz::server::tube::StartZoom0 StartZoom0;    // "StartZoom0": 53003
extern "C" QZ_SERVER_EXPORT qz::server::tube::StartZoom1 StartZoom1;    // "StartZoom1": 53004
extern "C" QZ_SERVER_EXPORT qz::server::tube::StopZoom StopZoom;        // "StopZoom": 53005
extern "C" QZ_SERVER_EXPORT qz::server::tube::SetPosPrism1 PosUm;       // "SetPosPrism1": 53006 + position
extern "C" QZ_SERVER_EXPORT qz::server::tube::SetPos3Tp Pos3Tp;         // "SetPos3Tp": 53007 + position
extern "C" QZ_SERVER_EXPORT qz::server::IntArg Baudrate;                // 53051 + baud/100

// ---- queries
// 53050 + text: 1 when the answer data is the text, else 0.
extern "C" QZ_SERVER_EXPORT qz::server::TextArg ComTest;
// 53052: the status text read as a decimal number.
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs Status;
// "GetZoomPos": 53053, the zoom position.
extern "C" QZ_SERVER_EXPORT qz::server::tube::GetZoomPos ZoomStat;
// "GetPos3Tp": 53052, the status text's fourth character as a digit (-1
// when the text has no digit there).
extern "C" QZ_SERVER_EXPORT qz::server::tube::GetPos3Tp GetPos3Tp;
// "GetPosPrism1": 53052, the status text from its fifth character on as a
// decimal number (-1 when the text ends before it).
extern "C" QZ_SERVER_EXPORT qz::server::tube::GetPosPrism1 GetPosUm;
// 53054: the version text, kept in a field of the library (kWuk28VersionBytes
// bytes, the terminator included) that every call overwrites; a failed
// call leaves what it held.
inline constexpr std::int32_t kWuk28VersionBytes = 64;
extern "C" QZ_SERVER_EXPORT qz::server::ServerFunction<const char*> GetEpro;
