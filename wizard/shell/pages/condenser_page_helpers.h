// What the wizard's condenser pages share.
#pragma once

namespace sundrell {

class CStand;

// The table is read from the stand only when the module runs with hardware.
bool TransmittedLightHasHardware(CStand* stand);

}  // namespace sundrell
