// CStandSetupData: the control program's copy of the setup data the stand and
// its data files hold per objective, filter cube, fluorescence position,
// tube exit and IC turret position, and of the tube optic; with the fixed
// choice lists the editing pages show. Loaded once after the connection is
// made; pages edit the fields in place and send changes with the save
// operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/mic_session.h"
#include "logical_microscope/server_contract.h"
#include "platform/ini.h"

namespace pelvoran {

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

// True when the stand name is one for which the logical microscope stores
// the lamp setting, focus lowering and dip distance per objective.
bool StoresMotorisedObjectiveData(const std::string& standName);

class CStandSetupData {
 public:
  explicit CStandSetupData(CMicSession& session);

  int Load();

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
  int IsFilterCubeNameFree(const std::string& name);
  int FindFreeUserCubeSlot() const;
  std::string GetFreeUserCubeName();
  int DeleteUserFilterCube(const std::string& name);
  int ResetUserFilterCube(const std::string& name);
  void LoadFluoPositionNames();
  void SaveFluoPositionNames();
  void LoadFluoPositionDescriptions();
  void SaveFluoPositionDescriptions();
  // One position (1-based) of the two saves above.
  void SaveFluoPositionName(int position);
  void SaveFluoPositionDescription(int position);
  // The names and the descriptions of the positions (1-based) given, each
  // data file written once.
  void SaveFluoPositions(const std::vector<int>& names, const std::vector<int>& descriptions);

  // Tube exits, adapters, chips, IC prisms and top.
  void CreateTubeExits();
  void CreateExitIfMissing(const std::string& exitName);
  int LoadTubeExits();
  void FindVisualExit();
  void FindTopExit();
  std::vector<std::string> TubeExitNames();
  std::string TubeExitType(const std::string& exitName);  // "" when unreadable
  void WriteTubeExitData(int kind);
  void LoadChipNames();
  void LoadConstAdapterNames();
  double GetChipXSize(const std::string& chipName);
  double GetChipYSize(const std::string& chipName);
  std::string GetConstAdapterMag(int index);
  void LoadIcPrisms();
  void SaveIcPrisms();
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
  std::vector<std::string> chipNames;
  std::vector<std::string> constAdapterNames;
  std::vector<ObjectiveRecord> objectives;  // one per hole
  std::vector<std::string> phaseNames;
  std::vector<std::string> immersionNames;
  std::vector<std::string> stepNames;
  std::vector<std::string> stepLongNames;
  std::vector<std::string> icPrismLetters;
  std::vector<std::string> dipDistanceNames;
  int topKind = 0;
  int currentHole = 0;
  int holeCount = 0;
  int immDryMode = 0;
  std::vector<std::int16_t> parfocalityLearnOrder;
  std::vector<std::int16_t> koehlerLearnOrder;
  std::vector<std::int16_t> icPrismCodes;
  double topMagnification = 0.0;
  int topPositionCount = 0;
  double currentMagnification = 0.0;
  std::string fluorochromeListPath;

 private:
  // One save's profile writes, gathered: at its end each data file is
  // written once, and one that cannot be is reported as the library
  // reports a failed write, under the component's caption.
  class SaveWrites {
   public:
    SaveWrites(CStandSetupData& data, std::int32_t module) : data_(data), module_(module) {}
    ~SaveWrites() { data_.CommitWrites(batch_, module_); }
    SaveWrites(const SaveWrites&) = delete;
    SaveWrites& operator=(const SaveWrites&) = delete;

   private:
    CStandSetupData& data_;
    std::int32_t module_;
    plat::ProfileWriteBatch batch_;
  };
  void CommitWrites(plat::ProfileWriteBatch& batch, std::int32_t module);

  std::string Text(std::int32_t id) const;
  std::vector<std::string> SplitNames(const std::string& list, const char* delimiters);
  bool TubeIsGyvFamily() const;
  int ObjectiveSource() const;
  bool WriteObjectiveKey(int hole, int source, const char* key, int value);

  // Filter cubes.
  int LoadCubeList(int makerBufferSize, bool allUserCubes);
  int ReadNameTable(std::int32_t table, std::int32_t bufferSize, std::string& list);
  std::string ReadAlias(const std::string& cube, bool report);
  bool WritePositionName(int source, int position, const std::string& name);

  // Tube.
  void ReadExitRecord(TubeExitRecord& record, const std::string& exitName, bool adapterUndefinedIsNone);
  std::string ReadExitValue(const std::string& exitName, const char* key);
  double ReadChipSize(const std::string& chipName, const char* key);
  std::vector<std::string> LoadNameList(bool chips);

  CMicSession& session_;
  qz::KyrApi& kyr_;
};

}  // namespace pelvoran
