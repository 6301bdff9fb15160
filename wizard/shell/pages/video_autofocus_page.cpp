/*
 * Lets the user choose the grabber, digitizer and capture format of the video autofocus and try
 * the camera. Activation fills the controls from the strings held by the stand, and a change
 * raises modified_. The choices go back to the stand and are written out when the page is left or
 * the camera is checked. The format string has two meanings, a listed format name or the path of a
 * DCF file, and the path and Browse controls follow that choice.
 */
#include "wizard/shell/pages/video_autofocus_page.h"

#include "wizard/stand_model.h"

namespace sundrell {

using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

CWizAFMatrox::CWizAFMatrox() : ComponentPage("CWizAFMatrox", 198, "Matrox-Framegrabber based Video-Autofocus", false) {
  using namespace afctl;
  Add(1170, ControlKind::Static, "Frame grabber:");
  Add(kSystem, ControlKind::ComboBox);
  Add(1171, ControlKind::Static, "Digitizer:", true);
  Add(kDigitizer, ControlKind::ComboBox);
  Add(1172, ControlKind::Static, "Video capture format:", true);
  Add(kFormat, ControlKind::ComboBox);
  Add(kPath, ControlKind::Static, "", true);
  Add(kBrowse, ControlKind::PushButton, "Browse");
  Add(kCheck, ControlKind::PushButton, "Check Camera Status", true);
  Add(kStatus, ControlKind::Static, "", true);
  for (const char* t : {"M_SYSTEM_METEOR_II", "M_SYSTEM_ORION"}) view_.AddString(kSystem, t);
  for (const char* t : {"M_DEV0", "M_DEV1", "M_DEV2", "M_DEV4"}) view_.AddString(kDigitizer, t);
  // The DCF entry has to stay first, because Fill, Store and OnCommand recognise it by index 0.
  for (const char* t : {"Special Camera DCF-File", "M_PAL", "M_PAL_RGB", "M_CCIR", "M_RS170"})
    view_.AddString(kFormat, t);
}

bool CWizAFMatrox::OnSetActive() {
  view_.SetText(afctl::kPath, "");
  Fill();
  return true;
}

void CWizAFMatrox::Fill() {
  using namespace afctl;
  view_.SelectString(kSystem, -1, stand_->afSystemType);
  view_.SelectString(kDigitizer, -1, stand_->afDigitizerNumber);
  // A format that is not in the list is taken as a DCF path: "M_PAL" selects its entry and hides
  // the path, while "cam.dcf" is not found, so entry 0 is selected and the string is shown as the
  // path.
  if (view_.SelectString(kFormat, -1, stand_->afVideoFormat) >= 0) {
    ShowFileControls(false);
  } else {
    view_.SetCurSel(kFormat, 0);
    ShowFileControls(true);
    view_.SetText(kPath, stand_->afVideoFormat);
  }
}

void CWizAFMatrox::ShowFileControls(bool show) {
  view_.Enable(afctl::kBrowse, show);
  // Hiding also empties the path, so after a switch to a named format and back the file has to be
  // chosen again.
  if (!show) view_.SetText(afctl::kPath, "");
  view_.Show(afctl::kPath, show);
  view_.Show(afctl::kBrowse, show);
}

void CWizAFMatrox::Store() {
  using namespace afctl;
  // Without a selection the stand keeps its string, so a value that the list does not offer
  // survives a store.
  if (view_.CurSel(kSystem) >= 0) stand_->afSystemType = view_.ItemText(kSystem, view_.CurSel(kSystem));
  if (view_.CurSel(kDigitizer) >= 0) stand_->afDigitizerNumber = view_.ItemText(kDigitizer, view_.CurSel(kDigitizer));
  const int format = view_.CurSel(kFormat);
  if (format == 0)
    stand_->afVideoFormat = view_.Text(kPath);
  else if (format > 0)
    stand_->afVideoFormat = view_.ItemText(kFormat, format);
  stand_->WriteAutofocusOperData();
  stored_ = !stand_->autofocusWriteFailed;
}

// A page whose settings could not be written stays.
bool CWizAFMatrox::OnKillActive() {
  // An untouched page never runs Store, so stored_ still has its initial true and the page can be
  // left.
  if (modified_ != 0) Store();
  return stored_;
}

void CWizAFMatrox::OnCommand(const Notification& n) {
  using namespace afctl;
  if (n.code == NotifyCode::SelectionChanged) {
    if (n.id == kFormat && view_.CurSel(kFormat) >= 0) ShowFileControls(view_.CurSel(kFormat) == 0);
    if (n.id == kSystem || n.id == kDigitizer || n.id == kFormat) modified_ = 1;
  } else if (n.code == NotifyCode::Clicked && n.id == kBrowse) {
    const std::string path = chooser_ ? chooser_() : std::string();
    // The path goes into the autofocus data file as one line.
    if (path.empty() || HasControlCharacters(path)) return;
    view_.SetText(kPath, path);
    modified_ = 1;
  } else if (n.code == NotifyCode::Clicked && n.id == kCheck) {
    if (modified_ != 0) Store();
    CheckCamera();
  }
}

// Opens the autofocus, asks for the camera signal and closes it again. The text is red unless a
// signal was found, and af_Close runs only after a successful open.
void CWizAFMatrox::CheckCamera() {
  CStand& s = *stand_;
  ErrorRecord rec{};
  lastOpen_ = kyr().af_OpenEx(s.micHandle, s.focusHandle, s.turretHandle, 0, &rec);
  std::string text;
  qzui::ColorRef color = qzui::Rgb(255, 0, 0);
  if (lastOpen_ != 0) {
    std::int32_t signal = 0;
    ErrorRecord controlRec{};
    // A return of 0 means the request itself failed, which is kept apart from a request that
    // worked and reported signal 0.
    if (kyr().af_Control(afctl::kCameraSignal, &signal, &controlRec) == 0) {
      text = Str(59281, "Sorry, this function is only available for the Matrox ORION framegrabber !");
    } else if (signal != 0) {
      text = Str(59279, "Camera connection status: OK !");
      color = qzui::Rgb(10, 190, 10);
    } else {
      text = Str(59278,
                 "ERROR: Could not detect a valid camera signal. Please check the camera and the connection cable.");
    }
    kyr().af_Close();
  } else {
    text = Str(59280, "ERROR: Could not start the AutoFocus subsystem ! Please check your configuration ! ");
  }
  SetTextColor(afctl::kStatus, color);
  view_.SetText(afctl::kStatus, text);
}

}  // namespace sundrell
