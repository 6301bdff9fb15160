// The configuration editor Calvestr without windows (library
// qz_calvestr_model). Its Qt windows are in qt/.
//
//   calvestr_app.h       start-up: language module, running kit programs
//   calvestr_dlg.h       CCalvestrDlg: the main dialog, its rows and rules,
//                        the component test
//   com_settings_dlg.h   CComSettingsDlg: baud rate, traffic log, log files
//   about_box.h          the About box's texts
//   config_text.h        tokens, fixed columns, kit paths, INI access
//   serial_ports.h       COM1..COM8 and the port probe
//   calvestr_strings.h   the string table
#pragma once

#include "calvestr/about_box.h"
#include "calvestr/calvestr_app.h"
#include "calvestr/calvestr_dlg.h"
#include "calvestr/calvestr_strings.h"
#include "calvestr/com_settings_dlg.h"
#include "calvestr/config_text.h"
#include "calvestr/serial_ports.h"
