// CWizPage11: the camera exits of the tube (116).
#pragma once

#include "wizard/shell/pages/camera_exit_page.h"

namespace sundrell {

class CWizPage11 : public CameraExitPage {
 public:
  CWizPage11();
};

}  // namespace sundrell
