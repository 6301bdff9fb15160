#include "platform/testsupport/file_text.h"

#include <fstream>
#include <sstream>

namespace qztest {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace qztest
