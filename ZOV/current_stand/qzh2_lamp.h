// Qzh2's lamp exports (function unit 77), bound under the lamp tags.
#pragma once

#include "logical_microscope/server_contract.h"

extern "C" QZ_SERVER_EXPORT qz::server::lamp::SetLamp Qzh2LmpSet;
extern "C" QZ_SERVER_EXPORT qz::server::lamp::GetLamp Qzh2LmpGet;
extern "C" QZ_SERVER_EXPORT qz::server::lamp::GetLampChng Qzh2LmpGetChanges;
extern "C" QZ_SERVER_EXPORT qz::server::lamp::GetLampErr Qzh2LmpGetError;
