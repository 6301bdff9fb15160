// Qzvud.so: the XY stage controller server (unit 10, device tag "QZVUD")
// on a serial line of its own, through the serial-client module. Its
// command exports are the stage controller family's
// (stage_controller_exports.h, map kit/mic/qzvud.api); these are the
// server's own.
#pragma once

#include "ZOV/unit_families/stage_controller/stage_controller_exports.h"
#include "logical_microscope/server_contract.h"

// "Open": the component's server data file (3/10), port (1/517) and server
// path (3/7), then the link; the first open on a port of its own takes the
// calibration out of force and reads the controller's status. 1, or 0 with
// the error set and the component's use of the link ended.
extern "C" QZ_SERVER_EXPORT qz::server::stage::Open OpenQzvudStage;
// "Close": ends the component's use of the link (the controller is told
// nothing); the users the port has afterwards.
extern "C" QZ_SERVER_EXPORT qz::server::stage::Close CloseQzvudStage;
