/*
 * Keeps the texts of the About box and decides when its credits run. The constructor declares the
 * controls with their fixed texts, OnInitDialog adds the version, and each accepted double click
 * flips between update lines and credits. AboutCredits supplies the text, colours and heights for
 * the scrolling.
 */
#include "control/shell/about_box.h"

namespace pelvoran {

CreditsSetup AboutCredits() {
  CreditsSetup s;
  // Each '|' separates two pieces, matching the default delimiter of CreditsSetup, so a piece
  // cannot contain that character itself.
  s.text =
      "Pelvoran\t|"
      "Copyright Orvia Optics GmbH\n|"
      "Logical microscope\n|QZ kit developers\r|"
      "Stand and device servers\n|QZ kit developers\r|"
      "Microscope control application\n|QZ kit developers\r";
  s.colors[0] = qzui::Rgb(255, 255, 255);
  s.colors[1] = qzui::Rgb(214, 4, 0);
  s.colors[2] = qzui::Rgb(0, 20, 214);
  s.colors[3] = qzui::Rgb(0, 0, 0);
  s.colors[4] = qzui::Rgb(0, 0, 0);
  const int heights[4] = {36, 20, 16, 16};
  for (int i = 0; i < 4; ++i) s.heights[i] = heights[i];
  return s;
}

CAboutDlg::CAboutDlg(std::string fourPartVersion) : fourPartVersion_(std::move(fourPartVersion)) {
  view_.Declare(aboutids::kVersion, qzui::ControlKind::Static);
  view_.SetText(aboutids::kVersion, "Pelvoran Version");
  for (qzui::ControlId id : {aboutids::kPicture, aboutids::kUpdateHeading, aboutids::kUpdateServer,
                             aboutids::kUpdateWeb, aboutids::kUpdateDirectory, aboutids::kCredits})
    view_.Declare(id, qzui::ControlKind::Static);
  // The window shows the model's texts.
  view_.SetText(aboutids::kUpdateHeading, "For SDK and firmware updates please check:");
  view_.SetText(aboutids::kUpdateServer, "File server of Orvia Optics GmbH (login from your service contact)");
  view_.SetText(aboutids::kUpdateWeb, "Web site of Orvia Optics GmbH");
  view_.SetText(aboutids::kUpdateDirectory, "Directory: Microscopy");
}

void CAboutDlg::OnInitDialog() {
  // Appends to the text already shown, so a second call would add the version twice.
  view_.SetText(aboutids::kVersion, view_.Text(aboutids::kVersion) + " " + fourPartVersion_);
  unused_.clear();
}

void CAboutDlg::ShowUpdateLines(bool show) {
  for (qzui::ControlId id :
       {aboutids::kUpdateHeading, aboutids::kUpdateServer, aboutids::kUpdateWeb, aboutids::kUpdateDirectory})
    view_.Show(id, show);
}

bool CAboutDlg::OnLButtonDblClk(int keyState, qzui::Point point, const qzui::Rect& pictureRect) {
  // The state must match exactly: left, Shift and Control make 0x01 + 0x04 + 0x08 = 0x0D; with the
  // right button held too it is 0x0F and refused.
  constexpr int kGesture = kMouseLeft | kMouseShift | kMouseControl;
  if (keyState != kGesture || !pictureRect.Contains(point)) return false;
  if (creditsToggle_ == 0) {
    creditsToggle_ = 1;
    ShowUpdateLines(false);
    return true;
  }
  // The next accepted click brings the update lines back; false tells the window to start no
  // credits.
  creditsToggle_ = 0;
  ShowUpdateLines(true);
  return false;
}

}  // namespace pelvoran
