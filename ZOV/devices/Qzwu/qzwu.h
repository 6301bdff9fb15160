// Qzwu.so: the photo-unit server (unit 11, device tag "QZWU") on a serial
// line of its own, through the serial-client module. Its command exports
// are the photo unit family's (photo_unit_exports.h, map kit/mic/qzwu.api);
// these are the server's own.
#pragma once

#include "ZOV/unit_families/photo_unit/photo_unit_exports.h"
#include "logical_microscope/server_contract.h"

// "Open": the component's server data file (3/10), port (1/517) and server
// path (3/7), then the link; 1, or 0 with the error set.
extern "C" QZ_SERVER_EXPORT qz::server::photo::Open QzwuOpen;
// "Close": ends the component's use of the link; the users the port has
// afterwards.
extern "C" QZ_SERVER_EXPORT qz::server::photo::Close QzwuClose;
