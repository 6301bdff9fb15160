// CAboutDlg: the About box. Shows the program's version and, behind a
// Ctrl+Shift double click with the left button on the program's picture,
// a scrolling credits text in place of the four update lines.
#pragma once

#include <string>
#include <vector>

#include "app_common/ui/colors.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/draw_list.h"

namespace pelvoran {

namespace aboutids {
inline constexpr qzui::ControlId kPicture = 1327;
inline constexpr qzui::ControlId kVersion = 1319;
inline constexpr qzui::ControlId kUpdateHeading = 1328;
inline constexpr qzui::ControlId kUpdateServer = 1329;
inline constexpr qzui::ControlId kUpdateWeb = 1330;
inline constexpr qzui::ControlId kUpdateDirectory = 1331;
inline constexpr qzui::ControlId kCredits = 1334;
}  // namespace aboutids

// Mouse key state of a double click, as the window reports it.
inline constexpr int kMouseLeft = 0x01;
inline constexpr int kMouseRight = 0x02;
inline constexpr int kMouseShift = 0x04;
inline constexpr int kMouseControl = 0x08;
inline constexpr int kMouseMiddle = 0x10;

// How the credits scroll (the scrolling text control's settings).
struct CreditsSetup {
  std::string text;
  char delimiter = '|';
  int speedIndex = 1;  // with its default period
  qzui::ColorRef colors[5];
  int heights[4];
  int backgroundBitmap = 385;
};

// The scrolling credits as the About box sets them up.
CreditsSetup AboutCredits();

class CAboutDlg {
 public:
  // fourPartVersion: the program's version in its four-part form.
  explicit CAboutDlg(std::string fourPartVersion);

  qzui::ControlView& view() { return view_; }
  void OnInitDialog();
  // A double click at `point` with `keyState` (kMouse* bits); pictureRect
  // is where the picture control is. True when the credits are to start
  // now (the window then starts them with AboutCredits()).
  bool OnLButtonDblClk(int keyState, qzui::Point point, const qzui::Rect& pictureRect);

  int creditsToggle() const { return creditsToggle_; }

 private:
  void ShowUpdateLines(bool show);

  std::string fourPartVersion_;
  qzui::ControlView view_;
  std::string unused_;
  int creditsToggle_ = 0;
};

}  // namespace pelvoran
