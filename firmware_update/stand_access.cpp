/*
 * Carries the updater's talk with a stand: a session opens and closes the download handle, and
 * functions on it send commands, read the module list and the identity, and write to the display.
 * Commands pass through one traced call that hands the failure's record to the session, because
 * fetching it from the link clears it; later steps judge a lost reply from that copy. They need an
 * open handle, so Open or WaitForStand comes first. The display's id and its found mark are shared
 * by the whole process, and text is shown only when both are set.
 */
#include "firmware_update/stand_access.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "ZOV/stand_link/commands/module_commands.h"
#include "app_common/kyr_api/error_titles.h"
#include "firmware_update/journal.h"
#include "firmware_update/package_language.h"
#include "firmware_update/stand_identity.h"
#include "platform/paths.h"
#include "firmware_update/text_paths.h"
#include "platform/sync.h"
#include "platform/text.h"

namespace jorvekt {

namespace {

constexpr std::int32_t kSessionTimeoutMs = 2000;
constexpr std::uint32_t kRetryPauseMs = 2000;
constexpr std::uint32_t kWaitPauseMs = 500;
constexpr std::int32_t kUpdateEndTimeoutMs = 60000;
constexpr std::size_t kPrivatePathSize = 260;
constexpr std::size_t kPrivateLangSize = 31;

namespace any_module = qzcmd::any_module;

class RealClock : public UpdateClock {
 public:
  void Sleep(std::uint32_t ms) override { plat::Sleep(ms); }
  std::int64_t NowSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }
};

// One set for the process, not one per session. The fields are atomic one by one, so the order in
// which they are written matters.
struct DisplaySettings {
  std::atomic<std::int32_t> id{-1};
  std::atomic<bool> idSet{false};
  std::atomic<bool> found{false};
};

DisplaySettings& Display() {
  static DisplaySettings settings;
  return settings;
}

// Null gives an empty text, and a longer text is cut to room bytes.
std::string Cut(const char* text, std::size_t room) {
  std::string s = text == nullptr ? "" : text;
  if (s.size() > room) s.resize(room);
  return s;
}

// The error record of the last failure (fetching it clears the record).
ErrorRecord LastError(StandLink& link) {
  ErrorRecord record{};
  link.GetLastError(&record);
  record.text[sizeof record.text - 1] = '\0';
  return record;
}

// The trace line of one bypass call and the call itself.
std::int32_t TracedByPass(CStandSession& session, const char* command, const char* params, char* answer,
                          std::uint32_t& err) {
  const int line = BeginHistoryLine();
  AppendHistoryText(line, "kyrByPass:");
  AppendHistoryText(line, command != nullptr ? command : "<NULL>");
  AppendHistoryText(line, params != nullptr ? params : "<NULL>");
  err = 0;
  // The answer is traced after a failed call too, so callers pass a cleared buffer or null.
  const std::int32_t result = session.link().ByPass(session.handle(), command, params, answer, &err);
  AppendHistoryText(line, "==> rc:");
  AppendHistoryNumber(line, result);
  AppendHistoryText(line, answer != nullptr ? answer : "<NULL>");
  const ErrorRecord record = err != 0 ? LastError(session.link()) : ErrorRecord{};
  // Noted after successful calls as well, with an empty record, so that an old failure is not
  // taken for this command's.
  session.NoteCommandError(record);
  if (err != 0) AppendHistoryText(line, "Error: " + plat::ShownText(record.text));
  EndHistoryLine(line);
  return result;
}

std::string TwoDigits(std::int32_t unit) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", unit);
  return text;
}

// Text before and after the first separator; both empty without one.
bool SplitAt(const std::string& text, const char* separator, std::string& before, std::string& after) {
  const std::size_t at = text.find(separator);
  if (at == std::string::npos) {
    before.clear();
    after.clear();
    return false;
  }
  before = text.substr(0, at);
  after = text.substr(at + std::strlen(separator));
  return true;
}

std::string FirstWord(const char* text) {
  // NextWord needs a writable cursor; the copy leaves the caller's text alone.
  std::string copy = text;
  char* cursor = copy.data();
  const char* word = NextWord(cursor);
  return word != nullptr ? word : "";
}

// A query's answer: err set when the exchange failed, and for an answer
// holding a byte that is no printable character, garbled on the line (error
// 1/523 with the answer, as the command's error).
void AskModule(CStandSession& session, const std::string& command, char* answer, std::uint32_t& err) {
  err = 0;
  SendStandCommand(session, command.c_str(), nullptr, answer, &err, 0);
  if (err != 0) return;
  const std::string text = answer;
  // An empty answer passes, while a tab or a line break counts as garbled. The cast keeps bytes
  // above 127 from reaching isprint as negative values.
  if (std::all_of(text.begin(), text.end(), [](char c) { return std::isprint(static_cast<unsigned char>(c)) != 0; }))
    return;
  ErrorRecord garbled{};
  garbled.errClass = qz::kClassPort;
  garbled.number = qz::kErrBadData;
  std::snprintf(garbled.text, sizeof garbled.text, "Erroneous data received: %s", plat::EscapedText(answer).c_str());
  // Replaces the empty record the successful exchange left, so that ReplyMissed can tell this
  // answer from a refused command.
  session.NoteCommandError(garbled);
  err = 1;
}

// The query failed with a reply lost or garbled on the line.
bool ReplyMissed(const CStandSession& session, std::uint32_t err) {
  return err != 0 && ReplyLostOrGarbled(session.lastCommandError());
}

// Reads the name and version of one listed module into the set; false when
// a reply was lost or garbled (the reading is none).
bool ReadOneModule(CStandSession& session, const char* idWord, StandModuleSet* modules, const AliasTable* aliases,
                   int& counted) {
  const std::int32_t id = AtoiDecimal(idWord);
  char answer[kStandAnswerSize] = {};
  std::uint32_t err = 0;
  AskModule(session, std::string(idWord) + any_module::kVersion, answer, err);
  // A module that refuses the query is passed over without being counted, and the reading goes on;
  // only a missed reply ends it.
  if (err != 0) return !ReplyMissed(session, err);
  ++counted;
  char* cursor = answer;
  const char* nameWord = NextWord(cursor);
  if (nameWord == nullptr) return true;
  const char* versionWord = NextWord(cursor);
  std::string name = nameWord;
  Ref<ModuleNameEntry> alias;
  if (aliases != nullptr) {
    // The alias must fit both id and name. A name the table knows, but not for this id, leaves the
    // module out of the set, though it stays counted.
    alias = aliases->FindAlias(id, name);
    if (alias) {
      name = alias->text;
    } else if (aliases->HasAlias(name)) {
      return true;
    }
  }
  if (modules == nullptr) return true;
  ModuleRecord* record = modules->modules().GetOrCreate(name);
  if (IsDisplayId(id)) SetDisplayFound(true);
  if (record == nullptr) return true;
  // Modules that share a record keep the first one's id as the record's own: with 71 and then 72,
  // id() stays 71 and both are added as module ids. The version is the last one read.
  if (record->id() < 1) record->set_id(id);
  record->AddModuleId(id);
  record->set_version(versionWord != nullptr ? versionWord : "");
  if (alias && alias->boot) record->SetBits(kStateBoot);
  char bios[kStandAnswerSize] = {};
  // A second query finds a module running its BIOS, which the alias may not have told. A reply
  // missed here fails the reading although the record is already in the set, so callers must not
  // use a set from a failed reading.
  AskModule(session, std::string(idWord) + any_module::kDescription, bios, err);
  if (err == 0 && FirstWord(bios) == "BIOS") record->SetBits(kStateBoot);
  return !ReplyMissed(session, err);
}

}  // namespace

UpdateClock& SystemClock() {
  static RealClock clock;
  return clock;
}

// The text is cut at its last slash or backslash after the closing dots and blanks are dropped:
// "C:\kit\None." gives "None" and true. "None" without a separator gives false.
bool NamesNoDownloadServer(const ErrorRecord& error) {
  if (error.number != qz::kErrLoadFailed) return false;
  // "Could not load executable file <root>\None.": the kit's "no file".
  std::string text(error.text, strnlen(error.text, sizeof error.text));
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  const std::size_t cut = text.find_last_of("\\/");
  return cut != std::string::npos && text.compare(cut + 1, std::string::npos, "None") == 0;
}

// ---- session

CStandSession::CStandSession(StandLink& link, UpdateClock& clock) : link_(link), clock_(clock) {}

// Closing uses the link, so the link must outlive the session.
CStandSession::~CStandSession() { Close(); }

KyrDownloadHandle* CStandSession::OpenDownloadSession(std::uint32_t* err) {
  if (err != nullptr) *err = 0;
  std::uint32_t flag = 0;
  KyrDownloadHandle* handle = nullptr;
  {
    std::unique_lock<std::mutex> lock(configMutex_);
    if (privateSet_) {
      // Copied under the mutex, which is released before the open, so that a slow open does not
      // hold up SetPrivateConfigPaths and a change made meanwhile cannot touch the strings in use.
      const std::string root = root_, log = logConfFile_, phys = phyConfFile_, lang = lang_;
      lock.unlock();
      handle = link_.PrivateDownloadOpen(root.c_str(), log.c_str(), phys.c_str(), lang.c_str(), &flag);
    } else {
      lock.unlock();
      handle = link_.DownloadOpen(&flag);
    }
  }
  if (err != nullptr) *err = flag;
  lastOpenError_ = ErrorRecord{};
  if (handle == nullptr) {
    link_.GetLastError(&lastOpenError_);
    if (lastOpenError_.number == kErrMissingServerFunction || NamesNoDownloadServer(lastOpenError_))
      openReportedNotSupported_ = true;
  }
  return handle;
}

void CStandSession::Open() {
  StandSessionLock lock(*this);
  // An open session is kept as it is; new configuration paths take effect only after a Close.
  if (handle_ != nullptr) return;
  handle_ = OpenDownloadSession(nullptr);
  if (handle_ == nullptr) {
    // Each failed open tells: a stand that does not answer is no stand
    // without the download functions.
    notSupported_ = openReportedNotSupported_;
    openReportedNotSupported_ = false;
    return;
  }
  std::uint32_t err = 0;
  link_.SetStandTimeout(handle_, kSessionTimeoutMs, &err);
  notSupported_ = false;
}

void CStandSession::Close() {
  StandSessionLock lock(*this);
  // Makes a repeated Close, and the destructor after one, do nothing.
  if (handle_ == nullptr) return;
  std::uint32_t ignored = 0;
  link_.DownloadClose(handle_, &ignored);
  handle_ = nullptr;
}

bool CStandSession::WaitForStand(std::uint32_t limitMs) {
  // Held for the whole wait, pauses included, and taken again inside Close and Open, so the lock
  // must allow nesting in one thread.
  StandSessionLock lock(*this);
  const std::int64_t start = clock_.NowSeconds();
  for (;;) {
    // Each round starts with a fresh handle rather than asking again over the old one.
    Close();
    Open();
    if (handle_ != nullptr) {
      char answer[kStandAnswerSize] = {};
      std::uint32_t err = 0;
      if (SendStandCommand(*this, qzcmd::stand::kDescription, nullptr, answer, &err, 0) != 0) return true;
    }
    clock_.Sleep(kWaitPauseMs);
    // Checked after the attempt, so even a limit of 0 asks once. The clock counts whole seconds: a
    // limit of 1500 ms ends at a difference of 2. The last handle may still be open when false is
    // returned.
    if ((clock_.NowSeconds() - start) * 1000 >= static_cast<std::int64_t>(limitMs)) return false;
  }
}

void CStandSession::SetPrivateConfigPaths(const char* root, const char* logConfFile, const char* phyConfFile,
                                          const char* lang) {
  std::lock_guard<std::mutex> lock(configMutex_);
  privateSet_ = true;
  root_ = Cut(root, kPrivatePathSize);
  logConfFile_ = Cut(logConfFile, kPrivatePathSize);
  phyConfFile_ = Cut(phyConfFile, kPrivatePathSize);
  // Only a null language falls back to "ENG"; an empty one is kept.
  lang_ = lang != nullptr ? Cut(lang, kPrivateLangSize) : "ENG";
}

std::int32_t CStandSession::GetUpdateRootDir(char* buffer, std::int32_t size) {
  {
    std::lock_guard<std::mutex> lock(configMutex_);
    if (privateSet_) {
      if (buffer == nullptr || size < 1) return 1;
      // Leaves room for the terminator: a size of 10 takes at most 9 characters of the root.
      const std::size_t n = std::min(root_.size(), static_cast<std::size_t>(size - 1));
      std::memcpy(buffer, root_.data(), n);
      buffer[n] = '\0';
      return 1;
    }
  }
  return GetOrviaRootDir(buffer, size);
}

// ---- commands

std::int32_t SendStandCommand(CStandSession& session, const char* command, const char* params, char* answer,
                              std::uint32_t* err, std::int32_t tempTimeoutMs) {
  auto fail = [err] {
    if (err != nullptr) *err = 1;
    return 0;
  };
  KyrDownloadHandle* handle = session.handle();
  // Fails without a traced call, so the session's last command error is still that of an earlier
  // command.
  if (handle == nullptr) return fail();
  std::int32_t kept = 0;
  if (tempTimeoutMs > 0) {
    std::uint32_t e1 = 0, e2 = 0;
    // The temporary timeout holds for this command only. The old value is read first, and nothing
    // is sent unless both reading and setting worked.
    kept = session.link().GetStandTimeout(handle, &e1);
    if (e1 == 0) session.link().SetStandTimeout(handle, tempTimeoutMs, &e2);
    if (e1 != 0 || e2 != 0) return fail();
  }
  std::uint32_t callErr = 0;
  const std::int32_t result = TracedByPass(session, command, params, answer, callErr);
  if (tempTimeoutMs > 0) {
    std::uint32_t e = 0;
    session.link().SetStandTimeout(handle, kept, &e);
    // A timeout that could not be put back fails the call even if the stand answered, since later
    // commands would run with the wrong limit.
    if (e != 0) return fail();
  }
  if (err != nullptr) *err = callErr;
  return result;
}

std::int32_t SendStandCommandRetry(CStandSession& session, const char* command, const char* params, char* answer,
                                   std::uint32_t* err, std::int32_t tries) {
  if (err != nullptr) *err = 0;
  if (tries < 1) return 0;
  if (session.handle() == nullptr) {
    if (err != nullptr) *err = 1;
    return 0;
  }
  std::int32_t result = 0;
  std::uint32_t callErr = 0;
  for (std::int32_t i = 0; i < tries; ++i) {
    result = TracedByPass(session, command, params, answer, callErr);
    // Any result but 0 ends the tries. A 0 without an error is tried again at once; with an error
    // a pause follows, after the last try too, so three failing tries sleep 6 seconds.
    if (result != 0) break;
    if (callErr != 0) {
      ErrorRecord discarded{};
      session.link().GetLastError(&discarded);
      callErr = 0;
      session.clock().Sleep(kRetryPauseMs);
    }
  }
  if (err != nullptr) *err = callErr;
  return result;
}

bool ReadStandIdentity(StandIdentity& identity, CStandSession& session, std::int32_t unit) {
  // "xx024" with the unit's two digits in place of the x.
  const std::string identityTemplate = std::string("xx") + any_module::kIdentityItem;
  // Unit 70 gives "70024"; the parameters " 1" to " 6" then ask for the items one at a time.
  const std::string command = FillTemplate(identityTemplate.c_str(), TwoDigits(unit).c_str());
  std::string items[6];
  for (int n = 1; n <= 6; ++n) {
    char answer[kStandAnswerSize] = {};
    char params[16];
    std::snprintf(params, sizeof params, " %d", n);
    std::uint32_t err = 0;
    if (SendStandCommand(session, command.c_str(), params, answer, &err, 0) == 0) return false;
    items[n - 1] = answer;
  }
  // Cleared only once all six items are in, so a failed reading leaves the caller's identity
  // untouched.
  identity.Clear();
  const std::string& type = items[0];
  const std::size_t typeAt = type.find("TYPE");
  identity.SetField(4, typeAt == std::string::npos ? type.c_str() : type.substr(typeAt + 4).c_str());
  // Six items fill eight fields, because the second and third hold two each. "A/B" gives A to
  // field 1 and B to field 5; without the separator both become empty.
  std::string before, after;
  SplitAt(items[1], "/", before, after);
  identity.SetField(1, before.c_str());
  identity.SetField(5, after.c_str());
  SplitAt(items[2], "BZ:", before, after);
  identity.SetField(3, before.c_str());
  identity.SetField(6, after.c_str());
  identity.SetField(2, items[3].c_str());
  identity.SetField(8, items[4].c_str());
  identity.SetField(7, items[5].c_str());
  return true;
}

bool ReadStandModuleVersions(CStandSession& session, StandModuleSet* modules, std::int32_t masterUnit,
                             const AliasTable* aliases, bool* masterAnswered) {
  if (masterAnswered != nullptr) *masterAnswered = false;
  if (session.handle() == nullptr) return false;
  // Each reading must find the display anew, so one that is gone is not written to.
  SetDisplayFound(false);
  char answer[kStandAnswerSize] = {};
  std::uint32_t err = 0;
  AskModule(session, TwoDigits(masterUnit) + any_module::kDescription, answer, err);
  if (err != 0) return false;
  if (masterAnswered != nullptr) *masterAnswered = true;
  std::string list = answer;
  // A master in its BIOS gives no list of ids, so one is made with the master alone: "BIOS 70" for
  // unit 70.
  if (list.find("BIOS MASTER") != std::string::npos) list = "BIOS " + TwoDigits(masterUnit);
  char* cursor = list.data();
  // The first word is no id and is skipped. The cursor and the id words point into list, which
  // must not change during the loop.
  if (NextWord(cursor) == nullptr) return false;
  int counted = 0;
  while (const char* idWord = NextWord(cursor))
    if (!ReadOneModule(session, idWord, modules, aliases, counted)) return false;
  return counted > 0;
}

// These errors mean that no stand was reached, unlike a stand that answered with a refusal.
bool IsNoAnswer(const ErrorRecord& error) {
  switch (error.number) {
    case qz::kErrTimeout:
    case qz::kErrPortOpen:
    case qz::kErrPortError:
    case qz::kErrNoCarriageReturn:
    case qz::kErrNotConnected:
    case qz::kErrNoConnection:
      return true;
    default:
      return false;
  }
}

bool ReplyLostOrGarbled(const ErrorRecord& error) { return qz::IsReplyLostOrGarbled(error); }

std::optional<UnlistedStand> IdentifyUnlistedStand(CStandSession& session, std::int32_t masterUnit) {
  // Copied before the query to unit 20 replaces it. Call this right after the failed master query,
  // with no command between.
  const ErrorRecord master = session.lastCommandError();
  if (session.handle() == nullptr || IsNoAnswer(master)) return std::nullopt;
  UnlistedStand found;
  found.masterUnit = masterUnit;
  found.masterFailure = TrimBlanks(std::string(master.text, strnlen(master.text, sizeof master.text)));
  // The stand that answers as unit 20 names itself so (as its servers know it).
  char answer[kStandAnswerSize] = {};
  std::uint32_t err = 0;
  if (SendStandCommand(session, qzcmd::qzgyk::kDescription, nullptr, answer, &err, 0) != 0 && err == 0 &&
      (plat::ContainsNoCase(answer, "QZGYK") || plat::ContainsNoCase(answer, "SKERO")))
    found.unit20Answer = TrimBlanks(answer);
  return found;
}

std::int32_t ShowStandDisplayText(CStandSession& session, const char* text) {
  if (session.handle() == nullptr || text == nullptr || !Display().idSet || !Display().found) return 0;
  const std::size_t length = std::strlen(text);
  std::string field(16, ' ');
  if (length >= 16)
    field.assign(text, 16);
  else
    field.replace((16 - length) / 2, length, text);
  const std::string params = " 00 " + field + std::string(16, ' ');
  std::uint32_t err = 0;
  SendStandCommand(session, qzcmd::display::kShowText, params.c_str(), nullptr, &err, 0);
  return err == 0 ? 1 : 0;
}

std::int32_t SendUpdateEnd(CStandSession& session) {
  if (session.handle() == nullptr) return 0;
  std::uint32_t err = 0;
  // Gets 60 seconds in place of the session's 2. The result is 1 once the command was tried,
  // whatever its outcome.
  SendStandCommand(session, qzcmd::focus::kInitialise, nullptr, nullptr, &err, kUpdateEndTimeoutMs);
  return 1;
}

// ---- display settings

void SetDisplayId(std::int32_t id) {
  // The id goes in before the mark, so a thread that sees the mark does not read the id from
  // before; the reset takes the mark away first.
  Display().id = id;
  Display().idSet = true;
}

bool IsDisplayId(std::int32_t id) { return Display().idSet && Display().id == id; }

void SetDisplayFound(bool found) { Display().found = found; }

bool IsDisplayFound() { return Display().found; }

void ResetStandDisplay() {
  Display().idSet = false;
  Display().id = -1;
  Display().found = false;
}

}  // namespace jorvekt
