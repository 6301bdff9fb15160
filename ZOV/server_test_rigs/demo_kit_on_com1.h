// The demo kit with its stand in hardware mode on COM1: the tube (which has
// no automatic functions) is switched to mode 1, so the logical microscope
// binds Qzh2 for the stand through the tube's slot.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace qzh2test {

// Copies the demo kit to root (which must not exist yet); false on failure.
inline bool CopyDemoKitOnCom1(const std::string& demoKit, const std::string& root) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::copy(demoKit, root, fs::copy_options::recursive, error);
  if (error) return false;
  const auto edit = [&root](const std::string& file, const std::string& from, const std::string& to) {
    std::ifstream in(root + "/" + file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    const std::size_t at = content.find(from);
    if (at == std::string::npos) return false;
    content.replace(at, from.size(), to);
    std::ofstream(root + "/" + file, std::ios::binary | std::ios::trunc) << content;
    return true;
  };
  return edit("kyr.ini", "Tube=TUBE COM1 0", "Tube=TUBE COM1 1");
}

// Switches the demo kit's components (copied to root) to hardware mode:
// the mode token of each entry "<component>=<name> COM1 0" becomes 1.
inline bool SwitchDemoComponentsToHardware(const std::string& root, std::initializer_list<const char*> components) {
  const std::string path = root + "/kyr.ini";
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string content = text.str();
  for (const char* component : components) {
    const std::size_t entry = content.find("\n" + std::string(component) + "=");
    const std::size_t end = entry == std::string::npos ? entry : content.find('\n', entry + 1);
    const std::size_t mode = end == std::string::npos ? end : content.rfind(" 0", end);
    if (mode == std::string::npos || mode < entry) return false;
    content.replace(mode, 2, " 1");
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  return true;
}

}  // namespace qzh2test
