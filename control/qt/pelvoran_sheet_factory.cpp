#include "pelvoran_sheet_factory.h"

#include "autofocus_windows.h"
#include "focus_sheet_window.h"
#include "inverted_sheet_windows.h"
#include "lamp_windows.h"
#include "nosepiece_sheet_window.h"
#include "stage_windows.h"
#include "transmitted_light_windows.h"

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

std::unique_ptr<CondenserSheetHooks> PelvoranSheetFactory::MakeCondenserSheet() {
  return std::make_unique<QtUjo2CondenserSheet>();
}

std::unique_ptr<ProcedureSheetHooks> PelvoranSheetFactory::MakeProcedureSheet() {
  return std::make_unique<QtUjo2ProcedureSheet>();
}

}  // namespace pelvoran
