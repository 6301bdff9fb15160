// Binary streams of the journal file and the base record of every journal
// entry: code and creation time, stored little-endian.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/safe_file.h"

namespace jorvekt {

// Entry kinds.
inline constexpr std::uint32_t kEntryPlain = 2;
inline constexpr std::uint32_t kEntryText = 3;
inline constexpr std::uint32_t kEntryValue = 4;
inline constexpr std::uint32_t kEntryStandIdentity = 1000;

class BinaryStream {
 public:
  enum State { kNotOpen = 0, kGood = 1, kEndOfFile = 2, kError = 3 };
  virtual ~BinaryStream() = default;
  // Writes or reads exactly size bytes; false (and the state set) when not
  // all were transferred.
  virtual bool Transfer(void* data, std::size_t size) = 0;
  // Bytes left to read.
  virtual std::uint64_t Remaining() const = 0;
  State state() const { return state_; }
  void set_state(State state) { state_ = state; }
  bool good() const { return state_ == kGood; }

 protected:
  State state_ = kNotOpen;
};

// A file written anew (0644): the bytes go to a new file beside the old one,
// which Close renames over it, so a link at the name is replaced and never
// written through, and a failed write leaves the old file as it was.
class FileOutputStream : public BinaryStream {
 public:
  explicit FileOutputStream(const std::string& kitPath);
  ~FileOutputStream() override = default;  // not closed: the old file stays
  bool Transfer(void* data, std::size_t size) override;
  std::uint64_t Remaining() const override { return 0; }
  // Renames the complete file over the old one; false when the stream
  // failed or the file could not be written (the old file then stays).
  bool Close();
  FileOutputStream(const FileOutputStream&) = delete;
  FileOutputStream& operator=(const FileOutputStream&) = delete;

 private:
  plat::ReplacingFile file_;
  std::string bytes_;
  bool open_ = false;
};

// A file opened for binary reading.
class FileInputStream : public BinaryStream {
 public:
  explicit FileInputStream(const std::string& kitPath);
  ~FileInputStream() override;
  bool Transfer(void* data, std::size_t size) override;
  std::uint64_t Remaining() const override { return size_ - position_; }
  FileInputStream(const FileInputStream&) = delete;
  FileInputStream& operator=(const FileInputStream&) = delete;

 private:
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
};

bool WriteU32(BinaryStream& stream, std::uint32_t value);
bool ReadU32(BinaryStream& stream, std::uint32_t& value);
bool WriteU64(BinaryStream& stream, std::uint64_t value);
bool ReadU64(BinaryStream& stream, std::uint64_t& value);
// A 32-bit length and the bytes. A length larger than what is left to read
// fails (state error) before anything is allocated.
bool WriteText(BinaryStream& stream, const std::string& text);
bool ReadText(BinaryStream& stream, std::string& text);

// The system time (UTC) in 100 ns units since 1 January 1601.
std::uint64_t GetCurrentFileTime();

class JournalEntry {
 public:
  explicit JournalEntry(std::uint32_t code) : code(code), time(GetCurrentFileTime()) {}
  virtual ~JournalEntry() = default;
  virtual bool Read(BinaryStream& stream);
  virtual bool Write(BinaryStream& stream);
  virtual std::uint32_t GetKind() const { return kEntryPlain; }
  void SetTimeNow() { time = GetCurrentFileTime(); }

  std::int32_t index = -1;  // position in the journal, not stored
  std::uint32_t code;
  std::uint64_t time;
};

class JournalEntryFactory {
 public:
  virtual ~JournalEntryFactory() = default;
  virtual std::unique_ptr<JournalEntry> Create() = 0;
};

}  // namespace jorvekt
