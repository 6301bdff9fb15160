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

#include "app_common/procedure_pages/condenser_check_page.h"
#include "app_common/procedure_pages/condenser_pages.h"
#include "app_common/procedure_pages/condenser_sheet.h"
#include "app_common/procedure_pages/method_tab.h"
#include "app_common/procedure_pages/page_decor.h"
#include "app_common/procedure_pages/preferred_objective_page.h"
#include "app_common/procedure_pages/procedure_selection_page.h"
#include "app_common/procedure_pages/procedure_sheet.h"
#include "app_common/procedure_pages/sheet_page.h"
