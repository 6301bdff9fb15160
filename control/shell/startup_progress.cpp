/*
 * Keeps the start-up texts and bar position in members and writes them to the view as start-up
 * advances. Messages run through SetPercentage, which rewrites the texts and asks for a repaint.
 */
#include "control/shell/startup_progress.h"

#include "control/control_strings.h"

namespace pelvoran {

CStartupProgressDlg::CStartupProgressDlg(qzui::Services& ui, std::string fourPartVersion)
    : ui_(ui), fourPartVersion_(std::move(fourPartVersion)) {
  for (qzui::ControlId id : {progressids::kVersion, progressids::kTitle, progressids::kMessage,
                             progressids::kMicroscope, progressids::kBuild})
    view_.Declare(id, qzui::ControlKind::Static);
  view_.Declare(progressids::kBar, qzui::ControlKind::Progress);
  window_.Create();
  window_.Show();
  // Needs the controls declared above. No repaint handler can be set yet, so its repaint request
  // does nothing.
  OnInitDialog();
}

void CStartupProgressDlg::OnInitDialog() {
  versionText_ = ui_.strings.Text(text::kVersion) + " " + fourPartVersion_;
  firstPaint_ = 1;
  view_.SetRange(progressids::kBar, 0, 100);
  view_.SetText(progressids::kVersion, versionText_);
  titleText_ = ui_.strings.Text(text::kProgressTitle);
  view_.SetText(progressids::kTitle, titleText_);
  RepaintNow();
}

// Truncates: a width of 500 gives 396.8, hence 396.
int CStartupProgressDlg::HeightForWidth(int width) { return static_cast<int>(width / 1.26); }

void CStartupProgressDlg::RepaintNow() {
  if (repaint_) repaint_();
}

void CStartupProgressDlg::SetMessage(qzui::ControlId, const std::string& text) {
  RepaintNow();
  // Stored before SetPercentage, which is what writes it to the view; at 4 percent, a message
  // moves the bar to 5.
  message_ = text;
  SetPercentage(percentage_ + 1);
}

void CStartupProgressDlg::SetPercentage(int percent) {
  RepaintNow();
  view_.SetPos(progressids::kBar, percent);
  percentage_ = percent;
  view_.SetText(progressids::kVersion, versionText_);
  view_.SetText(progressids::kTitle, titleText_);
  view_.SetText(progressids::kMessage, message_);
  view_.SetText(progressids::kBuild, buildText_);
  // Until the stand is named, the control is left untouched.
  if (!microscopeLine_.empty()) view_.SetText(progressids::kMicroscope, microscopeLine_);
  RepaintNow();
  // Stays 1 from OnInitDialog until the first progress step has been shown.
  firstPaint_ = 0;
}

void CStartupProgressDlg::SetMicroscopeName(const std::string& standName) {
  microscopeLine_ = ui_.strings.Text(text::kMicroscopeLine) + " QZ " + standName;
  view_.SetText(progressids::kMicroscope, microscopeLine_);
}

}  // namespace pelvoran
