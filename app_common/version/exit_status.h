// The exit statuses of the kit's programs: 0 when a program ends normally
// (its window closed, its work done or handed to another program), 1 when
// it ends because its start-up failed (no logical microscope, no
// configuration, no save-and-restore module, a package that cannot be
// opened), also when the user closes the window left after such a start.
#pragma once

namespace qzapp {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitStartupFailed = 1;

}  // namespace qzapp
