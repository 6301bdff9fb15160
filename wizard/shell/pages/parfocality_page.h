// CWizPage5: the parfocality of each objective on the manual stands (109);
// its controls are the learning pages' too.
#pragma once

#include <cstdint>

#include "wizard/shell/pages/component_page.h"

namespace sundrell {

// Only pointers to this type appear in the class, so the bare declaration is enough here; code
// that reads an objective's fields must include the definition.
class CObjective;

namespace parfctl {
inline constexpr qzui::ControlId kPosition = 1017;
inline constexpr qzui::ControlId kMagnification = 1018;
inline constexpr qzui::ControlId kMode = 1021;
inline constexpr qzui::ControlId kLearn = 1059;
inline constexpr qzui::ControlId kHome = 1060;
inline constexpr qzui::ControlId kIllumination = 1061;
inline constexpr qzui::ControlId kRaise = 1090;
inline constexpr qzui::ControlId kInstruction = 1092;
inline constexpr qzui::ControlId kNextHint = 1093;
inline constexpr qzui::ControlId kHint = 1113;
inline constexpr qzui::ControlId kWarning = 1164;
inline constexpr qzui::ControlId kStep1 = 1165;
inline constexpr qzui::ControlId kStep2 = 1166;
inline constexpr qzui::ControlId kPictureFirst = 1117;  // 1117..1119
// Ids need to be unique only within one page: CWizPageInfo3 uses 1137 to 1139 for its own legend
// texts.
inline constexpr qzui::ControlId kTextFirst = 1137;     // 1137..1139
// Starting value of lowered_, so lowered() answers 40000 until the page's code stores something
// else.
inline constexpr std::int32_t kImmersionDrop = 40000;
}  // namespace parfctl

class CWizPage5 : public ComponentPage {
 public:
  CWizPage5();
  void OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  // An objective that is not empty before the one shown.
  bool HasItemBefore() const override;
  // Goes straight to Load() without calling the base version, which is where SundrellPage advances
  // its reload counter.
  void ReloadDisplay() override { Load(); }
  std::int32_t HelpContext() const override { return 109; }
  int index() const { return index_; }
  int lowered() const { return lowered_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  CObjective* ObjectiveAt(int index, int* position) const;
  bool IsEmptyAt(int index) const;
  bool HasItemAfter() const;
  void Load();
  void LowerFocus();
  void Raise();
  void Learn();
  std::int32_t Step(int direction);

  // The initial values here are given once, when the page object is built, not on each showing;
  // whatever has to start afresh on activation must be reset in code.
  int index_ = 1;
  int count_ = 0;
  int learned_ = 0;
  // The start value -1 equals neither group, so a comparison with the first objective's group
  // finds a difference.
  int lastGroup_ = -1;  // 0 dry or combi, 1 immersion
  int immersionPrepared_ = 0;
  int raisePending_ = 0;
  int lowered_ = parfctl::kImmersionDrop;
  int firstShow_ = 0;
};

}  // namespace sundrell
