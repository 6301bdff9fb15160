// The SDK part's data: the kit's configuration files and the lens,
// filter-cube and tube records, with their archive layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Fenwold/archive.h"
#include "logical_microscope/qz_kyr.h"

namespace fenwold {

class KitFileBackup;

// Lens-position data of one turret position, in the order of kKeys.
class CSdkTurretObj final : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;
  static constexpr std::array<const char*, 13> kKeys = {"Lens",     "Mag",      "Phase",  "DIM",    "Parf",
                                                        "Step",     "ICPrism",  "ApertDia", "FieldDia", "ConTop",
                                                        "LmpSet",   "FocLow",   "FocDip"};
  CSdkTurretObj() : CVersionStamp(1) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override;

  std::array<std::int32_t, 13> values{};
};

// Filter-cube name and description of one fluorescence position.
class CSdkFloObj final : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;
  CSdkFloObj() : CVersionStamp(1) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override;

  std::string name;
  std::string description;
};

class CSdkTubeExitObj final : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;
  CSdkTubeExitObj() : CVersionStamp(1) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override;

  std::string name;
  std::string tubeExitType;
  std::string topType;
  std::string adapterType;
  std::string magnification;
  std::string constantAdapterName;
  std::string tvCameraChipName;
};

class CSdkTubeAdapterObj final : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;
  CSdkTubeAdapterObj() : CVersionStamp(1) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override;

  std::string name;
  std::string constAdapterMag;
};

class CSdkTubeChipObj final : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;
  CSdkTubeChipObj() : CVersionStamp(1) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override;

  std::string name;
  std::string chipXSize;
  std::string chipYSize;
};

// Stored by a direct call of Serialize, without a class reference.
class CSdk final : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;
  CSdk() : CVersionStamp(0) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override;

  // Reads the two files and the records of the components whose handles
  // are set; false, with what could not be read, when a file or a
  // component's list cannot be read. Single values that cannot be read are
  // kept as 0 or empty.
  bool ReadFromSystem(std::string* why = nullptr);
  // Writes the fluorochrome list and the records back through the
  // components whose handles are set; false, with what failed and why,
  // when the list or a data file cannot be written or the library refused
  // a single write (a new exit, adapter or chip of a name already there
  // excepted: its fields are written over the existing one's). Every
  // single write is tried. Every file is kept in the backup before it is
  // written.
  bool WriteToSystem(KitFileBackup& backup, std::string* why = nullptr) const;

  // The components opened for one read or write; nullptr when not opened.
  TurHandle* turret = nullptr;
  FloHandle* fluorescence = nullptr;
  TubHandle* tube = nullptr;

  std::string logicalConfiguration;  // the bytes of "\MIC\KYR.INI"
  std::string fluorochromes;         // the bytes of "\MIC\FLUOCHR.DAT"
  ObjectArray<CSdkTurretObj> turretRecords;
  ObjectArray<CSdkFloObj> fluorescenceRecords;
  ObjectArray<CSdkTubeExitObj> tubeExitRecords;
  ObjectArray<CSdkTubeAdapterObj> adapterRecords;
  ObjectArray<CSdkTubeChipObj> chipRecords;
};

}  // namespace fenwold
