// The command-line help of the kit's programs: "--help" among the arguments
// asks for it. A program checks before it needs a display, a kit or a
// device, prints its text to standard output and ends with status 0.
#pragma once

namespace plat {

bool AsksForHelp(int argc, const char* const* argv);
// Prints the text (and a line break when it has none at its end); returns 0,
// the exit status.
int PrintHelp(const char* text);

}  // namespace plat
