// CLRsheet: the modeless sheet of the transmitted-light lamp (Lamp1),
// "Lamp 1 module", with the control page (brightness slider with its value
// on a seven-segment display and the limits, and on motorised stands the
// illumination mode: transmitted light or fluorescence) and the setup page
// (unit and display colour, kept in the user settings).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <vector>

#include "app_common/ui/colors.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/property_sheet_model.h"
#include "control/sheets/lamp/turret_light_memory.h"
#include "control/shell/sheet_hooks.h"

namespace pelvoran {

namespace lampctl {
inline constexpr qzui::ControlId kSlider = 1045;
inline constexpr qzui::ControlId kUpperLimit = 1056;
inline constexpr qzui::ControlId kLowerLimit = 1057;
inline constexpr qzui::ControlId kUnitGroup = 1068;
inline constexpr qzui::ControlId kModeTabs = 1063;
inline constexpr qzui::ControlId kModeGroup = 1345;
inline constexpr qzui::ControlId kHelp = 57670;
// Setup page.
inline constexpr qzui::ControlId kVoltage = 346;
inline constexpr qzui::ControlId kIntensity = 1034;
inline constexpr qzui::ControlId kDigits = 343;
inline constexpr qzui::ControlId kCurrent = 1036;
inline constexpr qzui::ControlId kRed = 1037;
inline constexpr qzui::ControlId kYellow = 1038;
inline constexpr qzui::ControlId kGreen = 338;
}  // namespace lampctl

namespace lamptext {
inline constexpr std::int32_t kVoltageLabel = 59258;
inline constexpr std::int32_t kTransmittedLight = 59269;
inline constexpr std::int32_t kFluorescence = 59270;
}  // namespace lamptext

// The unit buttons' texts (the unit label is the chosen one, blanks kept)
// and the names the library knows the units by.
inline constexpr const char* kLampUnitButtonTexts[4] = {" Voltage (V)  ", " Intensity (%)  ", " Digits  ",
                                                        " Current (A)  "};
inline constexpr const char* kLampUnitNames[4] = {"Volts", "Intensity", "Control", "Current"};
qzui::ColorRef LampColourOfIndex(int index);  // red, yellow, green

// Where the value is drawn on the control page.
inline constexpr int kLampValueX = 20;
inline constexpr int kLampValueY = 23;
inline constexpr int kLampValueSegment = 8;
inline constexpr int kLampValueCells = 5;

class CLRsetup : public qzui::PropertyPage {
 public:
  CLRsetup();
  void SetLinks(const SheetLinks& links) { links_ = links; }
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnKillActive() override;
  // Selects the unit in the library and reads limits and factor; false
  // when the library refused the unit (the old one stays in force).
  bool SelectUnits(int unit);
  // Whether the lamp's table has the unit's column (true when the table's
  // columns cannot be read).
  bool HasUnit(int unit) const;
  void ApplySettings();

  qzui::ControlView& view() { return view_; }
  int minimum = 0, maximum = 0, factor = 1;
  int unitsChanged = 0;
  bool active() const { return active_; }

 private:
  void OnNotify(const qzui::Notification& n);
  SheetLinks links_;
  qzui::ControlView view_;
  bool active_ = false;
  int colourIndex_ = -1;
  int unitIndex_ = -1;
  int unitInForce_ = -1;  // the last unit the library took
};

class CLRcontrol : public qzui::PropertyPage {
 public:
  CLRcontrol();
  void SetLinks(const SheetLinks& links) { links_ = links; }
  void SetSetupPage(CLRsetup* setup) { setup_ = setup; }

  void OnInitDialog() override;
  void OnSetActive() override;
  void OnPaint();
  void OnLampChanged();
  void SetLampBrightness(int value);
  void SetIlluminationMode(int mode);
  // Fluorescence ends without a tab: the kept lamp values go back into the
  // nosepiece and the tab shows transmitted light; the shutter stays.
  void LeaveFluorescence();
  // Puts back the lamp values that the user settings kept for a nosepiece
  // left dark by an earlier run.
  void PutBackKeptValues();
  std::string FormatValue(int value) const;
  void DrawValue(const std::string& text);

  qzui::ControlView& view() { return view_; }
  std::function<void()> onValue;  // the window repaints the value
  const std::string& valueText() const { return valueText_; }
  qzui::ColorRef displayColour() const { return colour_; }
  int minimum() const { return min_; }
  int maximum() const { return max_; }
  int factor() const { return factor_; }
  int illuminationMode() const { return mode_; }
  CTurretLightMemory* memory() const { return memory_.get(); }

 private:
  void OnNotify(const qzui::Notification& n);
  void ShowLimits();
  bool RawZeroStand() const;
  // The remembered values into the user settings (saved at once), or out.
  void KeepValues(bool keep);
  // Writes the remembered values back; the settings drop them once written.
  void RestoreValues();

  SheetLinks links_;
  CLRsetup* setup_ = nullptr;
  qzui::ControlView view_;
  std::unique_ptr<CTurretLightMemory> memory_;
  int min_ = 0, max_ = 1200, factor_ = 1;
  // The brightness the slider stands for (last sent or read): a scroll
  // message that does not change it sends nothing.
  std::optional<int> shown_;
  qzui::ColorRef colour_ = 0;
  int mode_ = 0;
  std::string valueText_;
};

class CLRsheet : public LampSheetHooks {
 public:
  CLRsheet();
  void SetPagePointers() override;
  void OnLampChanged() override { control_.OnLampChanged(); }
  void OnProgramClosing() override { control_.LeaveFluorescence(); }
  CLRcontrol& controlPage() { return control_; }
  CLRsetup& setupPage() { return setup_; }

 protected:
  void OnClose() override;

 private:
  CLRcontrol control_;
  CLRsetup setup_;
  bool pagesAdded_ = false;
};

}  // namespace pelvoran
