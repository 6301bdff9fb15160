/*
 * Keeps setting writes and file contents as a length-prefixed text journal in the kit, and replays
 * a journal that was left behind. A running restore takes an exclusive folder lock, appends the
 * plan of any older journal to its own, writes the result, and unlinks it while the lock is still
 * held. A lock that cannot be taken because it is busy therefore means a live restore, and the
 * functions that find, forget or finish a journal then leave it alone. Finishing decodes the plan,
 * applies the settings through one opened microscope, closes it and then puts the files back. The
 * offer joins these steps: find, ask, then finish or forget, each step taking the lock anew.
 */
#include "app_common/setup_data/setup_restore.h"

#include <unistd.h>

#include <charconv>
#include <cstring>
#include <ctime>
#include <map>

#include "platform/folder_lock.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace qzsetup {

namespace {

// The line end belongs to the mark: DecodeRestorePlan compares it too, then skips the mark as one
// line before it reads records.
constexpr const char* kMagic = "QZ SETUP RESTORE 1\n";
// Thirteen data files of the INI layer's largest and the settings.
constexpr std::uint64_t kJournalLimit = (std::uint64_t{14} * 16) << 20;
// Sizes in bytes of the text buffers handed to the library. The root and the stand name are read
// back with strnlen, so one that fills its buffer without a terminator ends at the buffer's size.
constexpr std::int32_t kRootSize = 260;
constexpr std::int32_t kAnswerSize = 256;
constexpr std::int32_t kUnitSize = 64;
constexpr std::int32_t kStandNameSize = 256;

// Takes the whole text as one decimal number: "-1" passes, while "", "+1", "12 " and a number
// beyond 32 bits fail. On "12x" it returns false but has already stored 12, so the value counts
// only when the result is true.
bool Number(const std::string& text, std::int32_t* value) {
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, *value);
  return !text.empty() && ec == std::errc() && at == end;
}

// ---- the journal's records: "<tag> <count>\n", then each field as
// "<length>\n<bytes>\n".

void Record(std::string& out, const char* tag, const std::vector<std::string>& fields) {
  // A record "stand" with the one field "A1" becomes "stand 1\n2\nA1\n". The length goes first so
  // that a field may hold line ends or any other bytes, as the contents of a kit file do.
  out += std::string(tag) + " " + std::to_string(fields.size()) + "\n";
  for (const std::string& f : fields) {
    out += std::to_string(f.size()) + "\n";
    out += f;
    out += "\n";
  }
}

// Walks the journal's bytes from front to back. at_ is the first byte not yet consumed and does
// not pass the size of the bytes, which the subtraction in Record relies on. After a false result
// the outputs may be half filled and the position may have moved, so reading cannot go on from
// there.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  bool AtEnd() const { return at_ == bytes_.size(); }
  // A line without its end; false at the end of the bytes.
  bool Line(std::string* line) {
    const std::size_t end = bytes_.find('\n', at_);
    if (end == std::string::npos) return false;
    *line = bytes_.substr(at_, end - at_);
    at_ = end + 1;
    return true;
  }
  bool Record(std::string* tag, std::vector<std::string>* fields) {
    std::string head;
    if (!Line(&head)) return false;
    // The tag ends at the first blank, so a tag must not contain one. The count is limited to 4096
    // fields, which also limits a write to 4093 arguments, since three fields go to its function,
    // slot and text.
    const std::size_t blank = head.find(' ');
    std::int32_t count = 0;
    if (blank == std::string::npos || !Number(head.substr(blank + 1), &count) || count < 0 || count > 4096)
      return false;
    *tag = head.substr(0, blank);
    fields->clear();
    for (std::int32_t i = 0; i < count; ++i) {
      std::string length;
      std::int32_t n = 0;
      if (!Line(&length) || !Number(length, &n) || n < 0) return false;
      const std::size_t size = static_cast<std::size_t>(n);
      // The field needs its own bytes and one more for the line end: with n = 2 at least 3 bytes
      // must be left. The size is checked first, so the look at the closing line end stays inside
      // the bytes.
      if (bytes_.size() - at_ < size + 1 || bytes_[at_ + size] != '\n') return false;
      fields->push_back(bytes_.substr(at_, size));
      at_ += size + 1;
    }
    return true;
  }

 private:
  // A reference, not a copy: the string must outlive the Reader and stay unchanged while it is
  // read.
  const std::string& bytes_;
  std::size_t at_ = 0;
};

// The kit's restore lock, on its folder "mic".
plat::FolderLock::Taken TakeLock(plat::FolderLock& lock, const std::string& root, plat::FolderLock::Kind kind,
                                 std::string* why = nullptr) {
  const std::string folder = plat::MapPath(plat::JoinKitPath(root, "mic"));
  const plat::FolderLock::Taken taken = lock.Take(folder, kind, why);
  // Without a mapped folder name the reason is given here; for a named folder, why stays as Take
  // left it.
  if (taken == plat::FolderLock::Taken::kNoFolder && folder.empty() && why != nullptr) *why = "no kit folder";
  return taken;
}

constexpr const char* kRestoreRunning = "another program is restoring the original settings of this kit now";

std::string JournalFile(const std::string& root, const char* journal) {
  return plat::MapPath(SetupRestoreJournalPath(root, journal));
}

// The journal read whole, while the caller holds the lock.
std::optional<InterruptedSetupRestore> ReadJournal(const std::string& root, const char* journal) {
  std::string bytes;
  const std::string path = JournalFile(root, journal);
  const plat::FileRead read = plat::ReadRegularFile(path, kJournalLimit, &bytes);
  // Only a missing file counts as no journal. A file that cannot be read or decoded still comes
  // back, with no plan and the reason in unreadable, so that the user can be told of it.
  if (read == plat::FileRead::kMissing) return std::nullopt;
  InterruptedSetupRestore left;
  if (read != plat::FileRead::kRead) {
    left.unreadable = plat::FileReadError(path, read);
    return left;
  }
  std::string why;
  left.plan = DecodeRestorePlan(bytes, &why);
  if (!left.plan) left.unreadable = path + ": " + why;
  return left;
}

// The handle of a slot in the microscope open now ("" the stand's).
void* HandleOf(qz::KyrApi& kyr, KyrHandle* mic, const std::string& slot, std::map<std::string, void*>& handles) {
  if (slot.empty()) return mic;
  const auto known = handles.find(slot);
  if (known != handles.end()) return known->second;
  std::uint32_t err = 0;
  void* handle = kyr.KyrGetComponentHandle(mic, slot.c_str(), &err);
  if (err != 0) {
    ErrorRecord ignored{};
    kyr.KyrGetLastError(&ignored);
    handle = nullptr;
  }
  // A failed lookup is kept too, as null: the slot is not asked for again, and each later write to
  // it is reported as not put back.
  handles[slot] = handle;
  return handle;
}

std::string ErrorText(qz::KyrApi& kyr) {
  ErrorRecord record{};
  kyr.KyrGetLastError(&record);
  return std::string(record.text, strnlen(record.text, sizeof record.text));
}

}  // namespace

// The function name alone decides which type the handle is cast to, so the caller must pass the
// handle of the component that export works on. Names, argument counts and numbers are tested in
// the same conditions: a known name with unreadable arguments matches no other branch and ends in
// the last one, with error 1.
void ApplySettingWrite(qz::KyrApi& kyr, void* handle, const SettingWrite& write, std::uint32_t* err) {
  const std::vector<std::string>& a = write.args;
  const std::string& f = write.function;
  std::int32_t v[5] = {};
  // Parses count arguments starting at index from into v[0] onwards, so count must not exceed the
  // five places of v. A missing or unreadable argument gives false.
  const auto numbers = [&](std::size_t from, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      if (from + i >= a.size() || !Number(a[from + i], &v[i])) return false;
    return true;
  };
  const auto args = [&](std::size_t count) { return a.size() == count; };
  if (f == "KyrSetStandUserSettings" && args(1) && numbers(0, 1)) {
    kyr.KyrSetStandUserSettings(static_cast<KyrHandle*>(handle), v[0], err);
  } else if (f == "KyrSetAllTLMethods" && args(1) && numbers(0, 1)) {
    kyr.KyrSetAllTLMethods(static_cast<KyrHandle*>(handle), v[0], err);
  } else if (f == "KyrByPass" && args(2)) {
    char answer[kAnswerSize] = {};
    // An empty second argument is passed as null, not as an empty text.
    kyr.KyrByPass(static_cast<KyrHandle*>(handle), a[0].c_str(), a[1].empty() ? nullptr : a[1].c_str(), answer, err);
  } else if ((f == "ZdrSetLowThreshold" || f == "ZdrSetUpperThreshold") && args(2) && numbers(0, 1)) {
    auto* focus = static_cast<ZdrHandle*>(handle);
    char now[kUnitSize] = {};
    std::uint32_t read = 0;
    kyr.ZdrGetUnits(focus, now, sizeof now, &read);
    // The results of selecting units go into a variable of their own, so that err tells of the
    // threshold write alone and selecting the old unit afterwards cannot overwrite it.
    std::uint32_t ignored = 0;
    if (!a[1].empty()) kyr.ZdrSelectUnits(focus, a[1].c_str(), &ignored);
    if (f == "ZdrSetLowThreshold")
      kyr.ZdrSetLowThreshold(focus, v[0], err);
    else
      kyr.ZdrSetUpperThreshold(focus, v[0], err);
    // The earlier unit is selected again only when it was read without error and is not empty;
    // otherwise there is no name to go back to.
    if (read == 0 && now[0] != '\0') kyr.ZdrSelectUnits(focus, now, &ignored);
  } else if (f == "TurSetOperMode" && args(1) && numbers(0, 1)) {
    kyr.TurSetOperMode(static_cast<TurHandle*>(handle), v[0], err);
  } else if (f == "TurSetImmDryMode" && args(1) && numbers(0, 1)) {
    kyr.TurSetImmDryMode(static_cast<TurHandle*>(handle), v[0], err);
  } else if (f == "TurSetLensPosData" && args(4) && numbers(0, 2) && Number(a[3], &v[2])) {
    // The key stands between the numbers, so the last one is parsed separately into v[2]: the
    // arguments "2", "1", "Mag", "40" become the call with 2, 1, "Mag" and 40.
    kyr.TurSetLensPosData(static_cast<TurHandle*>(handle), v[0], v[1], a[2].c_str(), v[2], err);
  } else if (f == "TurSetLensPosDataCM" && args(8) && numbers(0, 2)) {
    std::int32_t m[5] = {};
    bool read = true;
    // All five values must be numbers before the call is made; one unreadable value gives error 1
    // and nothing is written.
    for (std::size_t i = 0; i < 5; ++i) read = read && Number(a[3 + i], &m[i]);
    if (read)
      kyr.TurSetLensPosDataCM(static_cast<TurHandle*>(handle), v[0], v[1], a[2].c_str(), m[0], m[1], m[2], m[3], m[4],
                              err);
    else if (err != nullptr)
      *err = 1;
  } else if (f == "IctSetPosData" && args(3) && numbers(0, 3)) {
    kyr.IctSetPosData(static_cast<IctHandle*>(handle), v[0], v[1], v[2], err);
  } else if (f == "StgSetSpeed" && args(2) && numbers(0, 2)) {
    kyr.StgSetSpeed(static_cast<StgHandle*>(handle), v[0], v[1], err);
  } else if (f == "StgSetFactor" && args(2) && numbers(0, 2)) {
    kyr.StgSetFactor(static_cast<StgHandle*>(handle), v[0], v[1], err);
  } else if (f == "TubSetMagFactor" && args(1) && numbers(0, 1)) {
    kyr.TubSetMagFactor(static_cast<TubHandle*>(handle), v[0], err);
  } else if (f == "TubSetExitData" && args(3)) {
    kyr.TubSetExitData(static_cast<TubHandle*>(handle), a[0].c_str(), a[1].c_str(), a[2].c_str(), err);
  } else if (f == "TubCreateNewExit" && args(1)) {
    kyr.TubCreateNewExit(static_cast<TubHandle*>(handle), a[0].c_str(), err);
  } else if (f == "TubDeleteExit" && args(1)) {
    kyr.TubDeleteExit(static_cast<TubHandle*>(handle), a[0].c_str(), err);
  } else if (f == "TopSetCurrentPos" && args(1) && numbers(0, 1)) {
    kyr.TopSetCurrentPos(static_cast<TopHandle*>(handle), v[0], err);
  } else if (f == "FloSetPosName" && args(3) && numbers(0, 2)) {
    kyr.FloSetPosName(static_cast<FloHandle*>(handle), v[0], v[1], a[2].c_str(), err);
  } else if (f == "FloSetOrviaFilterNameAndType" && args(3) && numbers(0, 1) && Number(a[2], &v[1])) {
    kyr.FloSetOrviaFilterNameAndType(static_cast<FloHandle*>(handle), v[0], a[1].c_str(), v[1], err);
  } else if (f == "FloSetPosDescription" && args(2) && numbers(0, 1)) {
    kyr.FloSetPosDescription(static_cast<FloHandle*>(handle), v[0], a[1].c_str(), err);
  } else if (f == "TrdSetTopLensType" && args(1) && numbers(0, 1)) {
    kyr.TrdSetTopLensType(static_cast<TrdHandle*>(handle), v[0], err);
  } else if (f == "TrdSetCondDiskPosFiltername" && args(3) && numbers(0, 2)) {
    kyr.TrdSetCondDiskPosFiltername(static_cast<TrdHandle*>(handle), v[0], v[1], a[2].c_str(), err);
  } else if (err != nullptr) {
    *err = 1;
  }
}

bool PutBackKitFile(const KeptKitFile& file, std::string* error) {
  std::string now;
  // The limit is one byte above the kept size, so that a longer file with the same beginning,
  // whether cut there or refused, does not pass as equal. A file that is missing or unreadable is
  // simply written.
  if (plat::ReadRegularFile(file.path, file.bytes.size() + 1, &now) == plat::FileRead::kRead && now == file.bytes)
    return true;
  return plat::WriteWholeFile(file.path, file.bytes, plat::kSharedFileMode, error);
}

// Writes and files keep their order in the plan, which matters when a setting occurs twice. The
// record "waiting" is present only before writing begins; a journal without it is taken as one
// whose writing had begun. "end" comes last, so that a journal cut short is recognised.
std::string EncodeRestorePlan(const RestorePlan& plan) {
  std::string out = kMagic;
  Record(out, "stand", {plan.stand});
  Record(out, "started", {plan.started});
  if (!plan.writing) Record(out, "waiting", {});
  for (const SettingWrite& w : plan.writes) {
    std::vector<std::string> fields{w.function, w.slot, w.what};
    fields.insert(fields.end(), w.args.begin(), w.args.end());
    Record(out, "write", fields);
  }
  for (const KeptKitFile& f : plan.files) Record(out, "file", {f.path, f.bytes});
  Record(out, "end", {});
  return out;
}

std::optional<RestorePlan> DecodeRestorePlan(const std::string& bytes, std::string* why) {
  const auto fail = [why](const char* what) -> std::optional<RestorePlan> {
    if (why != nullptr) *why = what;
    return std::nullopt;
  };
  // Bytes shorter than the mark, an empty journal included, compare as different and are refused
  // here.
  if (bytes.compare(0, std::strlen(kMagic), kMagic) != 0) return fail("not a journal of the setup wizard's restore");
  Reader reader(bytes);
  std::string line;
  reader.Line(&line);
  RestorePlan plan;
  std::string tag;
  std::vector<std::string> fields;
  while (reader.Record(&tag, &fields)) {
    // The only way to a decoded plan: a record "end" without fields and with nothing after it.
    if (tag == "end" && fields.empty()) {
      if (!reader.AtEnd()) return fail("bytes after its end");
      return plan;
    }
    if (tag == "stand" && fields.size() == 1) {
      plan.stand = fields[0];
    } else if (tag == "started" && fields.size() == 1) {
      plan.started = fields[0];
    } else if (tag == "waiting" && fields.empty()) {
      plan.writing = false;
    } else if (tag == "write" && fields.size() >= 3) {
      // The journal holds function, slot, what and then the arguments, while SettingWrite has args
      // before what; hence fields[2] goes last and the arguments start at index 3.
      plan.writes.push_back({fields[0], fields[1], {fields.begin() + 3, fields.end()}, fields[2]});
    } else if (tag == "file" && fields.size() == 2) {
      plan.files.push_back({fields[0], fields[1]});
    } else {
      // An unknown record refuses the whole journal instead of being skipped, so that no plan is
      // carried out with a part left out.
      return fail("a record it does not know");
    }
  }
  // The reader stopped before "end", at the end of the bytes or at a record it could not parse.
  return fail("it ends before its end");
}

std::string LocalTimeNow() { return plat::LocalMinuteText(std::time(nullptr)); }

std::string SetupRestoreJournalPath(const std::string& root, const char* journal) {
  return plat::JoinKitPath(plat::JoinKitPath(root, "mic"), journal);
}

std::string KitRoot(qz::KyrApi& kyr) {
  char root[kRootSize] = {};
  kyr.GetOrviaRootDir(root, kRootSize);
  return std::string(root, strnlen(root, sizeof root));
}

// path_ is set only once Begin has written the journal, and Leave empties it. After a failed Begin
// or after Leave the file on disk is therefore not touched.
RunningSetupRestore::~RunningSetupRestore() {
  // Removed before the lock goes: no reader takes the journal of a
  // restore that ended for one left on the way.
  if (lock_.held() && !path_.empty()) ::unlink(path_.c_str());
}

bool RunningSetupRestore::Begin(const RestorePlan& plan, std::string* why) {
  // A further call while the lock is held changes nothing: the first plan and its journal stay.
  if (lock_.held()) return true;
  std::string error;
  switch (TakeLock(lock_, root_, plat::FolderLock::Kind::kExclusive, &error)) {
    case plat::FolderLock::Taken::kHeld:
      break;
    case plat::FolderLock::Taken::kBusy:
      if (why != nullptr) *why = kRestoreRunning;
      return false;
    case plat::FolderLock::Taken::kNoFolder:
      if (why != nullptr) *why = error;
      return false;
  }
  plan_ = plan;
  // An earlier restore that ended on the way: its values are older still.
  if (const std::optional<InterruptedSetupRestore> left = ReadJournal(root_, journal_); left && left->plan) {
    // Later writes win. If this plan sets a value back to 5 and the left journal sets it to 3, the
    // merged plan writes 5 and then 3, and the value from before both setups remains.
    plan_.writes.insert(plan_.writes.end(), left->plan->writes.begin(), left->plan->writes.end());
    plan_.files.insert(plan_.files.end(), left->plan->files.begin(), left->plan->files.end());
  }
  const std::string path = JournalFile(root_, journal_);
  if (path.empty() || !plat::WriteWholeFile(path, EncodeRestorePlan(plan_), plat::kSharedFileMode, &error)) {
    // The lock is let go while path_ is still empty, so the destructor removes nothing and Begin
    // can be tried again.
    lock_.Release();
    if (why != nullptr) *why = path.empty() ? std::string("no kit folder") : error;
    return false;
  }
  path_ = path;
  return true;
}

bool RunningSetupRestore::BeginWriting() {
  // True when writing was already marked, false when Begin has not succeeded or Leave was called.
  if (!lock_.held() || path_.empty() || plan_.writing) return lock_.held() && !path_.empty();
  // The change is made in a copy and taken over only after the file is written, so that plan_
  // keeps matching the journal on disk when the write fails.
  RestorePlan writing = plan_;
  writing.writing = true;
  if (!plat::WriteWholeFile(path_, EncodeRestorePlan(writing), plat::kSharedFileMode)) return false;
  plan_ = writing;
  return true;
}

std::optional<InterruptedSetupRestore> FindInterruptedSetupRestore(const std::string& root, const char* journal) {
  if (root.empty()) return std::nullopt;
  plat::FolderLock lock;
  // A restore running holds the lock: its journal is not left.
  if (TakeLock(lock, root, plat::FolderLock::Kind::kShared) == plat::FolderLock::Taken::kBusy) return std::nullopt;
  // The shared lock is held until the journal is read, so no restore can take the exclusive lock
  // and rewrite or remove the journal meanwhile.
  return ReadJournal(root, journal);
}

void ForgetInterruptedSetupRestore(const std::string& root, const char* journal) {
  plat::FolderLock lock;
  // A restore may have begun since the journal was found; the file is then its journal and must
  // stay.
  if (TakeLock(lock, root, plat::FolderLock::Kind::kExclusive) == plat::FolderLock::Taken::kBusy) return;
  const std::string path = JournalFile(root, journal);
  if (!path.empty()) ::unlink(path.c_str());
}

FinishedRestore FinishInterruptedSetupRestore(qz::KyrApi& kyr, const std::string& root, const char* journal) {
  FinishedRestore result;
  plat::FolderLock lock;
  switch (TakeLock(lock, root, plat::FolderLock::Kind::kExclusive, &result.notStarted)) {
    case plat::FolderLock::Taken::kHeld:
      break;
    case plat::FolderLock::Taken::kBusy:
      result.notStarted = kRestoreRunning;
      return result;
    case plat::FolderLock::Taken::kNoFolder:
      return result;
  }
  const std::string path = JournalFile(root, journal);
  // Read again under this lock, because the journal may have been finished, dropped or replaced
  // since the caller found it.
  const std::optional<InterruptedSetupRestore> left = ReadJournal(root, journal);
  // The journal goes while the lock is held.
  const auto drop = [&] { ::unlink(path.c_str()); };
  if (!left || !left->plan) {
    result.notStarted = left ? left->unreadable : std::string("there is no restore to finish");
    drop();
    return result;
  }
  const RestorePlan& plan = *left->plan;
  std::uint32_t err = 0;
  KyrHandle* mic = kyr.KyrOpn(&err);
  // This path returns without drop, so the journal is still there to be offered at the next start.
  // A handle that came back together with an error is closed all the same.
  if (err != 0 || mic == nullptr) {
    result.notStarted = "the microscope could not be opened (" + ErrorText(kyr) + ")";
    if (mic != nullptr) kyr.KyrClo(mic, &err);
    return result;
  }
  char name[kStandNameSize] = {};
  err = 0;
  kyr.KyrGetStandName(mic, name, kStandNameSize, &err);
  const std::string stand(name, strnlen(name, sizeof name));
  // Settings of one stand must not go to another. The names are compared only when the stand gave
  // its name and the journal holds one; otherwise the restore goes on.
  if (err == 0 && !plan.stand.empty() && stand != plan.stand) {
    result.notStarted = "the journal is for the stand " + plan.stand + ", the kit drives the stand " + stand;
    kyr.KyrClo(mic, &err);
    drop();
    return result;
  }
  if (err != 0) ErrorText(kyr);
  std::map<std::string, void*> handles;
  // The order must be kept, since a later write to the same setting is meant to win. A write that
  // fails is noted and the rest go on, with err cleared before each so that an old error is not
  // counted again.
  for (const SettingWrite& w : plan.writes) {
    void* handle = HandleOf(kyr, mic, w.slot, handles);
    if (handle == nullptr) {
      result.notPutBack.emplace_back(w.what, "its unit is not open");
      continue;
    }
    err = 0;
    ApplySettingWrite(kyr, handle, w, &err);
    if (err != 0) result.notPutBack.emplace_back(w.what, ErrorText(kyr));
  }
  err = 0;
  kyr.KyrClo(mic, &err);
  if (err != 0) ErrorText(kyr);
  // The files last: the writes in demo mode go into them.
  for (const KeptKitFile& f : plan.files) {
    std::string why;
    if (!PutBackKitFile(f, &why)) result.notPutBack.emplace_back(f.path, why);
  }
  // Done means carried out to the end, not free of errors: the caller must look at notPutBack as
  // well. The journal is dropped in both cases.
  result.done = true;
  drop();
  return result;
}

void OfferToFinishJournal(qz::KyrApi& kyr, qzui::MessageBoxes& boxes, const JournalOffer& offer) {
  const std::string root = KitRoot(kyr);
  // The lock is free again while the box is shown, so another program may act on the journal
  // before the user answers; finishing and forgetting both take the lock themselves.
  const std::optional<InterruptedSetupRestore> left = FindInterruptedSetupRestore(root, offer.journal);
  if (!left) return;
  qzui::MessageRequest box;
  box.caption = offer.caption;
  if (!left->plan) {
    box.text = offer.unreadable(left->unreadable);
    box.icon = qzui::MessageIcon::Warning;
    boxes.Show(box);
    ForgetInterruptedSetupRestore(root, offer.journal);
    return;
  }
  box.text = offer.question(*left->plan);
  box.buttons = qzui::MessageButtons::YesNo;
  box.icon = qzui::MessageIcon::Question;
  // Any answer other than Yes drops the journal for good.
  if (boxes.Show(box) != qzui::MessageResult::Yes) {
    ForgetInterruptedSetupRestore(root, offer.journal);
    return;
  }
  const FinishedRestore finished = FinishInterruptedSetupRestore(kyr, root, offer.journal);
  qzui::MessageRequest end;
  end.caption = offer.caption;
  if (!finished.done) {
    end.text = offer.notFinished + finished.notStarted + ".";
    // Looking for the journal again tells whether it stayed. It did when the microscope could not
    // be opened; for another stand or an unreadable journal it is gone, and while another restore
    // holds the lock none is reported, so the promise to offer it again is left out.
    if (FindInterruptedSetupRestore(root, offer.journal)) end.text += "\n\n" + offer.offeredAgain;
    end.icon = qzui::MessageIcon::Warning;
  } else if (finished.notPutBack.empty()) {
    end.text = offer.finished;
    end.icon = qzui::MessageIcon::Information;
  } else {
    end.text = offer.finishedWithErrors;
    for (const auto& [what, why] : finished.notPutBack) end.text += "\n- " + what + ": " + why;
    end.icon = qzui::MessageIcon::Warning;
  }
  boxes.Show(end);
}

// Only the texts are set here; the journal keeps its default name, the wizard's own.
void OfferToFinishSetupRestore(qz::KyrApi& kyr, qzui::MessageBoxes& boxes) {
  JournalOffer offer;
  offer.caption = kSetupRestoreCaption;
  offer.unreadable = [](const std::string& why) {
    return "The setup wizard was ended while it restored the original settings, and what it still had to "
           "write back cannot be read (" +
           why + ").\n\nCheck the microscope's settings and the kit's data files, for example with the setup wizard.";
  };
  offer.question = [](const RestorePlan& plan) {
    // With writing begun, the settings may be a mixture of old and new; while the restore still
    // waited, nothing had been put back. The two questions therefore describe different states and
    // different results of No.
    if (plan.writing)
      return "The setup wizard was ended while it restored the original settings" +
             (plan.started.empty() ? std::string() : " (begun " + plan.started + ")") +
             ": the microscope and the kit may hold some settings of that setup and some of before.\n\nFinish "
             "the restore now?\n\nYes writes back the original settings it still had to. No leaves the "
             "microscope and the kit as they are, and the restore is not offered again.";
    return "The setup wizard was ended while it asked whether to restore the original settings of a cancelled "
           "setup" +
           (plan.started.empty() ? std::string() : " (" + plan.started + ")") +
           ": the microscope and the kit hold the settings of that setup.\n\nRestore the original settings "
           "now?\n\nYes writes back the settings of before that setup. No keeps the settings of that setup, "
           "and the restore is not offered again.";
  };
  offer.notFinished = "The restore was not finished: ";
  offer.offeredAgain = "Switch the microscope on and check its cable; the restore is offered again at the next start.";
  offer.finished = "The restore of the original settings was finished.";
  offer.finishedWithErrors = "The restore of the original settings was finished with errors. Not put back:";
  OfferToFinishJournal(kyr, boxes, offer);
}

}  // namespace qzsetup
