// Test doubles of the UI services: each records what a page model asked for
// and answers from a script. Timers are stepped by hand.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "app_common/ui/services.h"

namespace qzui::testing {

class RecordingMessageBoxes : public MessageBoxes {
 public:
  MessageResult Show(const MessageRequest& request) override {
    shown.push_back(request);
    if (request.icon == MessageIcon::None) withoutIcon += request.caption + ": " + request.text + "\n";
    if (onShow) onShow(request);
    if (answers.empty()) return defaultAnswer;
    MessageResult answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::vector<MessageRequest> shown;
  std::deque<MessageResult> answers;  // consumed in order
  MessageResult defaultAnswer = MessageResult::Ok;
  std::function<void(const MessageRequest&)> onShow;  // e.g. step timers while "up"
  // Every box shown without an icon, "caption: text" a line (a box says by
  // its icon whether it informs, warns, reports a failure or asks).
  std::string withoutIcon;
};

// The boxes shown from the index on, "caption: text" a line.
inline std::string ShownBoxes(const RecordingMessageBoxes& boxes, std::size_t from = 0) {
  std::string all;
  for (std::size_t i = from; i < boxes.shown.size(); ++i)
    all += boxes.shown[i].caption + ": " + boxes.shown[i].text + "\n";
  return all;
}

class RecordingBeeper : public Beeper {
 public:
  void Beep(BeepKind kind) override { beeps.push_back(kind); }
  std::vector<BeepKind> beeps;
};

class RecordingHelp : public Help {
 public:
  void ShowContext(const std::string& helpFile, std::int32_t contextId) override {
    requests.push_back({helpFile, contextId});
  }
  void ShowContents(const std::string& helpFile) override { requests.push_back({helpFile, -1}); }
  std::vector<std::pair<std::string, std::int32_t>> requests;  // context -1: contents
};

class RecordingWaitCursor : public WaitCursor {
 public:
  void Begin() override { ++depth; ++begun; }
  void End() override { --depth; }
  int depth = 0;
  int begun = 0;
};

class RecordingProcesses : public Processes {
 public:
  bool Start(const std::string& path, const std::vector<std::string>& args) override {
    started.push_back({path, args});
    return startSucceeds;
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> started;
  bool startSucceeds = true;
};

class ManualClock : public Clock {
 public:
  std::uint32_t TickCount() override { return now; }
  void Sleep(std::uint32_t milliseconds) override {
    sleeps.push_back(milliseconds);
    now += milliseconds;
  }
  std::uint32_t now = 0;
  std::vector<std::uint32_t> sleeps;
};

class MapStringTable : public StringTable {
 public:
  std::string Text(std::int32_t id) const override {
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
  std::map<std::int32_t, std::string> texts;
};

// Timers that fire only when the test says so. As with Qt's timers, a timer
// whose call is still running (a box opened from it) does not fire again;
// one set anew from its call, and every other timer, does.
class ManualTimers : public Timers {
 public:
  void Set(WindowId owner, std::int32_t id, std::uint32_t intervalMs, std::function<void()> onTick) override {
    timers[{owner, id}] = Timer{intervalMs, std::move(onTick), ++lastStart};
  }
  void Kill(WindowId owner, std::int32_t id) override { timers.erase({owner, id}); }
  bool IsSet(WindowId owner, std::int32_t id) const { return timers.count({owner, id}) != 0; }
  std::uint32_t Interval(WindowId owner, std::int32_t id) const { return timers.at({owner, id}).intervalMs; }
  // True while the timer as last set is inside its own call.
  bool IsRunning(WindowId owner, std::int32_t id) const {
    auto it = timers.find({owner, id});
    return it != timers.end() && running.count(it->second.start) != 0;
  }
  // Fires one timer once; false when it is not set or its call is running.
  bool Fire(WindowId owner, std::int32_t id) {
    auto it = timers.find({owner, id});
    if (it == timers.end() || running.count(it->second.start) != 0) return false;
    const std::uint64_t start = it->second.start;
    auto tick = it->second.onTick;  // the callback may kill or reset its timer
    running.insert(start);
    struct Done {
      std::set<std::uint64_t>& running;
      std::uint64_t start;
      ~Done() { running.erase(start); }
    } done{running, start};
    tick();
    return true;
  }

 private:
  struct Timer {
    std::uint32_t intervalMs;
    std::function<void()> onTick;
    std::uint64_t start;  // which Set made it
  };
  std::map<std::pair<WindowId, std::int32_t>, Timer> timers;
  std::set<std::uint64_t> running;
  std::uint64_t lastStart = 0;
};

// All recorders in one place, with a Services view over them.
struct RecordingServices {
  RecordingMessageBoxes messages;
  RecordingBeeper beeper;
  RecordingHelp help;
  RecordingWaitCursor waitCursor;
  RecordingProcesses processes;
  ManualClock clock;
  MapStringTable strings;
  ManualTimers timers;
  Services view() { return Services{messages, beeper, help, waitCursor, processes, clock, strings, timers}; }
};

}  // namespace qzui::testing
