// Qzh2's tube (function unit 80: prism and person sensor) and tube optic
// (unit 79: magnification changer) exports, bound under the tube and
// tube-optic tags.
#pragma once

#include "logical_microscope/server_contract.h"

extern "C" QZ_SERVER_EXPORT qz::server::tube_optic::GetTopPos Qzh2TopGetPos;
extern "C" QZ_SERVER_EXPORT qz::server::tube_optic::SetTopPos Qzh2TopSetPos;
extern "C" QZ_SERVER_EXPORT qz::server::tube::GetPosPrism1 Qzh2TubGetPrismPos;
extern "C" QZ_SERVER_EXPORT qz::server::tube::SetPosPrism1 Qzh2TubSetPrismPos;
extern "C" QZ_SERVER_EXPORT qz::server::tube::GetTubSensor Qzh2TubGetPersonSensor;
extern "C" QZ_SERVER_EXPORT qz::server::tube::SetTubSensor Qzh2TubSetPersonSensor;
