// CStartupProgressDlg: the window that shows the program's title, version,
// the stand and what is being initialised while the main dialog starts up.
// It is made (shown, without caption) when constructed and destroyed by the
// main dialog at the end of start-up; the connection hides it while an
// error box is up.
#pragma once

#include <functional>
#include <string>

#include "app_common/ui/control_view.h"
#include "app_common/ui/services.h"
#include "control/mic_session.h"
#include "control/shell/modeless_window.h"

namespace pelvoran {

namespace progressids {
inline constexpr qzui::ControlId kVersion = 756;
inline constexpr qzui::ControlId kTitle = 758;
inline constexpr qzui::ControlId kMessage = 1123;
inline constexpr qzui::ControlId kBar = 1187;
inline constexpr qzui::ControlId kMicroscope = 1313;
inline constexpr qzui::ControlId kBuild = 1448;
}  // namespace progressids

class CStartupProgressDlg : public StartupProgress {
 public:
  // fourPartVersion: the program's version in its four-part form.
  CStartupProgressDlg(qzui::Services& ui, std::string fourPartVersion);

  qzui::ControlView& view() { return view_; }
  ModelessWindow& window() { return window_; }
  // The window side repaints the window at once when asked.
  void SetRepaintHandler(std::function<void()> repaint) { repaint_ = std::move(repaint); }

  void OnInitDialog();
  // Advances the bar by one and shows the text (id is the message control).
  void SetMessage(qzui::ControlId id, const std::string& text);
  void SetPercentage(int percent);
  void SetMicroscopeName(const std::string& standName);

  // The window keeps its width and is 1.26 times as wide as high.
  static int HeightForWidth(int width);

  int percentage() const { return percentage_; }
  int firstPaint() const { return firstPaint_; }
  const std::string& message() const { return message_; }
  const std::string& versionText() const { return versionText_; }
  const std::string& microscopeLine() const { return microscopeLine_; }

  // StartupProgress, as the connection uses it.
  void ShowMessage(const std::string& text) override { SetMessage(progressids::kMessage, text); }
  void SetBar(int position) override { SetPercentage(position); }
  void ShowMicroscopeLine(const std::string& standName) override { SetMicroscopeName(standName); }
  void Hide() override { window_.Hide(); }
  void Show() override { window_.Show(); }

 private:
  void RepaintNow();

  qzui::Services& ui_;
  std::string fourPartVersion_;
  qzui::ControlView view_;
  ModelessWindow window_;
  std::function<void()> repaint_;
  int firstPaint_ = 0;
  int percentage_ = 0;
  std::string message_;
  std::string versionText_;
  std::string titleText_;
  std::string buildText_;  // always empty
  std::string microscopeLine_;
};

}  // namespace pelvoran
