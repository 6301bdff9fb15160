// qzreg: reads and sets string values of the registry stand-in, so a kit
// root can be configured from a shell.
//
//   qzreg get <key path> <value name>
//   qzreg set <key path> <value name> <text>
//   qzreg file
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/usage.h"

namespace {

constexpr const char* kHelp = R"(qzreg - the registry stand-in of the QZ microscope kit from a shell

Usage: qzreg get <key path> <value name>          prints a value
       qzreg set <key path> <value name> <text>   sets a text value
       qzreg file                                 prints the file's path
       qzreg --help

Key paths are written from the machine root with backslashes, as
  qzreg set 'SOFTWARE\Orvia Optics GmbH\Orvia QZ SDK\1.0\Ini' OrviaRoot /home/me/qzkit

Files:
  the registry stand-in: $QZ_REGISTRY, else ~/.config/qzkit/registry.ini

Exit status: 0; 1 when a key or value is not there or cannot be written; 2
for wrong arguments.
)";

int Usage() {
  std::fprintf(stderr,
               "usage: qzreg get <key path> <value name>\n"
               "       qzreg set <key path> <value name> <text>\n"
               "       qzreg file\n");
  return 2;
}

int GetValue(const char* keyPath, const char* name) {
  plat::reg::HKey key = nullptr;
  if (plat::reg::OpenKey(plat::reg::kLocalMachine, keyPath, plat::reg::kRead, &key) != plat::reg::kOk) {
    std::fprintf(stderr, "qzreg: no key %s\n", keyPath);
    return 1;
  }
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // The first call has no buffer and asks for the size. If it fails, the second call is skipped
  // and rc leads to the message below.
  std::int32_t rc = plat::reg::QueryValue(key, name, &type, nullptr, &size);
  // The extra zero byte ends the text for printf even when the value was stored without a
  // terminator.
  std::vector<char> data(size + 1, '\0');
  if (rc == plat::reg::kOk || rc == plat::reg::kMoreData) {
    size = static_cast<std::uint32_t>(data.size());
    rc = plat::reg::QueryValue(key, name, &type, data.data(), &size);
  }
  // The key is closed before rc is looked at, so the failing path releases it too.
  plat::reg::CloseKey(key);
  if (rc != plat::reg::kOk) {
    std::fprintf(stderr, "qzreg: no value %s in %s\n", name, keyPath);
    return 1;
  }
  // A DWORD is copied out byte by byte into an integer, because the char buffer need not be
  // aligned for one, and printed in decimal. Every other type is printed as text.
  if (type == plat::reg::kTypeDword) {
    std::uint32_t v = 0;
    std::memcpy(&v, data.data(), sizeof v);
    std::printf("%u\n", v);
  } else {
    std::printf("%s\n", data.data());
  }
  return 0;
}

int SetValue(const char* keyPath, const char* name, const char* text) {
  plat::reg::HKey key = nullptr;
  if (plat::reg::CreateKey(plat::reg::kLocalMachine, keyPath, &key) != plat::reg::kOk) {
    std::fprintf(stderr, "qzreg: cannot create key %s in %s\n", keyPath, plat::reg::RegistryFilePath().c_str());
    return 1;
  }
  // The terminator belongs to the stored size: "abc" is written as 4 bytes.
  const auto size = static_cast<std::uint32_t>(std::strlen(text) + 1);
  const std::int32_t rc = plat::reg::SetValue(key, name, plat::reg::kTypeString, text, size);
  plat::reg::CloseKey(key);
  if (rc != plat::reg::kOk) {
    std::fprintf(stderr, "qzreg: cannot write %s in %s\n", name, plat::reg::RegistryFilePath().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Help is looked for before the arguments are counted, so --help wins in any position, even in
  // an otherwise wrong call.
  if (plat::AsksForHelp(argc, argv)) return plat::PrintHelp({kHelp});
  if (argc == 2 && std::strcmp(argv[1], "file") == 0) {
    std::printf("%s\n", plat::reg::RegistryFilePath().c_str());
    return 0;
  }
  // argc includes the program name, so get needs exactly 4 and set exactly 5. A text with blanks
  // has to be quoted in the shell, or the count is wrong and Usage returns 2.
  if (argc == 4 && std::strcmp(argv[1], "get") == 0) return GetValue(argv[2], argv[3]);
  if (argc == 5 && std::strcmp(argv[1], "set") == 0) return SetValue(argv[2], argv[3], argv[4]);
  return Usage();
}
