// The classes of the microscope part that a saved-state file names: the
// 27 module classes and the records of their tables.
#pragma once

#include <span>

#include "Fenwold/archive.h"

namespace fenwold {

std::span<const RuntimeClass* const> MicroscopeArchiveClasses();

}  // namespace fenwold
