/*
 * Implements three wizard pages that work on the shared stand model: the factory reset, the sides
 * and direction of the manual controls, and the video autofocus. The reset talks to the microscope
 * as soon as its button is pressed and then initialises the model again. The other two load their
 * controls from the model on activation, note changes in a modified flag and write back when the
 * user leaves. The autofocus page also writes before a camera check.
 */
#include "stand_pages.h"

#include <array>

#include "buffer_text.h"
#include "stand_model.h"
#include "wizard_sheet.h"

namespace sundrell {

using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

// ---------------------------------------------------------------- factory settings

CWizPageFactorySettings::CWizPageFactorySettings()
    : ComponentPage("CWizPageFactorySettings", 178, "Reset to Factory Settings", false) {
  using namespace factoryctl;
  Add(kExplanation, ControlKind::Static,
      "The reset returns the microscope's motorized units to their factory settings. It is recommended when the "
      "microscope is configured for the first time.");
  Add(kAttention, ControlKind::Static,
      "Attention: when pressing the button \"Reset Microscope\"  data stored in the Microscope will be lost!", true);
  Add(kReset, ControlKind::PushButton, "&Reset Microscope", true);
  AddPicture(kPicture, kCheckMarkBitmap);
  Add(kDone, ControlKind::Static, "successfully changed");
  // The check mark and its text stay hidden until a reset has succeeded.
  view_.Show(kPicture, false);
  view_.Show(kDone, false);
}

void CWizPageFactorySettings::OnInitDialog() {
  boldAttention_ = !asian_;
  if (boldAttention_) SetBold(factoryctl::kAttention);
  SetTextColor(factoryctl::kDone, kSuccessGreen);
}

bool CWizPageFactorySettings::OnSetActive() {
  DiscardInput();
  // A reset needs an open microscope, so the button is disabled without a handle.
  view_.Enable(factoryctl::kReset, stand_->micHandle != nullptr);
  return true;
}

bool CWizPageFactorySettings::OnKillActive() {
  DiscardInput();
  return true;
}

void CWizPageFactorySettings::OnCommand(const Notification& n) {
  if (n.id == factoryctl::kReset && n.code == NotifyCode::Clicked) ResetMicroscope();
}

// Clears the lens data, asks the stand for its units, raises the timeout and sends a reset command
// for each unit present. The result is true only if the query and both timeout calls before the
// commands worked and no command failed. Errors while clearing lenses or putting the timeout back
// are handed to Failed but do not change the result.
bool CWizPageFactorySettings::ResetMicroscope() {
  using namespace factoryctl;
  // Takes away the check mark of an earlier run, so it cannot be mistaken for the result of this
  // one.
  view_.Show(kPicture, false);
  bool done = false;
  CStand& s = *stand_;
  if (s.micHandle != nullptr) {
    Busy(true);
    qz::KyrApi& k = kyr();
    std::uint32_t err = 0;
    if (s.turretHandle != nullptr) {
      // Nosepiece positions count from 1. An error at one position does not keep the others from
      // being overwritten.
      for (int n = 1; n <= s.turret.positionCount; ++n) {
        err = 0;
        k.TurSetLensPosData(s.turretHandle, 1, n, "Lens", -1, &err);
        Failed(err);
      }
    }
    char answer[256] = {};
    err = 0;
    k.KyrByPass(s.micHandle, kUnitQuery, "", answer, &err);
    bool ok = !Failed(err);
    std::int32_t timeout = 0;
    if (ok) {
      // The current timeout is read first so that it can be put back after the commands. If
      // reading or raising it fails, no reset command is sent.
      timeout = k.KyrGetStandTimeout(s.micHandle, &err);
      ok = !Failed(err);
      if (ok) {
        k.KyrSetStandTimeout(s.micHandle, kResetTimeout, &err);
        ok = !Failed(err);
      }
    }
    if (ok) {
      done = true;
      const std::vector<std::string> units = s.SplitNames(BufferText(answer, sizeof answer), " ");
      // A command is sent only if a listed unit begins with the command's first two characters. An
      // answer of "71 76" therefore sends 71018, 76018 and 71020 and skips 78018.
      for (const char* command : {"71018", "76018", "78018", "71020"}) {
        bool present = false;
        for (const std::string& unit : units)
          if (unit.size() >= 2 && unit.compare(0, 2, command, 2) == 0) present = true;
        if (!present) continue;
        err = 0;
        k.KyrByPass(s.micHandle, command, "", nullptr, &err);
        // One failed command spoils the result, but the remaining units are still reset.
        if (Failed(err)) done = false;
      }
      err = 0;
      // Runs after failed commands too, so the stand does not keep the reset timeout.
      k.KyrSetStandTimeout(s.micHandle, timeout, &err);
      Failed(err);
      // The reset has changed what the units hold, so the model is initialised again, after the
      // normal timeout is back.
      s.Init();
    }
    Busy(false);
  }
  view_.Show(kPicture, done);
  view_.Show(kDone, done);
  return done;
}

// ---------------------------------------------------------------- manual stand control

CWizPage2::CWizPage2() : ComponentPage("CWizPage2", 105, "Setup  -  Manual stand control ") {
  using namespace manualctl;
  Add(kIntro, ControlKind::Static,
      "Please select your preferred manual control method for the Z-Drive, the nosepiece and the moving direction "
      "of the hand-wheels.");
  Add(1158, ControlKind::Static, "Z-Drive buttons should be on the:", true);
  Add(kZSide, ControlKind::ComboBox);
  Add(kNosepieceLabel, ControlKind::Static, "Nosepiece buttons should be on the:", true);
  Add(kNosepieceSide, ControlKind::ComboBox);
  Add(1160, ControlKind::Static, "Turning the hand-wheel clockwise will:", true);
  Add(kHandwheel, ControlKind::ComboBox);
  Add(kFactory, ControlKind::PushButton, "Use Factory settings", true);
  // Index 0 is left and 1 is right in both lists. The index is the stored value, and OnCommand
  // computes the opposite side as 1 - side, so the order must not change.
  for (qzui::ControlId id : {kZSide, kNosepieceSide}) {
    view_.AddString(id, "Left side of the stand");
    view_.AddString(id, "Right side of the stand");
  }
  // The index is stored as userSettings[2]: 0 for "Lower", 1 for "Raise".
  view_.AddString(kHandwheel, "Lower");
  view_.AddString(kHandwheel, "Raise");
}

void CWizPage2::OnInitDialog() {
  // On this stand the second side applies to the fluorescence buttons. Only the wording changes;
  // the control and the setting behind it stay the same.
  if (stand_->IsHu2Stand()) {
    view_.SetText(manualctl::kIntro,
                  Str(59254,
                      "Please select your preferred manual control method for the Z-Drive, the motorized filtercubes "
                      "and the moving direction of the hand-wheels."));
    view_.SetText(manualctl::kNosepieceLabel, Str(59255, "Fluorescence buttons should be on the:"));
  }
}

bool CWizPage2::OnSetActive() {
  modified_ = 0;
  PostButtons(kWizBack | kWizNext);
  // The order is Z-drive side, nosepiece side, hand-wheel direction, and Store has to write it the
  // same way.
  const UserSettings& u = stand_->userSettings;
  view_.SetCurSel(manualctl::kZSide, u[0]);
  view_.SetCurSel(manualctl::kNosepieceSide, u[1]);
  view_.SetCurSel(manualctl::kHandwheel, u[2]);
  DiscardInput();
  return true;
}

void CWizPage2::OnCommand(const Notification& n) {
  using namespace manualctl;
  if (n.code == NotifyCode::SelectionChanged) {
    if (n.id == kZSide || n.id == kNosepieceSide) {
      const int side = view_.CurSel(n.id);
      // With no selection, -1 would make the other list select index 2, which does not exist.
      if (side < 0) return;
      modified_ = 1;
      // The two button groups are kept on opposite sides: choosing left (0) for the Z-drive sets
      // the nosepiece to 1 - 0 = 1, right, and the other way round.
      view_.SetCurSel(n.id == kZSide ? kNosepieceSide : kZSide, 1 - side);
    } else if (n.id == kHandwheel) {
      // Picking the direction that is already stored does not count as a change, but it does not
      // take back an earlier one either.
      if (view_.CurSel(kHandwheel) != stand_->userSettings[2]) modified_ = 1;
    }
  } else if (n.code == NotifyCode::Clicked && n.id == kFactory) {
    // The factory choice is Z-drive right, nosepiece left and hand-wheel "Raise". It counts as a
    // change even if the lists showed these values before.
    view_.SetCurSel(kZSide, 1);
    view_.SetCurSel(kNosepieceSide, 0);
    view_.SetCurSel(kHandwheel, 1);
    modified_ = 1;
  }
}

// Does nothing unless a control was changed, so paging through causes no write. The busy display
// is used for Next and left out for Back.
void CWizPage2::Store(bool busy) {
  if (modified_ == 0) return;
  if (busy) Busy(true);
  stand_->userSettings = {view_.CurSel(manualctl::kZSide), view_.CurSel(manualctl::kNosepieceSide),
                          view_.CurSel(manualctl::kHandwheel)};
  stand_->SaveUserSettings();
  // Without this flag the restore dialog would not put the loaded user settings back.
  stand_->changeFlags[kChangedUserSettings] = 1;
  if (busy) Busy(false);
}

std::int32_t CWizPage2::OnWizardNext() {
  Store(true);
  return 0;
}

std::int32_t CWizPage2::OnWizardBack() {
  Store(false);
  return 0;
}

// ---------------------------------------------------------------- video autofocus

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
  // The DCF entry must keep index 0, which the code below uses to tell a file from a named format.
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
  // A stored string that matches no entry is treated as a file path and shown beside entry 0.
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
  // Clearing the path here keeps a file name from staying behind a named format.
  if (!show) view_.SetText(afctl::kPath, "");
  view_.Show(afctl::kPath, show);
  view_.Show(afctl::kBrowse, show);
}

void CWizAFMatrox::Store() {
  using namespace afctl;
  // A list without a selection leaves the stand's value untouched instead of replacing it with
  // empty text.
  if (view_.CurSel(kSystem) >= 0) stand_->afSystemType = view_.ItemText(kSystem, view_.CurSel(kSystem));
  if (view_.CurSel(kDigitizer) >= 0) stand_->afDigitizerNumber = view_.ItemText(kDigitizer, view_.CurSel(kDigitizer));
  const int format = view_.CurSel(kFormat);
  if (format == 0)
    stand_->afVideoFormat = view_.Text(kPath);
  else if (format > 0)
    stand_->afVideoFormat = view_.ItemText(kFormat, format);
  stand_->WriteAutofocusOperData();
}

bool CWizAFMatrox::OnKillActive() {
  if (modified_ != 0) Store();
  return true;
}

void CWizAFMatrox::OnCommand(const Notification& n) {
  using namespace afctl;
  if (n.code == NotifyCode::SelectionChanged) {
    if (n.id == kFormat && view_.CurSel(kFormat) >= 0) ShowFileControls(view_.CurSel(kFormat) == 0);
    if (n.id == kSystem || n.id == kDigitizer || n.id == kFormat) modified_ = 1;
  } else if (n.code == NotifyCode::Clicked && n.id == kBrowse) {
    // A missing chooser gives the same empty path as a cancelled dialog, so the current path and
    // the modified flag stay as they are.
    const std::string path = chooser_ ? chooser_() : std::string();
    // The path goes into the autofocus data file as one line.
    if (path.empty() || HasControlCharacters(path)) return;
    view_.SetText(kPath, path);
    modified_ = 1;
  } else if (n.code == NotifyCode::Clicked && n.id == kCheck) {
    // Pending choices are written before the subsystem is opened for the check.
    if (modified_ != 0) Store();
    CheckCamera();
  }
}

// Has four outcomes: open failed, request not supported, no signal, signal present. Only the last
// turns the text green, and each successful open is paired with af_Close.
void CWizAFMatrox::CheckCamera() {
  CStand& s = *stand_;
  ErrorRecord rec{};
  lastOpen_ = kyr().af_OpenEx(s.micHandle, s.focusHandle, s.turretHandle, 0, &rec);
  std::string text;
  qzui::ColorRef color = qzui::Rgb(255, 0, 0);
  if (lastOpen_ != 0) {
    std::int32_t signal = 0;
    ErrorRecord controlRec{};
    // The return value is tested before signal, because signal keeps its initial 0 when the
    // request fails and would read as a missing camera.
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
