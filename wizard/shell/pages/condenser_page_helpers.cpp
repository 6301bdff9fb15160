/*
 * Answers false for a null stand, a null module handle, a failed mode query or mode 0, and true
 * otherwise.
 */
#include "wizard/shell/pages/condenser_page_helpers.h"

#include <cstdint>

#include "wizard/stand_model.h"

namespace sundrell {

bool TransmittedLightHasHardware(CStand* stand) {
  if (stand == nullptr || stand->trdiamodHandle == nullptr) return false;
  std::uint32_t err = 0;
  const std::int32_t mode = stand->kyr().TrdGetHardwareMode(stand->trdiamodHandle, &err);
  return err == 0 && mode != 0;
}

}  // namespace sundrell
