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
class CFluoModule;

inline constexpr int kMaxFilterCubes = 8;

class CFiltercube {
 public:
  // The name where the module keeps it, the description the data file
  // holds for that name ("Undefined" when it holds one for another cube),
  // the alias of the name's filter entry (none without one).
  void Load(int position);
  // The name where the module keeps it, also into the data file when that
  // is the stand, so that the position's record there is whole, and the
  // description.
  bool Save(int position);

  StandBase* stand = nullptr;
  const CFluoModule* module = nullptr;
  std::string description;
  std::string name;
  int hasAlias = 0;
  std::string aliasName;
  // The load read the name, the description (or the user chose one since):
  // one not read is not saved, the module keeps its own.
  bool nameRead = true;
  bool descriptionRead = true;

 private:
  bool WriteName(int source, const std::string& written);
  int position_ = 0;
};

class CFluoModule {
 public:
  CFluoModule();

  // Where the cube names are kept: 2 the stand, when it drives the module
  // and keeps the names (four positions, or the maker's names with types),
  // else 1 the data file.
  int NameSource() const;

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
  int advancedNaming = 0;  // the stand keeps the maker's filter names with their types
  std::vector<CFiltercube*> currentCubes;  // one entry per position
  std::vector<CFiltercube*> loadedCubes;   // one entry per position
  std::array<CFiltercube, kMaxFilterCubes> cubeRecords;
  std::array<CFiltercube, kMaxFilterCubes> loadedCubeRecords;

 private:
  void LoadCubes();
};

class CICTurret {
 public:
  CICTurret();

  void Load();
  bool Save();
  void RestoreOriginal();
  // The prism name of a code 0..7; nullptr outside.
  const std::string* PrismName(int code) const;

  // Sets a position's code as the user chose it.
  void Choose(std::size_t index, std::uint16_t code);

  StandBase* stand = nullptr;
  std::vector<std::uint16_t> codes;
  std::vector<std::uint16_t> loadedCodes;
  // Per position: its code was read (or chosen since); empty before a
  // load. A code not read is neither saved nor put back: the stand keeps
  // its own.
  std::vector<bool> read;
  std::vector<bool> loadedRead;
  int hardwareMode = 0;
  std::array<std::string, 8> prismNames;
  int positionCount = 0;

 private:
  bool Write(const std::vector<std::uint16_t>& values, const std::vector<bool>& which);
};

}  // namespace sundrell
