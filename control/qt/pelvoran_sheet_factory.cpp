/*
 * Makes the Qt object behind each component sheet and dialog that the main dialog can ask for.
 * Each method creates a new object on every call and returns it as a pointer to its hooks
 * interface, so the caller owns it and need not know the concrete class. Nothing is cached or
 * shared between calls, and the methods may be called in any order.
 */
#include "control/qt/pelvoran_sheet_factory.h"

#include "control/sheets/autofocus/qt/autofocus_windows.h"
#include "control/sheets/fluorescence/qt/fluorescence_windows.h"
#include "control/sheets/focus/qt/focus_sheet_window.h"
#include "control/sheets/inverted/qt/inverted_sheet_windows.h"
#include "control/sheets/lamp/qt/lamp_windows.h"
#include "control/sheets/nosepiece/qt/nosepiece_sheet_window.h"
#include "control/sheets/stage/qt/stage_windows.h"
#include "control/sheets/transmitted_light/qt/transmitted_light_windows.h"
#include "control/sheets/tube/qt/tube_windows.h"

namespace pelvoran {

std::unique_ptr<StageSheetHooks> PelvoranSheetFactory::MakeStageSheet() { return std::make_unique<QtStageSheet>(); }

std::unique_ptr<LampSheetHooks> PelvoranSheetFactory::MakeLampSheet() { return std::make_unique<QtLampSheet>(); }

std::unique_ptr<TransmittedLightSheetHooks> PelvoranSheetFactory::MakeTransmittedLightSheet() {
  return std::make_unique<QtTransmittedLightSheet>();
}

std::unique_ptr<AutofocusSheetHooks> PelvoranSheetFactory::MakeAutofocusSheet() {
  return std::make_unique<QtAutofocusSheet>();
}

std::unique_ptr<FocusSheetHooks> PelvoranSheetFactory::MakeFocusSheet() { return std::make_unique<QtFocusSheet>(); }

std::unique_ptr<NosepieceSheetHooks> PelvoranSheetFactory::MakeNosepieceSheet() {
  return std::make_unique<QtNosepieceSheet>();
}

// Made without asking which stand is present, as is the procedure sheet below; whether either is
// wanted is for the caller to decide.
std::unique_ptr<CondenserSheetHooks> PelvoranSheetFactory::MakeCondenserSheet() {
  return std::make_unique<QtUjo2CondenserSheet>();
}

std::unique_ptr<ProcedureSheetHooks> PelvoranSheetFactory::MakeProcedureSheet() {
  return std::make_unique<QtUjo2ProcedureSheet>();
}

std::unique_ptr<TubeOpticDialogHooks> PelvoranSheetFactory::MakeTubeOpticDialog() {
  return std::make_unique<QtTubeOpticDlg>();
}

// The hook type is general, but the object made is the tube's QtTubeInfoDlg.
std::unique_ptr<InformationDialogHooks> PelvoranSheetFactory::MakeInformationDialog() {
  return std::make_unique<QtTubeInfoDlg>();
}

std::unique_ptr<TubeSheetHooks> PelvoranSheetFactory::MakeTubeSheet() { return std::make_unique<QtTubeSheet>(); }

std::unique_ptr<FluorescenceSheetHooks> PelvoranSheetFactory::MakeFluorescenceSheet() {
  return std::make_unique<QtFluorescenceSheet>();
}

}  // namespace pelvoran
