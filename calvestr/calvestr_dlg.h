// CCalvestrDlg: the configuration editor's main dialog (template 102) as a
// page model. One row per component of the logical configuration chooses
// the serving device, its port and its mode from what the physical
// configuration offers for the stand; the rows follow the editing rules
// between them, each can be tested through the logical microscope, and
// OK, Setup and a test write the logical configuration in fixed columns.
// Cancel puts back the copy made at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/services.h"
#include "app_common/version/program_version.h"
#include "calvestr/config_text.h"
#include "calvestr/serial_ports.h"
#include "platform/namedmutex.h"

namespace calvestr {

// Control ids of dialog 102 besides the rows.
namespace ctl {
inline constexpr qzui::ControlId kOk = 1;
inline constexpr qzui::ControlId kCancel = 2;
inline constexpr qzui::ControlId kStandList = 101;
inline constexpr qzui::ControlId kInfo = 102;
inline constexpr qzui::ControlId kPicture = 132;
inline constexpr qzui::ControlId kHelp = 142;
inline constexpr qzui::ControlId kStandPortList = 144;
inline constexpr qzui::ControlId kNameHead = 161;
inline constexpr qzui::ControlId kPortHead = 168;
inline constexpr qzui::ControlId kComponentsHead = 182;
inline constexpr qzui::ControlId kConnectHead = 194;
inline constexpr qzui::ControlId kStandHead = 195;
inline constexpr qzui::ControlId kSetup = 197;
inline constexpr qzui::ControlId kLanguageList = 200;
inline constexpr qzui::ControlId kLanguageHead = 201;
inline constexpr qzui::ControlId kComSettings = 210;
inline constexpr qzui::ControlId kComSettingsLabel = 212;
}  // namespace ctl

// The fixed part of a component row: its component, label and controls.
struct ComponentRowSpec {
  const char* name;
  std::int32_t labelText;  // string id; 0 for the hidden Lamp2 row
  qzui::ControlId label;
  qzui::ControlId serverList;
  qzui::ControlId portList;
  qzui::ControlId connectBox;
  qzui::ControlId testButton;
};

// Row indexes, in the order rows are loaded, filled and written.
enum RowIndex {
  kRowLamp1,
  kRowLamp2,
  kRowFocus,
  kRowTurret,
  kRowTurret2,
  kRowStage,
  kRowTube,
  kRowTubeoptic,
  kRowFluomod,
  kRowTrdiamod,
  kRowPhoto,
  kRowICTurret,
  kRowAutofocus,
  kRowCount
};

extern const std::array<ComponentRowSpec, kRowCount> kComponentRows;

// A component row's values. Texts are kept whole (no field is cut).
struct ComponentRow {
  const ComponentRowSpec* spec = nullptr;
  std::string serverKey = kNone;
  std::string port = kNone;  // "None", "COM1".."COM8", "PCBUS1" or the stand's port
  std::string mode = "0";
  std::string deviceName = kNone;
  std::string portKind = "N";  // S own serial port, M the stand's port, P PC bus, N none

  bool HasDevice() const { return deviceName != kNone; }
  void Clear();
};

// Windows the main dialog opens modally.
class CalvestrWindows {
 public:
  virtual ~CalvestrWindows() = default;
  virtual void RunComSettings(const std::string& standName) = 0;
  virtual void RunAbout() = 0;
};

struct CalvestrEnvironment {
  PortProbe* probe = nullptr;                // null: the real serial ports
  // The kit's programs running now on the kit at the root given (their
  // names); empty: none.
  std::function<std::vector<std::string>(const std::string& root)> runningKitPrograms;
  std::string programDirectory;              // file-system directory of the editor
  qzapp::ProgramVersion version;
  std::vector<std::string> languageList;     // the language list's entries
};

enum class DialogEnd { Open, Ok, Cancel };

class CCalvestrDlg {
 public:
  static constexpr qzui::WindowId kDialogId = 102;
  static constexpr const char* kWizardProgram = "sundrell";
  static constexpr const char* kMessageCaption = "Calvestr";

  CCalvestrDlg(qz::KyrApi& kyr, qzui::Services& ui, CalvestrWindows& windows, CalvestrEnvironment environment);
  CCalvestrDlg(const CCalvestrDlg&) = delete;
  CCalvestrDlg& operator=(const CCalvestrDlg&) = delete;

  qzui::ControlView& view() { return view_; }
  const qzui::ControlView& view() const { return view_; }
  const std::string& title() const { return title_; }
  // True when the kit's root or configuration files were not found (the
  // dialog then stays open with empty lists) or another editor edits the
  // kit (the dialog then ends at once).
  bool startupFailed() const { return startupFailed_; }

  // Start-up: texts, paths, lists, the stand and every row, the language,
  // the backup. Returns 1 (the dialog shows even when the paths fail).
  int OnInitDialog();

  void OnOK();
  void OnCancel();
  void OnSetup();
  void OnHelp();

  // Writing the logical configuration; false when the file refused it.
  bool WriteStand();
  bool WriteRow(const ComponentRow& row);
  bool WriteLensEntry();
  void WriteLanguage();

  void FillServerList(ComponentRow& row, const std::string& standName);
  void LoadRow(ComponentRow& row);

  // Editing rules between rows.
  void OnServerChanged(ComponentRow& row);
  void ApplyCompatibilityRules(ComponentRow& row);
  void OnPortChanged(ComponentRow& row);
  void OnConnectClicked(ComponentRow& row);
  void OnStandChanged();
  void OnStandPortChanged();
  void AutoFillRow(ComponentRow& row);

  // Component test.
  bool TestComponent(const std::string& name);
  std::int32_t TestAutofocus();
  // The record's error (fetched when none is given) under the component's
  // title and class; a failed open of a component or of the logical
  // microscope as every program says it (failed_open.h). A port the tested
  // row holds but its port box does not show is said to be so.
  void ReportComponentError(const ErrorRecord* record, bool failedOpen = false,
                            const ComponentRow* tested = nullptr);

  // A port is free when it is available and nobody else holds it: the stand
  // holds its port, a row of port kind "S" its port. `except` is the row
  // being changed (nullptr: the stand is being changed).
  bool PortFree(const std::string& port, const ComponentRow* except) const;
  // Why a row set to Connect! cannot have its port on this PC: the port was
  // not found at start-up, or the stand or another row of port kind "S" set
  // to Connect! holds it (the photo unit and the tube of one QZHO unit
  // share theirs). Rows without Connect!, and those on no port or the PC
  // bus, need none.
  enum class PortTrouble { None, NotFound, HeldByStand, HeldByRow };
  struct PortCheck {
    PortTrouble trouble = PortTrouble::None;
    const ComponentRow* holder = nullptr;  // HeldByRow: the other row
  };
  PortCheck CheckPort(const ComponentRow& row) const;
  bool HasUsablePort(const ComponentRow& row) const { return CheckPort(row).trouble == PortTrouble::None; }
  // Whether the row's port list shows the port the row holds.
  bool ShowsPort(const ComponentRow& row) const;

  DialogEnd ended() const { return ended_; }
  // Called once when the dialog ends.
  std::function<void(DialogEnd)> onEnd;

  ComponentRow& row(int index) { return rows_[static_cast<std::size_t>(index)]; }
  const ComponentRow& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
  const std::string& standName() const { return standName_; }
  const std::string& standKey() const { return standKey_; }
  const std::string& standPort() const { return standPort_; }
  const std::string& language() const { return language_; }
  const std::string& helpFile() const { return helpFile_; }
  const std::string& logicalPath() const { return logical_.path(); }
  const std::string& backupPath() const { return backupPath_; }
  bool backupMade() const { return backupMade_; }
  const SerialPortTable& ports() const { return ports_; }

 private:
  void DeclareControls();
  void SetStaticTexts();
  void OnNotify(const qzui::Notification& n);
  ComponentRow* RowOfControl(qzui::ControlId id);
  // Root and configuration files; a missing one is named in a message.
  bool InitPaths();
  // One editor per kit: the lock on the kit's backup, held while the
  // dialog lives; false when another editor holds it.
  bool TakeKitLock();
  void LoadStand();
  void SelectLanguage();
  void MakeBackup();
  void EnableComSettings();
  // Save! and Setup: false, with the first row named that has no usable
  // port and why, as its row and the stand's port box show it, when the kit
  // would not start with what they write.
  bool EveryConnectedRowHasAPort();
  // The row's label ("Photo Module"), its component name for the hidden row.
  std::string RowName(const ComponentRow& row) const;
  // Writes the stand, every row, the lens entry when asked, each file once,
  // then the language. A file that cannot be written is reported with its
  // path (the language is then left); false then.
  bool WriteAll(bool withLensEntry);
  // Puts the start-up copy back unless the file still holds it; false when
  // it could not.
  bool RestoreBackup();
  // The backup this run made goes again: the one an earlier run left is
  // put back, or none is left.
  void TakeBackupAway();
  void End(DialogEnd how);
  void ShowMessage(std::int32_t textId, qzui::MessageIcon icon);
  // A text with the file's path, with the stop icon.
  void ShowFileError(std::int32_t textId, const std::string& kitPath);
  std::string Text(std::int32_t id) const;

  // Physical entry of the row's component that matches the stand and names
  // the device: its key and port kind; false when there is none.
  bool FindDeviceEntry(const ComponentRow& row, const std::string& deviceName, std::string& serverKey,
                       std::string& portKind) const;
  void SetPortListFixed(const ComponentRow& row, const std::string& port);
  void FillSerialPortList(qzui::ControlId list);
  std::string FirstFreePort(const ComponentRow* except) const;
  void UpdateConnectBox(ComponentRow& row);
  void SetRowToDevice(ComponentRow& row, const std::string& deviceName);
  std::string SelectedText(qzui::ControlId list) const;
  void StartWizard();

  qz::KyrApi& kyr_;
  qzui::Services& ui_;
  CalvestrWindows& windows_;
  CalvestrEnvironment env_;
  qzui::ControlView view_;
  std::array<ComponentRow, kRowCount> rows_;
  SerialPortTable ports_;

  std::string title_;
  std::string root_;
  ProfileFile logical_;
  ProfileFile physical_;
  std::string helpFile_;
  std::string backupPath_;
  bool backupMade_ = false;
  std::optional<std::string> earlierBackup_;  // what an earlier run left at backupPath_
  std::unique_ptr<plat::NamedMutex> kitLock_;
  bool startupFailed_ = false;
  std::string language_ = "ENG";
  std::string standKey_;
  std::string standName_;
  std::string standPort_ = kNone;
  DialogEnd ended_ = DialogEnd::Open;
};

}  // namespace calvestr
