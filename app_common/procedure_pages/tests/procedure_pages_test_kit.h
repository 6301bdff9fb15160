// Shared pieces of the page-model tests: the engine test kit of the
// procedure engine with the services as pages see them, a recording main
// window and readers of the stand traffic.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_common/procedure_pages/procedure_pages.h"
#include "app_common/procedures/tests/ujo2_test_kit.h"
#include "platform/testsupport/temp_dir.h"

namespace pagetest {

using namespace ujo2test;

// The program's main window as a sheet sees it.
class RecordingHost : public qz::SheetHost {
 public:
  std::string MainWindowText() const override { return caption; }
  void SetMainWindowText(const std::string& text) override {
    caption = text;
    events.push_back("caption " + text);
  }
  void EnableMainWindow(bool enabled) override { events.push_back(enabled ? "enable" : "disable"); }
  void SheetClosed() override {
    shownFlag = 0;
    events.push_back("closed");
  }

  std::string caption = "Pelvoran  [1.0]";
  int shownFlag = 1;
  std::vector<std::string> events;
};

// File dialogs answered from a script; an empty answer is a cancel.
class RecordingFileDialogs : public qz::FileDialogs {
 public:
  std::string Ask(const qz::FileDialogRequest& request) override {
    requests.push_back(request);
    if (answers.empty()) return {};
    std::string answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::vector<qz::FileDialogRequest> requests;
  std::vector<std::string> answers;
};

// A clock whose waits are logged among the main window's events.
class LoggingClock : public qzui::testing::ManualClock {
 public:
  explicit LoggingClock(std::vector<std::string>& log) : log_(log) {}
  void Sleep(std::uint32_t milliseconds) override {
    log_.push_back("wait " + std::to_string(milliseconds));
    ManualClock::Sleep(milliseconds);
  }

 private:
  std::vector<std::string>& log_;
};

// The index of the first call to function whose argument arg is value; -1
// when there is none.
inline int CallIndex(const FakeKyrApi& kyr, const std::string& function, const std::string& arg,
                     const std::string& value) {
  const auto& calls = kyr.calls();
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].function == function && calls[i].Arg(arg) == value) return static_cast<int>(i);
  return -1;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The commands beginning with prefix, in order.
inline std::vector<std::string> CommandsStarting(const FakeKyrApi& kyr, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& c : ByPassCommands(kyr))
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

// An engine test whose engine has its objective names, with the UI
// services the pages use.
class PageTest : public EngineTest {
 protected:
  PageTest() {
    e().DirectRemote().SetTraceFilePath(dir.Path("UJO2LogFile.txt"));
    kyr().On("TurGetUpperLimit").Returns(6);
    kyr().On("TurGetPos").Returns(3);
    kyr().On("TrdGetApertureDiaMinMaxPos").Default(Result(1).Out("first", 41).Out("second", 0));
  }

  // The objective names read from the setup data; the throttled reads of a
  // nosepiece with its server reach the names at the fourth call.
  void ReadNames() {
    for (int i = 0; i < 4; ++i) e().ReadObjectiveList();
  }

  qztest::TempDir dir;
  qzui::Services ui = kit.services.view();
};

// The procedure change-over sheet over the engine, built as the main window
// builds it.
class ProcedureSheetTest : public PageTest {
 protected:
  ProcedureSheetTest() {
    kit.services.strings.texts[qz::kProcedureSheetTitleId] = "UJO2 Procedure Change Over";
    sheet.SetEngine(&e());
    sheet.SetHost(&host);
    sheet.SetFileDialogs(&dialogs);
    sheet.SetHelpFile("PELVORAN.HLP");
  }
  void Build() {
    sheet.SetupSheet();
    model.Create();
  }
  // What the procedure button does before it shows the sheet.
  void ShowAsTheProcedureButtonDoes() {
    e().SetComeFromPP2(true);
    e().SetDialogVisible(true);
    e().MicResetAllPreferredMethods();
    e().SetDataLoaded(true);
    model.Show();
  }
  // One tick of the main window's polling.
  void Poll() {
    sheet.StartRefreshTimer();
    for (int tab = 1; tab <= 4; ++tab) {
      if (!sheet.IsActivePage(1) || !sheet.IsActiveTab(tab)) continue;
      e().ReadComponentNames();
      sheet.UpdateComponent(1);
      sheet.UpdateTab(tab);
    }
    if (sheet.IsActivePage(2)) sheet.UpdateComponent(2);
  }
  // One tick of page 1's own timer.
  bool Tick() { return kit.services.timers.Fire(qz::kProcedureSelectionDialog, qz::kRefreshTimerId); }
  qz::CUJO2ProcedureSwitchPPage1& page1() { return sheet.page1(); }
  qz::CUJO2ProcedureSwitchPPage2& page2() { return sheet.page2(); }

  RecordingHost host;
  RecordingFileDialogs dialogs;
  qzui::PropertySheetModel model;
  qz::CUJO2ProcedureSwitchPS sheet{model, ui};
};

// The condenser sheet over a condenser settings table, built as the main
// window builds it; the stand answers the disc position query with hole 1.
class CondenserSheetTest : public ::testing::Test {
 protected:
  CondenserSheetTest() : owner(kyr) {
    table.SetLinks(&owner, &services.messages);
    services.strings.texts[qz::kCondenserSheetTitleId] = "UJO2 Condensor Settings";
    sheet.SetTable(&table);
    sheet.SetHost(&host);
    sheet.SetHelpFile("PELVORAN.HLP");
    kyr.On("TrdGetApertureDiaMinMaxPos").Default(Result(1).Out("first", 41).Out("second", 0));
    kyr.On("TrdGetCondDiskMinMaxPos").Default(Result(1).Out("lower", 1).Out("upper", 6));
    StandHole(" 1");
  }
  void Build() {
    sheet.SetupSheet();
    model.Create();
  }
  // The main window's polling step.
  void Poll() {
    for (int page = 1; page <= 3; ++page)
      if (sheet.IsActivePage(page)) sheet.UpdateComponent(page);
  }
  // The answer to the disc position query "82023".
  void StandHole(const char* answer) { kyr.On("KyrByPass").Default(Result(1).Text("answer", answer)); }

  FakeKyrApi kyr;
  FakeOwner owner;
  qzui::testing::RecordingServices services;
  qzui::Services ui = services.view();
  qz::CUJO2CondensorSettings table;
  RecordingHost host;
  qzui::PropertySheetModel model;
  qz::CUJO2CondensorPS sheet{model, ui};
};

}  // namespace pagetest
