// The hot-tracking tab control without its window: tabs with a child page
// each (only the selected tab's child is shown), a per-tab enable flag,
// and the hover highlight with its 10 ms tracking timer.
//
// Hover: a mouse move starts the timer; leaving the hovered tab clears its
// mark at once; a tab is marked when it is drawn with the cursor inside it
// (the first move after tracking stopped redraws the tab under the mouse);
// the timer stops tracking once the cursor is off the marked tab.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app_common/ui/colors.h"
#include "app_common/ui/draw_list.h"

namespace qzui {

struct HotTabEffects {
  std::vector<std::pair<int, bool>> childVisibility;  // (tab, shown) in order
  std::vector<int> redraw;                            // tabs to repaint
  enum class Timer { Keep, Start, Stop } timer = Timer::Keep;
};

class HotTabModel {
 public:
  struct Tab {
    std::string text;
    int image = -1;
    bool enabled = true;
  };

  // Appends an enabled tab; the first tab is selected and its child shown,
  // the others' children hidden. Returns the index.
  int AddTab(const std::string& text, int image, HotTabEffects& fx);
  // True at once for the selected tab; false for a disabled or unknown one;
  // otherwise swaps the children and selects (no notification).
  bool SelectTab(int index, HotTabEffects& fx);
  // The user's click on a tab: refused (false) for the selected, a
  // disabled or no tab; otherwise the previous tab is remembered, the
  // children swapped and the tab selected.
  bool UserSelect(int index, HotTabEffects& fx);
  void EnableTab(int index, bool enabled);
  bool IsTabEnabled(int index) const;

  int Count() const { return static_cast<int>(tabs_.size()); }
  const Tab& TabAt(int index) const { return tabs_[static_cast<std::size_t>(index)]; }
  int Selection() const { return selection_; }
  int PreviousSelection() const { return previous_; }

  void SetHoverColor(ColorRef c);
  void SetSelectedTextColor(ColorRef c);
  // Selected tab: the selected-text colour (button text when unset);
  // hovered tab (hovering on): the hover colour; a disabled tab grey;
  // others button text.
  ColorRef TextColor(int index, const SystemColors& sys) const;

  HotTabEffects MouseMove(int tabUnderPoint);
  void TabDrawn(int index, bool cursorInside);
  HotTabEffects TimerTick(int tabUnderCursor);
  int Hovered() const { return hovered_; }
  bool Tracking() const { return tracking_; }

 private:
  std::vector<Tab> tabs_;
  int selection_ = -1;
  int previous_ = 0;
  ColorRef selectedColor_ = 0;
  bool selectedColorSet_ = false;
  ColorRef hoverColor_ = 0;
  bool hoverOn_ = false;
  int hovered_ = -1;
  bool tracking_ = false;
};

// Where a tab's image and text go in its item rectangle: the image after a
// blank's width, the text over the rest (the whole item without an image).
struct TabContent {
  Point image;
  Rect text;
};
TabContent TabContentLayout(Rect item, bool hasImage, int blankWidth, int imageWidth);

}  // namespace qzui
