// The wizard frame: a property sheet in wizard mode, our own (no stock
// wizard widget). Pages are shown one at a time and the user moves with
// Back, Next, Finish and Cancel:
// - a page's window is made (OnInitDialog) the first time it is activated;
//   a removed page loses its window, so re-added it initialises again;
// - OnWizardNext / OnWizardBack return 0 for the default step, -1 to stay,
//   or the template id of the page to go to; a page that activates another
//   page itself and returns 0 makes the default step start from there;
// - the page being left gets OnKillActive (false keeps it) and is hidden;
// - a page whose OnSetActive refuses is skipped in the current direction;
// - the buttons follow the flags a page posts (Back 1, Next 2, Finish 4);
//   posted flags take effect when the window delivers its posted messages;
//   Back is off on the first page of the run, whatever a page posts,
//   unless that page steps through items and has one before the one shown;
// - the title is the active page's caption until a page sets another one;
// - help goes to the active page (its help context);
// - Cancel asks the page shown first (OnQueryCancel may keep the frame);
// - DoModal runs the frame until Finish or Cancel and returns which.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace sundrell {

inline constexpr int kWizBack = 1;
inline constexpr int kWizNext = 2;
inline constexpr int kWizFinish = 4;
inline constexpr int kWizDisabledFinish = 8;

// What DoModal returns.
inline constexpr int kIdCancel = 2;
inline constexpr int kIdWizFinish = 12325;

class WizardFrame;

class WizardPage {
 public:
  WizardPage(std::int32_t templateId, std::string caption) : templateId_(templateId), caption_(std::move(caption)) {}
  // A page that goes before its frame leaves the frame's page list.
  virtual ~WizardPage();
  WizardPage(const WizardPage&) = delete;
  WizardPage& operator=(const WizardPage&) = delete;

  virtual void OnInitDialog() {}
  // False refuses the activation: the frame skips the page.
  virtual bool OnSetActive() { return true; }
  // False keeps the page active.
  virtual bool OnKillActive() { return true; }
  virtual std::int32_t OnWizardNext() { return 0; }
  virtual std::int32_t OnWizardBack() { return 0; }
  // A page that steps through items (objectives, cubes, exits): Back would
  // stay on it and show the item before the one shown.
  virtual bool HasItemBefore() const { return false; }
  // False keeps the frame running.
  virtual bool OnWizardFinish() { return true; }
  // Cancel was asked for while the page is shown: false keeps the frame
  // running.
  virtual bool OnQueryCancel() { return true; }
  // The frame is being cancelled (every page that has a window).
  virtual void OnCancel() {}
  // The page's window is shown or hidden.
  virtual void OnShowWindow(bool /*show*/) {}
  // The help command: the application's help at the page's context.
  virtual void OnHelp();
  virtual std::int32_t HelpContext() const { return templateId_; }

  std::int32_t templateId() const { return templateId_; }
  const std::string& caption() const { return caption_; }
  // The frame the page is in (null before it is added).
  WizardFrame* sheet() const { return sheet_; }

 private:
  friend class WizardFrame;
  std::int32_t templateId_;
  std::string caption_;
  WizardFrame* sheet_ = nullptr;
};

// What the window side does for the frame (the Qt window or a recorder).
class WizardFrameEvents {
 public:
  virtual ~WizardFrameEvents() = default;
  virtual void PageWindowCreated(WizardPage& page) = 0;  // before its OnInitDialog
  virtual void PageWindowDestroyed(WizardPage& page) = 0;
  virtual void ActivePageChanged(WizardPage* page) = 0;
  virtual void ButtonsChanged(int flags) = 0;
  virtual void TitleChanged(const std::string& title) = 0;
  // A message was posted: the window calls DeliverPosted when its queue
  // gets there.
  virtual void MessagePosted() = 0;
  virtual void Ended(int result) = 0;
};

class WizardFrame {
 public:
  explicit WizardFrame(std::string title = std::string()) : title_(std::move(title)) {}
  virtual ~WizardFrame();
  WizardFrame(const WizardFrame&) = delete;
  WizardFrame& operator=(const WizardFrame&) = delete;

  void SetWindowEvents(WizardFrameEvents* events) { events_ = events; }
  // The modal loop: runs until the frame ended (the Qt event loop, or a
  // test's script of user actions).
  void SetModalLoop(std::function<void(WizardFrame&)> loop) { modalLoop_ = std::move(loop); }
  void SetHelpHandler(std::function<void(std::int32_t)> help) { help_ = std::move(help); }

  // Pages are not owned; they may be added and removed while it runs.
  void AddPage(WizardPage* page);
  void RemovePage(WizardPage* page);
  void RemoveAllPages();
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  WizardPage* GetPage(int index) const;
  int GetPageIndex(const WizardPage* page) const;
  int GetActiveIndex() const { return active_; }
  WizardPage* GetActivePage() const { return GetPage(active_); }
  bool HasWindow(const WizardPage* page) const;

  // Activates a page from code: the active page's kill-active may refuse;
  // a refusing target is skipped in the direction of the move.
  bool SetActivePage(int index);
  bool SetActivePage(WizardPage* page);

  // Posts the button flags; they apply when the posted messages are
  // delivered.
  void SetWizardButtons(int flags);
  void DeliverPosted();
  // The buttons as shown: the posted flags, without Back where it would go
  // nowhere (the first page of the run, at its first item).
  int buttons() const { return BackGoesNowhere() ? buttons_ & ~kWizBack : buttons_; }
  bool BackEnabled() const { return (buttons() & kWizBack) != 0; }
  bool NextEnabled() const { return (buttons_ & kWizNext) != 0; }
  // Finish stands in the place of Next.
  bool FinishShown() const { return (buttons_ & (kWizFinish | kWizDisabledFinish)) != 0; }
  bool FinishEnabled() const { return (buttons_ & kWizFinish) != 0; }

  void SetTitle(const std::string& title);
  const std::string& Title() const { return title_; }

  // The user's buttons.
  void PressNext();
  void PressBack();
  void PressFinish();
  void PressCancel();
  void PressHelp();
  // The application's help at a context (for the pages).
  void ShowHelp(std::int32_t context);

  // Runs the frame modally: the first page that accepts is activated, then
  // the loop runs; the result is kIdWizFinish or kIdCancel (a loop that
  // returns before the end counts as a Cancel).
  int DoModal();
  bool IsRunning() const { return running_; }
  // Ends the modal run with the result (once; later calls are ignored).
  void EndDialog(int result);
  bool HasEnded() const { return ended_; }
  int Result() const { return result_; }

 protected:
  // The run is starting, before the first page is activated.
  virtual void OnInitDialog() {}
  // The frame's window is shown (after the first page) or hidden.
  virtual void OnShowWindow(bool /*show*/) {}
  // The run ended (the frame's window is going away).
  virtual void OnDestroy() {}

 private:
  friend class WizardPage;
  // Drops a page that is being destroyed, without calling it.
  void ForgetPage(WizardPage* page);
  struct Entry {
    WizardPage* page;
    bool hasWindow = false;
  };
  // Activates from index on in the direction (+1 / -1), skipping refusers;
  // false when no page accepted.
  bool ActivateFrom(int index, int direction);
  bool Deactivate();
  void Step(int direction);
  void DestroyWindow(Entry& e);
  int IndexOfTemplate(std::int32_t templateId) const;
  // No page before the active one can be shown: the first of the list, or
  // the first the run showed when the pages before it refused.
  bool OnFirstPage() const;
  bool BackGoesNowhere() const;
  void TellButtons();

  std::vector<Entry> pages_;
  std::string title_;
  int titlesSet_ = 0;
  int active_ = -1;
  int startPage_ = 0;
  WizardPage* firstShown_ = nullptr;  // the page the run began on, from the first page on
  int buttons_ = kWizBack | kWizNext;
  std::deque<int> posted_;
  bool running_ = false;
  bool ended_ = false;
  int result_ = 0;
  WizardFrameEvents* events_ = nullptr;
  std::function<void(WizardFrame&)> modalLoop_;
  std::function<void(std::int32_t)> help_;
};

}  // namespace sundrell
