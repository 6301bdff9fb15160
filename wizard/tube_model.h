// The tube part of the stand model: CTube classifies the tube from its
// description, makes sure the tube's data file has the exits its type needs,
// loads up to five named exits (CTubeExit) and offers the tube pages their
// choices (visual options, tops, constant adapters, camera chips). CTop is
// the tube optic: its positions' names and its current position.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace sundrell {

class StandBase;

// WizardTubeType codes.
enum WizardTubeType : int {
  kTubeOther = 0,
  kTubeWuk28 = 1,
  kTubeQzho = 2,
  kTubeGyv = 3,
  kTubeBinocular = 4,
  kTubeGyvMotUjo2 = 5,
  kTubeNuq = 6,
  kTubeY3kj = 7,
  kTubeGyvMot = 8,
  kTubeGyvMotWox = 9,
  kTubeXjSeries = 10,
};

inline constexpr int kMaxTubeExits = 5;
inline constexpr int kTopChoiceCount = 5;

class CTubeExit {
 public:
  // Reads the named exit; a mount exit or the name "Undefined" gives a free
  // record.
  void Load(const std::string& exitName);
  // Writes the six exit fields under the record's name.
  bool Save();
  void MarkFree();

  StandBase* stand = nullptr;
  std::string name = "Undefined";
  std::string exitType = "Undefined";
  std::string topType = "NoTop";
  std::string adapterType;
  std::string magnificationText;
  double magnification = 0.0;
  std::string constantAdapterName;
  std::string cameraChipName;
  int inUse = 0;
};

struct CVisOption {
  int index = -1;
  std::string name = "?";
  double magnification = 0.0;
  std::string magnificationText = "?";
  std::string key = "?";
};

class CTube {
 public:
  CTube();

  // FALSE when the description reports a failure (nothing else is loaded).
  bool Load();
  void CreateExit(const std::string& exitName, const std::string& topType);
  void DeleteExit(const std::string& exitName);
  int GetNumberOfCameraExits();
  bool IsSecondPortValid();
  // The top type of current exit record index; "NoTop" outside.
  std::string GetExitTop(int index) const;

  // The tube type and name of a description.
  static int TubeTypeOf(const std::string& description, bool automaticFunctions, bool ujo2Stand, std::string* name);

  StandBase* stand = nullptr;
  int exitCount = 0;
  int maxExits = kMaxTubeExits;
  std::array<CTubeExit*, kMaxTubeExits> currentExits{};
  std::array<CTubeExit*, kMaxTubeExits> loadedExitList{};
  int hardwareMode = 0;
  int tubeType = kTubeOther;
  std::string description;
  std::string tubeName;
  std::vector<std::string> constAdapters;
  std::vector<std::string> cameraChips;
  std::vector<std::unique_ptr<CVisOption>> visualOptions;
  std::vector<int> visualOptionSelection;
  std::vector<int> topChoiceSelection;
  int loadedExits = 0;
  std::array<CTubeExit, kMaxTubeExits> exitRecords;
  std::array<CTubeExit, kMaxTubeExits> loadedExitRecords;

 private:
  void BuildVisualOptions();
  void LoadExits();
  int ListExits(std::string& list);
  void CreateDefaultExits(bool withVisualExit);
  void CreateExitWithData(const char* exitName, const char* topType);
  void DeleteExitQuietly(const char* exitName);
  void LinkExits();
  void SelectVisualOptions();
  void SelectTopChoices();
  void LoadNameList(bool chips);
};

class CTop {
 public:
  void Load();
  // The name of position index + 1; nullptr without names or outside.
  const std::string* GetPositionName(int index) const;
  bool Save();

  StandBase* stand = nullptr;
  int currentPosition = 0;
  int positionCount = 0;
  int hardwareMode = 0;
  std::vector<std::string> positionNames;
};

}  // namespace sundrell
