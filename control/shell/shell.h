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

#include "about_box.h"
#include "inverted_stand.h"
#include "main_dialog.h"
#include "main_setup.h"
#include "modeless_window.h"
#include "null_sheets.h"
#include "polling.h"
#include "sheet_hooks.h"
#include "startup_progress.h"
