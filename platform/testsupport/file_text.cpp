/*
 * Reads whole files and picks the key and value pairs of one INI section out of a text.
 */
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

std::map<std::string, std::string> SectionValues(const std::string& text, const std::string& section) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  std::string line;
  bool in = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Each header line switches the section, so a second section of the same name adds to the same
    // map.
    if (!line.empty() && line[0] == '[') {
      in = line == "[" + section + "]";
      continue;
    }
    const std::size_t eq = line.find('=');
    // Splits at the first "=", so "a=b=c" gives key "a" and value "b=c"; blanks are kept.
    if (in && eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

}  // namespace qztest
