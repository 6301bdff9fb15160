#include "pelvoran_sheet_factory.h"

#include "autofocus_windows.h"
#include "lamp_windows.h"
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

}  // namespace pelvoran
