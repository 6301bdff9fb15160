// The microscope part's data: the stand name and the stand's module
// objects. CModulBase is the archive base of the module classes; a module
// class is read from a file once it is listed in ArchiveClasses()
// (parts.h).
#pragma once

#include <cstdint>
#include <string>

#include "archive.h"

namespace fenwold {

class CModulBase : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;

 protected:
  explicit CModulBase(std::int32_t writtenVersion) : CVersionStamp(writtenVersion) {}
};

// Stored by a direct call of Serialize: the stand name, then the modules
// as an object array. It has no version stamp of its own.
class CQZMicrosope final : public ArchiveObject {
 public:
  static const RuntimeClass kClass;
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override;

  std::string standName;
  ObjectArray<CModulBase> modules;
};

}  // namespace fenwold
