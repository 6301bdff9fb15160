// How the applications name an error record in a message: a title for its
// module (component type id) and a name for its class.
#pragma once

#include <cstdint>

namespace qz {

// Which modules have a title: the logical microscope's components 1 to 10
// and "Unspecific Error" (65535), and with the peripherals also the photo
// unit (11), the IC turret (12) and the autofocus (700, 701).
enum class ModuleTitles { Components, WithPeripherals };

// "Focus Error", "Logmic Error", ...; "" for a module without a title.
const char* ErrorModuleTitle(std::int32_t module, ModuleTitles titles);
// "Unknown Error Class" (0), "Communication Error" (1), "Hardware Error"
// (2), "General Error" (3); nullptr for another class.
const char* ErrorClassName(std::int32_t errClass);

}  // namespace qz
