/*
 * Keeps two records of the updater's work, each behind its own mutex. The journal holds typed
 * entries in order and, once KeepOnDisk has named a path, writes itself out whole after every add;
 * Load rebuilds the entries from such a stream through MakeEntry. The history log is a
 * process-wide ring of trace lines: BeginHistoryLine hands out a slot, the append functions add to
 * it, and EndHistoryLine writes the ring to disk if that is switched on.
 */
#include "firmware_update/journal.h"

#include <array>
#include <cstdio>

#include "firmware_update/text_paths.h"
#include "platform/safe_file.h"

namespace jorvekt {

namespace {

constexpr long kHistoryLines = 100;

struct HistoryLog {
  std::mutex mutex;
  std::array<std::string, kHistoryLines> lines;
  long counter = 0;
  bool keepOnDisk = false;
};

HistoryLog& History() {
  static HistoryLog* const log = new HistoryLog;  // used until the very end of the process
  return *log;
}

void WriteHistoryLogLocked(HistoryLog& log) {
  const long count = std::min(log.counter, kHistoryLines);
  const long first = log.counter > kHistoryLines ? (log.counter - kHistoryLines) % kHistoryLines : 0;
  std::string text;
  for (long i = 0; i < count; ++i) {
    text += log.lines[(first + i) % kHistoryLines];
    text += '\n';
  }
  // A new file renamed over the old one: a link planted at the name in the
  // working directory is replaced, never written through.
  plat::WriteWholeFile(FileSystemPath("histlog.txt"), text, plat::kSharedFileMode);
}

}  // namespace

bool JournalTextEntry::Write(BinaryStream& stream) { return JournalEntry::Write(stream) && WriteText(stream, text); }

bool JournalTextEntry::Read(BinaryStream& stream) { return JournalEntry::Read(stream) && ReadText(stream, text); }

bool JournalValueEntry::Write(BinaryStream& stream) { return JournalEntry::Write(stream) && WriteU32(stream, value); }

bool JournalValueEntry::Read(BinaryStream& stream) { return JournalEntry::Read(stream) && ReadU32(stream, value); }

CJournal::CJournal(std::string fileName) : fileName_(std::move(fileName)), creationTime_(GetCurrentFileTime()) {}

std::uint64_t CJournal::creationTime() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return creationTime_;
}

// The entry must not be null. Its index is set to its position, which FindPrevious and GetNext
// rely on to find their place. The mutex is recursive because SaveToDisk reaches Save, which locks
// it again.
bool CJournal::AddObject(std::unique_ptr<JournalEntry> entry) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  entry->index = static_cast<std::int32_t>(entries_.size());
  entries_.push_back(std::move(entry));
  return diskPath_.empty() || SaveToDisk();
}

bool CJournal::AddEntry(std::uint32_t code, const std::string& text) {
  return AddObject(std::make_unique<JournalTextEntry>(code, text));
}

bool CJournal::AddValue(std::uint32_t code, std::uint32_t value) {
  return AddObject(std::make_unique<JournalValueEntry>(code, value));
}

bool CJournal::AddPlain(std::uint32_t code) { return AddObject(std::make_unique<JournalEntry>(code)); }

void CJournal::KeepOnDisk(std::string path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  diskPath_ = std::move(path);
}

bool CJournal::SaveToDisk() const {
  FileOutputStream stream(diskPath_);
  const bool saved = Save(stream);
  return stream.Close() && saved;
}

std::size_t CJournal::GetCount() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return entries_.size();
}

// The journal keeps ownership: the pointer stays good while entries are added, since the vector
// holds pointers, but Clear and Load destroy the entry.
JournalEntry* CJournal::GetAt(std::size_t index) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return index < entries_.size() ? entries_[index].get() : nullptr;
}

JournalEntry* CJournal::FindLast(std::uint32_t code) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (std::size_t i = entries_.size(); i > 1; --i) {
    if (entries_[i - 1]->code == code) return entries_[i - 1].get();
  }
  return nullptr;
}

// The index is checked against the stored pointer, so an entry of another journal gives null. The
// search starts just below the entry: from position 5 it looks at 4 down to 1.
JournalEntry* CJournal::FindPrevious(const JournalEntry* entry, std::uint32_t code) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (entry == nullptr || entry->index < 0 || static_cast<std::size_t>(entry->index) >= entries_.size() ||
      entries_[entry->index].get() != entry) {
    return nullptr;
  }
  if (code == kAnyCode) code = entry->code;
  for (std::size_t i = static_cast<std::size_t>(entry->index); i > 1; --i) {
    if (entries_[i - 1]->code == code) return entries_[i - 1].get();
  }
  return nullptr;
}

JournalEntry* CJournal::GetNext(const JournalEntry* entry) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (entry == nullptr || entry->index < 0) return nullptr;
  const std::size_t at = static_cast<std::size_t>(entry->index);
  if (at >= entries_.size() || entries_[at].get() != entry || at + 1 >= entries_.size()) return nullptr;
  return entries_[at + 1].get();
}

void CJournal::Clear() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  entries_.clear();
}

// Has no effect for the plain, text and value kinds, which MakeEntry handles before it looks at
// the factories.
void CJournal::RegisterEntryFactory(std::uint32_t kind, std::unique_ptr<JournalEntryFactory> factory) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  factories_.emplace(kind, std::move(factory));
}

std::unique_ptr<JournalEntry> CJournal::MakeEntry(std::uint32_t kind) const {
  switch (kind) {
    case kEntryPlain:
      return std::make_unique<JournalEntry>(kAnyCode);
    case kEntryText:
      return std::make_unique<JournalTextEntry>(kAnyCode, std::string());
    case kEntryValue:
      return std::make_unique<JournalValueEntry>(kAnyCode, 0);
    default:
      break;
  }
  const auto it = factories_.find(kind);
  return it == factories_.end() ? nullptr : it->second->Create();
}

// The layout is magic, creation time, then kind and content of each entry, oldest first. No count
// is written, so Load reads until the stream ends.
bool CJournal::Save(BinaryStream& stream) const {
  if (!stream.good() || !WriteU32(stream, kJournalMagic)) return false;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!WriteU64(stream, creationTime_)) return false;
  for (const auto& entry : entries_) {
    if (!WriteU32(stream, entry->GetKind()) || !entry->Write(stream)) return false;
  }
  return true;
}

// Empties the journal first, so a stream with the wrong magic leaves it without entries. An end
// inside an entry drops that entry but still returns true with those before it.
bool CJournal::Load(BinaryStream& stream) {
  Clear();
  std::uint32_t magic = 0;
  if (!stream.good() || !ReadU32(stream, magic) || magic != kJournalMagic) {
    stream.set_state(BinaryStream::kError);
    return false;
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::uint64_t created = 0;
  if (ReadU64(stream, created)) creationTime_ = created;
  while (stream.good()) {
    std::uint32_t kind = 0;
    if (!ReadU32(stream, kind)) break;
    std::unique_ptr<JournalEntry> entry = MakeEntry(kind);
    // The length of an unknown kind cannot be told, so nothing after it can be read either; the
    // entries loaded so far stay.
    if (!entry) {
      stream.set_state(BinaryStream::kError);
      return false;
    }
    if (!entry->Read(stream)) continue;  // the stream is no longer good
    entry->index = static_cast<std::int32_t>(entries_.size());
    entries_.push_back(std::move(entry));
  }
  return true;
}

int BeginHistoryLine() {
  HistoryLog& log = History();
  std::lock_guard<std::mutex> lock(log.mutex);
  const int slot = static_cast<int>(log.counter % kHistoryLines);
  char head[32];
  std::snprintf(head, sizeof head, "(%ld):", log.counter);
  log.lines[slot] = head;
  ++log.counter;
  return slot;
}

void AppendHistoryText(int line, const std::string& text) {
  if (line < 0 || line >= kHistoryLines) return;
  HistoryLog& log = History();
  std::lock_guard<std::mutex> lock(log.mutex);
  log.lines[line] += text;
}

void AppendHistoryNumber(int line, long number) { AppendHistoryText(line, std::to_string(number)); }

// The slot is not needed because the whole ring is written, so lines still open in other threads
// appear as far as they have got.
void EndHistoryLine(int) {
  HistoryLog& log = History();
  std::lock_guard<std::mutex> lock(log.mutex);
  if (log.keepOnDisk) WriteHistoryLogLocked(log);
}

void KeepHistoryLogOnDisk(bool on) {
  HistoryLog& log = History();
  std::lock_guard<std::mutex> lock(log.mutex);
  log.keepOnDisk = on;
}

void WriteHistoryLog() {
  HistoryLog& log = History();
  std::lock_guard<std::mutex> lock(log.mutex);
  WriteHistoryLogLocked(log);
}

void ClearHistoryLog() {
  HistoryLog& log = History();
  std::lock_guard<std::mutex> lock(log.mutex);
  for (std::string& line : log.lines) line.clear();
  log.counter = 0;
}

}  // namespace jorvekt
