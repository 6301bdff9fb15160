// A file's bytes for a test to look at.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace qztest {

// Every byte of the file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// The "key=value" lines of a section ("[name]") of an INI text, by key (the
// last of a key wins); CR line ends taken off.
std::map<std::string, std::string> SectionValues(const std::string& text, const std::string& section);

}  // namespace qztest
