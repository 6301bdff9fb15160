// Units of the older stands and of the units 10, 11, 51 and 53.
#include "device.h"
#include "unit_models.h"

namespace qzsim {

bool CreateOlderUnits(Device&, const Profile&, std::vector<std::unique_ptr<Unit>>&, std::string* error) {
  if (error) *error = "the older dialect is not modelled yet";
  return false;
}

}  // namespace qzsim
