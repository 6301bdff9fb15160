// The updater's own bitmaps and icon, drawn at build time and compiled in
// under ":/qz/" (bitmaps/102, 103, 128, 136, 202; icons/jorvekt-*.png).
#pragma once

#include <QIcon>

namespace jorvekt {

// Registers the resources (and the toolkit's); calling it again does no harm.
void InitJorvektResources();
QIcon JorvektIcon();

}  // namespace jorvekt
