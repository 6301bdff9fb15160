// The tube pages of the wizard: the visual exit's eyepieces (114), the top
// on the tube (115) with the rebuild of the exits and of the pages after it,
// and the camera exit pages (116, 775, 117) as one page with its variants.
#pragma once

#include <string>
#include <vector>

#include "component_page.h"

namespace sundrell {

class CTube;
class CTubeExit;

// The indexes (exit slots) of the camera exits: in use, "StandardTvExit",
// no "PORT" in the name.
std::vector<int> CameraExitIndexes(const CTube& tube);
// The camera label of an eyepiece magnification: 8 -> "8", 12.5 -> "12.5".
std::string EyepieceText(double magnification);

namespace visctl {
inline constexpr qzui::ControlId kFirst = 3000;  // 3000..3004
}

class CWizPage9 : public ComponentPage {
 public:
  CWizPage9();
  bool OnSetActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  // The eyepieces of the tube type.
  static std::vector<double> Eyepieces(int tubeType);
  int selection() const { return selection_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  CTubeExit* Exit() const;
  void Select();
  void Save();
  int selection_ = -1;
  int changed_ = 0;
  int titlePending_ = 0;
};

namespace topctl {
inline constexpr qzui::ControlId kFirst = 3200;  // 3200..3204
inline constexpr qzui::ControlId kPicture = 1152;
}  // namespace topctl

class CWizPage10 : public ComponentPage {
 public:
  CWizPage10();
  bool OnSetActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  // Fits the tube's camera exits to the top of radio index `index`.
  void ApplyTop(int index);
  void RebuildTubePages();
  int selection() const { return selection_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  void Leave();
  int selection_ = -1;
  int remembered_ = -1;
  int titlePending_ = 0;
};

namespace camctl {
inline constexpr qzui::ControlId kNotUsed = 1143;
inline constexpr qzui::ControlId kUsed = 1144;
inline constexpr qzui::ControlId kConstant = 1146;
inline constexpr qzui::ControlId kVario = 1147;  // the second adapter choice
inline constexpr qzui::ControlId kAdapters = 1145;
inline constexpr qzui::ControlId kChips = 1149;
inline constexpr qzui::ControlId kSpin = 1060;
inline constexpr qzui::ControlId kVarioText = 1017;
inline constexpr qzui::ControlId kCoaxial = 1171;
inline constexpr qzui::ControlId kInstruction = 1162;
inline constexpr qzui::ControlId kSpecial1x = 1150;
inline constexpr qzui::ControlId kSpecial4x = 1151;
}  // namespace camctl

// How the pages of the family differ.
struct CameraExitVariant {
  enum class Adapters { ConstantOrVario, ConstantOrSpecial, PtmCMount };
  const char* className;
  std::int32_t templateId;
  const char* caption;
  std::int32_t helpContext;
  const char* notUsedText;
  const char* usedText;
  Adapters adapters;
  bool usedExitGetsNoTop;
  bool spinSetsChanged;
  bool varioRangeByStand;  // 33..240 on PE stands, else 55..110; otherwise always 55..110
};

class CameraExitPage : public ComponentPage {
 public:
  explicit CameraExitPage(const CameraExitVariant& variant);
  void OnInitDialog() override;
  bool OnSetActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  std::int32_t HelpContext() const override { return variant_.helpContext; }
  int current() const { return current_; }
  const CameraExitVariant& variant() const { return variant_; }

 protected:
  void OnCommand(const qzui::Notification& n) override;

 private:
  CTubeExit* Exit() const;
  std::string Label() const;
  void SetTitleText();
  void LoadExit();
  void Save();
  void SaveIfChanged();
  void EnableAdapterControls(bool used);
  void SetVarioText(int position);
  // Selects a name of a list (entry 0 when absent).
  void SelectName(qzui::ControlId list, const std::string& name);
  std::string ChosenName(qzui::ControlId list) const;
  bool IsPtm() const { return variant_.adapters == CameraExitVariant::Adapters::PtmCMount; }
  bool IsSpecial() const { return variant_.adapters == CameraExitVariant::Adapters::ConstantOrSpecial; }
  bool IsXjTube() const;

  const CameraExitVariant& variant_;
  int changed_ = 0;
  int firstShow_ = 0;
  int current_ = -1;
  int used_ = 0;
  int adapter_ = 0;
  int varioMin_ = 55;
  int varioMax_ = 110;
};

class CWizPage11 : public CameraExitPage {
 public:
  CWizPage11();
};
class CWizPageY3KJGYexit : public CameraExitPage {
 public:
  CWizPageY3KJGYexit();
};
class CWizPageGYVport : public CameraExitPage {
 public:
  CWizPageGYVport();
};
class CWizPage12 : public CameraExitPage {
 public:
  CWizPage12();
};

}  // namespace sundrell
