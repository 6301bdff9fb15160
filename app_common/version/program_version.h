// The version text of a program, as its About box and title bar show it.
#pragma once

#include <cstdint>
#include <string>

namespace qzapp {

// A program's version as its build records it.
struct ProgramVersion {
  bool present = false;  // false: no version information, the text is empty
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t build = 0;
  std::uint16_t revision = 0;
  bool debug = false;
  bool prerelease = false;
};

// "1.2.3", "1.2.3.4", "1.2.3.4 - beta", "1.2.3.4 - debug, beta", ...; a
// pre-release always shows four parts.
std::string FormatVersion(const ProgramVersion& version, bool fourParts);

// The version the calling program was built with. Defined in each program's
// core by qz_set_program_version (cmake/QzKit.cmake), which compiles
// built_program_version.cpp into it with the program's numbers.
ProgramVersion BuiltProgramVersion();

}  // namespace qzapp
