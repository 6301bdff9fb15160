/*
 * Builds the camera exit page in its kPtm variant.
 */
#include "wizard/shell/pages/ptm_exit_page.h"

namespace sundrell {

CWizPage12::CWizPage12() : CameraExitPage(camvariant::kPtm) {}

}  // namespace sundrell
