// Temporary files of the kit's writers as a writer killed on the way
// leaves them, and the ones a folder holds.
#pragma once

#include <string>
#include <vector>

namespace qztest {

// A temporary file for target (plat::CreateTemporaryFor), made by a child
// process that ends without removing it; false when none was made.
bool LeaveAbandonedTemporary(const std::string& target);

// What restores killed while they wrote a kit's files leave in the kit at
// root: a temporary file for kyr.ini, mic/fluochr.dat and
// Data/Restoring.ini (the folders made as needed); false when one was not
// made.
bool LeaveKilledRestoresTemporaries(const std::string& root);

// The paths below folder (relative to it, sorted) whose names hold the
// writers' mark ".qztmp-".
std::vector<std::string> TemporariesBelow(const std::string& folder);

}  // namespace qztest
