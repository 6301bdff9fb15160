/*
 * Makes the leftovers of killed writers for tests and finds them again: a child creates each
 * temporary file and exits at once, and a folder walk lists the names that hold the mark.
 */
#include "platform/testsupport/abandoned_temporaries.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/safe_file.h"
#include "platform/testsupport/child_process.h"

namespace qztest {

bool LeaveAbandonedTemporary(const std::string& target) {
  return RunInChild([&] {
    std::string temporary;
    if (plat::CreateTemporaryFor(target, 0600, &temporary) < 0) return 1;
    // Status 0 is the sign of success that the parent compares with; a failed creation returns 1.
    _exit(0);  // as if killed: nothing removes it
  }) == 0;
}

bool LeaveKilledRestoresTemporaries(const std::string& root) {
  std::error_code ec;
  std::filesystem::create_directories(root + "/mic", ec);
  std::filesystem::create_directories(root + "/Data", ec);
  for (const char* target : {"kyr.ini", "mic/fluochr.dat", "Data/Restoring.ini"})
    if (!LeaveAbandonedTemporary(root + "/" + target)) return false;
  return true;
}

std::vector<std::string> TemporariesBelow(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  // Errors go to ec and end the walk, so a folder that does not exist gives an empty list.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->path().filename().string().find(".qztmp-") != std::string::npos)
      found.push_back(std::filesystem::relative(it->path(), folder).string());
  // Directory order is unspecified, and sorting makes the result comparable.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace qztest
