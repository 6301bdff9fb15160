/*
 * Tracks which tab is selected and which is marked as hovered, and returns the work for the window
 * as HotTabEffects instead of doing it. Mouse moves ask for a redraw, the drawing code reports
 * back through TabDrawn, and only that sets the mark. Timer ticks later clear the mark and end
 * tracking, so the caller must carry out the redraws and timer requests for hovering to work.
 */
#include "app_common/ui/hot_tab_model.h"

namespace qzui {

int HotTabModel::AddTab(const std::string& text, int image, HotTabEffects& fx) {
  tabs_.push_back(Tab{text, image, true});
  const int index = Count() - 1;
  if (index == 0) selection_ = 0;
  fx.childVisibility.push_back({index, index == 0});
  fx.redraw.push_back(index);
  return index;
}

bool HotTabModel::SelectTab(int index, HotTabEffects& fx) {
  // Tested before the enabled flag, so a selected tab that was disabled later still gives true,
  // with no effects.
  if (index == selection_) return true;
  if (index < 0 || index >= Count() || !tabs_[static_cast<std::size_t>(index)].enabled) return false;
  if (selection_ >= 0) {
    // The old child is hidden before the new one is shown; the caller should apply the entries in
    // this order.
    fx.childVisibility.push_back({selection_, false});
    fx.redraw.push_back(selection_);
  }
  selection_ = index;
  fx.childVisibility.push_back({index, true});
  fx.redraw.push_back(index);
  return true;
}

bool HotTabModel::UserSelect(int index, HotTabEffects& fx) {
  if (index == selection_ || index < 0 || index >= Count() || !tabs_[static_cast<std::size_t>(index)].enabled) {
    return false;
  }
  // Must come before SelectTab, which overwrites selection_.
  previous_ = selection_;
  return SelectTab(index, fx);
}

void HotTabModel::EnableTab(int index, bool enabled) {
  if (index >= 0 && index < Count()) tabs_[static_cast<std::size_t>(index)].enabled = enabled;
}

bool HotTabModel::IsTabEnabled(int index) const {
  return index >= 0 && index < Count() && tabs_[static_cast<std::size_t>(index)].enabled;
}

void HotTabModel::SetHoverColor(ColorRef c) {
  hoverColor_ = c;
  hoverOn_ = true;
}

void HotTabModel::SetSelectedTextColor(ColorRef c) {
  selectedColor_ = c;
  selectedColorSet_ = true;
}

ColorRef HotTabModel::TextColor(int index, const SystemColors& sys) const {
  // The order decides: selection beats hover, and hover beats the grey of a disabled tab.
  if (index == selection_) return selectedColorSet_ ? selectedColor_ : sys.btnText;
  if (hoverOn_ && index == hovered_) return hoverColor_;
  if (!IsTabEnabled(index)) return sys.grayText;
  return sys.btnText;
}

HotTabEffects HotTabModel::MouseMove(int tabUnderPoint) {
  HotTabEffects fx;
  if (!hoverOn_) return fx;
  fx.timer = HotTabEffects::Timer::Start;
  // Moving from tab 1 to tab 2 only clears the mark on 1. Tracking stays on until the next tick
  // finds no mark and stops it; the move after that redraws tab 2, which can then be marked.
  if (hovered_ >= 0 && tabUnderPoint != hovered_) {
    fx.redraw.push_back(hovered_);
    hovered_ = -1;
    return fx;
  }
  if (!tracking_) {
    tracking_ = true;
    if (tabUnderPoint >= 0) fx.redraw.push_back(tabUnderPoint);
  }
  return fx;
}

void HotTabModel::TabDrawn(int index, bool cursorInside) {
  if (cursorInside && index >= 0) hovered_ = index;
}

HotTabEffects HotTabModel::TimerTick(int tabUnderCursor) {
  HotTabEffects fx;
  if (hovered_ < 0 || tabUnderCursor != hovered_) {
    fx.timer = HotTabEffects::Timer::Stop;
    tracking_ = false;
    if (hovered_ >= 0) fx.redraw.push_back(hovered_);
    hovered_ = -1;
  }
  return fx;
}

TabContent TabContentLayout(Rect item, bool hasImage, int blankWidth, int imageWidth) {
  // For an item starting at 10 with a blank of 4 and an image 16 wide, the image goes at 14 and
  // the text starts at 30.
  TabContent c{{item.left, item.top}, item};
  if (hasImage) {
    c.text.left += blankWidth;
    c.image = {c.text.left, c.text.top};
    c.text.left += imageWidth;
  }
  return c;
}

}  // namespace qzui
