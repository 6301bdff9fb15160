// The program's sheet factory: every component sheet and dialog with its
// window.
#pragma once

#include "control/qt/control_windows.h"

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
  std::unique_ptr<TubeOpticDialogHooks> MakeTubeOpticDialog() override;
  std::unique_ptr<InformationDialogHooks> MakeInformationDialog() override;
  std::unique_ptr<TubeSheetHooks> MakeTubeSheet() override;
  std::unique_ptr<FluorescenceSheetHooks> MakeFluorescenceSheet() override;
};

}  // namespace pelvoran
