// The photo unit's exports, the same in every server that carries the unit:
// the photo-unit server Qzwu and the older stand servers with the unit on
// their line. Each export is a few lines over the family (photo_unit.h)
// and the server's own unit, which that server defines (ServerPhotoUnit).
// Every export serves the tag of the same name ("VoskIni" for QzwuVoskIni);
// the later tags of the photo unit family, which unit 11 has no commands
// for, are served by exports that give error 3/28.
#pragma once

#include <cstdint>

#include "ZOV/unit_families/photo_unit/photo_unit.h"
#include "logical_microscope/server_contract.h"

namespace qzphoto {

// The photo unit of the server that compiles these exports in, over that
// server's link.
PhotoUnit& ServerPhotoUnit();

}  // namespace qzphoto

extern "C" QZ_SERVER_EXPORT qz::server::photo::VoskIni QzwuVoskIni;
extern "C" QZ_SERVER_EXPORT qz::server::photo::DataCor QzwuDataCor;
extern "C" QZ_SERVER_EXPORT qz::server::photo::DataCtl QzwuDataCtl;
extern "C" QZ_SERVER_EXPORT qz::server::photo::Wind QzwuWind;
extern "C" QZ_SERVER_EXPORT qz::server::photo::Data8 QzwuData8;
extern "C" QZ_SERVER_EXPORT qz::server::photo::Data32 QzwuData32;
extern "C" QZ_SERVER_EXPORT qz::server::photo::StatCam QzwuStatCam;
extern "C" QZ_SERVER_EXPORT qz::server::photo::AsaStat QzwuAsaStat;
extern "C" QZ_SERVER_EXPORT qz::server::photo::RewindMode QzwuRewindMode;
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefBelst QzwuDefBelst;
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefMfb QzwuDefMfb;
extern "C" QZ_SERVER_EXPORT qz::server::photo::AnzMfb QzwuAnzMfb;
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefTime QzwuDefTime;
extern "C" QZ_SERVER_EXPORT qz::server::photo::StartExpo QzwuStartExpo;
extern "C" QZ_SERVER_EXPORT qz::server::photo::PostExpo QzwuPostExpo;
extern "C" QZ_SERVER_EXPORT qz::server::photo::PreExpo QzwuPreExpo;
extern "C" QZ_SERVER_EXPORT qz::server::photo::StopExpo QzwuStopExpo;
extern "C" QZ_SERVER_EXPORT qz::server::photo::ContiMess QzwuContiMess;
extern "C" QZ_SERVER_EXPORT qz::server::photo::TimeStat QzwuTimeStat;
extern "C" QZ_SERVER_EXPORT qz::server::photo::Status QzwuStatus;
extern "C" QZ_SERVER_EXPORT qz::server::photo::PosPrism QzwuPosPrism;
extern "C" QZ_SERVER_EXPORT qz::server::photo::PosShutter QzwuPosShutter;
extern "C" QZ_SERVER_EXPORT qz::server::photo::SetLED QzwuSetLED;
extern "C" QZ_SERVER_EXPORT qz::server::photo::PhotoInt QzwuPhotoInt;
extern "C" QZ_SERVER_EXPORT qz::server::photo::Set3200 QzwuSet3200;
extern "C" QZ_SERVER_EXPORT qz::server::photo::LFMirror QzwuLFMirror;
extern "C" QZ_SERVER_EXPORT qz::server::photo::HardStatus QzwuHardStatus;
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefCor QzwuDefCor;
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefFrame QzwuDefFrame;
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefAsa QzwuDefAsa;
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefSsf QzwuDefSsf;
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefProg QzwuDefProg;
extern "C" QZ_SERVER_EXPORT qz::server::photo::AlignSpot QzwuAlignSpot;
extern "C" QZ_SERVER_EXPORT qz::server::photo::SysStore QzwuSysStore;
extern "C" QZ_SERVER_EXPORT qz::server::photo::SysRecall QzwuSysRecall;
extern "C" QZ_SERVER_EXPORT qz::server::photo::DefSens QzwuDefSens;
extern "C" QZ_SERVER_EXPORT qz::server::photo::SetCode QzwuSetCode;
extern "C" QZ_SERVER_EXPORT qz::server::photo::ComTest QzwuComTest;
extern "C" QZ_SERVER_EXPORT qz::server::photo::Baudrate QzwuBaudrate;
extern "C" QZ_SERVER_EXPORT qz::server::photo::EpromChk QzwuEpromChk;
extern "C" QZ_SERVER_EXPORT qz::server::photo::GetCode QzwuGetCode;
extern "C" QZ_SERVER_EXPORT qz::server::photo::PCStore QzwuPCStore;
extern "C" QZ_SERVER_EXPORT qz::server::photo::PCRecall QzwuPCRecall;
extern "C" QZ_SERVER_EXPORT qz::server::photo::EpromSens QzwuEpromSens;
extern "C" QZ_SERVER_EXPORT qz::server::photo::FilmStore QzwuFilmStore;
extern "C" QZ_SERVER_EXPORT qz::server::photo::FilmRecall QzwuFilmRecall;
extern "C" QZ_SERVER_EXPORT qz::server::photo::MessPrg QzwuMessPrg;
// The link's open count (no tag).
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs QzwuGetOpenCount;

// ---- what unit 11 has no commands for: error 3/28, result 0 (-1.0)
// "KalZoom", "SevU", "DefRef", "PosSevFilm", "PosFb1", "PosFb2", "PosMb1",
// "PosMb2", "Blenden", "DefLamp"
extern "C" QZ_SERVER_EXPORT qz::server::IntArg QzwuSetDummy;
// "KalSpot", "StatCamO", "FbTst", "MbTst", "BlenStat", "MessPrg1",
// "MessPrg2", "PhotoRef"
extern "C" QZ_SERVER_EXPORT qz::server::NoArgs QzwuGetDummy;
extern "C" QZ_SERVER_EXPORT qz::server::photo::PCStore2 QzwuPCStore2;
extern "C" QZ_SERVER_EXPORT qz::server::photo::PCRecall2 QzwuPCRecall2;
extern "C" QZ_SERVER_EXPORT qz::server::photo::PcMess QzwuPcMess;
