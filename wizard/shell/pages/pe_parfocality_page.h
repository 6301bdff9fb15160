// CWizQZPEparf: the learning page of the PE and second-generation stands
// (167).
#pragma once

#include "wizard/shell/pages/learn_page.h"

namespace sundrell {

class CWizQZPEparf : public LearnPage {
 public:
  CWizQZPEparf() : LearnPage(false) {}
};

}  // namespace sundrell
