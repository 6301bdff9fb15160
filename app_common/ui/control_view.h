// The control view of a dialog: the state of each control, keyed by the
// dialog's control ids. A page model reads and sets it; the Qt binding shows
// it and reports the user's actions back. Setting a value from code never
// produces a notification: notifications come only from User* calls, which
// the binding makes for real user actions and tests make to act as the user.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app_common/ui/sorted_items.h"

namespace qzui {

using ControlId = std::int32_t;

// What kind of control an id is; it decides the defaults and what a user
// click does. Undeclared ids are Generic.
enum class ControlKind {
  Generic,
  PushButton,
  CheckBox,
  RadioButton,
  Edit,
  Static,
  ComboBox,
  ListBox,
  Trackbar,
  Spin,
  TabRow,
  Progress,
};

// Range and position of a trackbar, spin or progress bar, with a
// trackbar's line and page size, selection range and tick frequency.
struct ScrollState {
  int min = 0;
  int max = 100;
  int pos = 0;
  int line = 1;
  int page = 20;
  bool pageSet = false;  // a page size set by code survives range changes
  int selStart = 0;
  int selEnd = 0;
  int ticFreq = 1;
  // The value grows towards the minimum position (a vertical slider whose
  // top is the largest value): the groove is filled from the maximum end.
  bool fillFromMax = false;
};

struct ControlState {
  ControlKind kind = ControlKind::Generic;
  std::string text;
  bool enabled = true;
  bool visible = true;
  int checked = 0;  // 0 unchecked, 1 checked, 2 indeterminate
  ItemList items;   // combo box, list box and tab row lines
  bool sorted = false;
  int selection = -1;
  ScrollState scroll;
};

// Which part of a control's state changed (for the binding).
enum class Aspect { Text, Enabled, Visible, Checked, Items, Selection, Scroll };

enum class NotifyCode {
  Clicked,           // button click (check boxes and radios already toggled)
  DoubleClicked,     // list box line or button
  SelectionChanged,  // combo box, list box, tab row
  EditChanged,       // text typed into an edit or an editable combo box
  KillFocus,         // an edit lost the focus
  Scroll,            // trackbar or spin; scrollCode and position set
};

struct Notification {
  ControlId id = 0;
  NotifyCode code = NotifyCode::Clicked;
  int scrollCode = -1;  // kSb* codes for NotifyCode::Scroll
  int position = 0;     // the position for thumb codes, else 0
};

class ControlObserver {
 public:
  virtual ~ControlObserver() = default;
  virtual void ControlChanged(ControlId id, Aspect aspect) = 0;
};

class ControlView {
 public:
  // Declares an id's kind: trackbars start at 0..100 with page 20, spins
  // with their reversed range 100..0 at 0. Redeclaring resets the state.
  void Declare(ControlId id, ControlKind kind);
  ControlKind Kind(ControlId id) const;
  bool Has(ControlId id) const { return controls_.count(id) != 0; }
  const ControlState& State(ControlId id) const;

  // Auto radio buttons clicked by the user uncheck the others of their group
  // (ids in tab order). The groups declared here decide, not the widgets'
  // parents: two groups may share one window.
  void DeclareRadioGroup(const std::vector<ControlId>& ids);
  // The declared group of a radio button, null when it has none.
  const std::vector<ControlId>* RadioGroupOf(ControlId id) const;
  // Checks the radio button and unchecks the others of its group, as a
  // user's click does, without a notification.
  void CheckRadio(ControlId id);

  void SetText(ControlId id, const std::string& text);
  const std::string& Text(ControlId id) const;
  void Enable(ControlId id, bool enabled);
  bool IsEnabled(ControlId id) const;
  void Show(ControlId id, bool visible);
  bool IsVisible(ControlId id) const;
  void SetCheck(ControlId id, int checked);
  int Check(ControlId id) const;

  // Lines of combo boxes, list boxes and tab rows. A sorted control inserts
  // by the case-insensitive order (the empty text first). The selection
  // follows its line when lines are inserted or deleted before it.
  void SetSorted(ControlId id, bool sorted);
  int AddString(ControlId id, const std::string& text);        // index of the new line
  int InsertString(ControlId id, int index, const std::string& text);  // -1: at the end; -1 if out of range
  int DeleteString(ControlId id, int index);                   // lines left, -1 if out of range
  void ResetContent(ControlId id);
  int Count(ControlId id) const;
  std::string ItemText(ControlId id, int index) const;  // empty when out of range
  bool SetItemData(ControlId id, int index, std::int64_t data);
  std::int64_t ItemData(ControlId id, int index) const;  // 0 when out of range
  bool SetItemImage(ControlId id, int index, int image);
  bool EnableItem(ControlId id, int index, bool enabled);
  bool IsItemEnabled(ControlId id, int index) const;
  // Searches after `start` (-1: from the top), wrapping round; -1 when none.
  int FindString(ControlId id, int start, const std::string& prefix) const;
  int FindStringExact(ControlId id, int start, const std::string& text) const;

  // -1 clears the selection; an index out of range clears it and gives false.
  bool SetCurSel(ControlId id, int index);
  int CurSel(ControlId id) const;
  // Selects the first line that begins with the prefix; its index or -1
  // (the selection is then unchanged).
  int SelectString(ControlId id, int start, const std::string& prefix);

  // Trackbars, spins and progress bars. The position is kept within the
  // range (for a spin whichever way round the range is).
  void SetRange(ControlId id, int min, int max);
  void SetPos(ControlId id, int pos);
  int Pos(ControlId id) const;
  int RangeMin(ControlId id) const;
  int RangeMax(ControlId id) const;
  void SetLineSize(ControlId id, int line);
  void SetPageSize(ControlId id, int page);
  void SetSelection(ControlId id, int start, int end);
  void ClearSel(ControlId id);
  void SetTicFreq(ControlId id, int freq);
  void SetFillFromMax(ControlId id, bool fromMax);

  // The page model's handler of user notifications.
  void SetHandler(std::function<void(const Notification&)> handler) { handler_ = std::move(handler); }
  void AddObserver(ControlObserver* observer);
  void RemoveObserver(ControlObserver* observer);

  // User actions: each stores what the user did and then notifies the
  // handler (a disabled control takes no user action).
  void UserClick(ControlId id);
  void UserDoubleClick(ControlId id);
  void UserSelect(ControlId id, int index);
  void UserEdit(ControlId id, const std::string& text);
  void UserKillFocus(ControlId id);
  void UserScroll(ControlId id, int scrollCode, int position);  // stores position for every code

  // Called by the binding when it has already stored the widget's value.
  void Notify(const Notification& n);

 private:
  ControlState& Mutable(ControlId id);
  void Changed(ControlId id, Aspect aspect);
  void ClampPos(ControlState& s);

  std::map<ControlId, ControlState> controls_;
  std::map<ControlId, std::vector<ControlId>> radioGroups_;
  std::vector<ControlObserver*> observers_;
  std::function<void(const Notification&)> handler_;
};

}  // namespace qzui
