// LearnPage: the learning pages of the motorized stands.
#pragma once

#include <cstdint>

#include "wizard/shell/pages/component_page.h"

namespace qz {
class CUJO2VerfahrensUmschaltung;
}

namespace sundrell {

class CObjective;

// The learning pages of the motorized stands: CWizQZPEparf (167) on the
// PE and second-generation stands, CWizQZPGYVparf (773) on the GYV stand.
class LearnPage : public ComponentPage {
 public:
  LearnPage(bool gyv);
  void SetEngine(qz::CUJO2VerfahrensUmschaltung* engine) { engine_ = engine; }
  void OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  // An objective that is not empty before the one shown.
  bool HasItemBefore() const override;
  void ReloadDisplay() override { Load(); }
  std::int32_t HelpContext() const override { return 109; }
  // The objective page marks the current objective as not set.
  void ForgetCurrentObjective() { index_ = -1; }
  int index() const { return index_; }
  int reference() const { return reference_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  CObjective* ObjectiveAt(int index, int* position) const;
  bool IsEmptyAt(int index) const;
  void ShowWindows(bool show);
  void ShowIndicator(int n, bool show);
  void Load();
  void SetTexts();
  std::int32_t ReadFocus();
  // Next (step 1) or Back (step -1) through the objectives.
  std::int32_t Step(int step);
  void LearnParfocality();
  void ReferenceStep(std::int32_t z, std::int32_t p);
  void LearnHome();
  void LearnIllumination();
  bool Trdia8() const;

  bool gyv_;
  qz::CUJO2VerfahrensUmschaltung* engine_ = nullptr;
  int index_ = 1;
  int lastShown_ = 1;
  int count_ = 0;
  int reference_ = 0;
  int refreshOnShow_ = 0;
  std::int32_t focusPosition_ = -1;
};

}  // namespace sundrell
