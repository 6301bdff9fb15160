// A kit root built from short text literals, and the registry values that
// point the kit at it.
#pragma once

#include <string>

namespace qztest {

class TempKit {
 public:
  // The root is parentDir + "/kit", created now.
  explicit TempKit(const std::string& parentDir);
  const std::string& root() const { return root_; }
  // Writes text to a path below the root ("MIC\\KYR.INI" or "mic/kyr.ini"),
  // creating directories; returns the file-system path.
  std::string WriteFile(const std::string& relativePath, const std::string& text) const;
  // Links the file at path into the root under its own name, so a kit
  // naming it relative to the root ("Server=KyrFakeServer.so") loads that
  // very file; false when the link cannot be made.
  bool LinkFile(const std::string& path) const;
  // Writes the registry values the kit reads through the registry stand-in
  // ($QZ_REGISTRY): CurrentVersion under the SDK key, and OrviaRoot,
  // LogConfFile, PhyConfFile, Lang and FirstSetup under <version>\Ini. A
  // nullptr leaves that value out. The ports the kit names get lines of the
  // test's own (TestEnv::ProvideLines). False when a key or value failed, or
  // when a port the kit names would reach a device of the machine.
  static bool SetRegistry(const char* root, const char* logConfFile, const char* phyConfFile, const char* lang,
                          const char* firstSetup, const char* version = "1.0");
  // Copies the kit below source (such as the bundled demo kit) to
  // parentDir + "/kit" and points the registry at the copy with "kyr.ini",
  // "phys.ini" and language "ENG"; the copy's root, empty on failure.
  static std::string CopyKit(const std::string& source, const std::string& parentDir);

 private:
  std::string root_;
};

}  // namespace qztest
