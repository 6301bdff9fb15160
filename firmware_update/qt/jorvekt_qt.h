// jorvekt_qt: the firmware updater's windows on Qt over the page models of
// jorvekt_app. The program Jorvekt (main.cpp) puts them together with the
// kit: the logical microscope facade, the save-and-restore module and the
// Qt services.
#pragma once

#include "firmware_update/qt/jorvekt_qt_resources.h"  // the program's bitmaps and icon
#include "firmware_update/qt/main_window.h"           // JorvektMainWindow, ConnectionPane, AboutDialog
#include "firmware_update/qt/qt_window_services.h"    // window thread, note viewer, start dialog, recent files
