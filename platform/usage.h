// The command-line help of the kit's programs: "--help" among the arguments
// asks for it. A program checks before it needs a display, a kit or a
// device, prints its text to standard output and ends with status 0.
#pragma once

#include <initializer_list>

namespace plat {

bool AsksForHelp(int argc, const char* const* argv);
// Prints the parts of the text one after the other (and a line break when
// the last has none at its end); returns 0, the exit status.
int PrintHelp(std::initializer_list<const char*> parts);

}  // namespace plat
