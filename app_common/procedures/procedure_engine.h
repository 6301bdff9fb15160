// CUJO2VerfahrensUmschaltung: the contrast-method change-over engine of the
// inverted stand UJO2. It holds, per objective (nosepiece hole 1..6) and
// method (TLContrastMethod 1..4), which methods are allowed and preferred and
// where condenser disc, aperture, polariser, IC disc, filter cube and lamp
// stand; it reads that table from the stand, programs every change back into
// it through its direct remote link, switches methods, and saves and loads
// the table as procedure files (*.ver).
//
// The control program and the setup wizard build the same engine and differ
// only in their ProcedureEnginePolicy. An engine without links is a plain
// data container (the pages keep such copies for CopyFrom / DiffersFrom).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app_common/procedures/aperture_range.h"
#include "app_common/procedures/contrast_methods.h"
#include "app_common/procedures/direct_remote.h"
#include "app_common/procedures/file_dialogs.h"
#include "app_common/procedures/procedure_policy.h"
#include "app_common/procedures/ujo2_owner.h"
#include "app_common/ui/services.h"

namespace qz {

// One method of one objective.
struct MethodData {
  bool allowed = false;
  bool preferred = false;
  std::int32_t lampValue = 9000;
  std::string condensorHead = "R1 (DRY)";
  std::string condensorDiscDescription = "??";
  std::int32_t condensorDiscHole = 4;
  std::int32_t apertureValue = 20;  // percent
  std::int32_t polarisator = 0;     // 0 out, 1 in
  std::string icDiscDescription = "??";
  std::int32_t icDiscHole = 2;
  std::int32_t icDiscFinePos = 0;
  std::string filterCubeDescription = "??";
  std::int32_t filterCubeHole = 3;

  bool operator==(const MethodData&) const = default;
};

// One objective: its name, hole number and the records of methods 0..4.
struct ProcedureData {
  std::string description = "??";
  std::int32_t objectiveNumber = 0;
  std::array<MethodData, kMethodCount + 1> methods;

  bool operator==(const ProcedureData&) const = default;
};

// The items of an objective's row of the stand's method table: each carries
// the values of all four methods.
enum class TableItem {
  kAllowedMethods,
  kAperture,
  kCondensorHole,
  kPolarisator,
  kICDiscHole,
  kICDiscFine,
  kFilterCube,
  kLamp,
};
inline constexpr int kTableItemCount = 8;

// What the engine shows to the user.
struct ProcedureEngineUi {
  qzui::MessageBoxes* messages = nullptr;
  qzui::WaitCursor* waitCursor = nullptr;
  qzui::Clock* clock = nullptr;
  FileDialogs* fileDialogs = nullptr;
};

class CUJO2VerfahrensUmschaltung {
 public:
  CUJO2VerfahrensUmschaltung();
  // An engine whose direct remote link keeps its trace file elsewhere.
  explicit CUJO2VerfahrensUmschaltung(std::string traceFilePath);
  virtual ~CUJO2VerfahrensUmschaltung() = default;
  CUJO2VerfahrensUmschaltung(const CUJO2VerfahrensUmschaltung&) = delete;
  CUJO2VerfahrensUmschaltung& operator=(const CUJO2VerfahrensUmschaltung&) = delete;

  // ---- set-up
  void ResetToDefaults();
  void SetDirectRemoteMode(bool on) { directRemote_ = on; }
  // Links the engine and its direct remote link to the program's objects
  // (none owned).
  void SetLinks(Ujo2Owner* owner, ProcedureEnginePolicy* policy, const ProcedureEngineUi& ui);
  CUJO2DirectRemote& DirectRemote() { return link_; }
  // The file dialogs of the sheet that shows the engine (not owned).
  void SetFileDialogs(FileDialogs* dialogs) { ui_.fileDialogs = dialogs; }

  // ---- data (ob 1..6 and m 1..4 carry meaning; 0 exists; other indexes
  // read defaults and are not stored)
  int GetObjectiveNumber(int ob) const;
  std::string GetObjectiveDescription(int ob) const;
  bool IsMethodAllowed(int ob, int m) const;
  void SetMethodAllowed(int ob, int m, bool flag);
  bool IsMethodSelected(int ob, int m) const;
  void SetMethodSelected(int ob, int m, bool flag);
  void SetAllowedMethods(int ob, bool bf, bool ph, bool df, bool ic);   // the stand's order
  void SetSelectedMethods(int ob, bool bf, bool ph, bool df, bool ic);  // the stand's order
  int GetLampValue(int ob, int m) const;
  void SetLampValue(int ob, int m, int value);
  std::string GetCondensorHead(int ob, int m) const;
  void SetCondensorHead(int ob, int m, const std::string& text);
  std::string GetCondensorDiscDescription(int ob, int m) const;
  int GetCondensorDiscHole(int ob, int m) const;
  int GetApertureValue(int ob, int m) const;
  int GetPolarisator(int ob, int m) const;  // the low byte
  // Hole outside 1..6 stores 1, aperture outside 0..100 stores 50, the
  // polariser's low byte is stored.
  void SetCondensorData(int ob, int m, const std::string& description, int hole, int aperture, int polarisator);
  int GetICDiscHole(int ob, int m) const;      // clamped to 1..4
  int GetICDiscFinePos(int ob, int m) const;   // clamped to -40..40
  std::string GetICDiscDescription(int ob, int m) const;
  void SetICDisc(int ob, int m, int hole, const std::string& description, int fine);  // hole outside 1..4 stores 1
  int GetFilterCubeHole(int ob, int m) const;  // clamped to 1..4
  std::string GetFilterCubeDescription(int ob, int m) const;
  void SetFilterCube(int ob, int m, int hole, const std::string& description);  // hole outside 1..4 stores 1
  // The basic settings of method m (1..4) of objective ob when the method is
  // switched on: brightfield gets condenser hole 1 "BF", polariser out and
  // IC hole 4; darkfield and phase contrast aperture 100 and polariser out;
  // interference contrast polariser in; each is allowed. Other fields, the
  // brightfield aperture among them, keep their values; nothing is sent.
  void SetBasisSettings(int ob, int m);

  // Position names; an index outside the range reads entry 1.
  std::string GetCondensorDiscName(int hole) const;  // 1..6
  std::string GetICDiscName(int hole) const;         // 1..4
  std::string GetFilterCubeName(int pos) const;      // 1..4
  std::string GetObjectiveName(int ob) const;        // 1..6
  std::string GetObjectiveNameAt(int ob) const;      // entry ob as it is
  int FindObjective(const std::string& name) const;  // first hole 1..6 of that name, else -1

  int GetSelectedObjective() const { return selectedObjective_; }
  void SetSelectedObjective(int ob) { selectedObjective_ = ob; }
  int GetSelectedMethod() const { return selectedMethod_; }
  void SetSelectedMethod(int m) { selectedMethod_ = m; }
  bool FirstLoading() const { return firstLoading_; }
  void SetFirstLoading(bool flag) { firstLoading_ = flag; }
  void SetDataLoaded(bool flag) { dataLoaded_ = flag; }
  bool IsDataLoaded() const { return dataLoaded_; }
  void SetObjectiveComboFocus(bool flag) { objectiveComboFocus_ = flag; }
  void SetComeFromPP2(bool flag) { comeFromPP2_ = flag; }
  void SetDialogVisible(bool flag) { dialogVisible_ = flag; }

  // Copies the procedure data (names, selected objective, records) through
  // the clamping getters; DiffersFrom compares the same items.
  void CopyFrom(const CUJO2VerfahrensUmschaltung& other);
  bool DiffersFrom(const CUJO2VerfahrensUmschaltung& other) const;

  // Whether the item of objective ob may be written: read whole by the last
  // load, or taken from a procedure file or the wizard's defaults since (an
  // engine that never loaded holds values of its own). A table write of an
  // item the load could not read is not sent: it would carry values of the
  // other methods that are not the stand's.
  bool IsTableItemRead(int ob, TableItem item) const;

  // ---- synchronisation with the stand
  // The first token of key component in section "Configuration" of the
  // logical configuration file is server.
  static bool IsServerConfigured(KyrApi& kyr, const char* component, const char* server);
  bool IsTurretDemoMode();
  void SendStandCommand(const std::string& command);
  void LoadFromMicroscopeOneTime();
  void ReadComponentNames();
  void ReadCondensorNames();
  void ReadICDiscNames();
  void ReadObjectiveList();
  void ReadFilterCubeNames();
  void MicSetCapability(int ob, int m, int flag);
  int MicGetMethod();
  // Switches the stand to method m: through the direct remote link in
  // direct-remote mode, else with KyrSetCurrentTLMethod and the method's bit.
  void MicSetMethod(int m);
  int MicGetObjective();
  int MicGetICDiscHole();
  int MicGetICDiscFinePos();
  int MicGetFilterCubeHole();
  int MicGetActualMethod();
  int MicGetPreferredMethod(int ob);
  void MicResetPreferredObjective(int ob);
  void MicResetAllPreferredMethods();
  void MicSetDialogActive(bool active);
  void MicSetManualControl(int on);
  // Told (false) before the stand's manual controls are switched off and
  // (true) after they are switched on again, so that a program can keep the
  // fact where its next start finds it.
  void SetManualControlNote(std::function<void(bool on)> note) { manualControlNote_ = std::move(note); }
  void MicSetDefaultValues();
  // The setup wizard's reset: MicSetDefaultValues, then every record 0..6
  // gets description "??", its index as objective number and the wizard's
  // default values for methods 1..4 (brightfield allowed, aperture 1 for
  // brightfield and 100 for the others, polariser in and IC hole 4 for
  // interference contrast). The records' reset is not sent to the stand.
  void SetWizardDefaults();
  int MicGetApertureDiaMaxPos();
  int MicGetApertureDiaMinPos();
  static int AperturePositionToValue(int position, int largest);
  void ShowInfoMessage(const std::string& text);
  int AskYesNo(const std::string& text);

  // ---- change-over on the microscope (table writes carry all four
  // methods of the selected objective; the arguments are not used)
  void MicSetCondensorDisc(int hole);
  void MicSetPolarisator(int on);
  void MicSetICDisc(int hole);
  void MicSetICDiscFinePos(int fine);
  void MicSetFilterCube(int hole);
  void MicApertureDiaValue(int position);
  void MicSetLampValue(int value);
  void MicSetObjective(int ob);
  void MicSetPreferredMethod(int ob, int m, bool on);
  static int ApertureValueToPosition(int percent, int largest);
  std::string GetLampVoltageText();
  void Wait(int seconds);
  void SetWaitCursor(int flag);

  // ---- procedure files
  void SaveProcedureToFile(const std::string& path);
  void LoadProcedureFromFile(const std::string& path);
  std::string AskSaveFileName(const std::string& title);
  std::string AskLoadFileName(const std::string& title);

 private:
  // The items CopyFrom copies and DiffersFrom compares, read through the
  // clamping getters.
  struct Snapshot {
    std::array<std::string, 5> icDiscNames;
    std::array<std::string, 7> condensorDiscNames;
    std::array<std::string, 5> filterCubeNames;
    std::array<std::string, kObjectiveCount + 1> objectiveNames;
    int selectedObjective = 0;
    std::array<ProcedureData, kObjectiveCount + 1> records;

    bool operator==(const Snapshot&) const = default;
  };
  Snapshot TakeSnapshot() const;

  const ProcedureData& Record(int ob) const;
  ProcedureData* MutableRecord(int ob);
  const MethodData& Method(int ob, int m) const;
  MethodData* MutableMethod(int ob, int m);

  std::function<void(bool on)> manualControlNote_;
  KyrApi& Kyr() { return owner_->Kyr(); }
  void Report() { owner_->ReportKyrError(); }
  // A failure of a call that served the component (type id module).
  void Report(std::int32_t module) { owner_->ReportKyrErrorOf(module); }
  // Runs work with the stand in acknowledge mode 1 and restores the mode.
  // (the bracket's failures shown as the component's, type id module)
  void WithAckMode(const std::function<void()>& work, std::int32_t module);
  // A method-table write of the selected objective with the values of its
  // four methods.
  using TableWrite = std::string (CUJO2DirectRemote::*)(int, int, int, int, int);
  using MethodGetter = int (CUJO2VerfahrensUmschaltung::*)(int, int) const;
  void WriteTableItem(TableItem item, TableWrite write, MethodGetter get);
  // False, and the user told once per load and objective, when the item of
  // ob was not read.
  bool TableItemWritable(int ob, TableItem item);
  void MarkTableRead(int ob, TableItem item, bool read);
  void MarkAllTableItems(bool read);
  bool ICTurretWithServer();
  int DataSet() { return IsTurretDemoMode() ? 1 : 2; }
  // The four values of a key, indexed by method; nullopt when the read failed.
  std::optional<std::array<int, kMethodCount + 1>> ReadMethodValues(int ob, int dataSet, const char* key);
  bool ReadLampValues(int ob, int dataSet, int lower, int upper);
  std::optional<int> ReadFilterCubeHole();
  std::optional<int> ReadICDiscFinePos();
  void ProgramStandTable(int ob, std::optional<std::pair<int, int>>& lampLimits);
  int FileLampToStand(int value, std::optional<std::pair<int, int>>& lampLimits);
  std::pair<int, int> LampLimits();

  std::array<ProcedureData, kObjectiveCount + 1> records_;
  // Per objective, a bit per TableItem: read.
  std::array<unsigned, kObjectiveCount + 1> tableRead_{};
  // Per objective: the user was told since the last load that a write was
  // not sent.
  std::array<bool, kObjectiveCount + 1> toldNotWritten_{};
  std::array<std::string, 7> condensorDiscNames_;
  std::array<std::string, 5> icDiscNames_;
  std::array<std::string, 5> filterCubeNames_;
  std::array<std::string, 8> objectiveNames_;
  int selectedObjective_ = 3;
  int selectedMethod_ = kMethodBF;
  bool directRemote_ = false;
  Ujo2Owner* owner_ = nullptr;
  ProcedureEnginePolicy* policy_ = nullptr;
  ProcedureEngineUi ui_;
  bool firstLoading_ = true;
  int objectiveListCounter_ = 0;
  bool dataLoaded_ = false;
  bool objectiveComboFocus_ = false;
  CUJO2DirectRemote link_;
  bool comeFromPP2_ = false;
  bool dialogVisible_ = false;
  ApertureRange apertureRange_;
  bool waitCursorShown_ = false;
};

}  // namespace qz
