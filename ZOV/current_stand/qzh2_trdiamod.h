// Qzh2's transmitted-light exports, bound under the transmitted-light tags:
// field diaphragm (83), aperture diaphragm (84), condenser top lens (81),
// condenser disk (82) and polarizer (98).
#pragma once

#include "logical_microscope/server_contract.h"

// Declares the transmitted-light entry points by naming function types from the server contract
// instead of spelling out parameters, so each signature has one source and a change to the
// contract reaches every declaration here. A function type can declare a function but not define
// it, so a definition has to write its parameters out, and the compiler checks them against these
// lines only if the defining file includes this header. C linkage keeps the exported names free of
// C++ name mangling, which also means that none of them can be overloaded.
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetFldDiaPos Qzh2GetFieldDiaPos;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::SetFldDiaPos Qzh2SetFieldDiaPos;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::TrdInitFieldDia Qzh2InitFieldDia;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::TrdStoreOffsetFieldDia Qzh2StoreOffsetFieldDia;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetApeDiaPos Qzh2GetApertureDiaPos;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::SetApeDiaPos Qzh2SetApertureDiaPos;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::TrdInitApertureDia Qzh2InitApertureDia;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::TrdStoreOffsetApertureDia Qzh2StoreOffsetApertureDia;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetTopLens Qzh2GetTopLensPos;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::SetTopLens Qzh2SetTopLensPos;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetTrdChng Qzh2GetTradiChanges;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetTrdError Qzh2GetTradiError;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetTrdMinMax Qzh2TrdGetMinMax;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetTrdCondDiskPos Qzh2GetTrdCondDiskPos;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::SetTrdCondDiskPos Qzh2SetTrdCondDiskPos;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetTrdCondDiskPosFiltername
    Qzh2GetTrdCondDiskPosFiltername;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::SetTrdCondDiskPosFiltername
    Qzh2SetTrdCondDiskPosFiltername;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::GetTrdPolarizerPos Qzh2GetTrdPolarizerPos;
extern "C" QZ_SERVER_EXPORT qz::server::transmitted_light::SetTrdPolarizerPos Qzh2SetTrdPolarizerPos;
