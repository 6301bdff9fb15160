// What the "--help" of every window program of the kit says of the kit it
// works on and of its serial ports (plat::PrintHelp prints the parts in
// order: the program's own text around these).
#pragma once

namespace qzapp {

inline constexpr const char* kKitFilesHelp = R"(  the kit      the registry stand-in names its root, its configuration files
               and its language ("qzreg file" prints where it is; QZ_REGISTRY
               sets another): <root>/kyr.ini, <root>/phys.ini and the data
               files in <root>/mic
)";

inline constexpr const char* kSerialPortsHelp =
    "  COM<n>       the serial device QZ_COMPORT_<n> names, else /dev/ttyS<n-1>\n";

}  // namespace qzapp
