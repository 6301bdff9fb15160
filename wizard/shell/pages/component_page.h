// The base of the wizard's component pages: the page's control view (the
// dialog template's controls), the layout the window side draws from it,
// the coloured labels and pictures, and the shortcuts every page uses (busy
// cursor, queued input, sheet title, buttons, texts with their English
// defaults).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/ui/colors.h"
#include "app_common/ui/control_view.h"
#include "wizard/shell/pages/frame_page.h"

namespace sundrell {

// The pictures the pages show (drawn by the window side).
inline constexpr int kCheckMarkBitmap = 166;
inline constexpr int kTubeBitmapQzho = 186;
inline constexpr int kTubeBitmapPeTrinocular = 187;
inline constexpr int kTubeBitmapTrinocular = 189;
inline constexpr int kTubeBitmapMotorised = 191;
// Icons of a position or cube number n: kNumberIconFirst + n.
inline constexpr int kNumberIconFirst = 9000;
// The objective symbols of the sequence page by "DIM".
inline constexpr int kSymbolImmersion = 9100;
inline constexpr int kSymbolDry = 9101;
inline constexpr int kSymbolCombi = 9102;

inline constexpr qzui::ColorRef kSuccessGreen = qzui::Rgb(0, 127, 0);

// The page's heading: the sheet's title while the page shows (its
// template caption until the page sets a title of its own).
inline constexpr qzui::ControlId kPageHeading = 0x7FFF0000;

// One control of a page's layout, in the template's order; a row starts a
// new line of the window.
struct PageControl {
  qzui::ControlId id = 0;
  qzui::ControlKind kind = qzui::ControlKind::Static;
  bool newRow = false;
  int picture = 0;  // a Static showing a picture (0: text)
};

// True when the text holds a control character (below 32 or 127).
bool HasControlCharacters(const std::string& text);

class ComponentPage : public FramePage {
 public:
  ComponentPage(const char* className, std::int32_t templateId, std::string caption, bool ownCancel = true);

  qzui::ControlView& view() { return view_; }
  const qzui::ControlView& view() const { return view_; }
  const std::vector<PageControl>& layout() const { return layout_; }
  // The text colour of a coloured label (kDefaultColor for the others).
  qzui::ColorRef TextColor(qzui::ControlId id) const;
  // A label shown in a bold font.
  bool IsBold(qzui::ControlId id) const { return bold_.count(id) != 0; }
  // The picture a picture control shows now (0: none).
  int Picture(qzui::ControlId id) const;
  // The window side's listener of colour and picture changes; a window
  // going away clears it only when it is still its own.
  void SetOnDecorChanged(const void* owner, std::function<void()> changed) {
    decorOwner_ = owner;
    decorChanged_ = std::move(changed);
  }
  void ClearOnDecorChanged(const void* owner) {
    if (decorOwner_ != owner) return;
    decorOwner_ = nullptr;
    decorChanged_ = {};
  }

 protected:
  // Declares a control of the template with its text.
  void Add(qzui::ControlId id, qzui::ControlKind kind, const std::string& text = std::string(), bool newRow = false);
  void AddPicture(qzui::ControlId id, int picture, bool newRow = false);
  void SetPicture(qzui::ControlId id, int picture);
  void SetTextColor(qzui::ControlId id, qzui::ColorRef color);
  void SetBold(qzui::ControlId id);
  // The user's actions on the page's controls.
  virtual void OnCommand(const qzui::Notification& n) = 0;

  // The text of a string id, the English default where the table has none.
  std::string Str(std::int32_t id, const char* english) const;
  qz::KyrApi& kyr() const;
  void Busy(bool on) const;
  void DiscardInput() const;
  // The sheet's title and the page's heading.
  void SetSheetTitle(const std::string& title);
  void PostButtons(int flags) const;
  // Reports err through the stand model; true when it was set.
  bool Failed(std::uint32_t err) const;
  void Beep() const;
  void MessageBox(const std::string& text, const std::string& caption = std::string()) const;

  qzui::ControlView view_;

 private:
  std::vector<PageControl> layout_;
  std::map<qzui::ControlId, qzui::ColorRef> colors_;
  std::map<qzui::ControlId, int> pictures_;
  std::set<qzui::ControlId> bold_;
  std::function<void()> decorChanged_;
  const void* decorOwner_ = nullptr;
};

}  // namespace sundrell
