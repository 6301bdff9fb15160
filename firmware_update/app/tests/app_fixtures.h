// Test doubles of the updater's window side (window thread, note viewer,
// start dialog runner, recent-file store) and a writer of uncompressed
// cabinet files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "firmware_update/app/start_dialog.h"
#include "firmware_update/app/window_services.h"
#include "firmware_update/update_worker.h"

namespace jorvekt::test {

// Tasks wait until the test runs them (on the test's thread).
class ManualWindowThread : public WindowThread {
 public:
  void Post(std::function<void()> task) override {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
    posted_.notify_all();
  }
  // Runs the tasks posted so far and those they post; their number.
  int RunAll() {
    int n = 0;
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty()) return n;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
      ++n;
    }
  }
  // The programs that posted them are gone: their tasks are dropped, as the
  // window thread drops the tasks of a window context that is gone.
  void DropPending() {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.clear();
  }
  bool WaitForTask() {
    std::unique_lock<std::mutex> lock(mutex_);
    return posted_.wait_for(lock, std::chrono::seconds(20), [this] { return !tasks_.empty(); });
  }
  std::size_t Pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

// Runs one round of the worker on a thread of its own while the caller's
// thread runs the window thread's tasks (a question the update asks and
// waits for among them), until the round ended.
inline void RunRoundWithTheWindow(CUpdateWorker& worker, ManualWindowThread& window) {
  std::atomic<bool> done{false};
  std::thread round([&] {
    worker.RunRound();
    done = true;
    window.Post([] {});
  });
  while (!done) {
    window.WaitForTask();
    window.RunAll();
  }
  round.join();
  window.RunAll();
}

class RecordingNoteViewer : public NoteViewer {
 public:
  bool OpenDocument(const std::string& path) override {
    documents.push_back(path);
    return opens;
  }
  void ShowText(const std::string& title, const std::string& text) override { texts.push_back({title, text}); }
  std::vector<std::string> documents;
  std::vector<std::pair<std::string, std::string>> texts;
  bool opens = true;
};

// Acts as the user in the start dialog: clicks a choice (or leaves the
// default) and presses Start or Cancel.
class ScriptedDialogRunner : public StartDialogRunner {
 public:
  int Run(StartUpdateDialog& dialog) override {
    dialog.OnInitDialog();
    ++runs;
    selectedEnabled = dialog.view().IsEnabled(kIdSelectedModules);
    notesEnabled = dialog.view().IsEnabled(kIdNotesButton);
    initialChoice = qzui::CheckedIndex(dialog.view(), dialog.choices());
    if (clickNotes) dialog.view().UserClick(kIdNotesButton);
    if (choice >= 0) dialog.view().UserClick(dialog.choices().ids[static_cast<std::size_t>(choice)]);
    return start ? dialog.OnStart() : kIdCancel;
  }
  int choice = -1;  // -1: leave the dialog's own choice
  bool start = true;
  bool clickNotes = false;
  int runs = 0;
  bool selectedEnabled = false, notesEnabled = false;
  int initialChoice = -2;
};

class MemoryRecentFiles : public RecentFileStore {
 public:
  std::vector<std::string> Load() override { return files; }
  void Save(const std::vector<std::string>& f) override { files = f; }
  std::vector<std::string> files;
};

// ---- cabinet files (no compression)

struct CabinetMember {
  std::string name;
  std::string data;
  std::uint32_t declaredLength = 0;  // 0: the data's length
};

inline void PutU16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
inline void PutU32(std::string& out, std::uint32_t v) {
  PutU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  PutU16(out, static_cast<std::uint16_t>(v >> 16));
}

// One folder, stored uncompressed, data blocks without checksums.
inline std::string CabinetBytes(const std::vector<CabinetMember>& members, std::uint16_t extraBlocks = 0) {
  constexpr std::size_t kHeader = 36, kFolder = 8, kBlock = 32768;
  std::string data;
  std::string files;
  for (const CabinetMember& m : members) {
    PutU32(files, m.declaredLength != 0 ? m.declaredLength : static_cast<std::uint32_t>(m.data.size()));
    PutU32(files, static_cast<std::uint32_t>(data.size()));
    PutU16(files, 0);       // folder
    PutU16(files, 0x5821);  // date
    PutU16(files, 0);       // time
    PutU16(files, 0x20);    // attributes
    files += m.name;
    files += '\0';
    data += m.data;
  }
  std::string blocks;
  std::uint16_t count = 0;
  for (std::size_t at = 0; at < data.size(); at += kBlock, ++count) {
    const std::string chunk = data.substr(at, kBlock);
    PutU32(blocks, 0);
    PutU16(blocks, static_cast<std::uint16_t>(chunk.size()));
    PutU16(blocks, static_cast<std::uint16_t>(chunk.size()));
    blocks += chunk;
  }
  const std::uint32_t filesAt = kHeader + kFolder;
  const std::uint32_t blocksAt = filesAt + static_cast<std::uint32_t>(files.size());
  std::string out = "MSCF";
  PutU32(out, 0);
  PutU32(out, blocksAt + static_cast<std::uint32_t>(blocks.size()));
  PutU32(out, 0);
  PutU32(out, filesAt);
  PutU32(out, 0);
  out += static_cast<char>(3);
  out += static_cast<char>(1);
  PutU16(out, 1);
  PutU16(out, static_cast<std::uint16_t>(members.size()));
  PutU16(out, 0);
  PutU16(out, 0x1234);
  PutU16(out, 0);
  PutU32(out, blocksAt);
  PutU16(out, static_cast<std::uint16_t>(count + extraBlocks));
  PutU16(out, 0);  // no compression
  return out + files + blocks;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace jorvekt::test
