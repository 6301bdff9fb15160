/*
 * Registers the pictures through a static local, so repeated calls cost nothing.
 */
#include "control/sheets/motion_light_qt/motion_light_pictures.h"

#include <QtGlobal>

// Stays at global scope because Q_INIT_RESOURCE cannot be used inside a namespace.
static void InitMotionLightPicturesOnce() { Q_INIT_RESOURCE(motion_light_pictures); }

namespace pelvoran {

void InitMotionLightPictures() {
  static const bool done = (InitMotionLightPicturesOnce(), true);
  (void)done;
}

}  // namespace pelvoran
