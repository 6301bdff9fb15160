// Test rig of the control core: a scripted logical microscope, recorded UI
// services with the program's string table, and recorders of the progress
// window, the polling switch and the connection's dialogs.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/mic_session.h"

namespace pelvoran::testing {

class RecordingProgress : public StartupProgress {
 public:
  void ShowMessage(const std::string& text) override { events.push_back("message " + text); }
  void SetBar(int position) override { events.push_back("bar " + std::to_string(position)); }
  void ShowMicroscopeLine(const std::string& name) override { events.push_back("microscope " + name); }
  void Hide() override { events.push_back("hide"); }
  void Show() override { events.push_back("show"); }
  std::vector<std::string> events;
};

class RecordingPolling : public PollingSwitch {
 public:
  void SetPollingEnabled(bool enabled) override { changes.push_back(enabled); }
  std::vector<bool> changes;
};

class RecordingDialogs : public ConnectionDialogs {
 public:
  void ShowStageDipSwitchWarning() override { ++dipSwitchWarnings; }
  int dipSwitchWarnings = 0;
};

struct ControlRig {
  ControlRig() { kyr.PassThrough(production, qz::testing::kPureHelperFunctions); }
  ~ControlRig() { EXPECT_EQ(recorded.messages.withoutIcon, "") << "boxes without an icon"; }

  qz::ProductionKyrApi production;
  qz::testing::FakeKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  ControlStringTable strings;
  qzui::Services ui{recorded.messages, recorded.beeper,  recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock, strings,       recorded.timers};
  RecordingDialogs dialogs;
  RecordingProgress progress;
  RecordingPolling polling;
  CMicSession session{kyr, ui, dialogs};

  std::vector<qzui::MessageRequest>& boxes() { return recorded.messages.shown; }
};

// The lines a program sent in a simulated stand's transcript file
// (qzstandsim's "host>" lines), each without its CR, in order.
inline std::vector<std::string> TranscriptHostLines(const std::string& transcript) {
  std::ifstream in(transcript);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t at = line.find("host> \"");
    if (at == std::string::npos) continue;
    std::string bytes = line.substr(at + 7);
    const std::size_t end = bytes.find("\\r\"");
    if (end != std::string::npos) bytes.resize(end);
    lines.push_back(bytes);
  }
  return lines;
}

// The connection on the real logical microscope (on the kit the registry
// names), with recorded services; the stand is closed at the end.
struct RealKitRig {
  RealKitRig() = default;
  RealKitRig(const RealKitRig&) = delete;
  RealKitRig& operator=(const RealKitRig&) = delete;
  ~RealKitRig() {
    EXPECT_EQ(recorded.messages.withoutIcon, "") << "boxes without an icon";
    std::uint32_t err = 0;
    if (session.stand != nullptr) production.KyrClo(session.stand, &err);
  }
  // The boxes shown so far, "[caption] text" a line.
  std::string Boxes() const {
    std::string all;
    for (const auto& box : recorded.messages.shown) all += "[" + box.caption + "] " + box.text + "\n";
    return all;
  }

  qz::ProductionKyrApi production;
  qzui::testing::RecordingServices recorded;
  ControlStringTable strings;
  qzui::Services ui{recorded.messages, recorded.beeper,  recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock, strings,       recorded.timers};
  RecordingDialogs dialogs;
  CMicSession session{production, ui, dialogs};
};

}  // namespace pelvoran::testing
