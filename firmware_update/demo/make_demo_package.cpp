// make_demo_package <folder>: writes the demonstration firmware package for
// the kit's simulated stands into the folder: firmware.dld with a newer
// focus and lamp firmware for every simulated current stand (their modules
// FOCUS and LAMP report V1.0), the stand's settings saved before the
// update and written back after it, and a note that is shown when the
// package opens. The records are made-up data, as the tests' are; the
// simulated modules take them and report the version they name.
#include <cstdio>
#include <filesystem>
#include <string>

#include "firmware_update/tests/hex_fixtures.h"

namespace {

constexpr char kNote[] =
    "Demonstration package for the kit's simulated stands (qzstandsim, ./demo.sh --simulated).\n\n"
    "It loads made-up firmware V1.50 into the focus drive and the lamp of a simulated current stand, "
    "whose modules report V1.0: the stand's settings are saved before the update and written back after it.\n\n"
    "Its records are no firmware: never load this package into a real microscope. The firmware packages "
    "for a real stand come from the Orvia technical service.";

std::string Module(const char* name, int id, const char* stem, const char* description) {
  return std::string("<module name=\"") + name + "\" id=\"" + std::to_string(id) +
         "\" version=\"V1.50\" priority=\"5\"><hex-records><bank id=\"0\" file=\"" + stem +
         "0.hex\"/><checksum file=\"" + stem + "sum.hex\"/></hex-records><description>" + description +
         "</description></module>";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_package <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "make_demo_package: %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  using jorvekt::test::HexFile;
  using jorvekt::test::WriteText;
  WriteText(folder / "focus0.hex", HexFile({"FOCUS V1.50 demonstration", "focus drive code"}));
  WriteText(folder / "focussum.hex", HexFile({"focus sum"}));
  WriteText(folder / "lamp0.hex", HexFile({"LAMP V1.50 demonstration", "lamp code"}));
  WriteText(folder / "lampsum.hex", HexFile({"lamp sum"}));
  WriteText(folder / "firmware.dld",
            std::string("<firmware version=\"1.4\"><package version=\"DEMO-1\">"
                        "<configure><save-and-restore enabled=\"yes\"/></configure><note>") +
                kNote + "</note>" + Module("FOCUS", 71, "focus", "Focus drive") +
                Module("LAMP", 77, "lamp", "Lamp") + "</package></firmware>\n");
  for (const char* name : {"firmware.dld", "focus0.hex", "focussum.hex", "lamp0.hex", "lampsum.hex"}) {
    if (!std::filesystem::is_regular_file(folder / name)) {
      std::fprintf(stderr, "make_demo_package: %s was not written\n", (folder / name).c_str());
      return 1;
    }
  }
  return 0;
}
