// The wizard's pages of single components: the IC turret (771), the
// condenser top lens (133), the Koehler illumination per objective (110),
// the stage (772), the filter cubes (111) and the tube optic (112).
#pragma once

#include <string>

#include "component_page.h"
#include "fluorescence_model.h"

namespace sundrell {

namespace icctl {
inline constexpr qzui::ControlId kListFirst = 1260;  // 1260..1263
inline constexpr qzui::ControlId kMarkFirst = 1265;  // 1265..1268
}  // namespace icctl

// A choice goes straight into the stand's code list. changed_ only decides whether Save writes
// that list when the page is left.
class CWizPage21 : public ComponentPage {
 public:
  CWizPage21();
  bool OnSetActive() override;
  bool OnKillActive() override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  // The IC turret reported a change: re-mark its position while shown.
  void ReloadDisplay() override;
  int changed() const { return changed_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  void MarkPosition();
  void Save();
  // True from OnSetActive to OnKillActive. ReloadDisplay marks the position only in between.
  bool active_ = false;
  int changed_ = 0;
};

namespace toplensctl {
// The same number is topticctl::kFirst on the tube optic page, so an id has a meaning only
// together with its page.
inline constexpr qzui::ControlId kR1 = 1031;
inline constexpr qzui::ControlId kOil = 1003;
inline constexpr qzui::ControlId kR15 = 1004;
}  // namespace toplensctl

// The choice is held in selection_ until Next or Back sends it to the stand through Store.
class CWizPage51 : public ComponentPage {
 public:
  CWizPage51();
  bool OnSetActive() override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  int selection() const { return selection_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  void Store();
  int changed_ = 0;
  // 0 to 2 for R1, Oil and R15, one less than the library's type. It is -1 until the first
  // activation.
  int selection_ = -1;
};

namespace koehlerctl {
inline constexpr qzui::ControlId kPosition = 1019;
inline constexpr qzui::ControlId kMagnification = 1020;
inline constexpr qzui::ControlId kMode = 1022;
inline constexpr qzui::ControlId kLearn = 1047;
}  // namespace koehlerctl

// One page serves objectives 1 to count_ in turn. Learn changes the current objective in memory,
// and SaveIfChanged writes it before position_ moves.
class CWizPage6 : public ComponentPage {
 public:
  CWizPage6();
  void OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  bool OnWizardFinish() override;
  // The sheet's polling found changed objective data.
  void ReloadDisplay() override;
  int position() const { return position_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  void LoadPosition();
  void Learn();
  void SaveIfChanged();
  void ShowNumberAndTitle();
  int changed_ = 0;
  // 1 from activation to the first show, while the title and the objective still have to be
  // loaded.
  int titlePending_ = 0;
  int position_ = 1;
  int count_ = 0;
};

namespace stagectl {
inline constexpr qzui::ControlId kMotor = 1014;
inline constexpr qzui::ControlId kPitch = 1005;
inline constexpr qzui::ControlId kSpeed = 1106;
inline constexpr qzui::ControlId kInit = 1105;
}  // namespace stagectl

// Sends a change of motor or pitch to the stage at once, so there is nothing to store on Next or
// Back.
class CWizPage13 : public ComponentPage {
 public:
  CWizPage13();
  void OnInitDialog() override;
  bool OnSetActive() override;
  // No help topic.
  void OnHelp() override {}
  // The maximum speed text of a motor type and pitch.
  static std::string SpeedText(int motorType, int pitch);
  int motorType() const { return motorType_; }
  int pitch() const { return pitch_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  void Apply();
  int changed_ = 0;
  // motorType_ and pitch_ hold what was last read from or sent to the stage and let OnCommand skip
  // a repeated choice. Motor types count from 1, and the pitch is in mm.
  int motorType_ = -1;
  int pitch_ = -1;
};

namespace cubectl {
inline constexpr qzui::ControlId kDesignation = 1030;
inline constexpr qzui::ControlId kDescription = 1013;
inline constexpr qzui::ControlId kIcon = 1068;
}  // namespace cubectl

// One page serves all cubes of the module. OnCommand edits the current cube in memory, and
// SaveIfChanged writes it before cube_ moves.
class CWizPage7 : public ComponentPage {
 public:
  CWizPage7();
  void OnInitDialog() override;
  bool OnSetActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  // The module position turned to the loading opening for cube k.
  static int LoadingPosition(int standType, int positions, int k);
  int cube() const { return cube_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  void LoadCube();
  void FillDescriptions(const CFiltercube& cube);
  void SaveIfChanged();
  void SetTitle();
  // Counts from 1, one more than the index the module's Cube() takes.
  int cube_ = 1;
  int changed_ = 0;
  int titlePending_ = 0;
};

namespace topticctl {
inline constexpr qzui::ControlId kFirst = 1031;  // 1031..1034
}

class CWizPage8 : public ComponentPage {
 public:
  CWizPage8();
  bool OnSetActive() override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  int selection_ = -1;
  // The selection last saved, one less than the stored position. It differs from selection_ only
  // while OnCommand handles a click.
  int written_ = -1;
};

}  // namespace sundrell
