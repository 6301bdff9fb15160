#include "pelvoran_sheet_factory.h"

#include "stage_windows.h"

namespace pelvoran {

std::unique_ptr<StageSheetHooks> PelvoranSheetFactory::MakeStageSheet() { return std::make_unique<QtStageSheet>(); }

}  // namespace pelvoran
