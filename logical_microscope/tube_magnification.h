// What the image-path magnification reads from the tube and the tube optic
// slots: their component handles are opaque void* in the slot table.
#pragma once

#include <cstdint>

namespace kyr {

// The tube's magnification of its current optical path, as TubGetMag gives
// it (-1.0 times the manual and zoom factors while the path is undefined).
// The error flag is set to 0 first and to 1 on failure (error record filled).
double TubeMagnification(void* tubeHandle, std::uint32_t* err);

// The magnification of the tube optic's current position, as
// TopGetCurrentMag gives it (-1.0 when the server failed).
double TubeOpticMagnification(void* tubeOpticHandle, std::uint32_t* err);

}  // namespace kyr
