// The tube optic dialog: up to four positions of the magnification changer.
#include <cstdio>

#include "control/sheets/tube/tube_dialogs.h"
#include "control/shell/main_dialog.h"
#include "control/stand_setup_data.h"

namespace pelvoran {

// Shows the positions of the magnification changer as up to four radio buttons and moves the
// changer when one is clicked. LoadPositions reads count, magnifications and types into table_ and
// the buttons. After that, SetPosition handles clicks and Refresh polls the current position; both
// pass the magnification to the setup data and update the information dialog. selected_ is a
// button index from 0, or -1 for none, while the kyr calls count positions from 1.
CTubeOpticDlg::CTubeOpticDlg() : TubeOpticDialogHooks("Tube optic") {
  for (qzui::ControlId id : kButtons) view_.Declare(id, qzui::ControlKind::RadioButton);
  view_.Declare(topids::kHelp, qzui::ControlKind::PushButton);
  view_.SetText(topids::kHelp, "Help");
  view_.DeclareRadioGroup({kButtons.begin(), kButtons.end()});
  const char* texts[] = {"  Bertrand", "  1.0", "  1.25", "  1.6"};
  for (std::size_t j = 0; j < kButtons.size(); ++j) view_.SetText(kButtons[j], texts[j]);
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.code != qzui::NotifyCode::Clicked) return;
    if (n.id == topids::kHelp) return OnHelp();
    for (qzui::ControlId id : kButtons)
      if (n.id == id) return SetPosition();
  });
}

void CTubeOpticDlg::ShowSelection() {
  for (std::size_t j = 0; j < kButtons.size(); ++j)
    view_.SetCheck(kButtons[j], static_cast<int>(j) == selected_ ? 1 : 0);
}

void CTubeOpticDlg::ReadSelection() {
  selected_ = -1;
  for (std::size_t j = 0; j < kButtons.size(); ++j)
    if (view_.Check(kButtons[j]) == 1) {
      selected_ = static_cast<int>(j);
      break;
    }
}

static std::uint32_t NowSeconds(CMicSession& session) { return session.ui().clock.TickCount() / 1000; }

void CTubeOpticDlg::LoadPositions() {
  CMicSession* session = links().session;
  if (session != nullptr && session->tubeOptic != nullptr) {
    qz::KyrApi& kyr = session->kyr();
    TopHandle* top = session->tubeOptic;
    std::uint32_t err = 0;
    const int n = kyr.TopGetNoOfPositions(top, &err);
    session->ReportIfFailed(err);
    table_.clear();
    hasTable_ = n > 0;
    // Sized by the reported count, which may exceed the buttons; entries without a button stay
    // 0.0.
    if (n > 0) table_.assign(static_cast<std::size_t>(n), 0.0);
    for (std::size_t j = 0; j < kButtons.size(); ++j) {
      const bool used = static_cast<int>(j) < n;
      view_.Enable(kButtons[j], used);
      view_.Show(kButtons[j], used);
      if (!used) continue;
      const auto position = static_cast<std::int32_t>(j + 1);
      err = 0;
      const double m = kyr.TopGetMag(top, position, &err);
      session->ReportIfFailed(err);
      err = 0;
      const int type = kyr.TopGetPositionType(top, position, &err);
      table_[j] = m;
      char text[32];
      std::snprintf(text, sizeof(text), "%0.2f", m);
      // Types 2 and 3 get a fixed caption, yet their magnification is still kept in table_.
      view_.SetText(kButtons[j], type == 2 ? "Bertrand" : type == 3 ? "UV" : text);
    }
    err = 0;
    const int c = kyr.TopGetCurrentPos(top, &err);
    session->ReportIfFailed(err);
    // A position of 0 or less keeps the previous selection here, whereas Refresh clears it.
    if (c > 0) selected_ = c - 1;
  }
  if (session != nullptr) lastRefresh_ = NowSeconds(*session);
  ShowSelection();
}

void CTubeOpticDlg::SetPosition() {
  ReadSelection();
  CMicSession* session = links().session;
  // Without a table from LoadPositions a click moves nothing.
  if (session == nullptr || session->tubeOptic == nullptr || !hasTable_ || selected_ < 0) return;
  if (links().setupData != nullptr && selected_ < static_cast<int>(table_.size()))
    links().setupData->topMagnification = table_[static_cast<std::size_t>(selected_)];
  std::uint32_t err = 0;
  session->kyr().TopSetCurrentPos(session->tubeOptic, selected_ + 1, &err);
  session->ReportIfFailed(err);
  RefreshInformation();
}

bool CTubeOpticDlg::Refresh() {
  CMicSession* session = links().session;
  if (session == nullptr || session->tubeOptic == nullptr) return false;
  const std::uint32_t now = NowSeconds(*session);
  // Compares whole seconds, so there is at most one query per second of the clock; 1999 ms and
  // 2000 ms already count as different. If the tick count starts again from 0, the unsigned
  // difference is large and the refresh still runs.
  if (now - lastRefresh_ < 1) return false;
  lastRefresh_ = now;
  std::uint32_t err = 0;
  const int c = session->kyr().TopGetCurrentPos(session->tubeOptic, &err);
  // No valid position clears all buttons and leaves the magnification in the setup data as it was.
  selected_ = c >= 1 ? c - 1 : -1;
  ShowSelection();
  if (links().setupData != nullptr && selected_ >= 0 && selected_ < static_cast<int>(table_.size()))
    links().setupData->topMagnification = table_[static_cast<std::size_t>(selected_)];
  RefreshInformation();
  return true;
}

void CTubeOpticDlg::RefreshInformation() {
  if (links().mainDialog != nullptr) links().mainDialog->UpdateInformationDlg();
}

void CTubeOpticDlg::OnHelp() {
  if (links().mainDialog != nullptr) links().mainDialog->ShowHelp(kTubeOpticHelpContext);
}

}  // namespace pelvoran
