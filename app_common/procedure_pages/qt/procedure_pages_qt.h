// The inverted stand's sheets on Qt (library qz_procedure_pages_qt):
//   ProcedureSheetWindow   the procedure change-over sheet
//   CondenserSheetWindow   the condenser sheet
//   QtFileDialogs          the procedure engine's file dialogs
// and the pictures the pages show, drawn at build time
// (draw_procedure_pictures.cpp).
#pragma once

#include "condenser_windows.h"
#include "page_widgets.h"
#include "procedure_windows.h"
#include "qt_file_dialogs.h"
