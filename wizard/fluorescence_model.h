// The two turrets of the stand model: the fluorescence module's filter cubes
// (name, alias and description per position) and the IC turret's prism code
// per position with the names of the eight codes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sundrell {

class StandBase;

inline constexpr int kMaxFilterCubes = 8;

class CFiltercube {
 public:
  void Load(int position);
  void Save(int position);

  StandBase* stand = nullptr;
  std::string description;
  std::string name;
  int hasAlias = 0;
  std::string aliasName;
};

class CFluoModule {
 public:
  CFluoModule();

  void Load();
  // The current / loaded record of list entry index; nullptr for an entry
  // the model holds no record for (a module with another count than 4 or 8).
  CFiltercube* Cube(int index) const;
  CFiltercube* LoadedCube(int index) const;
  // The name of list entry index; "Undefined" where there is no record.
  std::string CubeName(int index) const;

  StandBase* stand = nullptr;
  int hardwareMode = 0;
  int positionCount = 0;
  std::vector<CFiltercube*> currentCubes;  // one entry per position
  std::vector<CFiltercube*> loadedCubes;   // one entry per position
  std::array<CFiltercube, kMaxFilterCubes> cubeRecords;
  std::array<CFiltercube, kMaxFilterCubes> loadedCubeRecords;

 private:
  void LoadCubes(std::array<CFiltercube, kMaxFilterCubes>& records, std::vector<CFiltercube*>& list);
};

class CICTurret {
 public:
  CICTurret();

  void Load();
  void Save();
  void RestoreOriginal();
  // The prism name of a code 0..7; nullptr outside.
  const std::string* PrismName(int code) const;

  StandBase* stand = nullptr;
  std::vector<std::uint16_t> codes;
  std::vector<std::uint16_t> loadedCodes;
  int hardwareMode = 0;
  std::array<std::string, 8> prismNames;
  int positionCount = 0;

 private:
  void Write(const std::vector<std::uint16_t>& values);
};

}  // namespace sundrell
