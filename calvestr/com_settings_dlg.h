// CComSettingsDlg: the serial settings dialog (template 300) as a page
// model. Edits the operating baud rate and the traffic-log flag in the
// stand server's data file and deletes the traffic logs under the root.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/services.h"

namespace calvestr {

namespace comctl {
inline constexpr qzui::ControlId kOk = 1;
inline constexpr qzui::ControlId kCancel = 2;
inline constexpr qzui::ControlId kDeleteAll = 213;
inline constexpr qzui::ControlId kSlider = 302;
inline constexpr qzui::ControlId kMinText = 303;
inline constexpr qzui::ControlId kMaxText = 304;
inline constexpr qzui::ControlId kBaudText = 305;
inline constexpr qzui::ControlId kLogBox = 306;
inline constexpr qzui::ControlId kSpeedGroup = 307;
inline constexpr qzui::ControlId kLogGroup = 308;
inline constexpr qzui::ControlId kHelp = 57670;
}  // namespace comctl

// The help of the dialog: its dialog number.
inline constexpr std::int32_t kComSettingsHelpContext = 300;

class CComSettingsDlg {
 public:
  static constexpr std::array<std::int32_t, 9> kBaudRates{2400, 3600, 4800, 7200, 9600, 19200, 38400, 57600, 115200};
  static constexpr const char* kSection = "InputOutputOperData";

  // Finds the log folder and whether it holds traffic logs.
  CComSettingsDlg(qz::KyrApi& kyr, qzui::Services& ui, std::string standName);
  CComSettingsDlg(const CComSettingsDlg&) = delete;
  CComSettingsDlg& operator=(const CComSettingsDlg&) = delete;

  qzui::ControlView& view() { return view_; }
  const qzui::ControlView& view() const { return view_; }

  void OnInitDialog();
  // The slider gave up the mouse (a click or drag on it ended).
  void OnSliderCaptureReleased();
  // The mouse wheel moved the slider (its new position is in the view).
  void OnSliderWheel();
  void OnDeleteAll();
  void OnOK();
  void OnCancel();
  // Help: the dialog's help in the editor's help file.
  void SetHelpFile(std::string helpFile) { helpFile_ = std::move(helpFile); }
  void OnHelp();

  // The stand server's data file as a kit path; "" when there is none.
  std::string ServerDataFile() const;
  bool ReadSettings();
  // Writes both settings when they and the file are known; false otherwise
  // or when the file cannot be written.
  bool WriteSettings() const;

  std::int32_t baudRate() const { return baudRate_; }
  std::int32_t logFlag() const { return logFlag_; }
  const std::string& logFolder() const { return logFolder_; }
  bool logFilesPresent() const { return logFilesPresent_; }
  bool ended() const { return ended_; }
  std::function<void()> onEnd;

 private:
  bool WriteSettingsTo(const std::string& file) const;
  void OnNotify(const qzui::Notification& n);
  void TakeSliderPosition();
  void ShowBaudRate(std::int32_t baud);
  std::string Root(std::int32_t size) const;
  void End();

  qz::KyrApi& kyr_;
  qzui::Services& ui_;
  std::string standName_;
  std::string helpFile_;
  qzui::ControlView view_;
  std::int32_t baudRate_ = -1;
  std::int32_t logFlag_ = -1;
  std::string logFolder_;
  bool logFilesPresent_ = false;
  bool ended_ = false;
};

}  // namespace calvestr
