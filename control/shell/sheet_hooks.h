// The sheet pattern of the control program. Every component sheet is one
// modeless property sheet (ComponentSheet) that the main dialog builds at
// start-up when the stand has the component, hands its links before the
// window is made, creates hidden, shows and hides with the component's
// button, and polls through the refresh entries of the sheet's hook
// interface. Closing a sheet is leaving its page: every way the user
// leaves it (its close box or Escape, its button, the program's end) leaves
// the page shown as a page switch does, then only hides the sheet and
// clears the main dialog's shown flag. The Information and tube optic
// dialogs follow the same pattern as modeless dialogs (ModelessDialog).
//
// A sheet object lives until the main dialog ends: a sheet the main dialog
// drops (at shutdown, or the nosepiece sheet when the nosepiece is
// exchanged) is hidden and kept, so that a page whose call led there can
// still return. A sheet's destructor must not call the logical microscope:
// it runs after the microscope is closed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/procedures/procedure_services.h"
#include "app_common/ui/property_sheet_model.h"
#include "control/shell/modeless_window.h"

namespace pelvoran {

class CMICINIdata;
class CMicSession;
class CStandSetupData;
class CTest1Dlg;

// What the main dialog hands to a sheet before its window is made; the
// sheet owns none of it.
struct SheetLinks {
  CMICINIdata* userSettings = nullptr;
  CMicSession* session = nullptr;
  CStandSetupData* setupData = nullptr;  // null for the stage and lamp sheets
  CTest1Dlg* mainDialog = nullptr;
};

// Links and the owner's close notice, shared by sheets and dialogs.
class LinkedWindow {
 public:
  virtual ~LinkedWindow() = default;
  void SetLinks(const SheetLinks& links) { links_ = links; }
  const SheetLinks& links() const { return links_; }
  // The main dialog's handler of the close box (clears its shown flag).
  void SetOwnerCloseHandler(std::function<void()> handler) { ownerClose_ = std::move(handler); }
  // title, or title + " - " + "Demo Mode" for hardware mode 0 (no server).
  std::string TitleForHardwareMode(const std::string& title, int hardwareMode) const;

 protected:
  // The close box hid the window: tells the owner. A window that does more
  // on closing overrides it and calls the base.
  virtual void OnClose();

 private:
  SheetLinks links_;
  std::function<void()> ownerClose_;
};

// The one base of the component sheets: a property sheet made hidden
// without a parent.
class ComponentSheet : public LinkedWindow {
 public:
  explicit ComponentSheet(std::string title = {});
  ~ComponentSheet() override;
  ComponentSheet(const ComponentSheet&) = delete;
  ComponentSheet& operator=(const ComponentSheet&) = delete;

  qzui::PropertySheetModel& sheet() { return sheet_; }
  const qzui::PropertySheetModel& sheet() const { return sheet_; }

  // Makes the window, hidden (and centred by the window side).
  virtual void Create() { sheet_.Create(); }
  virtual void Show() { sheet_.Show(); }
  // Shows and restores a minimised window.
  virtual void ShowNormal() { Show(); }
  virtual void Hide() { sheet_.Hide(); }
  bool IsVisible() const { return sheet_.IsVisible(); }
  bool IsCreated() const { return sheet_.IsCreated(); }
  // The user leaves the shown sheet (its button, the program's end) as its
  // close box does: the page is left (what it writes on leaving is written,
  // what it asks is asked), then the sheet hides and OnClose runs. False
  // when the page kept the sheet shown.
  bool CloseSheet() { return !sheet_.IsVisible() || sheet_.Close(); }

 protected:
  // What the close box asks first: the page shown is left as on a page
  // switch (false when it stays). A sheet whose closing does its pages'
  // work itself overrides it.
  virtual bool LeavePages() { return sheet_.LeaveActivePage(); }
  // Adds a page; the window side overrides it to give the page its widget.
  virtual void AddSheetPage(qzui::PropertyPage* page, const std::string& caption) { sheet_.AddPage(page, caption); }

 private:
  qzui::PropertySheetModel sheet_;
};

// A modeless dialog of the main dialog (Information, tube optic).
class ModelessDialog : public LinkedWindow {
 public:
  explicit ModelessDialog(std::string title = {}) : title_(std::move(title)) {}
  ModelessWindow& window() { return window_; }
  const std::string& title() const { return title_; }

  virtual void Create() { window_.Create(); }
  virtual void Show() { window_.Show(); }
  virtual void Hide() { window_.Hide(); }
  bool IsVisible() const { return window_.IsVisible(); }
  bool HasWindow() const { return window_.HasWindow(); }
  // The close box (the window side calls it): hides, then OnClose.
  void Close();

 private:
  std::string title_;
  ModelessWindow window_;
};

// ---- Hook interfaces: what the main dialog calls on each sheet ------------

class NosepieceSheetHooks : public ComponentSheet {
 public:
  using ComponentSheet::ComponentSheet;
  virtual void InitSheet() = 0;
  // Control page.
  virtual void OnNosepieceChanged() = 0;
  virtual void OnImmDryModeChanged(int code) = 0;
  virtual void ShowIcPrismForObjective() = 0;
  // Objective setup page.
  virtual bool IsSetupPageActive() const = 0;
  virtual void OnSetupNosepieceChanged() = 0;
  // IC prism page.
  virtual void OnIcTurretChanged() = 0;
};

class FocusSheetHooks : public ComponentSheet {
 public:
  using ComponentSheet::ComponentSheet;
  virtual void InitSheet() = 0;
  // Control page.
  virtual void UpdateThresholdControls() = 0;
  virtual void UpdatePosition(int mode) = 0;
  // Shows the step width the stand or the objective holds; false when a
  // read of it failed (the page keeps the one it showed).
  virtual bool LoadStepWidth() = 0;
  virtual void ApplyStepWidth() = 0;
  virtual void RefreshAll() = 0;
};

class StageSheetHooks : public ComponentSheet {
 public:
  using ComponentSheet::ComponentSheet;
  virtual void InitSheet() = 0;
  // The map window's position update.
  virtual void UpdateMapPosition() = 0;
};

class LampSheetHooks : public ComponentSheet {
 public:
  using ComponentSheet::ComponentSheet;
  virtual void SetPagePointers() = 0;
  virtual void OnLampChanged() = 0;
  // The program is about to close the microscope.
  virtual void OnProgramClosing() {}
};

class TransmittedLightSheetHooks : public ComponentSheet {
 public:
  using ComponentSheet::ComponentSheet;
  virtual void InitSheet() = 0;
  // Codes: 1 aperture, 2 field diaphragm, 3 top lens, 4 objective change.
  virtual void OnTrdChanged(int code) = 0;
};

class FluorescenceSheetHooks : public ComponentSheet {
 public:
  using ComponentSheet::ComponentSheet;
  virtual void InitSheet() = 0;
  virtual void ShowExpertPages(bool show) = 0;
  // The 4-position and the 8-position control page.
  virtual void OnFluoChanged(int code) = 0;
  virtual void OnFluo8Changed(int code) = 0;
  // The control page's filter-cube details dialog.
  virtual bool IsDetailsDialogOpen() const = 0;
  virtual void EndDetailsDialog() = 0;  // ends it with OK and marks it closed
};

class TubeSheetHooks : public ComponentSheet {
 public:
  using ComponentSheet::ComponentSheet;
  virtual void InitSheet() = 0;
  virtual void ShowExpertPages(bool show) = 0;
  virtual void RemoveExitPages(int kind) = 0;
  // True when the pages were refreshed.
  virtual bool RefreshFromHardware() = 0;
};

class AutofocusSheetHooks : public ComponentSheet {
 public:
  using ComponentSheet::ComponentSheet;
  // 1 when the autofocus opened; the main dialog keeps the sheet only then.
  virtual int OpenAutofocus() = 0;
  virtual void CloseAutofocus() = 0;
  virtual void SetPagePointers() = 0;
  virtual int IsExtendedAutofocus() const = 0;
  virtual int IsTriggerAutofocus() const = 0;
  virtual void ReportAutofocusError(const ErrorRecord& record) = 0;
  // Control page: true when an autofocus may run.
  virtual bool UpdateAutofocusButtons() = 0;
  virtual void BeginAutofocusDisplay() = 0;
  virtual void EndAutofocusDisplay(int result) = 0;
  // Setup page.
  virtual bool IsSetupPageActive() const = 0;
  virtual void ShowRangesForObjective() = 0;
};

// The inverted research stand's condenser sheet; its pages answer the
// timer through qzproc::CondenserPages.
class CondenserSheetHooks : public ComponentSheet, public qzproc::CondenserPages {
 public:
  using ComponentSheet::ComponentSheet;
  virtual void SetCondenserSettings(qzproc::CondenserSettings* settings) = 0;
  virtual void SetupSheet() = 0;
};

// The inverted research stand's procedure change-over sheet.
class ProcedureSheetHooks : public ComponentSheet, public qzproc::ProcedurePages {
 public:
  using ComponentSheet::ComponentSheet;
  virtual void SetEngine(qzproc::ProcedureEngine* engine) = 0;
  virtual void SetupSheet() = 0;
};

class InformationDialogHooks : public ModelessDialog {
 public:
  using ModelessDialog::ModelessDialog;
  virtual void InitList() = 0;
  virtual void UpdateValues() = 0;
  virtual void UpdateTubeAndExits() = 0;
};

class TubeOpticDialogHooks : public ModelessDialog {
 public:
  using ModelessDialog::ModelessDialog;
  virtual void LoadPositions() = 0;
  virtual void RefreshFromHardware() = 0;
};

// Makes the sheets and dialogs (with their windows) when the main dialog
// builds them.
class SheetFactory {
 public:
  virtual ~SheetFactory() = default;
  virtual std::unique_ptr<FluorescenceSheetHooks> MakeFluorescenceSheet() = 0;
  virtual std::unique_ptr<NosepieceSheetHooks> MakeNosepieceSheet() = 0;
  virtual std::unique_ptr<StageSheetHooks> MakeStageSheet() = 0;
  virtual std::unique_ptr<TubeOpticDialogHooks> MakeTubeOpticDialog() = 0;
  virtual std::unique_ptr<LampSheetHooks> MakeLampSheet() = 0;
  virtual std::unique_ptr<TransmittedLightSheetHooks> MakeTransmittedLightSheet() = 0;
  virtual std::unique_ptr<CondenserSheetHooks> MakeCondenserSheet() = 0;
  virtual std::unique_ptr<ProcedureSheetHooks> MakeProcedureSheet() = 0;
  virtual std::unique_ptr<FocusSheetHooks> MakeFocusSheet() = 0;
  virtual std::unique_ptr<TubeSheetHooks> MakeTubeSheet() = 0;
  virtual std::unique_ptr<AutofocusSheetHooks> MakeAutofocusSheet() = 0;
  virtual std::unique_ptr<InformationDialogHooks> MakeInformationDialog() = 0;
};

}  // namespace pelvoran
