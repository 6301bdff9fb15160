// A file's bytes for a test to look at.
#pragma once

#include <filesystem>
#include <string>

namespace qztest {

// Every byte of the file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace qztest
