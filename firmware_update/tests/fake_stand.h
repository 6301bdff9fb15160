// Test doubles of the updater's surroundings: a scripted stand behind the
// download link (modules with names, versions and banks, identity items,
// failures on demand, a call log), a clock that only counts, the
// save-and-restore service and a progress recorder.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "firmware_update/config_backup.h"
#include "firmware_update/hex_reader.h"
#include "firmware_update/journal.h"
#include "firmware_update/stand_access.h"
#include "firmware_update/text_paths.h"
#include "firmware_update/update_interfaces.h"

namespace jorvekt::test {

class FakeClock : public UpdateClock {
 public:
  void Sleep(std::uint32_t ms) override {
    nowMs += ms;
    sleeps.push_back(ms);
  }
  std::int64_t NowSeconds() override { return static_cast<std::int64_t>(nowMs / 1000); }
  std::uint64_t nowMs = 0;
  std::vector<std::uint32_t> sleeps;
};

struct FakeModule {
  std::string name;
  std::string version;
  bool loader = false;              // answers "BIOS" to "<id>001"
  std::string newVersion;           // its version once "<id>011" accepted a download
  std::int32_t listedAfter = -1;    // listed only once this module accepted a download
  std::vector<std::string> readyAnswers;  // answers to "<id>008" in turn, then " 0"
  std::set<std::int32_t> refusedBanks;    // "<id>009" with one of these banks fails
  std::int32_t rejectRecord = -1;         // the record with this number (from 0) is refused
  bool refuseDefaults = false;            // "<id>018" fails
  // what arrived
  std::int32_t bank = -1;
  bool bankFlag = false;
  std::map<std::int32_t, std::vector<std::string>> flashed;   // bank -> record lines (flag 1)
  std::vector<std::string> checksum;                          // record lines sent with flag 0
  std::int32_t records = 0;
  std::vector<std::int32_t> formatted;
  bool accepted = false;
};

inline FakeModule MakeModule(std::string name, std::string version = "", bool loader = false) {
  FakeModule m;
  m.name = std::move(name);
  m.version = std::move(version);
  m.loader = loader;
  return m;
}

class FakeStand : public StandLink {
 public:
  struct Call {
    std::string command;
    std::string params;  // "<NULL>" when none
    bool answerBuffer;
    std::int32_t timeout;  // the stand time-out at the call
  };

  explicit FakeStand(FakeClock* clock = nullptr) : clock_(clock) {
    identity = {" TYPE QZ-STAND 5", " SYS/MAIN-STAND", " X4 BZ:0815", " 2001", " SN-12345", " REV C"};
  }

  // ---- StandLink
  KyrDownloadHandle* DownloadOpen(std::uint32_t* err) override { return OpenHandle(err); }
  KyrDownloadHandle* PrivateDownloadOpen(const char* root, const char* log, const char* phys, const char* lang,
                                         std::uint32_t* err) override {
    privateOpens.push_back(std::string(root) + "|" + log + "|" + phys + "|" + lang);
    return OpenHandle(err);
  }
  std::int32_t DownloadClose(KyrDownloadHandle* handle, std::uint32_t* err) override {
    *err = 0;
    ++closes;
    if (handle == open_) open_ = nullptr;
    return 0;
  }
  std::int32_t ByPass(KyrDownloadHandle* handle, const char* command, const char* params, char* answer,
                      std::uint32_t* err) override {
    *err = 0;
    calls.push_back({command, params != nullptr ? params : "<NULL>", answer != nullptr, timeout_});
    if (onCommand) onCommand(calls.back());
    if (handle == nullptr || handle != open_) return Fail(err, 3, 2, "invalid handle");
    if (unbound) return 0;  // a handle without a stand server: 0 and no error
    if (!Answering()) return Fail(err, 1, silentNumber, silentText.c_str());
    std::string reply;
    if (!Serve(command, params != nullptr ? params : "", reply, answer != nullptr)) return Fail(err, 1, failNumber_, failText.c_str());
    if (answer != nullptr) std::strcpy(answer, reply.c_str());
    return 1;
  }
  std::int32_t GetStandTimeout(KyrDownloadHandle*, std::uint32_t* err) override {
    *err = failGetTimeout ? 1 : 0;
    return timeout_;
  }
  std::int32_t SetStandTimeout(KyrDownloadHandle*, std::int32_t timeout, std::uint32_t* err) override {
    *err = 0;
    if (failSetTimeout) {
      *err = 1;
      return -1;
    }
    timeout_ = timeout;
    timeouts.push_back(timeout);
    return timeout;
  }
  std::int32_t GetLastError(ErrorRecord* record) override {
    if (record != nullptr) *record = lastError_;
    lastError_ = ErrorRecord{};
    return 0;
  }

  // ---- what the tests look at
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(c.params == "<NULL>" ? c.command : c.command + "|" + c.params);
    return out;
  }
  std::vector<std::string> CommandsWithCode(const std::string& code) const {
    std::vector<std::string> out;
    for (const std::string& c : Commands())
      if (c.compare(0, code.size(), code) == 0) out.push_back(c);
    return out;
  }
  bool IsOpen() const { return open_ != nullptr; }
  std::int32_t timeout() const { return timeout_; }

  // ---- scripting
  std::map<std::int32_t, FakeModule> modules;
  std::vector<std::string> identity;   // the six answers of "70024"
  std::int32_t identityItems = 6;      // items that answer
  std::string listHead = "LIST";       // first word of the module list
  bool masterInLoader = false;         // "70001" answers "BIOS MASTER"
  std::string unit20;                  // a stand that answers as unit 20: its answer to "20001"; then
                                       // unit 70 is not there
  bool answering = true;
  bool unbound = false;                // every bypass returns 0 without an error
  std::string failText = "stand error";  // the error record's text of a refused command
  std::int64_t silentUntilSecond = 0;  // with a clock: no answers before this second
  std::int32_t answersLeft = -1;       // answers before the stand falls silent (-1: no limit)
  std::int32_t silentNumber = 503;     // the error of a silent stand: a time-out, or a line that failed
  std::string silentText = "Device QZH2 timed out.";
  std::int32_t silentAfterAccepting = -1;  // the stand falls silent after this module's "<id>011"
  std::int32_t openFailures = 0;       // opens that fail
  std::int32_t openErrorNumber = 0;    // their error number (0: refused without error)
  std::int32_t openErrorClass = 3;     // and class
  std::string openErrorText = "open failed";  // and text
  bool failSetTimeout = false;
  bool failGetTimeout = false;

  std::function<void(const Call& call)> onCommand;  // called as each command arrives

  std::vector<Call> calls;
  std::vector<std::string> privateOpens;
  std::vector<std::int32_t> timeouts;
  std::vector<std::string> displayTexts;
  std::int32_t opens = 0, closes = 0;
  bool updateEnded = false;

 private:
  KyrDownloadHandle* OpenHandle(std::uint32_t* err) {
    *err = 0;
    if (openFailures > 0) {
      --openFailures;
      lastError_ = ErrorRecord{100, openErrorClass, openErrorNumber, {}};
      std::snprintf(lastError_.text, sizeof lastError_.text, "%s", openErrorText.c_str());
      *err = openErrorNumber != 0 ? 1 : 0;
      return nullptr;
    }
    ++opens;
    ++serial_;
    open_ = reinterpret_cast<KyrDownloadHandle*>(&handles_[serial_ % 2]);
    return open_;
  }

  bool Answering() {
    if (!answering) return false;
    if (clock_ != nullptr && clock_->NowSeconds() < silentUntilSecond) return false;
    if (answersLeft == 0) return false;
    if (answersLeft > 0) --answersLeft;
    return true;
  }

  std::int32_t Fail(std::uint32_t* err, std::int32_t cls, std::int32_t number, const char* text) {
    *err = 1;
    lastError_ = ErrorRecord{10, cls, number, {}};
    std::snprintf(lastError_.text, sizeof lastError_.text, "%s", text);
    return 0;
  }

  std::vector<std::int32_t> Listed() const {
    std::vector<std::int32_t> ids;
    for (const auto& [id, m] : modules) {
      if (m.listedAfter < 0 || modules.at(m.listedAfter).accepted) ids.push_back(id);
    }
    return ids;
  }

  // Fills reply with the answer text behind the code; false for an error
  // reply (failNumber_ set).
  bool Serve(const std::string& command, const std::string& params, std::string& reply, bool hasAnswer) {
    failNumber_ = 508;
    if (command.size() != 5) return false;
    const std::int32_t unit = std::atoi(command.substr(0, 2).c_str());
    const std::string code = command.substr(2);
    if (command == "71020") return updateEnded = true;
    if (command == "75020") {
      displayTexts.push_back(params);
      return true;
    }
    if (!unit20.empty() && unit == 70) {
      failNumber_ = 507;  // "Function unit is not available."
      return false;
    }
    if (!unit20.empty() && command == "20001") {
      reply = " " + unit20;
      return true;
    }
    if (command == "70001") {
      if (masterInLoader) {
        reply = " BIOS MASTER 3";
        return true;
      }
      reply = " " + listHead;
      for (std::int32_t id : Listed()) reply += " " + std::to_string(id);
      return true;
    }
    if (command == "70024") {
      const std::int32_t item = std::atoi(params.c_str());
      if (item < 1 || item > identityItems || item > static_cast<std::int32_t>(identity.size())) return false;
      reply = identity[item - 1];
      return true;
    }
    const auto found = modules.find(unit);
    if (found == modules.end()) {
      failNumber_ = 505;  // unit absent
      return false;
    }
    FakeModule& m = found->second;
    if (code == "002") {
      reply = " " + m.name + (m.version.empty() ? "" : " " + m.version);
      return true;
    }
    if (code == "001") {
      reply = m.loader ? " BIOS" : " " + m.name + " READY";
      return true;
    }
    if (code == "008") {
      if (m.readyAnswers.empty()) {
        reply = " 0";
      } else {
        reply = m.readyAnswers.front();
        m.readyAnswers.erase(m.readyAnswers.begin());
      }
      return true;
    }
    if (code == "009") {
      std::int32_t bank = -1, flag = -1;
      if (std::sscanf(params.c_str(), " %d %d", &bank, &flag) != 2) return false;
      if (m.refusedBanks.count(bank) != 0) return false;
      if (flag == 1 && hasAnswer) m.formatted.push_back(bank);  // selection and check send no answer buffer
      m.bank = bank;
      m.bankFlag = flag == 1;
      return true;
    }
    if (code == "010") {
      const std::string line = params.empty() ? "" : params.substr(1);
      if (params.empty() || params[0] != ' ' || !IsValidHexRecordLine(line)) {
        failNumber_ = 509;
        return false;
      }
      if (m.records == m.rejectRecord) {
        failNumber_ = 511;
        return false;
      }
      ++m.records;
      if (m.bankFlag)
        m.flashed[m.bank].push_back(line);
      else
        m.checksum.push_back(line);
      return true;
    }
    if (code == "011") {
      if (unit == silentAfterAccepting) answering = false;
      m.accepted = true;
      if (!m.newVersion.empty()) m.version = m.newVersion;
      reply = " 1";
      return true;
    }
    if (code == "018") return !m.refuseDefaults;
    if (code == "099") return true;
    return false;
  }

  FakeClock* clock_;
  KyrDownloadHandle* open_ = nullptr;
  int handles_[2] = {};
  std::int32_t serial_ = 0;
  std::int32_t timeout_ = 1000;
  std::int32_t failNumber_ = 508;
  ErrorRecord lastError_{};
};

// The save-and-restore module: files it saves are created on disk.
class FakeSavedStates : public SavedStateService {
 public:
  struct Client : SavedStateClient {
    explicit Client(FakeSavedStates& owner) : owner(owner) {}
    bool Open(KyrDownloadHandle* handle) override { return Step("open", handle != nullptr && !owner.failOpen); }
    bool SetComment(const std::string& comment) override { return Step("comment " + comment, true); }
    bool SaveToFile(const std::string& path) override {
      if (owner.failSave) return Step("save " + path, false);
      std::FILE* f = std::fopen(FileSystemPath(path).c_str(), "w");
      if (f == nullptr) return Step("save " + path, false);
      std::fputs("saved state", f);
      std::fclose(f);
      return Step("save " + path, true);
    }
    bool LoadFromFile(const std::string& path) override {
      return Step("load " + path, !owner.failLoad && FileExists(path));
    }
    bool SaveToSystem(KyrDownloadHandle* handle) override {
      return Step("restore", handle != nullptr && !owner.failRestore);
    }
    std::string LastFailure() override { return owner.failure; }
    bool Step(const std::string& what, bool ok) {
      if (owner.onStep) owner.onStep(what);
      owner.log.push_back(what + (ok ? "" : " failed"));
      return ok;
    }
    FakeSavedStates& owner;
  };

  std::unique_ptr<SavedStateClient> CreateClient() override {
    log.push_back("create");
    if (failCreate) return nullptr;
    return std::make_unique<Client>(*this);
  }
  std::string GetGlobalSavePath() override { return savePath; }
  std::optional<InterruptedRestore> FindInterruptedRestore() override { return interrupted; }
  void ClearInterruptedRestore() override {
    log.push_back("clear interrupted");
    interrupted.reset();
  }

  std::string savePath;
  std::function<void(const std::string& step)> onStep;  // called as each step of a client begins
  bool failCreate = false, failOpen = false, failSave = false, failLoad = false, failRestore = false;
  std::string failure;                              // what the module says about a failure
  std::optional<InterruptedRestore> interrupted;  // a restore left unfinished
  std::vector<std::string> log;
};

// The journal's entries after the first, one line each: the code, then a
// text entry's text or "=" and a value entry's value.
inline std::vector<std::string> JournalLines(const CJournal& journal) {
  std::vector<std::string> lines;
  for (std::size_t i = 1; i < journal.GetCount(); ++i) {
    const JournalEntry* e = journal.GetAt(i);
    std::string line = std::to_string(e->code);
    if (e->GetKind() == kEntryText) line += " " + static_cast<const JournalTextEntry*>(e)->text;
    if (e->GetKind() == kEntryValue) line += " =" + std::to_string(static_cast<const JournalValueEntry*>(e)->value);
    lines.push_back(line);
  }
  return lines;
}

// The record lines of a hex file.
inline std::vector<std::string> HexRecordLines(const std::string& kitPath) {
  std::vector<std::string> lines;
  const auto reader = OpenHexFile(kitPath);
  while (reader->NextHexRecord()) lines.push_back(reader->line());
  return lines;
}

class RecordingProgress : public UpdateProgressView {
 public:
  void Begin(std::int32_t kind, std::int32_t total, const char* text) override {
    events.push_back("Begin " + std::to_string(kind) + " " + std::to_string(total) + (text ? std::string(" ") + text : ""));
  }
  void End(bool success) override { events.push_back(success ? "End 1" : "End 0"); }
  void Abort() override { events.push_back("Abort"); }
  void SetPosition(std::int32_t position) override { events.push_back("Position " + std::to_string(position)); }
  void SetTotal(std::int32_t total) override { events.push_back("Total " + std::to_string(total)); }
  void SetFailureReason(const std::string& reason) override { reasons.push_back(reason); }
  void AddNotice(const std::string& notice) override { notices.push_back(notice); }
  bool GoOnWithoutSavedSettings(const std::string& why) override {
    askedWithoutSettings.push_back(why);
    events.push_back("Asked without settings");
    return goOnWithoutSettings;
  }
  // The events without file percentages.
  std::vector<std::string> Outline() const {
    std::vector<std::string> out;
    bool inFile = false;
    for (const std::string& e : events) {
      if (e == "Begin 4 100") inFile = true;
      if (inFile && e.rfind("Position", 0) == 0) continue;
      if (inFile && e.rfind("End", 0) == 0) inFile = false;
      out.push_back(e);
    }
    return out;
  }
  std::vector<std::string> events;
  std::vector<std::string> reasons;
  std::vector<std::string> notices;
  std::vector<std::string> askedWithoutSettings;  // why, each time the user was asked
  bool goOnWithoutSettings = true;                // the user's answer
};

}  // namespace jorvekt::test
