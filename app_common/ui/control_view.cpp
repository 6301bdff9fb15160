/*
 * Keeps one state record per control id and passes news of it along two separate paths. Setters
 * fetch the record through Mutable, write the field and in most cases call Changed, which tells
 * the observers. Getters read through State, which works for unknown ids too. The User* methods
 * reuse those same setters and then call Notify, so observers have seen the new value before the
 * page's handler runs. Only Notify calls the handler, which is why plain setters stay silent
 * towards the page.
 */
#include "app_common/ui/control_view.h"

#include <algorithm>

#include "app_common/ui/scroll_codes.h"
#include "app_common/ui/user_action.h"

namespace qzui {

namespace {

// One shared default record stands in for every unknown id, so a read returns a valid reference
// without adding an entry to the map.
const ControlState& EmptyState() {
  static const ControlState empty;
  return empty;
}

// A fifth of the span, whichever way round the range is: 0..100 and 100..0 both give 20. A span
// below 5 divides to 0 and is raised to 1, so a page step still moves.
int DefaultPage(const ScrollState& s) {
  const int page = (std::max(s.min, s.max) - std::min(s.min, s.max)) / 5;
  return page > 0 ? page : 1;
}

}  // namespace

// Replaces the whole record, so text, lines and selection from an earlier declaration are lost.
// Radio groups live in their own map and are kept.
void ControlView::Declare(ControlId id, ControlKind kind) {
  ControlState state;
  state.kind = kind;
  // The default position 0 is already an end of the reversed range, so no clamping is needed here.
  if (kind == ControlKind::Spin) {
    state.scroll.min = 100;
    state.scroll.max = 0;
  }
  controls_[id] = state;
  // Lists every Aspect, so that observers reload the whole control. A new enumerator has to be
  // added here as well.
  for (Aspect a : {Aspect::Text, Aspect::Enabled, Aspect::Visible, Aspect::Checked, Aspect::Items, Aspect::Selection,
                   Aspect::Scroll}) {
    Changed(id, a);
  }
}

ControlKind ControlView::Kind(ControlId id) const { return State(id).kind; }

const ControlState& ControlView::State(ControlId id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? EmptyState() : it->second;
}

// Creates a default Generic record for an unknown id, so even a refused change to an undeclared id
// makes Has true. References into a std::map survive insertions, so callers may hold the result
// while other ids are added.
ControlState& ControlView::Mutable(ControlId id) { return controls_[id]; }

void ControlView::Changed(ControlId id, Aspect aspect) {
  // A copy: an observer may remove itself while being told.
  const std::vector<ControlObserver*> observers = observers_;
  // Runs in the caller's own call, in the order of registration. An observer added during the loop
  // is first told at the next change.
  for (ControlObserver* o : observers) o->ControlChanged(id, aspect);
}

void ControlView::DeclareRadioGroup(const std::vector<ControlId>& ids) {
  // Each member gets its own copy of the full list, so the group can be found from any of its
  // buttons. All copies are stored before the first Changed, so observers never see a
  // half-declared group.
  for (ControlId id : ids) radioGroups_[id] = ids;
  // The binding groups the widgets anew.
  for (ControlId id : ids) Changed(id, Aspect::Checked);
}

const std::vector<ControlId>* ControlView::RadioGroupOf(ControlId id) const {
  auto group = radioGroups_.find(id);
  return group == radioGroups_.end() ? nullptr : &group->second;
}

// With 1, 2 and 3 grouped and 1 checked, CheckRadio(3) clears 1, skips 2 and then checks 3.
// Skipping buttons that are already clear spares the observers needless calls. A button without a
// group is simply checked.
void ControlView::CheckRadio(ControlId id) {
  if (const std::vector<ControlId>* group = RadioGroupOf(id)) {
    for (ControlId other : *group) {
      if (other != id && Check(other) != 0) SetCheck(other, 0);
    }
  }
  SetCheck(id, 1);
}

void ControlView::SetText(ControlId id, const std::string& text) {
  Mutable(id).text = text;
  Changed(id, Aspect::Text);
}
const std::string& ControlView::Text(ControlId id) const { return State(id).text; }

void ControlView::Enable(ControlId id, bool enabled) {
  Mutable(id).enabled = enabled;
  Changed(id, Aspect::Enabled);
}
bool ControlView::IsEnabled(ControlId id) const { return State(id).enabled; }

void ControlView::Show(ControlId id, bool visible) {
  Mutable(id).visible = visible;
  Changed(id, Aspect::Visible);
}
bool ControlView::IsVisible(ControlId id) const { return State(id).visible; }

void ControlView::SetCheck(ControlId id, int checked) {
  Mutable(id).checked = checked;
  Changed(id, Aspect::Checked);
}
int ControlView::Check(ControlId id) const { return State(id).checked; }

// Affects only later AddString calls: lines already present keep their order, and observers are
// not told.
void ControlView::SetSorted(ControlId id, bool sorted) { Mutable(id).sorted = sorted; }

int ControlView::AddString(ControlId id, const std::string& text) {
  ControlState& s = Mutable(id);
  const int index = s.items.Add(text, s.sorted);
  if (s.selection >= index) ++s.selection;
  Changed(id, Aspect::Items);
  return index;
}

int ControlView::InsertString(ControlId id, int index, const std::string& text) {
  ControlState& s = Mutable(id);
  const int at = s.items.Insert(index, text);
  if (at < 0) return -1;
  // Uses the index the line really got, since the requested one may be -1 for the end.
  if (s.selection >= at) ++s.selection;
  Changed(id, Aspect::Items);
  return at;
}

int ControlView::DeleteString(ControlId id, int index) {
  ControlState& s = Mutable(id);
  if (!s.items.Erase(index)) return -1;
  if (s.selection == index) {
    s.selection = -1;
  } else if (s.selection > index) {
    --s.selection;
  }
  Changed(id, Aspect::Items);
  return s.items.Count();
}

void ControlView::ResetContent(ControlId id) {
  ControlState& s = Mutable(id);
  s.items.Clear();
  s.selection = -1;
  Changed(id, Aspect::Items);
}

int ControlView::Count(ControlId id) const { return State(id).items.Count(); }

std::string ControlView::ItemText(ControlId id, int index) const {
  const ItemList& items = State(id).items;
  return items.Valid(index) ? items[index].text : std::string();
}

bool ControlView::SetItemData(ControlId id, int index, std::int64_t data) {
  ControlState& s = Mutable(id);
  if (!s.items.Valid(index)) return false;
  // Stored without a Changed call, unlike the image and the enabled flag of a line.
  s.items[index].data = data;
  return true;
}

std::int64_t ControlView::ItemData(ControlId id, int index) const {
  const ItemList& items = State(id).items;
  return items.Valid(index) ? items[index].data : 0;
}

bool ControlView::SetItemImage(ControlId id, int index, int image) {
  ControlState& s = Mutable(id);
  if (!s.items.Valid(index)) return false;
  s.items[index].image = image;
  Changed(id, Aspect::Items);
  return true;
}

bool ControlView::EnableItem(ControlId id, int index, bool enabled) {
  ControlState& s = Mutable(id);
  if (!s.items.Valid(index)) return false;
  s.items[index].enabled = enabled;
  Changed(id, Aspect::Items);
  return true;
}

bool ControlView::IsItemEnabled(ControlId id, int index) const {
  const ItemList& items = State(id).items;
  return items.Valid(index) && items[index].enabled;
}

int ControlView::FindString(ControlId id, int start, const std::string& prefix) const {
  return State(id).items.FindPrefix(start, prefix);
}

int ControlView::FindStringExact(ControlId id, int start, const std::string& text) const {
  return State(id).items.FindExact(start, text);
}

bool ControlView::SetCurSel(ControlId id, int index) {
  ControlState& s = Mutable(id);
  const bool ok = index == -1 || s.items.Valid(index);
  // A bad index still changes the state by clearing the selection, so observers are told even when
  // the result is false.
  s.selection = ok ? index : -1;
  Changed(id, Aspect::Selection);
  return ok;
}

int ControlView::CurSel(ControlId id) const { return State(id).selection; }

int ControlView::SelectString(ControlId id, int start, const std::string& prefix) {
  const int index = FindString(id, start, prefix);
  if (index >= 0) SetCurSel(id, index);
  return index;
}

// std::clamp requires its low bound first, so the ends are ordered here. For a spin of 100..0,
// position 120 becomes 100 and -5 becomes 0.
void ControlView::ClampPos(ControlState& s) {
  s.scroll.pos = std::clamp(s.scroll.pos, std::min(s.scroll.min, s.scroll.max), std::max(s.scroll.min, s.scroll.max));
}

void ControlView::SetRange(ControlId id, int min, int max) {
  ControlState& s = Mutable(id);
  s.scroll.min = min;
  s.scroll.max = max;
  // Until SetPageSize is called the page follows the range: 0..50 gives 10. The position is
  // clamped only after both new ends are stored.
  if (!s.scroll.pageSet) s.scroll.page = DefaultPage(s.scroll);
  ClampPos(s);
  Changed(id, Aspect::Scroll);
}

void ControlView::SetPos(ControlId id, int pos) {
  ControlState& s = Mutable(id);
  s.scroll.pos = pos;
  ClampPos(s);
  Changed(id, Aspect::Scroll);
}

int ControlView::Pos(ControlId id) const { return State(id).scroll.pos; }
int ControlView::RangeMin(ControlId id) const { return State(id).scroll.min; }
int ControlView::RangeMax(ControlId id) const { return State(id).scroll.max; }

void ControlView::SetLineSize(ControlId id, int line) {
  Mutable(id).scroll.line = line;
  Changed(id, Aspect::Scroll);
}

void ControlView::SetPageSize(ControlId id, int page) {
  ControlState& s = Mutable(id);
  s.scroll.page = page;
  // From now on SetRange leaves the page alone; only declaring the control again clears the flag.
  s.scroll.pageSet = true;
  Changed(id, Aspect::Scroll);
}

void ControlView::SetSelection(ControlId id, int start, int end) {
  ControlState& s = Mutable(id);
  s.scroll.selStart = start;
  s.scroll.selEnd = end;
  Changed(id, Aspect::Scroll);
}

void ControlView::ClearSel(ControlId id) { SetSelection(id, 0, 0); }

void ControlView::SetTicFreq(ControlId id, int freq) {
  Mutable(id).scroll.ticFreq = freq;
  Changed(id, Aspect::Scroll);
}

void ControlView::SetFillFromMax(ControlId id, bool fromMax) {
  Mutable(id).scroll.fillFromMax = fromMax;
  Changed(id, Aspect::Scroll);
}

// The list holds plain pointers and does not own them, so an observer has to remove itself before
// it is destroyed. One added twice is told twice, and a single RemoveObserver drops both entries.
void ControlView::AddObserver(ControlObserver* observer) { observers_.push_back(observer); }

void ControlView::RemoveObserver(ControlObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void ControlView::Notify(const Notification& n) {
  // Without a handler the action ends here, but what the user did is already stored.
  if (handler_) RunUserAction([&] { handler_(n); });
}

void ControlView::UserClick(ControlId id) {
  if (!IsEnabled(id)) return;
  const ControlKind kind = Kind(id);
  if (kind == ControlKind::CheckBox) {
    // Both 0 and the indeterminate 2 go to 1; only 1 goes to 0.
    SetCheck(id, Check(id) == 1 ? 0 : 1);
  } else if (kind == ControlKind::RadioButton) {
    CheckRadio(id);
  }
  Notify({id, NotifyCode::Clicked});
}

void ControlView::UserDoubleClick(ControlId id) {
  if (!IsEnabled(id)) return;
  Notify({id, NotifyCode::DoubleClicked});
}

void ControlView::UserSelect(ControlId id, int index) {
  if (!IsEnabled(id) || !State(id).items.Valid(index)) return;
  // A tab row ignores a disabled tab and a click on the current one. Other kinds report the same
  // line again when it is chosen again.
  if (Kind(id) == ControlKind::TabRow && (!IsItemEnabled(id, index) || CurSel(id) == index)) return;
  SetCurSel(id, index);
  Notify({id, NotifyCode::SelectionChanged});
}

void ControlView::UserEdit(ControlId id, const std::string& text) {
  if (!IsEnabled(id)) return;
  SetText(id, text);
  Notify({id, NotifyCode::EditChanged});
}

// Has no enabled test, so a control that is disabled while it holds the focus still reports losing
// it.
void ControlView::UserKillFocus(ControlId id) { Notify({id, NotifyCode::KillFocus}); }

void ControlView::UserScroll(ControlId id, int scrollCode, int position) {
  if (!IsEnabled(id)) return;
  SetPos(id, position);
  // The reported position is read back after clamping: on a 0..100 trackbar, a thumb code with 130
  // reports 100. Other trackbar codes report 0, and the handler must call Pos for the stored
  // value.
  const bool carriesPos = Kind(id) == ControlKind::Spin || scrollCode == kSbThumbPosition || scrollCode == kSbThumbTrack;
  Notify({id, NotifyCode::Scroll, scrollCode, carriesPos ? Pos(id) : 0});
}

}  // namespace qzui
