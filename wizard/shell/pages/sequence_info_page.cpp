/*
 * Draws two rows of up to seven places: the objectives as they sit in the turret, and the same
 * turret in its ascending order. The constructor lays out empty places, and Draw fills them from
 * the stand on activation, on showing and on a reload, so all three lead to the same picture. Draw
 * only reads the turret; the user has to go back to other pages to change it.
 */
#include "wizard/shell/pages/sequence_info_page.h"

#include "wizard/shell/pages/objective_page_helpers.h"
#include "wizard/stand_model.h"

namespace sundrell {

using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

CWizPageInfo3::CWizPageInfo3() : ComponentPage("CWizPageInfo3", 143, "Information- Sequence of the Objectives") {
  using namespace seqctl;
  Add(1130, ControlKind::Static, "This is the current sequence of the objectives.");
  Add(kNotOptimal, ControlKind::Static, "This sequence is not optimal!");
  for (int i = 0; i < kPlaces; ++i) AddPicture(kCurrentSymbolFirst + i, 0, i == 0);
  for (int i = 0; i < kPlaces; ++i) Add(kCurrentTextFirst + i, ControlKind::Static, "", i == 0);
  Add(kOptimal, ControlKind::Static, "This is the optimal sequence!", true);
  for (int i = 0; i < kPlaces; ++i) AddPicture(kOptimalSymbolFirst + i, 0, i == 0);
  for (int i = 0; i < kPlaces; ++i) Add(kOptimalTextFirst + i, ControlKind::Static, "", i == 0);
  Add(1137, ControlKind::Static, "Dry Objectives", true);
  Add(1138, ControlKind::Static, "Combi Objectives");
  Add(1139, ControlKind::Static, "Immersion Objectives");
  Add(1140, ControlKind::Static, "Please go back and change your settings ! !", true);
}

void CWizPageInfo3::OnInitDialog() {
  SetTextColor(seqctl::kNotOptimal, qzui::Rgb(200, 0, 0));
  SetTextColor(seqctl::kOptimal, qzui::Rgb(0, 0, 200));
}

bool CWizPageInfo3::OnSetActive() {
  DiscardInput();
  FramePage::OnSetActive();
  Draw();
  return true;
}

void CWizPageInfo3::OnShowWindow(bool show) {
  if (show) Draw();
}

void CWizPageInfo3::ReloadDisplay() {
  // The base version counts the reload, so it is called as well as the redraw.
  SundrellPage::ReloadDisplay();
  Draw();
}

void CWizPageInfo3::Draw() {
  using namespace seqctl;
  CStand& s = *stand_;
  CTurret& turret = s.turret;
  const int n = turret.positionCount;
  // Fills or hides one place of either row. Symbol and text go together, and an empty position
  // leaves a gap instead of moving the later ones up.
  auto place = [&](qzui::ControlId symbol, qzui::ControlId text, int i, const CObjective* o) {
    const bool shown = i < n && o != nullptr;
    view_.Show(symbol + i, shown);
    view_.Show(text + i, shown);
    if (!shown) return;
    // Mind the coding: 0 is immersion and 1 is dry, while any other value counts as combi.
    SetPicture(symbol + i, o->immersion == 0 ? kSymbolImmersion : o->immersion == 1 ? kSymbolDry : kSymbolCombi);
    view_.SetText(text + i, MagText(s, *o, true));
  };
  for (int i = 0; i < kPlaces; ++i) {
    place(kCurrentSymbolFirst, kCurrentTextFirst, i, turret.Objective(i + 1));
    // ascendingOrder holds positions counted from 0 but Objective() counts from 1, so an entry of
    // 2 asks for Objective(3). A list shorter than the row gives null, which hides the place.
    const CObjective* optimal = i < static_cast<int>(turret.ascendingOrder.size())
                                    ? turret.Objective(turret.ascendingOrder[static_cast<std::size_t>(i)] + 1)
                                    : nullptr;
    place(kOptimalSymbolFirst, kOptimalTextFirst, i, optimal);
  }
}

}  // namespace sundrell
