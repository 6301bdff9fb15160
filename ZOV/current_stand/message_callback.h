// The callback that receives the stand's "$" messages.
#pragma once

#include <cstdint>

namespace qzh2 {

// Its user value, a "$" line without its CR, the line's length. Runs on the
// port's reader thread and must return without waiting.
using MessageCallback = std::int32_t (*)(void* user, const char* text, std::int32_t length);

}  // namespace qzh2
