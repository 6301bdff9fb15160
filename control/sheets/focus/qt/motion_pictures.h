// Icons and bitmaps of the focus and nosepiece sheets, drawn in code.
// Icons and bitmaps are separate namespaces: icon 297 and bitmap 297 would
// be different pictures.
#pragma once

#include <QIcon>
#include <QImage>

namespace pelvoran {

// Focus button icons 294-297 (triangles, green when pressed) and
// 8002-8005 (with a bar on the threshold side), 32 x 32; null for others.
QIcon MotionIcon(int iconId);
QImage MotionIconImage(int iconId);
// Bitmaps: 166 green tick, 777 red exclamation mark, 285-288 the objective
// and its marked form with their masks (20 x 16), and "IC_OK" by name.
QImage MotionBitmap(int bitmapId);
QImage IcMismatchBitmap();

}  // namespace pelvoran
