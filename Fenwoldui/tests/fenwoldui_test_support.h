// Shared pieces of the window's model tests: recorded services with the
// program's strings, scripted dialogs, screen settings in memory, and a
// kit whose save folder holds saved-state files made by Fenwold.so.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "Fenwold/tests/fenwold_client.h"
#include "Fenwoldui/fenwoldui_strings.h"
#include "Fenwoldui/fenwoldui_view.h"
#include "app_common/ui/testing/recording_services.h"
#include "platform/testsupport/qz_testsupport.h"

namespace fenwoldui::testing {

class MemorySettings : public ScreenSettings {
 public:
  std::int32_t GetInt(const std::string& name, std::int32_t fallback) override {
    const auto it = ints.find(name);
    return it == ints.end() ? fallback : it->second;
  }
  void SetInt(const std::string& name, std::int32_t value) override { ints[name] = value; }
  std::string GetString(const std::string& name) override { return strings[name]; }
  void SetString(const std::string& name, const std::string& value) override { strings[name] = value; }
  std::map<std::string, std::int32_t> ints;
  std::map<std::string, std::string> strings;
};

// Each dialog runs its init, lets the script act as the user, then presses
// OK until the dialog's check lets it close (or the script cancels).
class ScriptedDialogs : public FenwoldDialogs {
 public:
  std::function<bool(CStorageInfoDlg&)> storageInfo = [](CStorageInfoDlg&) { return true; };
  std::deque<std::string> passwords;      // Password dialog answers; empty: Cancel
  std::deque<std::pair<std::string, std::string>> changes;  // old, new; empty: Cancel
  int storageInfoRuns = 0, passwordRuns = 0, changeRuns = 0;

  bool RunStorageInfo(CStorageInfoDlg& dialog) override {
    ++storageInfoRuns;
    dialog.OnInitDialog();
    if (!storageInfo(dialog)) return false;
    return dialog.OnOK();
  }
  bool RunPassword(CPasswordDlg& dialog) override {
    ++passwordRuns;
    dialog.OnInitDialog();
    if (passwords.empty()) return false;
    dialog.view().UserEdit(CPasswordDlg::kPassword, passwords.front());
    passwords.pop_front();
    return dialog.OnOK();
  }
  bool RunChangePassword(CChangePasswordDlg& dialog) override {
    ++changeRuns;
    dialog.OnInitDialog();
    if (changes.empty()) return false;
    const auto [oldPassword, newPassword] = changes.front();
    changes.pop_front();
    dialog.view().UserEdit(CChangePasswordDlg::kOldPassword, oldPassword);
    dialog.view().UserEdit(CChangePasswordDlg::kNewPassword, newPassword);
    dialog.view().UserEdit(CChangePasswordDlg::kConfirm, newPassword);
    return dialog.OnOK();
  }
};

struct RecordedUi {
  qzui::testing::RecordingServices recorded;
  qzui::BuiltInStringTable strings = MakeFenwolduiStrings();
  qzui::Services services{recorded.messages, recorded.beeper, recorded.help,  recorded.waitCursor,
                          recorded.processes, recorded.clock, strings,        recorded.timers};
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& box : recorded.messages.shown) texts.push_back(box.text);
    return texts;
  }
};

// A temporary kit with Fenwold.so registered and component objects
// initialised on the test's thread.
class FenwoldKit {
 public:
  FenwoldKit() : kit_(env_.dir().path()) {}
  // Call from SetUp (ASSERTs).
  void Prepare() {
    ASSERT_TRUE(qztest::TempKit::SetRegistry(kit_.root().c_str(), "MIC\\KYR.INI", "MIC\\ZOV.INI", "ENG", "FALSE"));
    PrepareModule();
  }
  void PrepareModule() {
    ASSERT_NE(lib_.module, nullptr) << plat::LastLoadError();
    ASSERT_EQ(lib_.registerServer(), plat::com::S_OK);
    plat::com::CoInitializeEx(nullptr, plat::com::COINIT_MULTITHREADED);
    initialised_ = true;
  }
  ~FenwoldKit() {
    if (initialised_) plat::com::CoUninitialize();
  }
  const std::string& root() const { return kit_.root(); }
  // The save folder as the module names it, and a file in it.
  std::string SaveFolder() const { return kit_.root() + "\\Data"; }
  std::string SaveFile(const std::string& name, const std::string& bytes) const {
    return kit_.WriteFile("Data/" + name, bytes);
  }
  qztest::TestEnv& env() { return env_; }

 private:
  qztest::TestEnv env_;
  qztest::TempKit kit_;
  fenwold_client::Library lib_;
  bool initialised_ = false;
};

}  // namespace fenwoldui::testing
