// Component sheets and dialogs without pages, for the shell's tests and as
// the base of the program's sheet factory (which replaces every one): each
// takes its caption in its set-up (with " - Demo Mode" where the component
// runs without a server) and ignores every refresh.
// The null autofocus sheet does not open the autofocus, so the main dialog
// drops it and disables "AF"; closing the null procedure sheet enables the
// main window again.
#pragma once

#include <memory>

#include "control/shell/sheet_hooks.h"

namespace pelvoran {

// Has no setup page, so IsSetupPageActive is false whatever the sheet's visibility, and the change
// notices have nothing to redraw.
class NullNosepieceSheet : public NosepieceSheetHooks {
 public:
  void InitSheet() override;
  void OnNosepieceChanged() override {}
  void OnImmDryModeChanged(int) override {}
  void ShowIcPrismForObjective() override {}
  bool IsSetupPageActive() const override { return false; }
  void OnSetupNosepieceChanged() override {}
  void OnIcTurretChanged() override {}
};

class NullFocusSheet : public FocusSheetHooks {
 public:
  void InitSheet() override;
  void UpdateThresholdControls() override {}
  void UpdatePosition(int) override {}
  // True tells the caller that no read failed, although none is made; false is the interface's
  // answer for a failed read.
  bool LoadStepWidth() override { return true; }
  void ApplyStepWidth() override {}
  void RefreshAll() override {}
};

// Only the caption needs the stage component; there is no map window whose position could be
// updated.
class NullStageSheet : public StageSheetHooks {
 public:
  void InitSheet() override;
  void UpdateMapPosition() override {}
};

// The caption is set in SetPagePointers because LampSheetHooks has no InitSheet. OnProgramClosing
// needs no override, since the interface already gives it an empty body.
class NullLampSheet : public LampSheetHooks {
 public:
  void SetPagePointers() override;
  void OnLampChanged() override {}
};

class NullTransmittedLightSheet : public TransmittedLightSheetHooks {
 public:
  void InitSheet() override;
  void OnTrdChanged(int) override {}
};

class NullFluorescenceSheet : public FluorescenceSheetHooks {
 public:
  void InitSheet() override;
  void ShowExpertPages(bool) override {}
  void OnFluoChanged(int) override {}
  void OnFluo8Changed(int) override {}
  // Stays false because no details dialog can be opened here, which is also why EndDetailsDialog
  // has nothing to end or mark closed.
  bool IsDetailsDialogOpen() const override { return false; }
  void EndDetailsDialog() override {}
};

class NullTubeSheet : public TubeSheetHooks {
 public:
  void InitSheet() override;
  void ShowExpertPages(bool) override {}
  void RemoveExitPages(int) override {}
  // False keeps to the interface's meaning of the result: no page was refreshed.
  bool RefreshFromHardware() override { return false; }
};

// Sets no caption, unlike the other sheets: SetPagePointers is empty, so the title keeps the empty
// default of the ComponentSheet constructor.
class NullAutofocusSheet : public AutofocusSheetHooks {
 public:
  int OpenAutofocus() override { return 0; }
  void CloseAutofocus() override {}
  void SetPagePointers() override {}
  int IsExtendedAutofocus() const override { return 0; }
  int IsTriggerAutofocus() const override { return 0; }
  void ReportAutofocusError(const ErrorRecord&) override {}
  // False says that no autofocus may run, in line with OpenAutofocus, which reports that none was
  // opened.
  bool UpdateAutofocusButtons() override { return false; }
  void BeginAutofocusDisplay() override {}
  void EndAutofocusDisplay(int) override {}
  bool IsSetupPageActive() const override { return false; }
  void ShowRangesForObjective() override {}
};

// Implements two interfaces at once: the set-up calls come from CondenserSheetHooks, while
// IsActivePage and UpdateComponent come from qzproc::CondenserPages. A new pure virtual in either
// one has to be answered here too, or the factory can no longer make the sheet.
class NullCondenserSheet : public CondenserSheetHooks {
 public:
  // The pointer is not kept, so this sheet puts no demand on how long the settings live.
  void SetCondenserSettings(qzproc::CondenserSettings*) override {}
  void SetupSheet() override;
  bool IsActivePage(int) const override { return false; }
  void UpdateComponent(int) override {}
};

// Also answers qzproc::ProcedurePages. With no page and no tab ever active, both queries are false
// and the update calls have no target. OnClose is the one override besides SetupSheet that does
// any work.
class NullProcedureSheet : public ProcedureSheetHooks {
 public:
  void SetEngine(qzproc::ProcedureEngine*) override {}
  void SetupSheet() override;
  bool IsActivePage(int) const override { return false; }
  bool IsActiveTab(int) const override { return false; }
  // No timer is started, so StopRefreshTimer may be called at any time, in any number, without a
  // matching start.
  void StartRefreshTimer() override {}
  void StopRefreshTimer() override {}
  void UpdateComponent(int) override {}
  void UpdateTab(int) override {}

 protected:
  // The main dialog disabled its window while the sheet is shown.
  void OnClose() override;
};

class NullInformationDialog : public InformationDialogHooks {
 public:
  // The title goes through the constructor because ModelessDialog has no setter for it. It is a
  // literal, so it does not depend on the links, which are still empty at this point.
  NullInformationDialog() : InformationDialogHooks("Information") {}
  void InitList() override {}
  void UpdateValues() override {}
  void UpdateTubeAndExits() override {}
};

class NullTubeOpticDialog : public TubeOpticDialogHooks {
 public:
  NullTubeOpticDialog() : TubeOpticDialogHooks("Tube optic") {}
  void LoadPositions() override {}
  void RefreshFromHardware() override {}
};

// The identity wrapper: WithoutWindow<NullFocusSheet> is NullFocusSheet itself, so the default
// factory makes the plain classes.
template <class T>
using WithoutWindow = T;

// Makes every sheet and dialog one without pages, each wrapped by
// SheetWindow or DialogWindow (which add a window); NullSheetFactory adds
// none.
template <template <class> class SheetWindow = WithoutWindow, template <class> class DialogWindow = WithoutWindow>
class StandInSheetFactory : public SheetFactory {
 public:
  std::unique_ptr<FluorescenceSheetHooks> MakeFluorescenceSheet() override {
    // A wrapper must be default-constructible, as make_unique passes no arguments, and must derive
    // from the class it wraps so that the pointer converts to the hook interface. The new sheet
    // has empty links; the caller sets them before set-up.
    return std::make_unique<SheetWindow<NullFluorescenceSheet>>();
  }
  std::unique_ptr<NosepieceSheetHooks> MakeNosepieceSheet() override {
    return std::make_unique<SheetWindow<NullNosepieceSheet>>();
  }
  std::unique_ptr<StageSheetHooks> MakeStageSheet() override { return std::make_unique<SheetWindow<NullStageSheet>>(); }
  std::unique_ptr<TubeOpticDialogHooks> MakeTubeOpticDialog() override {
    // Dialogs take the second wrapper because their state is a ModelessWindow, whereas a sheet's
    // is a PropertySheetModel.
    return std::make_unique<DialogWindow<NullTubeOpticDialog>>();
  }
  std::unique_ptr<LampSheetHooks> MakeLampSheet() override { return std::make_unique<SheetWindow<NullLampSheet>>(); }
  std::unique_ptr<TransmittedLightSheetHooks> MakeTransmittedLightSheet() override {
    return std::make_unique<SheetWindow<NullTransmittedLightSheet>>();
  }
  std::unique_ptr<CondenserSheetHooks> MakeCondenserSheet() override {
    return std::make_unique<SheetWindow<NullCondenserSheet>>();
  }
  std::unique_ptr<ProcedureSheetHooks> MakeProcedureSheet() override {
    return std::make_unique<SheetWindow<NullProcedureSheet>>();
  }
  std::unique_ptr<FocusSheetHooks> MakeFocusSheet() override { return std::make_unique<SheetWindow<NullFocusSheet>>(); }
  std::unique_ptr<TubeSheetHooks> MakeTubeSheet() override { return std::make_unique<SheetWindow<NullTubeSheet>>(); }
  std::unique_ptr<AutofocusSheetHooks> MakeAutofocusSheet() override {
    return std::make_unique<SheetWindow<NullAutofocusSheet>>();
  }
  std::unique_ptr<InformationDialogHooks> MakeInformationDialog() override {
    return std::make_unique<DialogWindow<NullInformationDialog>>();
  }
};

using NullSheetFactory = StandInSheetFactory<>;

}  // namespace pelvoran
