/*
 * Writes and checks the class id tags that precede each part's data, and gathers the classes an
 * archive may create by name. That list joins the information and SDK records to the classes of
 * the microscope part.
 */
#include "Fenwold/parts.h"

#include <vector>

#include "Fenwold/info_record.h"
#include "Fenwold/module_classes.h"
#include "Fenwold/sdk_data.h"

namespace fenwold {

// Has no creator function and is not in ArchiveClasses, so a tag is not created by name.
const RuntimeClass CClassId::kClass{"CClassId", 1, nullptr, nullptr};

void CClassId::Serialize(Archive& ar) {
  SerializeStamp(ar);
  ar.Exchange(classText);
}

std::string PartTag(const CLSID& partClass) { return plat::com::GuidToString(partClass); }

bool HasClassIdShape(std::string_view text) {
  // The length test comes first, so the indexing up to 37 stays within the text. Text after the
  // closing brace is accepted.
  return text.size() >= 38 && text[0] == '{' && text[9] == '-' && text[14] == '-' && text[19] == '-' &&
         text[24] == '-' && text[37] == '}';
}

std::span<const RuntimeClass* const> ArchiveClasses() {
  // The list is put together once, on the first call; later calls return a view of the same
  // vector.
  static const std::vector<const RuntimeClass*> kClasses = [] {
    std::vector<const RuntimeClass*> classes = {
        &CObjectInfoItem::kClass, &CSdkTurretObj::kClass,      &CSdkFloObj::kClass,
        &CSdkTubeExitObj::kClass, &CSdkTubeAdapterObj::kClass, &CSdkTubeChipObj::kClass,
    };
    const std::span<const RuntimeClass* const> microscope = MicroscopeArchiveClasses();
    classes.insert(classes.end(), microscope.begin(), microscope.end());
    return classes;
  }();
  return kClasses;
}

}  // namespace fenwold
