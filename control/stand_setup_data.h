// CStandSetupData: the control program's copy of the setup data the stand and
// its data files hold per objective, filter cube, fluorescence position,
// tube exit and IC turret position, and of the tube optic; with the fixed
// choice lists the editing pages show. Loaded once after the connection is
// made; pages edit the fields in place and send changes with the save
// operations.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app_common/setup_data/objective_record.h"
#include "control/mic_session.h"
#include "logical_microscope/server_contract.h"
#include "platform/ini.h"

namespace pelvoran {

// What a page shows for a value of the stand it could not read.
inline constexpr const char* kUnreadValue = "?";

struct MagnificationEntry {
  std::string text;
  double value = 0.0;
};

struct ObjectiveRecord {
  int lens = 0;
  std::string description;
  int mag = 0;
  int phase = 0;
  int dim = 0;
  int parf = 0;
  int step = 0;
  int icPrism = 0;
  int apertDia = 0;
  int fieldDia = 0;
  int conTop = 0;
  int changed = 0;
  int lmpSet = 0;
  int focDip = 0;
  int focLow = 0;
  // The user chose another objective number or none since the load.
  int lensChanged = 0;

  // A datum (by its key) that the load could not take as the stand or the
  // data file holds it: its read failed (held none) or the load's rules put
  // another value into the field (loadedAs) than the one held. Until the
  // field changes (or the user sets it, Take) it is shown as held and not
  // written back.
  struct HeldApart {
    std::optional<int> held;
    int loadedAs = 0;
  };
  std::map<std::string, HeldApart> heldApart = {};
  // The datum as the field has it now, when it is not its value: what the
  // stand holds (none: unread). Nothing when the field is the datum.
  const HeldApart* Apart(const std::string& key, int field) const {
    const auto it = heldApart.find(key);
    return it != heldApart.end() && it->second.loadedAs == field ? &it->second : nullptr;
  }
  // The user set the datum: it is written as the field holds it.
  void Take(const std::string& key) { heldApart.erase(key); }
};

// Kind of a cube-list entry.
enum CubeKind : std::int32_t {
  kCubeEnd = 0,
  kCubeMaker = 1,
  kCubeUserDefined = 2,
  kCubeFromPositionName = 3,  // appended from a position's name
};

struct TubeExitRecord {
  std::string exitName;
  std::string topType;
  std::string adapterType;
  std::string magnificationText;
  double magnification = 0.0;
  std::string constantAdapterName;
  std::string tvCameraChipName;
  double chipXSize = 0.0;
  double chipYSize = 0.0;
  int present = 0;
};

class CStandSetupData {
 public:
  explicit CStandSetupData(CMicSession& session);

  int Load();
  // The box "Could not write data into file ..." of a file the program
  // could not write, under the caption of the component (type id module).
  void ReportNotWritten(const std::string& file, std::int32_t module);

  // Objectives.
  void LoadObjectiveData();
  int SaveObjectiveData(int index, int source);
  void ClearObjectiveValue(int hole, const std::string& key);
  int IsLensOfMagnification(int magnificationClass, int lens);
  void FillChoiceLists();
  void BuildParfocalityLearnOrder();
  void BuildKoehlerLearnOrder();

  // Filter cubes and fluorescence positions.
  int LoadFilterCubes();
  int LoadFilterCubes8();
  int FindFilterCube(const std::string& name) const;
  // 1 free, 0 taken, -1 when the cubes could not be read (the failure shown).
  int IsFilterCubeNameFree(const std::string& name);
  int FindFreeUserCubeSlot() const;
  // "" when every user cube is taken; none when the list could not be read
  // (the failure shown).
  std::optional<std::string> GetFreeUserCubeName();
  // 1 when the cube's slot was freed; 0 (the failure shown) when not.
  int DeleteUserFilterCube(const std::string& name);
  // The box of a change that was not made as it could not be marked in the
  // kit (KitStandChange::Begin).
  void ShowNotMarked(const std::string& what, const std::string& why);
  int ResetUserFilterCube(const std::string& name);
  // false when a position could not be read (the failure shown; a stand
  // that no longer answers is not asked for the rest).
  bool LoadFluoPositionNames();
  // A cube a position names that the list lacks goes to its end.
  void AddCubeOfPosition(const std::string& name);
  bool SaveFluoPositionNames();
  void LoadFluoPositionDescriptions();
  bool SaveFluoPositionDescriptions();
  // The names and the descriptions of the positions (1-based) given, each
  // data file written once: the module's data file first, then the stand
  // where it keeps the names, so that both hold a position's cube or
  // neither does. False (shown once) when they could not all be written:
  // they are then read again as the kit holds them.
  bool SaveFluoPositions(const std::vector<int>& names, const std::vector<int>& descriptions);

  // Tube exits, adapters, chips, IC prisms and top.
  void CreateTubeExits();
  int LoadTubeExits();
  void FindVisualExit();
  void FindTopExit();
  std::vector<std::string> TubeExitNames();
  std::string TubeExitType(const std::string& exitName);  // "" when unreadable
  bool CreateExitIfMissing(const std::string& exitName);
  // Writes an exit record (by the writer kind of the pages; a kind the tube
  // has no exit for writes nothing); false (shown once) when the kit did
  // not take it: the record is then read again.
  bool WriteTubeExitData(int kind);
  // The exits of the tube whose data name the camera chip (chip) or the
  // constant adapter; nullopt (reported) when the exits cannot be listed.
  std::optional<std::vector<std::string>> ExitsNaming(bool chip, const std::string& name);
  void LoadChipNames();
  void LoadConstAdapterNames();
  // The "not defined" text without its padding: the name of no chip or
  // adapter as the lists show and the exits store it.
  std::string NotDefinedName() const;
  double GetChipXSize(const std::string& chipName);
  double GetChipYSize(const std::string& chipName);
  std::string GetConstAdapterMag(int index);
  void LoadIcPrisms();
  // The codes of the positions given (1-based; none: all of them). False
  // (shown once) when not written: the codes are then read again.
  bool SaveIcPrisms(const std::vector<int>& positions = {});
  void LoadTop();

  std::vector<TubeExitRecord> exits = std::vector<TubeExitRecord>(5);
  // The kit's visual exit: its first exit of type "VisualExit", whatever
  // program named it; "VIS_EXIT" (made on the first write) without one.
  std::string visualExitName = "VIS_EXIT";
  // The top exit of a GYV tube: "GYV_TOP_EXIT", or where the kit has none
  // by that name its first camera exit (of another type than "VisualExit"
  // and no other exit the programs name).
  std::string topExitName = "GYV_TOP_EXIT";
  std::vector<std::string> cubeNames;
  std::vector<std::string> aliasNames;
  std::vector<std::int32_t> cubeKinds;
  std::vector<std::string> positionDescriptions;
  std::vector<std::string> positionNames;
  int fluorochromeListChanged = 0;
  int cubeListChanged = 0;
  std::vector<MagnificationEntry> magnifications;
  // The kit's camera chips and constant adapters, after a first entry for
  // none (NotDefinedName).
  std::vector<std::string> chipNames;
  std::vector<std::string> constAdapterNames;
  std::vector<ObjectiveRecord> objectives;  // one per hole
  // Each hole's record as the stand and the data file hold it (read, or
  // last saved whole).
  std::vector<ObjectiveRecord> storedObjectives;
  std::vector<std::string> phaseNames;
  std::vector<std::string> immersionNames;
  std::vector<std::string> stepNames;
  std::vector<std::string> stepLongNames;
  std::vector<std::string> icPrismLetters;
  std::vector<std::string> dipDistanceNames;
  int topKind = 0;
  // Where the objective records were read from (1 data file, 2 stand):
  // the pages save them there.
  int objectiveSource = 1;
  int currentHole = 0;
  int holeCount = 0;
  int immDryMode = 0;
  std::vector<std::int16_t> parfocalityLearnOrder;
  std::vector<std::int16_t> koehlerLearnOrder;
  std::vector<std::int16_t> icPrismCodes;
  // Per IC turret position: its code was read (else it holds 0, not what
  // the stand holds).
  std::vector<bool> icPrismsRead;
  double topMagnification = 0.0;
  int topPositionCount = 0;
  double currentMagnification = 0.0;
  std::string fluorochromeListPath;

 private:
  // One save's writes: the profile writes gathered, each data file written
  // once at its end. Of the save's failures (a write refused at once, a file
  // that could not be written) the first is shown, the others dropped, so a
  // kit that cannot be written gives one box per save; the library names the
  // file, and a failed file is shown under the component's caption.
  class SaveWrites {
   public:
    // hold: the first failure is kept to be shown by ShowHeld (after what
    // must come before its box), not at once.
    SaveWrites(CStandSetupData& data, std::int32_t module, bool hold = false);
    ~SaveWrites() { Finish(); }
    // Shows the failure held back, if any.
    void ShowHeld();
    SaveWrites(const SaveWrites&) = delete;
    SaveWrites& operator=(const SaveWrites&) = delete;
    // True when err is set (the failure then shown, when it is the first).
    bool Failed(std::uint32_t err);
    // The facade calls of the save, their failures going to Failed.
    const qz::KyrCaller& call() const { return call_; }
    // Writes the files gathered; true when the whole save was written.
    bool Finish();

   private:
    void Failure();
    CStandSetupData& data_;
    std::int32_t module_;
    plat::ProfileWriteBatch batch_;
    qz::KyrCaller call_;
    bool failed_ = false;
    bool finished_ = false;
    bool hold_ = false;
    std::optional<ErrorRecord> held_;
    std::string heldFile_;  // a data file that could not be written, held
  };

  std::string Text(std::int32_t id) const;
  std::vector<std::string> SplitNames(const std::string& list, const char* delimiters);
  bool TubeIsGyvFamily() const;
  qzsetup::ObjectiveStand ObjectiveStand() const;
  // Reads one hole's record (1-based) from where the records are kept.
  void LoadObjectiveRecord(int hole);
  // The keys and values that writing the record of a hole (1-based) sends
  // to the stand.
  std::vector<std::pair<std::string, std::int32_t>> StandWritesOf(const ObjectiveRecord& record, int hole);

  // Filter cubes.
  int LoadCubeList(int makerBufferSize, bool allUserCubes);
  int ReadNameTable(std::int32_t table, std::int32_t bufferSize, std::string& list);
  std::string ReadAlias(const std::string& cube, bool report, bool* failed = nullptr);
  // Positions are 1-based. False when the write failed (shown).
  bool WritePositionName(int source, int position, const std::string& name, SaveWrites& writes);
  bool WritePositionDescription(int position, SaveWrites& writes);
  std::string ReadPositionName(int source, int position);
  std::string ReadPositionDescription(int position);
  // A position's name as it is written: an unnamed one gets the scheme's
  // placeholder.
  std::string StoredPositionName(int position) const;
  // The stand keeps the position names (the program reads them from it).
  bool StandKeepsPositionNames();
  bool IsSavedPosition(int position, const std::vector<std::string>& list) const;

  // Tube.
  bool CreateExitIfMissing(const std::string& exitName, SaveWrites& writes);
  void ReadExitRecord(TubeExitRecord& record, const std::string& exitName, bool adapterUndefinedIsNone);
  std::string ReadExitValue(const std::string& exitName, const char* key);
  double ReadChipSize(const std::string& chipName, const char* key);
  std::vector<std::string> LoadNameList(bool chips);

  CMicSession& session_;
  qz::KyrApi& kyr_;
};

}  // namespace pelvoran
