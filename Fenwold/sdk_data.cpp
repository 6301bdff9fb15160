/*
 * Moves the configuration records between memory and an archive, one Serialize serving both
 * directions. Each handles its version stamp first and then its fields in a fixed order. That
 * order is the stored layout, so changing it breaks archives already saved.
 */
#include "Fenwold/sdk_data.h"

namespace fenwold {

const RuntimeClass CSdkTurretObj::kClass{"CSdkTurretObj", 1, &CreateArchiveObject<CSdkTurretObj>, nullptr};
const RuntimeClass CSdkFloObj::kClass{"CSdkFloObj", 1, &CreateArchiveObject<CSdkFloObj>, nullptr};
const RuntimeClass CSdkTubeExitObj::kClass{"CSdkTubeExitObj", 1, &CreateArchiveObject<CSdkTubeExitObj>, nullptr};
const RuntimeClass CSdkTubeAdapterObj::kClass{"CSdkTubeAdapterObj", 1, &CreateArchiveObject<CSdkTubeAdapterObj>,
                                              nullptr};
const RuntimeClass CSdkTubeChipObj::kClass{"CSdkTubeChipObj", 1, &CreateArchiveObject<CSdkTubeChipObj>, nullptr};
// No create function: CSRSdk::Serialize makes the object itself before loading into it.
const RuntimeClass CSdk::kClass{"CSdk", 1, nullptr, nullptr};

void CSdkTurretObj::Serialize(Archive& ar) {
  SerializeStamp(ar);
  // Stored without keys, so the index alone gives the meaning: values[1] belongs to kKeys[1],
  // "Mag".
  for (std::int32_t& value : values) ar.Exchange(value);
}

void CSdkFloObj::Serialize(Archive& ar) {
  SerializeStamp(ar);
  ar.Exchange(name);
  ar.Exchange(description);
}

void CSdkTubeExitObj::Serialize(Archive& ar) {
  SerializeStamp(ar);
  // The stored order differs from the members' declaration order; name comes fourth here.
  for (std::string* field :
       {&tvCameraChipName, &constantAdapterName, &adapterType, &name, &tubeExitType, &magnification, &topType})
    ar.Exchange(*field);
}

void CSdkTubeAdapterObj::Serialize(Archive& ar) {
  SerializeStamp(ar);
  ar.Exchange(name);
  ar.Exchange(constAdapterMag);
}

void CSdkTubeChipObj::Serialize(Archive& ar) {
  SerializeStamp(ar);
  ar.Exchange(name);
  ar.Exchange(chipXSize);
  ar.Exchange(chipYSize);
}

void CSdk::Serialize(Archive& ar) {
  SerializeStamp(ar);
  // Blocks have separate calls for each direction, so both branches must keep the same order.
  if (ar.IsStoring()) {
    ar.WriteBlock(logicalConfiguration);
    ar.WriteBlock(fluorochromes);
  } else {
    logicalConfiguration = ar.ReadBlock();
    fluorochromes = ar.ReadBlock();
  }
  SerializeArray(ar, turretRecords);
  SerializeArray(ar, fluorescenceRecords);
  SerializeArray(ar, tubeExitRecords);
  SerializeArray(ar, adapterRecords);
  SerializeArray(ar, chipRecords);
}

}  // namespace fenwold
