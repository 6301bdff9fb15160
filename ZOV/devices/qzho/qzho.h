// Qzho.so: the server of the photo/TV and tube unit, function unit 51
// (device tag "QZHO"), over the serial-client module. It serves the photo
// unit (exposure commands) and the tube (zoom, beam splitter, two prisms);
// the map is kit/mic/qzho.api.
//
// Every command export takes its own arguments, then the component type
// id, the error flag and the error record. Command lines carry the value
// right after the five-digit code, in decimal and in full (a value wider
// than the unit's field is sent as given). Answers are read whole and
// never past their end.
//
// Results: most setters return 1 whatever the exchange gave, so a failure
// shows in the error flag alone. A text parameter (QzhoData32, QzhoData8,
// QzhoComTest, QzhoPCStore, the name and field of QzhoPCStore2) with a
// control character (CR, LF, NUL or any other) or too long for a command
// line is refused with error 3/17: nothing is sent and the result is 0.
// The status exports return -1 when their command failed.
//
// Beam splitter and prism positions are the values last set through this
// library (the unit is not asked for them).
#pragma once

#include <cstdint>

#include "logical_microscope/server_contract.h"

// ---- link
extern "C" QZ_SERVER_EXPORT qz::server::photo::Open OpenQzho;    // "Open" (photo unit and tube)
extern "C" QZ_SERVER_EXPORT qz::server::photo::Close CloseQzho;  // "Close": "51056" first while the port has one user
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs QzhoGetOpenCount;  // no tag: the link's open count

// ---- settings and actions: "51001" ... "51046"; 1 (see above)
extern "C" QZ_SERVER_EXPORT qz::server::photo::DataCor QzhoDataCor;      // "DataCor": 51001
extern "C" QZ_SERVER_EXPORT qz::server::photo::DataCtl QzhoDataCtl;      // "DataCtl": 51002
extern "C" QZ_SERVER_EXPORT qz::server::photo::Blenden QzhoBlenden;      // "Blenden": 51003
extern "C" QZ_SERVER_EXPORT qz::server::IntArg QzhoPosTvFo;              // 51004; prism 1 := value + 1
extern "C" QZ_SERVER_EXPORT qz::server::IntArg QzhoDefCamera;            // 51005; prism 2 := value + 1
extern "C" QZ_SERVER_EXPORT qz::server::IntArg QzhoPos3Tp;               // 51006; beam splitter, see qzho_tube.cpp
extern "C" QZ_SERVER_EXPORT qz::server::photo::PosSevFilm QzhoPosSevFilm;  // "PosSevFilm": 51007
extern "C" QZ_SERVER_EXPORT qz::server::IntArg QzhoPosShutter;           // 51008 (one argument: no tag)
extern "C" QZ_SERVER_EXPORT qz::server::photo::PosFb1 QzhoPosFb1;        // "PosFb1": 51009
extern "C" QZ_SERVER_EXPORT qz::server::photo::PosFb2 QzhoPosFb2;        // "PosFb2": 51010
extern "C" QZ_SERVER_EXPORT qz::server::photo::PosMb1 QzhoPosMb1;        // "PosMb1": 51011
extern "C" QZ_SERVER_EXPORT qz::server::photo::PosMb2 QzhoPosMb2;        // "PosMb2": 51012
extern "C" QZ_SERVER_EXPORT qz::server::tube::SetZoomPos QzhoPosZoom;    // "SetZoomPos": 51013
extern "C" QZ_SERVER_EXPORT qz::server::tube::StartZoom0 QzhoStartZoom0;  // "StartZoom0": 51014
extern "C" QZ_SERVER_EXPORT qz::server::tube::StartZoom1 QzhoStartZoom1;  // "StartZoom1": 51015
extern "C" QZ_SERVER_EXPORT qz::server::tube::StopZoom QzhoStopZoom;     // "StopZoom": 51016
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefLamp QzhoDefLamp;      // "DefLamp": 51017
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefBelst QzhoDefBelst;    // "DefBelst": 51018
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefCor QzhoDefCor;        // "DefCor": 51019
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefAsa QzhoDefAsa;        // "DefAsa": 51020
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefSsf QzhoDefSsf;        // "DefSsf": 51021; 1/0
extern "C" QZ_SERVER_EXPORT qz::server::photo::Wind QzhoWind;            // "Wind": 51022
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefMfb QzhoDefMfb;        // "DefMfb": 51023
extern "C" QZ_SERVER_EXPORT qz::server::photo::AnzMfb QzhoAnzMfb;        // "AnzMfb": 51024
extern "C" QZ_SERVER_EXPORT qz::server::photo::ContiMess QzhoContiMes;   // "ContiMess": 51025
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefTime QzhoDefTime;      // "DefTime": 51026
extern "C" QZ_SERVER_EXPORT qz::server::photo::Data32 QzhoData32;        // "Data32": 51027 + text
extern "C" QZ_SERVER_EXPORT qz::server::photo::Data8 QzhoData8;          // "Data8": 51028 + text
extern "C" QZ_SERVER_EXPORT qz::server::photo::StartExpo QzhoStartExpo;  // "StartExpo": 51029
extern "C" QZ_SERVER_EXPORT qz::server::photo::PostExpo QzhoPostExpo;    // "PostExpo": 51030
extern "C" QZ_SERVER_EXPORT qz::server::photo::Set3200 QzhoSet3200;      // "Set3200": 51031
extern "C" QZ_SERVER_EXPORT qz::server::photo::KalZoom QzhoKalZoom;      // "KalZoom": 51032
extern "C" QZ_SERVER_EXPORT qz::server::photo::KalSpot QzhoKalSpot;      // "KalSpot": 51033
extern "C" QZ_SERVER_EXPORT qz::server::photo::MessPrg1 QzhoMessPrg1;    // "MessPrg1": 51034
extern "C" QZ_SERVER_EXPORT qz::server::photo::SevU QzhoSevU;            // "SevU": 51035
extern "C" QZ_SERVER_EXPORT qz::server::photo::PreExpo QzhoPreExpo;      // "PreExpo": 51036
extern "C" QZ_SERVER_EXPORT qz::server::photo::VoskIni QzhoVoskIni;      // "VoskIni": 51037; 1/0
extern "C" QZ_SERVER_EXPORT qz::server::photo::MessPrg2 QzhoMessPrg2;    // "MessPrg2": 51038
extern "C" QZ_SERVER_EXPORT qz::server::IntArg QzhoLa1La2;               // 51039
extern "C" QZ_SERVER_EXPORT qz::server::TextArg QzhoPCStore;             // 51040 + text
extern "C" QZ_SERVER_EXPORT qz::server::photo::PhotoRef QzhoPhotoRef;    // "PhotoRef": 51041
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefRef QzhoDefRef;        // "DefRef": 51042
// "SetCode": 51043; a code above 999999 is error 3/17, result 0. 1/0.
extern "C" QZ_SERVER_EXPORT qz::server::photo::SetCode QzhoSetCode;
// "RewindMode": 51046; a mode other than 0 or 1 is error 3/17, result 0. 1/0.
extern "C" QZ_SERVER_EXPORT qz::server::photo::RewindMode QzhoRewindMode;
// "ComTest": 51050 + text; 1 when the answer data is the text, else 0.
extern "C" QZ_SERVER_EXPORT qz::server::photo::ComTest QzhoComTest;
extern "C" QZ_SERVER_EXPORT qz::server::photo::Baudrate QzhoBaudrate;  // "Baudrate": 51051 + baud/100

// ---- status: the answer data's leading decimal number; -1 when the command failed
extern "C" QZ_SERVER_EXPORT qz::server::photo::Status QzhoStatus;          // "Status": 51052
extern "C" QZ_SERVER_EXPORT qz::server::photo::StatCamO QzhoStatCamO;      // "StatCamO": 51053
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs QzhoStatCamR;               // 51054
extern "C" QZ_SERVER_EXPORT qz::server::photo::TimeStat QzhoTimeStat;      // "TimeStat": 51055
extern "C" QZ_SERVER_EXPORT qz::server::tube::GetZoomPos QzhoZoomStat;     // "GetZoomPos": 51056
extern "C" QZ_SERVER_EXPORT qz::server::photo::StopExpo QzhoStopExpo;      // "StopExpo": 51057
extern "C" QZ_SERVER_EXPORT qz::server::photo::AsaStat QzhoAsaStat;        // "AsaStat": 51058
extern "C" QZ_SERVER_EXPORT qz::server::photo::FbTst QzhoFbTst;            // "FbTst": 51059
extern "C" QZ_SERVER_EXPORT qz::server::photo::MbTst QzhoMbTst;            // "MbTst": 51060
extern "C" QZ_SERVER_EXPORT qz::server::photo::BlenStat QzhoBlenStat;      // "BlenStat": 51061
// "GetCode": 51065; -1 when the command failed.
extern "C" QZ_SERVER_EXPORT qz::server::photo::GetCode QzhoGetCode;
// "PcMess": 51064 + value; the answer data as a floating-point number,
// -1.0 when the command failed.
extern "C" QZ_SERVER_EXPORT qz::server::photo::PcMess QzhoPCMess;

// ---- firmware check and exposure programs
// "EpromChk": 51062; the answer data into buffer, cut to size - 1
// characters and terminated. A buffer of no size is error 3/17 with
// nothing sent. 1/0.
extern "C" QZ_SERVER_EXPORT qz::server::photo::EpromChk QzhoEpromChk;
// 51063; the answer data into buffer, which the caller gives without a
// size: at most kQzhoRecallBytes bytes are written (the terminator
// included). 1.
inline constexpr std::int32_t kQzhoRecallBytes = 512;
extern "C" QZ_SERVER_EXPORT qz::server::ServerFunction<std::int32_t, char*> QzhoPCRecall;
// "PCStore2": 51040 + the program (name in 32 characters, a blank, field in
// 8 characters, 35 numbers each after a blank), then 51063 read back. 1/0.
extern "C" QZ_SERVER_EXPORT qz::server::photo::PCStore2 QzhoPCStore2;
// "PCRecall2": 51063; name (33 bytes), field (9 bytes) and the 35 numbers
// of the answer (numbers the answer lacks are 0). 1; 0 when the command
// failed.
extern "C" QZ_SERVER_EXPORT qz::server::photo::PCRecall2 QzhoPCRecall2;

// ---- tube: beam splitter and prisms
// "SetPos3Tp": position 0 ... 4 through QzhoPos3Tp with unit position 1, 3,
// 0, 2, 4; 1. Another position: 0, nothing sent, no error.
extern "C" QZ_SERVER_EXPORT qz::server::tube::SetPos3Tp SetPosBeamSplitter;
// "SetPosPrism1", "SetPosPrism2": port p through QzhoPosTvFo / QzhoDefCamera
// with p - 1; p.
extern "C" QZ_SERVER_EXPORT qz::server::tube::SetPosPrism1 SetPosPrism1;
extern "C" QZ_SERVER_EXPORT qz::server::tube::SetPosPrism2 SetPosPrism2;
// "GetPos3Tp", "GetPosPrism1", "GetPosPrism2": the positions remembered;
// nothing is sent and the trailing arguments are not used.
extern "C" QZ_SERVER_EXPORT qz::server::tube::GetPos3Tp GetPosBeamSplitter;
extern "C" QZ_SERVER_EXPORT qz::server::tube::GetPosPrism1 GetPosPrism1;
extern "C" QZ_SERVER_EXPORT qz::server::tube::GetPosPrism2 GetPosPrism2;

// ---- photo unit tags unit 51 has no command for: error 3/28, nothing sent
// "StatCam", "HardStatus", "MessPrg": 0
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs QzhoGetDummy;
// "PosPrism", "PhotoInt", "LFMirror", "DefFrame", "DefProg", "SysRecall": 0
extern "C" QZ_SERVER_EXPORT qz::server::IntArg QzhoSetDummy;
// The same for the tags with two or more own arguments, one export per
// argument list: "PosShutter", "SetLED", "SysStore" (two values; unit 51's
// shutter command takes one), "AlignSpot", "DefSens" (-1.0), "EpromSens",
// "FilmStore", "FilmRecall", and the 26-number exposure programs
// "PCStore" and "PCRecall" (unit 51 keeps programs of 35 numbers): 0.
extern "C" QZ_SERVER_EXPORT qz::server::TwoIntArgs QzhoTwoValuesDummy;
extern "C" QZ_SERVER_EXPORT qz::server::TwoIntOuts QzhoTwoOutputsDummy;
extern "C" QZ_SERVER_EXPORT qz::server::IntAndRealToReal QzhoSensitivityDummy;
extern "C" QZ_SERVER_EXPORT qz::server::BufferArg QzhoBufferDummy;
extern "C" QZ_SERVER_EXPORT qz::server::FilmStoreArgs QzhoFilmStoreDummy;
extern "C" QZ_SERVER_EXPORT qz::server::FilmRecallArgs QzhoFilmRecallDummy;
extern "C" QZ_SERVER_EXPORT qz::server::ProgramStore QzhoProgramStoreDummy;
extern "C" QZ_SERVER_EXPORT qz::server::ProgramRecall QzhoProgramRecallDummy;
