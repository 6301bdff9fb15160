// CameraExitPage: the camera exit pages of the tube (116, 775, 117) as one
// page with its variants.
#pragma once

#include <cstdint>
#include <string>

#include "wizard/shell/pages/component_page.h"

namespace sundrell {

class CTubeExit;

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

// The variants of the family, one per page class.
namespace camvariant {
extern const CameraExitVariant kPage11;   // CWizPage11
extern const CameraExitVariant kY3kj;     // CWizPageY3KJGYexit
extern const CameraExitVariant kGyvPort;  // CWizPageGYVport
extern const CameraExitVariant kPtm;      // CWizPage12
}  // namespace camvariant

class CameraExitPage : public ComponentPage {
 public:
  explicit CameraExitPage(const CameraExitVariant& variant);
  void OnInitDialog() override;
  bool OnSetActive() override;
  void OnShowWindow(bool show) override;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;
  bool HasItemBefore() const override;
  bool HoldsUnstoredChoice() const override { return changed_ != 0; }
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
  bool Save();
  bool SaveIfChanged();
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

}  // namespace sundrell
