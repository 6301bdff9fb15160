/*
 * Configures the shared camera exit page for the kY3kj variant and adds nothing else.
 */
#include "wizard/shell/pages/y3kj_exit_page.h"

namespace sundrell {

CWizPageY3KJGYexit::CWizPageY3KJGYexit() : CameraExitPage(camvariant::kY3kj) {}

}  // namespace sundrell
