// CStand: the setup wizard's model of the connected stand. It opens the
// logical microscope, takes its handle and one handle per configured
// component, derives the stand type code from the stand's name, builds the
// lists the pages choose from, keeps the user settings and the autofocus
// operational data, and owns one model per component. Every library failure
// is reported through ReportKyrError (StandBase), and the sequence goes on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/kyr_api/line_watch.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/services.h"
#include "wizard/drive_models.h"
#include "wizard/fluorescence_model.h"
#include "wizard/nosepiece_model.h"
#include "wizard/stand_base.h"
#include "wizard/tube_model.h"
#include "wizard/write_journal.h"

namespace sundrell {

// What the stand model uses of the wizard's main dialog.
class WizardMainDialog {
 public:
  virtual ~WizardMainDialog() = default;
  virtual bool IsVisible() const = 0;
  // The status text and, for a percentage of 0 or more, the progress bar.
  virtual void ShowProgress(const std::string& text, int percent) = 0;
  virtual void SetMicroscopeText(const std::string& text) = 0;
  // Ends the wizard by closing its main window.
  virtual void CloseMainWindow() = 0;
};

// The change flags the pages set when they wrote to the stand.
inline constexpr int kChangedUserSettings = 0;
inline constexpr int kChangedObjectives = 1;
inline constexpr int kChangedFocusThresholds = 2;
inline constexpr int kChangedFilterCubes = 3;
inline constexpr int kChangedTubeExits = 6;
inline constexpr int kChangedIcTurret = 8;
inline constexpr int kChangeFlagCount = 9;

// A component's data file as the run found it.
struct KeptDataFile {
  std::string slot;  // component slot, e.g. "Tube"
  std::string path;  // the file's path on disk
  std::string bytes;
};

// The three user settings: Z-drive button side, nosepiece button side,
// hand-wheel direction.
using UserSettings = std::array<int, 3>;
inline constexpr UserSettings kUnreadUserSettings{-1, -1, -1};

class CStand : public StandBase {
 public:
  CStand(qz::KyrApi& kyr, qzui::Services& ui);

  // Opens the logical microscope and loads the whole model; FALSE (after
  // closing the main window) when the microscope cannot be opened. The
  // first load keeps the kit's data files and the values as loaded for a
  // restore; a later one (after the factory reset) keeps those of the first.
  bool Init();
  void Close();
  // True when the stand took them.
  // Writes the settings when they are one of the stand's codes; settings
  // not read and not chosen whole are not written (true).
  bool SaveUserSettings();
  static bool IsUserSettingsCode(const UserSettings& settings);
  // Fills the combo from the list file's section listName, "Undefined"
  // first; the index to select, or -1 when currentValue was neither found
  // nor an undefined word.
  int FillComboFromListFile(const std::string& listName, const std::string& currentValue, qzui::ControlView& view,
                            qzui::ControlId combo);
  bool ReadAutofocusOperData();
  bool WriteAutofocusOperData();
  // Writes the kept bytes back to the data file of slot where it no longer
  // holds them; a file that cannot be written is reported under module's
  // caption. False when that happened.
  bool PutBackDataFile(const char* slot, std::int32_t module);
  // Every kept data file, as PutBackDataFile.
  bool PutBackDataFiles();
  // The journal of the program's writes (null where a test goes without).
  void SetWriteJournal(StandWriteJournal* journal) { writeJournal = journal; }
  // The program's watch of the line behind every call (null where a test
  // goes without).
  void SetLineWatch(const qz::LineWatchKyrApi* watch) { lineWatch = watch; }
  // Something of the stand or the kit was written since the model opened
  // (a page's group flag, a noted write, the factory reset).
  bool HasRestorableChanges() const;
  // The stored data of the stand's units reset to the factory's: what the
  // first load read of them is to be written back by a restore.
  void NoteFactoryReset(bool focus, bool nosepiece, bool fluorescence);
  // The text of string id and the percentage, to the main dialog while it is
  // shown.
  void ShowProgress(std::int32_t stringId, int percent);
  void SetMainDialog(WizardMainDialog* dialog) { mainDialog = dialog; }
  // The program's maker of the nosepiece's change-objective prompt.
  void SetChangeObjectivePromptFactory(std::function<std::unique_ptr<ChangeObjectivePrompt>()> factory) {
    turret.SetPromptFactory(std::move(factory));
  }

  // The stand type code of a stand name (0 when nothing matches).
  static int StandTypeCode(const std::string& standName, const std::function<std::string()>& firmware);

  // StandBase
  int NosepieceHardwareMode() const override { return turret.hardwareMode; }
  bool LineLostFirstOfEpisode() override { return writeJournal == nullptr || writeJournal->NoteLineLost(); }
  bool LastFailureWasMissedReply() const override {
    return lineWatch != nullptr && lineWatch->LastFailureWasLineFault() && !lineWatch->LastFailureWasSilence();
  }
  std::size_t NotedWrites() const override { return writeJournal != nullptr ? writeJournal->NotedCount() : 0; }
  void ForgetWritesSince(std::size_t mark) override {
    if (writeJournal != nullptr) writeJournal->UndoSince(mark);
  }

  std::string micFolder;
  std::string listFile;
  int firstLoad = 1;
  int extendedAutofocus = 0;
  // The sides of the Z-drive and nosepiece buttons and the hand-wheel's
  // direction; kUnreadUserSettings when the stand's could not be read.
  UserSettings userSettings{};
  UserSettings loadedUserSettings{};
  std::vector<std::string> orviaFilterNames;
  std::vector<std::string> focusStepNames;
  std::vector<std::string> dipDepthNames;
  std::string afSystemType = "-1";
  std::string afDigitizerNumber = "-1";
  std::string afVideoFormat = "-1";
  CTurret turret;
  CFDrive fDrive;
  CFluoModule fluoModule;
  CLamp lamp;
  CTop top;
  CTube tube;
  CStage stage;
  CICTurret icTurret;
  std::array<int, kChangeFlagCount> changeFlags{};
  // The data files the restore puts back, read before the components load.
  std::vector<KeptDataFile> keptDataFiles;
  StandWriteJournal* writeJournal = nullptr;
  const qz::LineWatchKyrApi* lineWatch = nullptr;
  bool factoryReset = false;
  bool autofocusWritten = false;
  bool autofocusWriteFailed = false;  // the last write of the autofocus settings
  WizardMainDialog* mainDialog = nullptr;

 private:
  void BuildPaths();
  bool OpenMicroscope();
  void CloseAfterFailedOpen();
  void DetermineStandType();
  void BuildLists();
  void BuildFocusStepNames();
  void BuildMagnificationList();
  void LoadOrviaFilterNames();
  void LoadUserSettings();
  void LoadComponents();
  void KeepDataFiles();
  void ReportTooLargeFile(const std::string& path, std::int32_t module);
  // The values as loaded by the first load, put back over a later load's.
  struct FirstLoad {
    UserSettings userSettings{};
    int lowerThreshold = 0;
    int upperThreshold = 0;
    bool lowerRead = false;
    bool upperRead = false;
    std::array<CObjective, kMaxNosepiecePositions> objectives;
    std::array<CFiltercube, kMaxFilterCubes> cubes;
    std::vector<std::uint16_t> icCodes;
    std::vector<bool> icCodesRead;
  };
  FirstLoad TakeFirstLoad() const;
  void KeepFirstLoad(const FirstLoad& first);
  // The component handles, in slot order (the microscope's first).
  std::array<void*, 12> Handles() const;
  void PrepareNosepiece();
  // The path of the autofocus server's data file; empty when there is none.
  std::string AutofocusDataFile();
  template <class Handle>
  Handle* ComponentHandle(const char* slot);
};

}  // namespace sundrell
