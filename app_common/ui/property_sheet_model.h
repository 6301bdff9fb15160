// Modeless property sheets and the lifecycle of their pages:
// - a page's window is made the first time the page is activated, and its
//   OnInitDialog runs once per window; a removed page loses its window, so
//   when it is added again and activated its OnInitDialog runs again;
// - OnSetActive runs on every activation; OnKillActive runs only when
//   another page is about to be activated (it may refuse the switch), not
//   when the sheet is hidden or shown;
// - Create makes the sheet's window hidden and activates the start page;
// - the close box only hides the sheet and tells the owner, after the
//   owner's close check (if any) let it;
// - LeaveActivePage tells the active page as a page switch does, without
//   choosing another; a page so left is told nothing more and is activated
//   again when the sheet is shown next or a page is chosen;
// - removing the active page activates its neighbour (the page before it,
//   or the next one when it was the first).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qzui {

class PropertyPage {
 public:
  virtual ~PropertyPage() = default;
  virtual void OnInitDialog() {}
  virtual void OnSetActive() {}
  // False keeps this page active (e.g. when its values do not validate).
  virtual bool OnKillActive() { return true; }
};

// What the window side does for the model (the Qt sheet, or a test recorder).
class SheetWindowEvents {
 public:
  virtual ~SheetWindowEvents() = default;
  virtual void PageWindowCreated(PropertyPage& page) = 0;  // before its OnInitDialog
  virtual void PageWindowDestroyed(PropertyPage& page) = 0;
  virtual void ActivePageChanged(PropertyPage* page) = 0;  // null: no page left
  virtual void PagesChanged() = 0;                          // added, removed or renamed
  virtual void VisibilityChanged(bool visible) = 0;
  virtual void TitleChanged(const std::string& title) = 0;
};

class PropertySheetModel {
 public:
  explicit PropertySheetModel(std::string title = std::string()) : title_(std::move(title)) {}
  ~PropertySheetModel();
  PropertySheetModel(const PropertySheetModel&) = delete;
  PropertySheetModel& operator=(const PropertySheetModel&) = delete;

  void SetWindowEvents(SheetWindowEvents* events) { events_ = events; }
  void SetOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }
  // Asked by the close box first: false keeps the sheet shown.
  void SetCloseCheck(std::function<bool()> check) { closeCheck_ = std::move(check); }

  // Pages are not owned. Adding to a created sheet that has no active page
  // activates the new page.
  void AddPage(PropertyPage* page, const std::string& caption);
  void RemovePage(PropertyPage* page);
  void RemovePage(int index);

  // Makes the window (hidden) and activates the start page.
  void Create();
  bool IsCreated() const { return created_; }
  void Show();
  void Hide();
  bool IsVisible() const { return visible_; }
  // The close box: hides the sheet and calls the owner's close handler;
  // false when the close check kept the sheet.
  bool Close();
  // The sheet is left as a whole (closed, the program ends): the active
  // page's OnKillActive runs as on a page switch; false when it refused.
  bool LeaveActivePage();
  bool IsPageLeft() const { return pageLeft_; }

  // Activation from code or by the user's click on a tab. Before Create it
  // only chooses the start page. False when the active page refused.
  bool SetActivePage(int index);
  bool SetActivePage(PropertyPage* page);

  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  int GetPageIndex(const PropertyPage* page) const;  // -1 when not in the sheet
  PropertyPage* GetPage(int index) const;
  const std::string& GetPageCaption(int index) const;
  void SetPageCaption(int index, const std::string& caption);
  int GetActiveIndex() const { return active_; }
  PropertyPage* GetActivePage() const { return GetPage(active_); }
  bool IsActivePage(const PropertyPage* page) const { return page != nullptr && GetActivePage() == page; }
  bool HasWindow(const PropertyPage* page) const;

  void SetTitle(const std::string& title);
  const std::string& Title() const { return title_; }

 private:
  struct Entry {
    PropertyPage* page;
    std::string caption;
    bool hasWindow = false;
  };
  void Activate(int index);
  void DestroyWindow(Entry& e);

  std::vector<Entry> pages_;
  std::string title_;
  int active_ = -1;
  int startPage_ = 0;
  bool created_ = false;
  bool visible_ = false;
  bool pageLeft_ = false;  // the active page was left with the sheet
  SheetWindowEvents* events_ = nullptr;
  std::function<void()> onClose_;
  std::function<bool()> closeCheck_;
};

}  // namespace qzui
