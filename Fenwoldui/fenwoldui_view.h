// The window's client side without Qt: the connection to the
// save-and-restore module's manager, the list of stored objects, the
// availability poller and the save lock, the commands and when they are
// enabled, and the frame's choice of menu and title at start-up.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Fenwoldui/availability_poller.h"
#include "Fenwoldui/fenwold_list.h"
#include "Fenwoldui/screen_settings.h"
#include "Fenwoldui/storage_dialogs.h"
#include "app_common/kyr_api/kyr_api.h"
#include "app_common/ui/services.h"

namespace fenwoldui {

enum Command : int {
  kCmdRestore = 32775,
  kCmdDelete = 32777,
  kCmdPassword = 32778,
  kCmdImport = 32781,
  kCmdSaveSdk = 32783,
  kCmdSaveMic = 32784,
  kCmdSaveSdkPcSite = 32785,
  kCmdAbout = 57664,
};

// Frame resources: normal and expert mode.
inline constexpr int kFrameNormal = 128;
inline constexpr int kFrameExpert = 157;

// The message when the manager cannot be made: it names the kit's
// registration tool and the module's file, both beside this program.
std::string NotRegisteredText(const qzui::StringTable& strings);

// Shows the start-up's list of damaged files: the intro and one line per
// file.
using DamagedFilesReporter = std::function<void(const std::string& intro, const std::vector<std::string>& lines)>;

// Makes the manager; anything but S_OK with a manager counts as failure.
using ManagerFactory = std::function<plat::com::HRESULT(ManagerPtr* manager)>;
// SRManager by class id (in-process server or handler, local server),
// run and queried for ISRManager.
plat::com::HRESULT CreateSavedStateManager(ManagerPtr* manager);

// The frame as "ExpertMenu" chooses it: resource id and title (the mode's
// title and the three-part version in brackets).
struct FrameChoice {
  bool expert = false;
  int resourceId = kFrameNormal;
  std::string title;
};
FrameChoice ChooseFrame(ScreenSettings& settings, const qzui::StringTable& strings);

class CFenwolduiView {
 public:
  CFenwolduiView(qz::KyrApi& kyr, const qzui::Services& services, FenwoldDialogs& dialogs, ScreenSettings& settings,
                 ManagerFactory factory = CreateSavedStateManager);
  // Saves the column widths, stops and joins the poller, then releases the
  // manager.
  ~CFenwolduiView();
  CFenwolduiView(const CFenwolduiView&) = delete;
  CFenwolduiView& operator=(const CFenwolduiView&) = delete;

  // Creates the manager, fills the list and starts the poller. False after
  // a message box: the program ends. Damaged files (left out, or listed and
  // marked) are named in one box.
  bool Create();
  // Create without starting the poller (tests that step the probe).
  bool CreateWithoutPoller();
  // Where Create names the damaged files; without one, a message box.
  void SetDamagedFilesReporter(DamagedFilesReporter reporter) { damagedReporter_ = std::move(reporter); }

  // Toolbar and menu state; the context menu enables by the selection only.
  bool IsCommandEnabled(int command) const;
  bool IsContextCommandEnabled(int command) const;
  // Save, Restore, Delete and Password (which asks with its dialog).
  void OnCommand(int command);
  void OnSave(int command);
  // Restores the selected row (after the question, with confirm).
  void OnRestore(bool confirm = true);
  // Enter or a double-click on a row: Restore when it can run now, else a
  // message saying why it cannot.
  void OnRowActivated();
  // What the status bar shows while nothing else is shown: why saving (and
  // Restore) is off, or empty when all is on.
  std::string StatusText() const;
  // A restore that did not end (the module's mark): says so and offers to
  // run it again (Yes: its row restored; No: the mark forgotten).
  void OfferInterruptedRestore();
  void OnChangePassword();
  // Import of chosen or dropped files, in their order.
  void ImportFiles(const std::vector<std::string>& paths);

  bool available() const { return available_.load() != 0; }
  CFenwoldList& list() { return list_; }
  const CFenwoldList& list() const { return list_; }
  AvailabilityPoller& poller() { return poller_; }
  std::mutex& saveLock() { return saveLock_; }
  const ManagerPtr& manager() const { return manager_; }

 private:
  bool CreateParts(bool startPoller);
  void Report(const std::string& text);
  // What the module said, or that it said nothing.
  std::string Reason(const std::string& said) const;
  // "Nothing was saved: <why>."
  std::string NotSaved(const std::string& why) const;

  qzui::Services services_;
  FenwoldDialogs& dialogs_;
  ManagerFactory factory_;
  DamagedFilesReporter damagedReporter_;
  std::mutex saveLock_;
  std::atomic<int> available_{0};
  ManagerPtr manager_;
  CFenwoldList list_;
  AvailabilityPoller poller_;  // last: it goes first
};

}  // namespace fenwoldui
