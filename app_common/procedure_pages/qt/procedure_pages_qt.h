// The inverted stand's sheets on Qt (library qz_procedure_pages_qt):
//   ProcedureSheetWindow   the procedure change-over sheet
//   CondenserSheetWindow   the condenser sheet
//   QtFileDialogs          the procedure engine's file dialogs
// and the pictures the pages show, drawn at build time
// (draw_procedure_pictures.cpp).
#pragma once

#include "app_common/procedure_pages/qt/condenser_windows.h"
#include "app_common/procedure_pages/qt/page_widgets.h"
#include "app_common/procedure_pages/qt/procedure_windows.h"
#include "app_common/procedure_pages/qt/qt_file_dialogs.h"
