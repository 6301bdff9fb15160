/*
 * Builds the camera exit page in its kPage11 variant.
 */
#include "wizard/shell/pages/tube_camera_exit_page.h"

namespace sundrell {

CWizPage11::CWizPage11() : CameraExitPage(camvariant::kPage11) {}

}  // namespace sundrell
