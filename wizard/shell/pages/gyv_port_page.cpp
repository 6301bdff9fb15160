/*
 * Runs the shared camera exit page in its GYV port variant.
 */
#include "wizard/shell/pages/gyv_port_page.h"

namespace sundrell {

CWizPageGYVport::CWizPageGYVport() : CameraExitPage(camvariant::kGyvPort) {}

}  // namespace sundrell
