// Units of the stereo port.
#include "device.h"
#include "unit_models.h"

namespace qzsim {

std::unique_ptr<Unit> CreateStereoUnit(Device&, const UnitProfile&) { return nullptr; }

}  // namespace qzsim
