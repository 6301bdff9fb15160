// The tube control page: zoom slider, prism and beam-splitter tabs.
#include "app_common/setup_data/stand_types.h"
#include "control/sheets/tube/tube_sheet.h"
#include "control/shell/main_dialog.h"

namespace pelvoran {

namespace {

// Zoom values are in hundredths, and the same subtraction converts both ways: zoom 100 sits at
// position 150, and position 150 gives zoom 100. With the slider range 0 to 160 set in
// OnInitDialog, the reachable zooms run from 250 at position 0 down to 90 at position 160.
constexpr int kZoomTop = 250;  // slider position p shows the zoom 250 - p

}  // namespace

CATUBEcontrol::CATUBEcontrol() : TubePage(190, 190) {
  using namespace tubeids;
  view_.Declare(kZoomSlider, qzui::ControlKind::Trackbar);
  view_.SetFillFromMax(kZoomSlider, true);  // the largest zoom at the top
  view_.Declare(kZoomText, qzui::ControlKind::Static);
  view_.Declare(kZoomGroup, qzui::ControlKind::Static);
  view_.Declare(kPrismTabs, qzui::ControlKind::TabRow);
  view_.Declare(kSplitterTabs, qzui::ControlKind::TabRow);
  view_.Declare(kPrismGroup, qzui::ControlKind::Static);
  view_.Declare(kSplitterGroup, qzui::ControlKind::Static);
  view_.Declare(kHelp, qzui::ControlKind::PushButton);
  view_.SetText(kZoomText, "1.0");
  view_.SetText(kZoomGroup, "Zoom");
  view_.SetText(kHelp, "Help");
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.id == kZoomSlider && n.code == qzui::NotifyCode::Scroll) return OnVScroll(n.scrollCode, n.position);
    if (n.code == qzui::NotifyCode::SelectionChanged) {
      if (n.id == kPrismTabs) return OnSelchangePrismTab();
      if (n.id == kSplitterTabs) return OnSelchangeBeamSplitterTab();
    }
    if (n.id == kHelp && n.code == qzui::NotifyCode::Clicked) ShowHelp();
  });
}

// On these stand types the page neither reads nor writes the zoom: OnSetActive, SetZoom and the
// zoom part of RefreshFromHardware all stop here. The prism and splitter rows keep working.
bool CATUBEcontrol::SecondGeneration() const {
  const int stand = StandType();
  return stand == qzsetup::kStandKev2 || stand == qzsetup::kStandHu2 || stand == qzsetup::kStandUjo2;
}

// Places the point by cutting the digit string, so no floating-point rounding is involved: 125
// gives "1.25" and 90 gives "0.90".
std::string CATUBEcontrol::ZoomText(int value) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  if (value >= 100) return digits.substr(0, 1) + "." + digits.substr(1, 2);
  return "0." + digits;
}

void CATUBEcontrol::OnInitDialog() {
  using namespace tubeids;
  view_.ResetContent(kPrismTabs);
  // InitTabs replaces items by index, so three placeholders must exist before it runs.
  for (int i = 0; i < 3; ++i) view_.AddString(kPrismTabs, "None");
  view_.ResetContent(kSplitterTabs);
  for (const char* t : {"Left", "Top", "Vis"}) view_.AddString(kSplitterTabs, t);
  InitTabs();
  view_.SetRange(kZoomSlider, 0, 160);
  view_.SetLineSize(kZoomSlider, 1);
  view_.SetPageSize(kZoomSlider, 10);
  // Set last, because RefreshFromHardware returns false until the rows and the slider range are in
  // place.
  initialised_ = true;
}

void CATUBEcontrol::InitTabs() {
  using namespace tubeids;
  const int code = TubeCode();
  view_.SetText(kPrismGroup, Text(code == 1 ? 1002 : 1005));
  view_.SetText(kSplitterGroup, Text(391));
  // The first three pairs belong to the splitter items 0 to 2. The pairs for the tube code are
  // appended after them, which is why the prism items below use image indexes from 3 upwards;
  // changing the order here means renumbering those.
  images_ = {{262, 271}, {272, 273}, {274, 275}};
  if (code == 1) {
    images_.push_back({276, 271});
    images_.push_back({277, 273});
  } else if (code == 2) {
    images_.push_back({278, 279});
    images_.push_back({278, 279});
    images_.push_back({280, 281});
  }
  // Deleting and inserting at the same index keeps the item count and the order of the row.
  const auto item = [&](qzui::ControlId id, int index, const std::string& text, int image) {
    view_.DeleteString(id, index);
    view_.InsertString(id, index, text);
    view_.SetItemImage(id, index, image);
  };
  if (code == 1) {
    item(kPrismTabs, 0, Text(59165), 3);
    item(kPrismTabs, 1, Text(59166), 4);
  } else if (code == 2) {
    item(kPrismTabs, 0, Text(387), 3);
    item(kPrismTabs, 1, Text(383), 4);
    item(kPrismTabs, 2, Text(1008), 5);
  } else {
    // No prism table for this tube: the items carry the group texts.
    item(kPrismTabs, 0, Text(1005), -1);
    item(kPrismTabs, 1, Text(391), -1);
  }
  // Only code 2 has a third prism item; for other codes the leftover placeholder goes.
  if (code != 2) view_.DeleteString(kPrismTabs, 2);
  item(kSplitterTabs, 0, Text(59168), 0);
  item(kSplitterTabs, 1, Text(59174), 1);
  item(kSplitterTabs, 2, Text(59169), 2);
}

void CATUBEcontrol::OnSetActive() {
  scrolling_ = false;
  CMicSession* s = session();
  if (s == nullptr || SecondGeneration()) return;
  const int z = s->call()(&qz::KyrApi::TubGetZoomPos, s->tube).value;
  zoom_ = z;
  view_.SetText(tubeids::kZoomText, ZoomText(z));
  view_.SetPos(tubeids::kZoomSlider, kZoomTop - z);
  // In mode 0 the remembered positions are preset to 1 instead of being read. A later refresh then
  // changes the rows only if the hardware reports something other than these values.
  if (s->call()(&qz::KyrApi::TubGetHardwareMode, s->tube).value == 0) {
    splitter_ = prism1_ = prism2_ = 1;
    view_.SetCurSel(tubeids::kSplitterTabs, 0);
    view_.SetCurSel(tubeids::kPrismTabs, -1);
  }
}

void CATUBEcontrol::OnVScroll(int code, int position) {
  // While this is set, RefreshFromHardware leaves the zoom alone, so a refresh entered during
  // SetZoom cannot move the slider before zoom_ holds the new value.
  scrolling_ = true;
  if (code >= 0 && code <= 5) {
    // Codes 0 to 3 take the position from the slider itself, 4 and 5 from the notification.
    // Position 100, for example, sets zoom 150 and shows "1.50". Other codes change nothing.
    const int p = code <= 3 ? view_.Pos(tubeids::kZoomSlider) : position;
    const int value = kZoomTop - p;
    SetZoom(value);
    view_.SetText(tubeids::kZoomText, ZoomText(value));
    zoom_ = value;
  }
  scrolling_ = false;
}

void CATUBEcontrol::SetZoom(int value) {
  CMicSession* s = session();
  if (s == nullptr || SecondGeneration()) return;
  const qz::KyrCaller& call = s->call();
  // The mode is restored even when it could not be read.
  const int mode = call(&qz::KyrApi::KyrGetStandAckMode, s->stand).value;
  // The zoom is sent under mode 1, so this must come before TubSetZoomPos and the restore after
  // it.
  if (mode != 1) call(&qz::KyrApi::KyrSetStandAckMode, s->stand, 1);
  call(&qz::KyrApi::TubSetZoomPos, s->tube, value);
  call(&qz::KyrApi::KyrSetStandAckMode, s->stand, mode);
  UpdateInformation();
}

// With code 1 the order is reversed: item 0 is prism position 2 and item 1 is position 1. With
// code 2, items 0 and 1 put prism 1 at 1 and choose by prism 2 (item 1 sets it to 2), while item 2
// moves only prism 1. RefreshFromHardware holds the inverse mapping, so change both together.
void CATUBEcontrol::OnSelchangePrismTab() {
  CMicSession* s = session();
  const int item = view_.CurSel(tubeids::kPrismTabs);
  if (s != nullptr) {
    const auto set = [&](int prism, int position) { s->call()(&qz::KyrApi::TubSetPrismPos, s->tube, prism, position); };
    const int code = TubeCode();
    if (code == 1 && item == 0) {
      set(1, 2);
      prism1_ = 2;
    } else if (code == 1 && item == 1) {
      set(1, 1);
      prism1_ = 1;
    } else if (code == 2 && (item == 0 || item == 1)) {
      set(1, 1);
      set(2, item + 1);
      prism1_ = 1;
      prism2_ = item + 1;
    } else if (code == 2 && item == 2) {
      set(1, 2);
      prism1_ = 2;
    }
  }
  // Remembered even without a session; OnSelchangeBeamSplitterTab uses it to bring the selection
  // back.
  savedPrism_ = item;
}

void CATUBEcontrol::OnSelchangeBeamSplitterTab() {
  using namespace tubeids;
  CMicSession* s = session();
  const int item = view_.CurSel(kSplitterTabs);
  if (s == nullptr) return;
  if (item == 0 || item == 1) {
    if (savedPrism_ != -1) view_.SetCurSel(kPrismTabs, savedPrism_);
    // Items count from 0 and splitter positions from 1.
    s->call()(&qz::KyrApi::TubSetBeamSplitterPos, s->tube, item + 1);
    splitter_ = item + 1;
    view_.Enable(kPrismTabs, true);
    view_.SetCurSel(kPrismTabs, savedPrism_);
  } else if (item == 2) {
    s->call()(&qz::KyrApi::TubSetBeamSplitterPos, s->tube, 3);
    splitter_ = 3;
    // Must be read before the selection is cleared on the next line, or the prism item could not
    // be restored later.
    savedPrism_ = view_.CurSel(kPrismTabs);
    view_.SetCurSel(kPrismTabs, -1);
    view_.Enable(kPrismTabs, false);  // no light reaches the prisms
  }
}

// Compares the hardware with the remembered positions and updates only the controls that differ,
// without sending any position back. Returns true if at least one value changed.
bool CATUBEcontrol::RefreshFromHardware() {
  using namespace tubeids;
  if (!initialised_) return false;
  CMicSession* s = session();
  if (s == nullptr) return false;
  const qz::KyrCaller& call = s->call();
  bool changed = false;
  const int b = call(&qz::KyrApi::TubGetBeamSplitterPos, s->tube).value;
  if (b != splitter_) {
    view_.SetCurSel(kSplitterTabs, b - 1);
    splitter_ = b;
    changed = true;
  }
  const int code = TubeCode();
  int p1 = call(&qz::KyrApi::TubGetPrismPos, s->tube, 1).value;
  int p2 = prism2_;
  // Prism 2 is asked only for code 2; otherwise p2 keeps the remembered value.
  if (code == 2) p2 = call(&qz::KyrApi::TubGetPrismPos, s->tube, 2).value;
  if (code == 1 && p1 != prism1_) {
    if (p1 == 1) view_.SetCurSel(kPrismTabs, 1);
    else if (p1 == 2) view_.SetCurSel(kPrismTabs, 0);
    prism1_ = p1;
    changed = true;
  }
  if (code == 2 && (p1 != prism1_ || p2 != prism2_)) {
    p2 = call(&qz::KyrApi::TubGetPrismPos, s->tube, 2).value;
    // Positions 1 and 2 select item 1, while prism 1 at 2 selects item 2 whatever prism 2 reports.
    // An unexpected pair leaves the selection as it is but is still remembered, so it counts as a
    // change only once.
    if (p1 == 1 && p2 == 1) view_.SetCurSel(kPrismTabs, 0);
    else if (p1 == 1 && p2 == 2) view_.SetCurSel(kPrismTabs, 1);
    else if (p1 == 2) view_.SetCurSel(kPrismTabs, 2);
    prism1_ = p1;
    prism2_ = p2;
    changed = true;
  }
  if (!scrolling_ && !SecondGeneration()) {
    const int z = call(&qz::KyrApi::TubGetZoomPos, s->tube).value;
    if (z != zoom_) {
      view_.SetPos(kZoomSlider, kZoomTop - z);
      view_.SetText(kZoomText, ZoomText(z));
      zoom_ = z;
      changed = true;
    }
  }
  return changed;
}

}  // namespace pelvoran
