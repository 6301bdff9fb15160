/*
 * Builds a kit directory for a test and writes the registry values that lead the kit to it.
 * WriteFile and LinkFile fill the root, then SetRegistry writes the keys and has TestEnv give
 * lines to the ports the kit's files name. CopyKit does both steps for a kit that already exists.
 */
#include "platform/testsupport/temp_kit.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/registry.h"
#include "platform/testsupport/test_env.h"

namespace qztest {

namespace {

constexpr const char* kSdkKey = plat::reg::kKitSdkKey;

bool SetString(plat::reg::HKey key, const char* name, const char* value) {
  // A null value is left out and counts as success.
  if (!value) return true;
  // The size includes the closing NUL: "ENG" is stored with 4 bytes.
  const auto size = static_cast<std::uint32_t>(std::char_traits<char>::length(value) + 1);
  return plat::reg::SetValue(key, name, plat::reg::kTypeString, value, size) == plat::reg::kOk;
}

// Creates the key and sets each {name, value} pair in it.
bool WriteKey(const std::string& path, std::initializer_list<std::pair<const char*, const char*>> values) {
  plat::reg::HKey key = nullptr;
  if (plat::reg::CreateKey(plat::reg::kLocalMachine, path.c_str(), &key) != plat::reg::kOk) return false;
  bool ok = true;
  // SetString stands before ok, so the other values are still written after one has failed.
  for (const auto& [name, value] : values) ok = SetString(key, name, value) && ok;
  return plat::reg::CloseKey(key) == plat::reg::kOk && ok;
}

}  // namespace

TempKit::TempKit(const std::string& parentDir) : root_(parentDir + "/kit") {
  std::filesystem::create_directories(root_);
}

bool TempKit::LinkFile(const std::string& path) const {
  std::error_code ec;
  const std::filesystem::path link = std::filesystem::path(root_) / std::filesystem::path(path).filename();
  // create_symlink does not replace an existing entry, so an earlier one is removed first. The
  // result rests on create_symlink alone, which sets ec anew. A relative path would be resolved
  // from the root, where the link lies.
  std::filesystem::remove(link, ec);
  std::filesystem::create_symlink(path, link, ec);
  return !ec;
}

std::string TempKit::WriteFile(const std::string& relativePath, const std::string& text) const {
  std::string relative = relativePath;
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  // The relative path must not begin with a slash of either kind: joining an absolute path would
  // drop the root.
  const std::filesystem::path file = std::filesystem::path(root_) / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // The flush brings out write errors that the stream's buffer would still hide.
  if (!out.flush()) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    std::abort();
  }
  return file.string();
}

// Call this after the kit's files are written, because the ports are found by reading them: a
// logical file naming COM3 gets a line for it only if it is there by now. The version is part of
// the key's path and so, unlike the other values, cannot be null.
bool TempKit::SetRegistry(const char* root, const char* logConfFile, const char* phyConfFile, const char* lang,
                          const char* firstSetup, const char* version) {
  const bool written = WriteKey(kSdkKey, {{"CurrentVersion", version}}) &&
                       WriteKey(std::string(kSdkKey) + "\\" + version + "\\Ini", {{"OrviaRoot", root},
                                                                                  {"LogConfFile", logConfFile},
                                                                                  {"PhyConfFile", phyConfFile},
                                                                                  {"Lang", lang},
                                                                                  {"FirstSetup", firstSetup}});
  // The ports the kit names get lines of the test's own.
  const bool lines = root == nullptr || logConfFile == nullptr || TestEnv::ProvideLines(root, logConfFile);
  return written && lines;
}

std::string TempKit::CopyKit(const std::string& source, const std::string& parentDir) {
  const std::string root = parentDir + "/kit";
  std::error_code error;
  // Existing files are not overwritten but make the copy fail, so parentDir should hold no filled
  // "kit" yet.
  std::filesystem::copy(source, root, std::filesystem::copy_options::recursive, error);
  if (error || !SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE")) return {};
  return root;
}

}  // namespace qztest
