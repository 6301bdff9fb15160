// The toolkit's bitmaps and icons, drawn at build time by draw_resources and
// compiled in under ":/qz/": bitmaps/<id>.png, bitmaps/MICMAIN.png,
// icons/128-32.png and icons/128-16.png.
#pragma once

namespace qzres {

// The bitmaps of the control program's main dialog buttons, by caption.
struct ButtonBitmaps {
  const char* caption;
  int up, down, focused, disabled;
};
inline constexpr ButtonBitmaps kMainDialogButtons[] = {
    {"ZDR", 352, 353, 355, 354}, {"L1", 344, 345, 347, 346},   {"TUR", 377, 378, 376, 379},
    {"FLO", 356, 357, 359, 358}, {"STG", 360, 361, 363, 362},  {"TOP", 364, 365, 367, 366},
    {"TRD", 371, 368, 372, 369}, {"TRD", 387, 389, 388, 390},  // the second: the inverted research stand's
    {"TUBE", 370, 373, 375, 374}, {"AF", 341, 342, 380, 343},  {"DIC", 394, 393, 392, 391},
    {"PCO", 398, 397, 396, 395},
};

// Registers the resources; calling it again does no harm.
void InitToolkitResources();

}  // namespace qzres
