// The help file of a program by its name in the kit's mic folder
// ("SarvikEng.hlp": <root>\mic\SarvikEng.hlp); the help service shows the
// HTML page beside it.
#pragma once

#include <string>
#include <string_view>

#include "app_common/kyr_api/kyr_api.h"

namespace qz {

// "" when the registry names no kit root.
std::string KitHelpFile(KyrApi& kyr, std::string_view name);

}  // namespace qz
