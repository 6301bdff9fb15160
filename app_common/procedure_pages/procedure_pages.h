// The inverted stand UJO2's sheets and pages as page models (no Qt), shared
// by the control program and the setup wizard (library qz_procedure_pages):
//   CUJO2ProcedureSwitchPS      the procedure change-over sheet
//     CUJO2ProcedureSwitchPPage1  procedure selection page with the method
//                                 tabs CUJO2ProcedureSwitchPP1_Tab1..4
//     CUJO2ProcedureSwitchPPage2  preferred objective page
//   CUJO2CondensorPS            the condenser sheet
//     CUJO2CondensorPPage1..3     head, turret and check pages
// Each page drives a control view and a PageDecor (colours, pictures,
// LEDs); the Qt bindings are in qt/ (procedure_pages_qt.h).
#pragma once

#include "condenser_check_page.h"
#include "condenser_pages.h"
#include "condenser_sheet.h"
#include "method_tab.h"
#include "page_decor.h"
#include "preferred_objective_page.h"
#include "procedure_selection_page.h"
#include "procedure_sheet.h"
#include "sheet_page.h"
