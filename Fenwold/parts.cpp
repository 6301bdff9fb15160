#include "parts.h"

#include "info_record.h"
#include "microscope.h"
#include "sdk_data.h"

namespace fenwold {

const RuntimeClass CClassId::kClass{"CClassId", 1, nullptr, nullptr};

void CClassId::Serialize(Archive& ar) {
  SerializeStamp(ar);
  ar.Exchange(classText);
}

std::string PartTag(const CLSID& partClass) { return plat::com::GuidToString(partClass); }

bool HasClassIdShape(std::string_view text) {
  return text.size() >= 38 && text[0] == '{' && text[9] == '-' && text[14] == '-' && text[19] == '-' &&
         text[24] == '-' && text[37] == '}';
}

std::span<const RuntimeClass* const> ArchiveClasses() {
  static const RuntimeClass* const kClasses[] = {
      &CObjectInfoItem::kClass, &CSdkTurretObj::kClass,      &CSdkFloObj::kClass,
      &CSdkTubeExitObj::kClass, &CSdkTubeAdapterObj::kClass, &CSdkTubeChipObj::kClass,
  };
  return kClasses;
}

}  // namespace fenwold
