// The updater's frame window: its title (the document's, or the progress
// texts during an update), the connection pane of the status bar that
// follows the worker's state every second, the journal kept from the
// frame's creation to its destruction, and the update worker's start and
// stop.
#pragma once

#include <functional>
#include <string>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/ui/services.h"
#include "firmware_update/journal.h"
#include "firmware_update/update_worker.h"

namespace jorvekt {

class MainFrame {
 public:
  static constexpr qzui::WindowId kWindowId = 128;
  static constexpr std::int32_t kStatusTimer = 1;
  static constexpr std::uint32_t kStatusTimerMs = 1000;
  static constexpr qzui::WindowId kStatusBarId = 59393;
  // Window size at creation.
  static constexpr int kWidth = 560;
  static constexpr int kHeight = 260;

  MainFrame(CUpdateWorker& worker, CJournal& journal, qz::KyrApi& kyr, const qzui::Services& services);

  // Loads the journal, which from then on is saved with every entry added,
  // adds the start entries, starts the status timer and the update worker.
  void OnCreate();
  // Stops the timer, saves the journal, stops the worker. Once only.
  void OnDestroy();
  bool created() const { return created_; }

  // "<document> - Orvia Firmware Update".
  void SetDocumentTitle(const std::string& documentTitle);
  // The document's title again (after an update's progress texts).
  void ShowDocumentTitle();
  void SetTitleText(const std::string& text);
  const std::string& title() const { return title_; }

  // What the connection pane shows (refreshed by the status timer).
  bool standConnected() const { return connected_; }
  void RefreshConnection();

  // The status bar the list view hands over at its initial update.
  void SetStatusWindow(qzui::WindowId window) { statusWindow_ = window; }
  qzui::WindowId statusWindow() const { return statusWindow_; }

  const std::string& journalPath() const { return journalPath_; }
  // The facade the program reaches the kit through.
  qz::KyrApi& kyr() const { return kyr_; }
  // Called when the title or the connection pane changed.
  void SetChangeHandler(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

 private:
  void Changed();
  void TellNoKit();

  CUpdateWorker& worker_;
  CJournal& journal_;
  qz::KyrApi& kyr_;
  qzui::Services services_;
  bool created_ = false;
  bool destroyed_ = false;
  std::string title_;
  std::string documentTitle_;
  bool connected_ = false;
  qzui::WindowId statusWindow_ = 0;
  std::string journalPath_;
  std::function<void()> onChanged_;
};

}  // namespace jorvekt
