// The program's sheet factory: the sheets built so far with their windows,
// the stand-ins of QtSheetFactory for the others.
#pragma once

#include "control_windows.h"

namespace pelvoran {

class PelvoranSheetFactory : public QtSheetFactory {
 public:
  std::unique_ptr<StageSheetHooks> MakeStageSheet() override;
  std::unique_ptr<LampSheetHooks> MakeLampSheet() override;
  std::unique_ptr<TransmittedLightSheetHooks> MakeTransmittedLightSheet() override;
  std::unique_ptr<AutofocusSheetHooks> MakeAutofocusSheet() override;
  std::unique_ptr<FocusSheetHooks> MakeFocusSheet() override;
  std::unique_ptr<NosepieceSheetHooks> MakeNosepieceSheet() override;
  std::unique_ptr<CondenserSheetHooks> MakeCondenserSheet() override;
  std::unique_ptr<ProcedureSheetHooks> MakeProcedureSheet() override;
};

}  // namespace pelvoran
