// The control program's shell without windows (library qz_control_shell):
//   main_dialog.h       CTest1Dlg: start-up, buttons, 250 ms polling,
//                       nosepiece recovery, shutdown; MainDialogHost
//   sheet_hooks.h       the sheet pattern: ComponentSheet, ModelessDialog,
//                       one hook interface per sheet, SheetFactory
//   null_sheets.h       sheets and dialogs without pages: the shell's tests
//                       and the base of the program's sheet factory
//   inverted_stand.h    the inverted stand's objects for the main dialog
//   polling.h           g_bSuspendPolling, CStandTimeoutGuard
//   startup_progress.h  CStartupProgressDlg
//   about_box.h         CAboutDlg and its credits
//   main_setup.h        CMainSetupDlg, stand user setting codes, the stage
//                       DIP-switch warning's texts
//   modeless_window.h   window state of a modeless dialog
#pragma once

#include "control/shell/about_box.h"
#include "control/shell/inverted_stand.h"
#include "control/shell/main_dialog.h"
#include "control/shell/main_setup.h"
#include "control/shell/modeless_window.h"
#include "control/shell/null_sheets.h"
#include "control/shell/polling.h"
#include "control/shell/sheet_hooks.h"
#include "control/shell/startup_progress.h"
