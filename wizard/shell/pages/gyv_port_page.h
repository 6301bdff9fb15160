// CWizPageGYVport: the optical ports of the motorised GYV tubes (116).
#pragma once

#include "wizard/shell/pages/camera_exit_page.h"

namespace sundrell {

class CWizPageGYVport : public CameraExitPage {
 public:
  CWizPageGYVport();
};

}  // namespace sundrell
