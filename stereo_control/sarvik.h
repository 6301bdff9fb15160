// The stereo microscope control program Sarvik without windows (library
// qz_sarvik_model). Its Qt window is in qt/.
//
//   sarvik_dlg.h      CSarvikDlg: focus, zoom, memories, objectives, timer
//   man_ctrl.h        CManCtrl (hand control unit, exported) and CZoomCtrl
//   unit_commands.h   raw unit commands through the pass-through
#pragma once

#include "stereo_control/man_ctrl.h"
#include "stereo_control/sarvik_dlg.h"
#include "stereo_control/unit_commands.h"
