// CWizPage12: the photo-TV module's exit (117).
#pragma once

#include "wizard/shell/pages/camera_exit_page.h"

namespace sundrell {

class CWizPage12 : public CameraExitPage {
 public:
  CWizPage12();
};

}  // namespace sundrell
