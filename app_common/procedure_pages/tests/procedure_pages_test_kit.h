// Shared pieces of the page-model tests: the engine test kit of the
// procedure engine with the services as pages see them, a recording main
// window and readers of the stand traffic.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "procedure_pages.h"
#include "temp_dir.h"
#include "ujo2_test_kit.h"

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

}  // namespace pagetest
