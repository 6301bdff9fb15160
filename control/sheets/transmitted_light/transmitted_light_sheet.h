// CTRDsheet: the modeless sheet of the transmitted-light module ("Trans-
// mission light module"): the control page with the aperture and field
// diaphragm sliders, the condenser top lens and the objective line, and the
// setup page with the top lens type of the automatic condenser (not on the
// PE-family stands, which offer the aperture diaphragm only).
#pragma once

#include <cstdint>
#include <string>

#include "app_common/ui/control_view.h"
#include "app_common/ui/property_sheet_model.h"
#include "control/shell/sheet_hooks.h"

namespace pelvoran {

namespace trdctl {
inline constexpr qzui::ControlId kObjectiveLine = 1210;
inline constexpr qzui::ControlId kApertureSlider = 331;
inline constexpr qzui::ControlId kApertureText = 1206;
inline constexpr qzui::ControlId kFieldGroup = 1296;
inline constexpr qzui::ControlId kFieldSlider = 1061;
inline constexpr qzui::ControlId kFieldText = 1205;
inline constexpr qzui::ControlId kTopLensGroup = 1207;
inline constexpr qzui::ControlId kTopLensIn = 1203;
inline constexpr qzui::ControlId kTopLensOut = 1204;
inline constexpr qzui::ControlId kHelp = 57670;
// Setup page.
inline constexpr qzui::ControlId kTypeDry = 1099;
inline constexpr qzui::ControlId kTypeOil = 1100;
inline constexpr qzui::ControlId kTypeR15 = 1101;
}  // namespace trdctl

namespace trdtext {
inline constexpr std::int32_t kTopLensPrefix = 59188;
inline constexpr std::int32_t kObjectiveOnPos = 59216;
inline constexpr std::int32_t kMagnification = 59215;
}  // namespace trdtext

inline constexpr int kApertureTop = 90;
inline constexpr int kApertureTopPe = 36;
inline constexpr int kFieldTop = 97;
// TrdGetNumAp's condenser type for the PE-family stands' 37 aperture steps.
inline constexpr int kPeCondenserType = 4;

// The numerical aperture with three decimals.
std::string FormatNumericalAperture(double na);

class CTRDcontrol : public qzui::PropertyPage {
 public:
  CTRDcontrol();
  void SetLinks(const SheetLinks& links) { links_ = links; }
  void OnInitDialog() override;
  void OnSetActive() override;
  void OnTrdChanged(int code);

  void ShowObjective();
  void SetFieldDiaphragm(int send, int f);
  void SetApertureDiaphragm(int send, int a);
  void RefreshFieldDiaphragm();
  void RefreshApertureDiaphragm();
  void RefreshTopLens();

  qzui::ControlView& view() { return view_; }
  int topLensChoice() const { return topLens_; }
  int topLensType() const { return topLensType_; }

 private:
  void OnNotify(const qzui::Notification& n);
  void ShowTopLensChoice();
  void SetTopLens(int position);
  int ApertureTop() const;
  bool PeFamily() const;

  SheetLinks links_;
  qzui::ControlView view_;
  std::string prefix_;
  int topLens_ = -1;
  int topLensType_ = 1;
};

class CTRDsetup : public qzui::PropertyPage {
 public:
  CTRDsetup();
  void SetLinks(const SheetLinks& links) { links_ = links; }
  void OnSetActive() override;
  qzui::ControlView& view() { return view_; }
  int choice() const { return choice_; }

 private:
  void OnNotify(const qzui::Notification& n);
  SheetLinks links_;
  qzui::ControlView view_;
  int choice_ = -1;
};

class CTRDsheet : public TransmittedLightSheetHooks {
 public:
  CTRDsheet();
  void InitSheet() override;
  void OnTrdChanged(int code) override { control_.OnTrdChanged(code); }
  CTRDcontrol& controlPage() { return control_; }
  CTRDsetup& setupPage() { return setup_; }
  int hardwareMode() const { return hardwareMode_; }

 private:
  CTRDcontrol control_;
  CTRDsetup setup_;
  int hardwareMode_ = 0;
  bool pagesAdded_ = false;
};

}  // namespace pelvoran
