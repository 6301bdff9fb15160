// Qzh2's fluorescence exports (function unit 78), bound under the
// fluorescence tags: filter block, shutter, cube names and the stand's
// table of the maker's filter names with their types.
#pragma once

#include "logical_microscope/server_contract.h"

// Declares the fluorescence exports through function types taken from the server contract, with C
// linkage so that their names stay unmangled. Because the parameter lists come from the contract,
// a definition in qzh2_fluomod.cpp with a different list conflicts with its declaration and does
// not compile. A signature therefore has to change in the contract and in the definition together.
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::SetFbPos Qzh2SetFilterblock;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFbPos Qzh2GetFilterblock;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::SetShutterPos Qzh2SetShutter;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetShutterPos Qzh2GetShutter;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFloShutterMode Qzh2GetFluoShutterMode;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFloChng Qzh2GetFluoChanges;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFloState Qzh2GetFluoState;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFloError Qzh2GetFluoError;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFiltercubeName Qzh2GetFiltercubeName;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::SetFiltercubeName Qzh2SetFiltercubeName;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::AdvOrviaFilterNameHandling Qzh2AdvOrviaFilterNameHndl;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFloMaxFilterNo Qzh2FloGetMaxFilterNo;
// Copies from the table in memory, unlike the single-entry read below, which may ask the stand.
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetFloAllOrviaFilerNamesAndType
    Qzh2FloGetAllOrviaFilterNamesAndType;
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::GetOrviaFilterNameAndType Qzh2GetOrviaFilterNameAndType;
// Later lookups by name depend on this call, since it also updates the table in memory.
extern "C" QZ_SERVER_EXPORT qz::server::fluorescence::SetOrviaFilterNameAndType Qzh2SetOrviaFilterNameAndType;
