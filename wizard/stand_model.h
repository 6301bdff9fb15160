// CStand: the setup wizard's model of the connected stand. It opens the
// logical microscope, holds its handle and one handle per configured
// component, derives the stand type code from the stand's name, builds the
// lists the pages choose from, keeps the user settings and the autofocus
// operational data, and owns one model per component. Every library failure
// is reported through ReportKyrError, and the sequence goes on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "control_view.h"
#include "drive_models.h"
#include "fluorescence_model.h"
#include "ini.h"
#include "kyr_api.h"
#include "kyr_call.h"
#include "nosepiece_model.h"
#include "services.h"
#include "tube_model.h"
#include "ujo2_owner.h"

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

// Which stands offer a magnification to their objectives.
inline constexpr int kMicroscopeMagnification = 1;
inline constexpr int kStereoMagnification = 2;

struct MagnificationEntry {
  // The text is the magnification without trailing zeros and point;
  // emptyText for a magnification of 0.
  MagnificationEntry(double magnification, int flags, const std::string& emptyText);
  double magnification;
  std::string text;
  int flags;
};

// The change flags the pages set when they wrote to the stand.
inline constexpr int kChangedUserSettings = 0;
inline constexpr int kChangedObjectives = 1;
inline constexpr int kChangedFocusThresholds = 2;
inline constexpr int kChangedFilterCubes = 3;
inline constexpr int kChangedTubeExits = 6;
inline constexpr int kChangedIcTurret = 8;
inline constexpr int kChangeFlagCount = 9;

// The three user settings: Z-drive button side, nosepiece button side,
// hand-wheel direction.
using UserSettings = std::array<int, 3>;

// Component type ids, as error records name them.
inline constexpr std::int32_t kNosepieceModule = 3;
inline constexpr std::int32_t kTubeModule = 6;
inline constexpr std::int32_t kFluorescenceModule = 8;
inline constexpr std::int32_t kIcTurretModule = 12;
inline constexpr std::int32_t kAutofocusModule = 700;

class CStand : public qz::Ujo2Owner {
 public:
  CStand(qz::KyrApi& kyr, qzui::Services& ui);
  CStand(const CStand&) = delete;
  CStand& operator=(const CStand&) = delete;

  // Opens the logical microscope and loads the whole model; FALSE (after
  // closing the main window) when the microscope cannot be opened.
  bool Init();
  void Close();
  // Takes the pending error record and shows it under the module's caption
  // (nothing for error 37). Returns 1.
  int ReportKyrError() override;
  // ReportKyrError when err is set; true when it was.
  bool ReportIfFailed(std::uint32_t err);
  // Calls of the facade, each with its own flag and a failure reported by
  // ReportKyrError right after it.
  qz::KyrCaller& call() { return call_; }
  // Writes the data files a save's batch gathered; one that cannot be
  // written is reported as the library reports a failed write, under the
  // module's caption. True when every file was written.
  bool CommitWrites(plat::ProfileWriteBatch& batch, std::int32_t module);
  void SaveUserSettings();
  // Fills the combo from the list file's section listName, "Undefined"
  // first; the index to select, or -1 when currentValue was neither found
  // nor an undefined word.
  int FillComboFromListFile(const std::string& listName, const std::string& currentValue, qzui::ControlView& view,
                            qzui::ControlId combo);
  bool ReadAutofocusOperData();
  bool WriteAutofocusOperData();
  // The text of string id and the percentage, to the main dialog while it is
  // shown.
  void ShowProgress(std::int32_t stringId, int percent);
  void SetMainDialog(WizardMainDialog* dialog) { mainDialog = dialog; }
  // The program's maker of the nosepiece's change-objective prompt.
  void SetChangeObjectivePromptFactory(std::function<std::unique_ptr<ChangeObjectivePrompt>()> factory) {
    turret.SetPromptFactory(std::move(factory));
  }

  // Stand predicates.
  bool IsHu2Stand() const { return standType == 112; }
  bool IsKev2Stand() const { return standType == 102; }
  bool IsKev2OrHu2Stand() const { return standType == 102 || standType == 112; }
  bool IsKev2OrUjo2Stand() const { return standType == 102 || standType == 302; }
  bool IsGeneration2Stand() const { return standType == 102 || standType == 302 || standType == 112; }
  bool IsMotorizedStand() const;
  bool IsOskaStand() const { return standType == 3 || standType == 6; }
  bool IsMotorizedOrOskaStand() const { return IsMotorizedStand() || IsOskaStand(); }
  bool IsKemOrHuFamilyStand() const { return standType == 2 || standType == 11 || standType == 112; }
  bool IsHuStand() const { return standType == 11; }
  bool IsXjSeriesStand() const { return standType == 500; }
  bool IsPeStand() const { return standType == 20 || standType == 21; }
  bool IsPgyvStand() const { return standType == 91; }
  bool IsPeOrPgyvStand() const { return IsPeStand() || IsPgyvStand(); }
  bool IsUjo2Stand() override { return standType == 302; }
  // Source of the objective data: 2 (the stand) on stand types 1, 6, 11 and
  // motorized stands, else 1 (the data file).
  int ObjectiveDataSource() const;

  // The stand type code of a stand name (0 when nothing matches).
  static int StandTypeCode(const std::string& standName, const std::function<std::string()>& firmware);
  // String id of the error caption of a record's module.
  static std::int32_t ModuleCaptionId(std::int32_t module);

  // The tokens of list at the delimiters, through the utility library's
  // tokenizer.
  std::vector<std::string> SplitNames(const std::string& list, const char* delimiters);

  qz::KyrApi& kyr() { return kyr_; }
  qzui::Services& ui() { return ui_; }
  std::string Text(std::int32_t id) const { return ui_.strings.Text(id); }

  // qz::Ujo2Owner
  qz::KyrApi& Kyr() override { return kyr_; }
  KyrHandle* Stand() override { return micHandle; }
  TurHandle* Turret() override { return turretHandle; }
  TrdHandle* Trdiamod() override { return trdiamodHandle; }
  LmpHandle* Lamp1() override { return lamp1Handle; }
  IctHandle* ICTurret() override { return icTurretHandle; }
  FloHandle* Fluomod() override { return fluomodHandle; }
  StgHandle* Stage() override { return stageHandle; }

  KyrHandle* micHandle = nullptr;
  TurHandle* turretHandle = nullptr;
  ZdrHandle* focusHandle = nullptr;
  StgHandle* stageHandle = nullptr;
  LmpHandle* lamp1Handle = nullptr;
  LmpHandle* lamp2Handle = nullptr;
  LenHandle* lensHandle = nullptr;
  TubHandle* tubeHandle = nullptr;
  TopHandle* tubeOpticHandle = nullptr;
  TrdHandle* trdiamodHandle = nullptr;
  FloHandle* fluomodHandle = nullptr;
  IctHandle* icTurretHandle = nullptr;

  std::string micFolder;
  std::string listFile;
  int firstLoad = 1;
  int extendedAutofocus = 0;
  int standType = 0;
  std::string standName;
  UserSettings userSettings{};
  UserSettings loadedUserSettings{};
  std::vector<MagnificationEntry> magnifications;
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
  // Library errors reported so far (error 37 not counted).
  int reportedErrors = 0;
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
  void PrepareNosepiece();
  // The path of the autofocus server's data file; empty when there is none.
  std::string AutofocusDataFile();
  template <class Handle>
  Handle* ComponentHandle(const char* slot);

  qz::KyrApi& kyr_;
  qzui::Services& ui_;
  qz::KyrCaller call_{kyr_, [this] { ReportKyrError(); }};
};

}  // namespace sundrell
