// The toolkit's bitmaps and icons, drawn at build time by draw_resources and
// compiled in under ":/qz/": bitmaps/<id>.png, bitmaps/MICMAIN.png,
// icons/128-32.png and icons/128-16.png.
#pragma once

namespace qzres {

// Registers the resources; calling it again does no harm.
void InitToolkitResources();

}  // namespace qzres
