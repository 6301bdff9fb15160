// The updater's records of what it did: the journal of typed entries kept
// in the binary file "jorvekt.lbo" across runs, and the history log, a ring
// of the last 100 stand-command trace lines written to "histlog.txt".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "firmware_update/journal_entry.h"

namespace jorvekt {

inline constexpr std::uint32_t kJournalMagic = 0xB00C1001u;
inline constexpr std::uint32_t kAnyCode = 0xFFFFFFFFu;

// Entry codes of the update engine.
enum JournalCode : std::uint32_t {
  kCodeInfo = 1,
  kCodeWarning = 2,
  kCodeUpdateStarted = 100,
  kCodeSavedIdentity = 101,
  kCodeSavedFile = 102,
  kCodeSaved = 103,
  kCodeRestored = 104,
  kCodeRestoredFile = 105,  // the path of a saved file once restored
  kCodeModuleStarted = 110,
  kCodeModuleResult = 119,
  kCodeDefaults = 120,
  kCodeUpdateResult = 199,
};

class JournalTextEntry : public JournalEntry {
 public:
  JournalTextEntry(std::uint32_t code, std::string text) : JournalEntry(code), text(std::move(text)) {}
  bool Read(BinaryStream& stream) override;
  bool Write(BinaryStream& stream) override;
  std::uint32_t GetKind() const override { return kEntryText; }
  std::string text;
};

class JournalValueEntry : public JournalEntry {
 public:
  JournalValueEntry(std::uint32_t code, std::uint32_t value) : JournalEntry(code), value(value) {}
  bool Read(BinaryStream& stream) override;
  bool Write(BinaryStream& stream) override;
  std::uint32_t GetKind() const override { return kEntryValue; }
  std::uint32_t value;
};

class CJournal {
 public:
  explicit CJournal(std::string fileName = "jorvekt.lbo");
  const std::string& fileName() const { return fileName_; }
  std::uint64_t creationTime() const;

  // Each add returns false when the journal is kept on disk and could not
  // be saved there (the entry stays in memory).
  bool AddEntry(std::uint32_t code, const std::string& text);
  bool AddValue(std::uint32_t code, std::uint32_t value);
  bool AddPlain(std::uint32_t code);
  bool AddObject(std::unique_ptr<JournalEntry> entry);

  // From now on every add saves the whole journal to the file (a new file
  // renamed over it once written to disk) before it returns, so that a run
  // that dies leaves every entry made before; empty stops that.
  void KeepOnDisk(std::string path);
  const std::string& diskPath() const { return diskPath_; }

  std::size_t GetCount() const;
  JournalEntry* GetAt(std::size_t index) const;
  // The newest entry with the code; the entry at position 0 is never found.
  JournalEntry* FindLast(std::uint32_t code) const;
  // The next older entry with the code (kAnyCode: the entry's own code).
  JournalEntry* FindPrevious(const JournalEntry* entry, std::uint32_t code) const;
  // The entry after it; null for the last one or one not in this journal.
  JournalEntry* GetNext(const JournalEntry* entry) const;
  void Clear();

  bool Load(BinaryStream& stream);
  bool Save(BinaryStream& stream) const;
  // The first registration of a kind stays.
  void RegisterEntryFactory(std::uint32_t kind, std::unique_ptr<JournalEntryFactory> factory);

 private:
  std::unique_ptr<JournalEntry> MakeEntry(std::uint32_t kind) const;

  bool SaveToDisk() const;

  std::string fileName_;
  std::string diskPath_;
  std::uint64_t creationTime_;
  std::vector<std::unique_ptr<JournalEntry>> entries_;
  std::map<std::uint32_t, std::unique_ptr<JournalEntryFactory>> factories_;
  mutable std::recursive_mutex mutex_;
};

// History log (process-wide).
int BeginHistoryLine();
void AppendHistoryText(int line, const std::string& text);
void AppendHistoryNumber(int line, long number);
void EndHistoryLine(int line);
// Writes the kept lines, oldest first, to "histlog.txt" in the current
// directory; nothing happens when it cannot be created.
void WriteHistoryLog();
// On: every line that ends (EndHistoryLine) is written to "histlog.txt" at
// once with the lines before it, so that a run that dies leaves its last
// exchanges. Off at the start of the process.
void KeepHistoryLogOnDisk(bool on);
void ClearHistoryLog();

}  // namespace jorvekt
