// CWizQZPGYVparf: the learning page of the GYV stand (773).
#pragma once

#include "wizard/shell/pages/learn_page.h"

namespace sundrell {

class CWizQZPGYVparf : public LearnPage {
 public:
  CWizQZPGYVparf() : LearnPage(true) {}
};

}  // namespace sundrell
