// The application toolkit's Qt 6 Widgets side (library qz_ui). A page's Qt
// binding includes this header; its model includes ui_model.h.
//
//   accessibility.h    what assistive tools learn of the controls: roles,
//                      names (caption, tooltip, the label beside), values
//   qt_basics.h        control ids on widgets (SetControlId, FindControl),
//                      colours, system colours from the palette, bitmaps
//                      by id (LoadBitmapImage, MapButtonBitmap, ProgramIcon),
//                      painting drawing lists
//   control_binding.h  ControlBinding: a ControlView shown on widgets; only
//                      user actions come back as notifications
//   row_selection.h    RowSelection: a list's selected row is the row the
//                      keyboard stands on; each row the user chooses told
//   tab_stops.h        a group of choices (radio buttons, a TabRow) is one
//                      stop of the Tab walk, at its checked button
//   trackbar.h         Trackbar (scroll codes, minimum at the top when
//                      vertical), SpinButton (default range 100..0), TabRow
//                      (button row, clearable selection)
//   property_sheet.h   PropertySheetWindow for a PropertySheetModel
//   owner_drawn.h      CMappedBitmapButton, CWheelSliderCtrl, CColorSlider,
//                      CColorLabel, CLedStatic, CTransparentBitmap,
//                      CSevenSegmentDisplay,
//                      DrawSevenSegmentNumber / DrawSevenSegmentText
//   hot_tab_ctrl.h     CHotTabCtrl (children per tab, enable flags, hover)
//   background_dialog.h  CBackgroundDialog, CDibImage
//   animated_text.h    CAnimatedText
//   qt_services.h      QtServices: the services of services.h on Qt
//   help_window.h      HelpWindow: the kit's help pages shown in the program
//   help_key.h         F1: the help of the window (SetHelpKeyAnswer)
//   window_placement.h WindowPlacement: windows kept inside the screen,
//                      combo boxes as wide as their longest line;
//                      CentreOnScreen
//   sheet_window.h     SheetWindowHost: a sheet model with its property
//                      sheet window, made, fitted, centred and shown
//   session_end.h      SessionEndWatcher: SIGTERM, SIGHUP, SIGINT reach
//                      the window's thread, which ends the program its way
//   leak_check.h       LeakCheckWhenMainEnds, CheckLeaksNow: sanitized builds
//                      check for leaks before Qt's global teardown
//
// Tests of windows link qz_ui_testing (testing/qt_test_support.h:
// EnsureApplication, SaveScreenshot into build/screenshots) and are added
// with qz_add_qt_tests_in_dir, which runs them on the offscreen platform.
#pragma once

#include "app_common/ui/qt/accessibility.h"
#include "app_common/ui/qt/animated_text.h"
#include "app_common/ui/qt/background_dialog.h"
#include "app_common/ui/qt/control_binding.h"
#include "app_common/ui/qt/help_key.h"
#include "app_common/ui/qt/help_window.h"
#include "app_common/ui/qt/hot_tab_ctrl.h"
#include "app_common/ui/qt/leak_check.h"
#include "app_common/ui/qt/owner_drawn.h"
#include "app_common/ui/qt/property_sheet.h"
#include "app_common/ui/qt/qt_basics.h"
#include "app_common/ui/qt/qt_services.h"
#include "app_common/ui/qt/row_selection.h"
#include "app_common/ui/qt/sheet_window.h"
#include "app_common/ui/qt/tab_stops.h"
#include "app_common/ui/qt/trackbar.h"
#include "app_common/ui/qt/window_placement.h"
#include "app_common/ui/ui_model.h"
