// The wizard's objective pages: the properties of each objective (106), the
// sequence information (143), the focus positions and thresholds (108), the
// parfocality of the manual stands (109) and the learning pages of the
// motorized stands (167, 773).
#pragma once

#include <string>
#include <vector>

#include "component_page.h"

namespace qz {
// A forward declaration is enough here because the header only passes and stores pointers to it.
// Code that calls through engine_ must include the full class definition itself.
class CUJO2VerfahrensUmschaltung;
}

namespace sundrell {

// Used only as a pointer return type below, so the complete type is not needed until a source file
// dereferences it.
class CObjective;

// On the UJO2 with "Trdia8": brightfield allowed and current for the
// objective at a position, and the stand switched to it.
void BrightfieldForObjective(qz::CUJO2VerfahrensUmschaltung* engine, int position);

namespace objctl {
// Control ids are unique only within one page, which is why each page has its own namespace. 1009,
// for example, is kMode here but focusctl::kSetLower on another page, so an id must be used with
// the dialog it belongs to.
inline constexpr qzui::ControlId kMagnification = 1012;
inline constexpr qzui::ControlId kOrderNumber = 1014;
inline constexpr qzui::ControlId kType = 1013;
inline constexpr qzui::ControlId kStep = 1007;
inline constexpr qzui::ControlId kIcPrism = 1008;
inline constexpr qzui::ControlId kMode = 1009;
inline constexpr qzui::ControlId kPhase = 1010;
inline constexpr qzui::ControlId kIcon = 1067;
inline constexpr qzui::ControlId kGroup = 1083;
inline constexpr qzui::ControlId kStepLabel = 1084;
inline constexpr qzui::ControlId kIcLabel = 1085;
inline constexpr qzui::ControlId kModeLabel = 1086;
inline constexpr qzui::ControlId kPhaseLabel = 1087;
inline constexpr std::size_t kOrderNumberLength = 6;
}  // namespace objctl

// The page keeps its editing state in members, so position_ and changed_ outlive a single event
// call. The two static helpers work from their arguments alone and can be called without a page
// object.
class CWizPage3 : public ComponentPage {
 public:
  CWizPage3();
  // Only stores the pointer. Until this is called engine_ stays null, and nothing on the page is
  // refreshed by the call itself.
  void SetEngine(qz::CUJO2VerfahrensUmschaltung* engine) { engine_ = engine; }
  void OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  void ReloadDisplay() override;
  int position() const { return position_; }
  // The nosepiece position turned in while position p of n is edited.
  static int TurnedPosition(int standType, int p, int n);
  // The step width preset of a magnification code.
  static int StepForMagnification(int code);

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  // Although the method is const, it returns a non-const pointer, so callers can change the
  // objective through it.
  CObjective* Current() const;
  void ShowPosition();
  void FillLensLists(int code);
  void ChooseMagnification(int entry);
  void ChooseRow(int row);
  void OrderNumberTyped();
  void ApplyLensData(const std::string& orderNumber);
  std::string LensData(const std::string& orderNumber, const char* key, std::int32_t size);
  void SaveCurrent();
  void EngineStep();
  void SetTitle();
  bool GroupShown() const;

  qz::CUJO2VerfahrensUmschaltung* engine_ = nullptr;
  // Nosepiece positions are counted from 1, not 0.
  int position_ = 1;
  int changed_ = 0;
  int titlePending_ = 0;
  std::vector<int> magCodes_;
};

namespace seqctl {
inline constexpr qzui::ControlId kNotOptimal = 1135;
inline constexpr qzui::ControlId kOptimal = 1136;
// Each run of ids starts at its First value and takes kPlaces entries: with 7 places the symbols
// use 1180 to 1186 and the texts 1190 to 1196. The runs start ten apart, so more than 10 places
// would make one run into the next.
inline constexpr qzui::ControlId kCurrentSymbolFirst = 1180;
inline constexpr qzui::ControlId kCurrentTextFirst = 1190;
inline constexpr qzui::ControlId kOptimalSymbolFirst = 1200;
inline constexpr qzui::ControlId kOptimalTextFirst = 1210;
inline constexpr int kPlaces = 7;
}  // namespace seqctl

// Holds no data members of its own, so Draw has to take what it shows from elsewhere each time.
// Next and Back are not overridden and keep the behaviour of ComponentPage.
class CWizPageInfo3 : public ComponentPage {
 public:
  CWizPageInfo3();
  void OnInitDialog() override;
  bool OnSetActive() override;
  void OnShowWindow(bool show) override;
  void ReloadDisplay() override;

 protected:
  // The empty body drops notifications from the controls and does not pass them on to
  // ComponentPage.
  void OnCommand(const qzui::Notification&) override {}

 private:
  void Draw();
};

namespace focusctl {
inline constexpr qzui::ControlId kSetFocus = 1091;
inline constexpr qzui::ControlId kSetLower = 1009;
inline constexpr qzui::ControlId kDelete = 1122;
inline constexpr qzui::ControlId kFocusMark = 1124;
inline constexpr qzui::ControlId kFocusText = 1131;
inline constexpr qzui::ControlId kLowerMark = 1121;
inline constexpr qzui::ControlId kLowerText = 1132;
inline constexpr qzui::ControlId kWarning = 1134;
inline constexpr qzui::ControlId kExplanation1 = 1172;
inline constexpr qzui::ControlId kExplanation2 = 1173;
inline constexpr std::int32_t kUnset = 9999999;
}  // namespace focusctl

// Unlike the other editing pages, this one does not override ReloadDisplay or OnKillActive, so the
// ComponentPage versions apply.
class CWizPage4 : public ComponentPage {
 public:
  CWizPage4();
  void OnInitDialog() override;
  bool OnSetActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  // Picture and text ids are passed separately because they have no common offset: the focus pair
  // is 1124 and 1131, the lower pair 1121 and 1132.
  void ShowMark(qzui::ControlId picture, qzui::ControlId text, bool show);
  void SetFocusPosition();
  void SetLowerThreshold();
  void DeleteParfocality();
  void Units(const char* unit);
  std::int32_t WindowPosition();
  int showPending_ = 0;
};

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
// Pictures and texts are both runs of three, 20 apart, so one index from 0 to 2 reaches both:
// index 1 gives 1118 and 1138.
inline constexpr qzui::ControlId kPictureFirst = 1117;  // 1117..1119
inline constexpr qzui::ControlId kTextFirst = 1137;     // 1137..1139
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
  void ReloadDisplay() override { Load(); }
  std::int32_t HelpContext() const override { return 109; }
  int index() const { return index_; }
  int lowered() const { return lowered_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  // The index and the nosepiece position are separate numbers; the position is handed back through
  // the pointer argument.
  CObjective* ObjectiveAt(int index, int* position) const;
  void Load();
  void LowerFocus();
  void Raise();
  void Learn();
  std::int32_t Step(int direction);

  int index_ = 1;
  int count_ = 0;
  int learned_ = 0;
  // The start value -1 matches neither group, so the first comparison with a real group always
  // shows a change.
  int lastGroup_ = -1;  // 0 dry or combi, 1 immersion
  int immersionPrepared_ = 0;
  int raisePending_ = 0;
  // Starts at 40000 rather than 0, so lowered() reports the full drop even before anything has
  // been lowered.
  int lowered_ = parfctl::kImmersionDrop;
  int firstShow_ = 0;
};

// The learning pages of the motorized stands: CWizQZPEparf (167) on the
// PE and second-generation stands, CWizQZPGYVparf (773) on stand type 91.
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
  void ReloadDisplay() override { Load(); }
  // Both learning pages return 109, the same context as CWizPage5, although their own numbers are
  // 167 and 773.
  std::int32_t HelpContext() const override { return 109; }
  // The objective page marks the current objective as not set.
  void ForgetCurrentObjective() { index_ = -1; }
  // Returns -1 after ForgetCurrentObjective until index_ is set again, so callers must check
  // before using it as an index.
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
  // Both arguments have the same type, so the compiler will not notice if they are swapped.
  void ReferenceStep(std::int32_t z, std::int32_t p);
  void LearnHome();
  void LearnIllumination();
  bool Trdia8() const;

  bool gyv_;
  qz::CUJO2VerfahrensUmschaltung* engine_ = nullptr;
  int index_ = 1;
  // Kept apart from index_, so ForgetCurrentObjective, which overwrites only index_, leaves this
  // value intact.
  int lastShown_ = 1;
  int count_ = 0;
  int reference_ = 0;
  int refreshOnShow_ = 0;
  std::int32_t focusPosition_ = -1;
};

// Adds no state and no overrides; the flag passed to the base is the only difference from
// CWizQZPGYVparf, so a change in LearnPage affects both pages.
class CWizQZPEparf : public LearnPage {
 public:
  CWizQZPEparf() : LearnPage(false) {}
};
class CWizQZPGYVparf : public LearnPage {
 public:
  CWizQZPGYVparf() : LearnPage(true) {}
};

}  // namespace sundrell
