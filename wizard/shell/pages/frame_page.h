// FramePage: the base of the component pages.
#pragma once

#include <array>
#include <cstdint>

#include "wizard/shell/pages/sundrell_page.h"

namespace sundrell {

// The base of the component pages: it sets the sheet's page-showing flag
// while active, carries the exit indexes the sheet tells the tube pages and
// the help context, and offers Back and Next.
class FramePage : public SundrellPage {
 public:
  using SundrellPage::SundrellPage;

  // The sheet's page-showing flag this page sets while it is active.
  void SetShowingFlag(int* flag) { showingFlag_ = flag; }
  // Exit indexes the sheet tells the tube pages (-1 for none).
  void SetExitIndexes(int first, int second) { exitIndexes_ = {first, second}; }
  const std::array<int, 2>& exitIndexes() const { return exitIndexes_; }
  // The help context when it is not the template number (-1: no help).
  void SetHelpContext(std::int32_t context) { helpContext_ = context; }
  std::int32_t HelpContext() const override { return helpContext_ != 0 ? helpContext_ : templateId(); }

  bool OnSetActive() override;
  bool OnKillActive() override;

 private:
  int* showingFlag_ = nullptr;
  std::array<int, 2> exitIndexes_{-1, -1};
  std::int32_t helpContext_ = 0;
};

}  // namespace sundrell
