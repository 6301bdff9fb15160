// CMainSetupDlg: the modeless "Main setup" dialog: the user settings' expert
// mode and always-in-foreground switches, and the stand's own user settings
// (which side's keys drive the focus and the nosepiece, and which way the
// right handwheel focuses), kept in the stand as one code 1..4.
// Also the texts of the stage DIP-switch warning (CStageDipSwitchDlg).
#pragma once

#include <string>

#include "app_common/ui/control_view.h"
#include "control/mic_session.h"
#include "control/shell/modeless_window.h"
#include "control/user_settings.h"

namespace pelvoran {

namespace setupids {
inline constexpr qzui::ControlId kOk = 1;
inline constexpr qzui::ControlId kForeground = 345;
inline constexpr qzui::ControlId kFocusKeys = 1014;
inline constexpr qzui::ControlId kNosepieceKeys = 1015;
inline constexpr qzui::ControlId kHandwheel = 1016;
inline constexpr qzui::ControlId kExpertMode = 1032;
inline constexpr qzui::ControlId kStandardSettings = 1152;
inline constexpr qzui::ControlId kUserSettingsGroup = 1305;
inline constexpr qzui::ControlId kMainSetupHelp = 57670;
inline constexpr qzui::ControlId kOperationModeText = 1306;
inline constexpr qzui::ControlId kFocusKeysLabel = 1307;
inline constexpr qzui::ControlId kSecondKeysLabel = 1308;
inline constexpr qzui::ControlId kHandwheelLabel = 1309;
}  // namespace setupids

// The help of the main setup dialog: its dialog number.
inline constexpr std::int32_t kMainSetupHelpContext = 268;

// Sides: 0 left, 1 right. Handwheel: 0 raise, 1 lower.
struct StandUserSides {
  int focusKeys = 1;
  int nosepieceKeys = 0;
  int handwheel = 0;
  friend bool operator==(const StandUserSides&, const StandUserSides&) = default;
};
// The sides of a stand user setting code; false for a code outside 1..4.
bool SidesOfStandUserSetting(int code, StandUserSides& sides);
// The code written for the sides (1 unless the keys are on opposite sides).
int StandUserSettingCode(const StandUserSides& sides);

// What the dialog changes in the main dialog.
class MainSetupOwner {
 public:
  virtual ~MainSetupOwner() = default;
  virtual void SetExpertMode(int expert) = 0;
  virtual void ApplyTopmostSetting() = 0;
  // The application's help at a context.
  virtual void ShowHelp(std::int32_t context) = 0;
};

class CMainSetupDlg {
 public:
  CMainSetupDlg();

  // Set before the window is made.
  void SetLinks(CMICINIdata* settings, CMicSession* session, MainSetupOwner* owner);
  qzui::ControlView& view() { return view_; }
  ModelessWindow& window() { return window_; }

  void OnInitDialog();
  void UpdateFromSettings();
  void ReadStandUserSettings();
  void SaveStandUserSettings();
  void EnableUserSettings(int flag);
  // OK: applies and hides. The close box only hides.
  void OnOK();
  // Help: the help of the dialog.
  void OnHelp();

  const StandUserSides& sides() const { return sides_; }
  int standSettingsChanged() const { return standSettingsChanged_; }
  int expertMode() const { return expertMode_; }
  int alwaysInForeground() const { return alwaysInForeground_; }

 private:
  void OnNotify(const qzui::Notification& n);
  void OnKeysSideChanged(qzui::ControlId changed);
  void OnHandwheelChanged();
  void OnStandardSettings();
  void ShowSides();
  bool StandHasUserSettings() const;

  CMICINIdata* settings_ = nullptr;
  CMicSession* session_ = nullptr;
  MainSetupOwner* owner_ = nullptr;
  qzui::ControlView view_;
  ModelessWindow window_;
  StandUserSides sides_;
  int standSettingsChanged_ = 0;
  int expertMode_ = 0;
  int alwaysInForeground_ = 0;
};

// The stage controller's DIP-switch warning (dialog 312): texts only.
struct StageDipSwitchTexts {
  static constexpr std::int32_t kHelpContext = 312;  // its dialog number
  static constexpr const char* kCaption = "Warning";
  static constexpr const char* kHeadline = "The stage controller settings are not valid !";
  static constexpr const char* kInstruction =
      "Please change the settings of the DIP switches 2 and 3 on the backside of your stage controller to the "
      "following settings:";
  static constexpr const char* kRestart =
      "After closing the application, please restart the stage controller (switch OFF and switch ON) and start "
      "the application again.";
  static constexpr int kPicture = 313;
};

}  // namespace pelvoran
