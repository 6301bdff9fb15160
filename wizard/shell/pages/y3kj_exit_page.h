// CWizPageY3KJGYexit: the TV exits of the Y3KJ tube on the GYV stand (775).
#pragma once

#include "wizard/shell/pages/camera_exit_page.h"

namespace sundrell {

class CWizPageY3KJGYexit : public CameraExitPage {
 public:
  CWizPageY3KJGYexit();
};

}  // namespace sundrell
