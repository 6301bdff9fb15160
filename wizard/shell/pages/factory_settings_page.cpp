/*
 * Resets the motorized units after a confirmation and shows a check mark when that worked. A click
 * leads through the message box to ResetMicroscope(), which asks the stand for its units, sends
 * the commands that match them under a special timeout, restores the old timeout and initialises
 * the stand model again. All steps work on the shared stand_, and the button is enabled only while
 * its microscope handle exists.
 */
#include "wizard/shell/pages/factory_settings_page.h"

#include <set>
#include <string>
#include <vector>

#include "wizard/buffer_text.h"
#include "wizard/stand_model.h"

namespace sundrell {

using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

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
  view_.Show(kPicture, false);
  view_.Show(kDone, false);
}

void CWizPageFactorySettings::OnInitDialog() {
  // SetAsianLanguage() has to be called before this point, as the flag is read only here.
  boldAttention_ = !asian_;
  if (boldAttention_) SetBold(factoryctl::kAttention);
  SetTextColor(factoryctl::kDone, kSuccessGreen);
}

bool CWizPageFactorySettings::OnSetActive() {
  DiscardInput();
  view_.Enable(factoryctl::kReset, stand_->micHandle != nullptr);
  return true;
}

bool CWizPageFactorySettings::OnKillActive() {
  DiscardInput();
  return true;
}

void CWizPageFactorySettings::OnCommand(const Notification& n) {
  if (n.id == factoryctl::kReset && n.code == NotifyCode::Clicked) OnResetClicked();
}

void CWizPageFactorySettings::OnResetClicked() {
  qzui::MessageRequest box;
  box.caption = caption();
  box.text = kConfirmation;
  box.buttons = qzui::MessageButtons::YesNo;
  box.icon = qzui::MessageIcon::Warning;
  box.defaultButton = 1;  // No
  if (stand_->ui().messages.Show(box) != qzui::MessageResult::Yes) return;
  ResetMicroscope();
}

bool CWizPageFactorySettings::ResetMicroscope() {
  using namespace factoryctl;
  view_.Show(kPicture, false);
  bool done = false;
  CStand& s = *stand_;
  if (s.micHandle != nullptr) {
    Busy(true);
    qz::KyrApi& k = kyr();
    std::uint32_t err = 0;
    if (s.turretHandle != nullptr) {
      for (int n = 1; n <= s.turret.positionCount; ++n) {
        // Each position starts with a cleared error; a failure is reported but neither ends the
        // loop nor affects the result.
        err = 0;
        k.TurSetLensPosData(s.turretHandle, 1, n, "Lens", -1, &err);
        Failed(err);
      }
    }
    char answer[256] = {};
    err = 0;
    k.KyrByPass(s.micHandle, kUnitQuery, "", answer, &err);
    // Each step runs only if the one before it succeeded: without the unit list or the old timeout
    // no reset command is sent, and done stays false.
    bool ok = !Failed(err);
    std::int32_t timeout = 0;
    if (ok) {
      timeout = k.KyrGetStandTimeout(s.micHandle, &err);
      ok = !Failed(err);
      if (ok) {
        k.KyrSetStandTimeout(s.micHandle, kResetTimeout, &err);
        ok = !Failed(err);
      }
    }
    if (ok) {
      // From here only a failed command clears done, so an answer that matches no command still
      // counts as done.
      done = true;
      const std::vector<std::string> units = s.SplitNames(BufferText(answer, sizeof answer), " ");
      std::set<std::string> reset;
      for (const char* command : {qzcmd::focus::kResetToFactorySettings, qzcmd::nosepiece::kResetToFactorySettings,
                                  qzcmd::fluorescence::kResetToFactorySettings, qzcmd::focus::kInitialise}) {
        bool present = false;
        // A unit matches a command when their first two characters agree; shorter unit names never
        // match.
        for (const std::string& unit : units)
          if (unit.size() >= 2 && unit.compare(0, 2, command, 2) == 0) present = true;
        if (!present) continue;
        err = 0;
        k.KyrByPass(s.micHandle, command, "", nullptr, &err);
        if (Failed(err)) done = false;
        // Noted even when the command failed, so NoteFactoryReset() learns of each reset that was
        // attempted.
        reset.insert(command);
      }
      err = 0;
      // The timeout read earlier is put back whether or not the commands succeeded.
      k.KyrSetStandTimeout(s.micHandle, timeout, &err);
      Failed(err);
      // What the reset units held before: for a restore.
      s.NoteFactoryReset(reset.count(qzcmd::focus::kResetToFactorySettings) != 0,
                         reset.count(qzcmd::nosepiece::kResetToFactorySettings) != 0,
                         reset.count(qzcmd::fluorescence::kResetToFactorySettings) != 0);
      s.Init();
    }
    Busy(false);
  }
  view_.Show(kPicture, done);
  view_.Show(kDone, done);
  return done;
}

}  // namespace sundrell
