#include "microscope.h"

namespace fenwold {

const RuntimeClass CModulBase::kClass{"CModulBase", 1, nullptr, nullptr};
const RuntimeClass CQZMicrosope::kClass{"CQZMicrosope", 1, nullptr, nullptr};

void CQZMicrosope::Serialize(Archive& ar) {
  ar.Exchange(standName);
  SerializeArray(ar, modules);
}

}  // namespace fenwold
