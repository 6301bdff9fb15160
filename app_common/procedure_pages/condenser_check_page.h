// CUJO2CondensorPPage3: the condenser sheet's check page ("Check Condensor
// Set-Up"). A button per disc hole turns the disc there and sets polariser
// and aperture iris to the values remembered for the hole; the slider and
// the Off/On buttons change them, and each change is remembered per hole in
// the condenser settings table.
#pragma once

#include <array>
#include <string>

#include "app_common/procedure_pages/condenser_pages.h"

namespace qz {

namespace checkctl {
inline constexpr qzui::ControlId kDiscPicture = 1371;
inline constexpr qzui::ControlId kHole6Button = 1372;  // .. 1377 hole 1
inline constexpr qzui::ControlId kHole1Label = 1362;   // .. 1357 hole 6
inline constexpr qzui::ControlId kSlider = 1385;
inline constexpr qzui::ControlId kIrisTitle = 1381;
inline constexpr qzui::ControlId kScale100 = 1378;
inline constexpr qzui::ControlId kScale50 = 1379;
inline constexpr qzui::ControlId kScale0 = 1380;
inline constexpr qzui::ControlId kOpenLabel = 1382;
inline constexpr qzui::ControlId kClosedLabel = 1384;
inline constexpr qzui::ControlId kOpenPicture = 420;
inline constexpr qzui::ControlId kClosedPicture = 419;
inline constexpr qzui::ControlId kPercent = 1383;
inline constexpr qzui::ControlId kPolariserOff = 1389;
inline constexpr qzui::ControlId kPolariserOn = 1390;
inline constexpr qzui::ControlId kPolariserPicture = 1388;
inline constexpr qzui::ControlId kPolariserTitle = 1387;
inline constexpr qzui::ControlId kHeadLabel = 1386;
inline constexpr qzui::ControlId kHelp = 9;
}  // namespace checkctl

inline constexpr int kPolariserInBitmap = 421;
inline constexpr int kPolariserOutBitmap = 422;
inline constexpr int kIrisOpenBitmap = 420;
inline constexpr int kIrisClosedBitmap = 419;
inline constexpr qzui::ColorRef kHoleText = qzui::Rgb(128, 128, 128);
inline constexpr qzui::ColorRef kCurrentHoleText = qzui::Rgb(0, 0, 255);
inline constexpr std::int32_t kCondenserCheckHelp = 5002;
// The aperture position sent when the iris has no upper position.
inline constexpr int kApertureFallbackPosition = 23;
// The position sent for 100 % and more.
inline constexpr int kApertureFullyOpenPosition = 41;

// The disc picture with hole 0..6 marked (0: the plain disc); 0 for another.
int CheckDiscPicture(int hole);
// The button and the label of hole 1..6.
qzui::ControlId HoleButton(int hole);
qzui::ControlId HoleLabel(int hole);
// The aperture position of a percentage for an iris whose upper position
// is upperPos (before the stand's limits are applied).
int AperturePercentToPosition(int percent, int upperPos);
// The selected-head label text, empty for a head outside 1..6.
std::string SelectedHeadText(int head);

class CUJO2CondensorPPage3 : public CondenserPage {
 public:
  static constexpr const char* kCaption = "Check Condensor Set-Up";
  explicit CUJO2CondensorPPage3(const PageHelp& help);

  void OnInitDialog() override;
  void UpdateComponent() override;

  void LoadFromTable();
  void StoreHole();
  void SelectHole(int hole);
  void ApplyAperture(int percent);

  int currentHole() const { return currentHole_; }
  int currentPercent() const { return currentPercent_; }
  // Per hole 0..6; 0 outside.
  int HolePercent(int hole) const;
  bool HolePolariser(int hole) const;
  int holeButtonIndex() const { return holeButtonIndex_; }
  int polariserIndex() const { return polariserIndex_; }

 protected:
  void OnPageActive() override;
  void OnShowWindow(bool show) override;

 private:
  void OnCommand(const qzui::Notification& n);
  void OnHoleButton(int hole);
  void OnPolariser(int on);
  void OnVScroll(qzui::ControlId id);
  // Load, the stand's disc position as the current hole, this page active,
  // the hole shown.
  void ShowStandHole();
  void ShowPercent();
  // The page's values to the radio buttons, and back.
  void UpdateData(bool fromControls);

  int currentHole_ = 0;
  int currentPercent_ = 0;
  std::array<int, 7> holePercent_{};
  std::array<bool, 7> holePolariser_{};
  std::array<std::string, 7> labels_;
  int holeButtonIndex_ = -1;
  int polariserIndex_ = 0;
};

}  // namespace qz
