/*
 * Turns journal entries into bytes and back. The output stream gathers its bytes in memory and
 * hands them to the file in Close, while the input stream reads straight from disk and records an
 * end or error in its state. The integer and text helpers go through Transfer of either stream in
 * a fixed little-endian order, and entries are built from these.
 */
#include "firmware_update/journal_entry.h"

#include <unistd.h>

#include <chrono>

#include "firmware_update/text_paths.h"
#include "platform/safe_file.h"

namespace jorvekt {

namespace {
// The Unix epoch counted in 100-nanosecond ticks since 1601: 11644473600 seconds times 10000000.
constexpr std::uint64_t kFileTimeOfUnixEpoch = 116444736000000000ull;
}  // namespace

FileOutputStream::FileOutputStream(const std::string& kitPath) {
  const std::string path = FileSystemPath(kitPath);
  open_ = !path.empty() && file_.Open(path, plat::kSharedFileMode);
  if (open_) state_ = kGood;
}

bool FileOutputStream::Transfer(void* data, std::size_t size) {
  if (!open_) return false;
  bytes_.append(static_cast<const char*>(data), size);
  return true;
}

// Clearing open_ first makes a second call merely report the first outcome. A stream in error
// discards its file instead of committing what was gathered.
bool FileOutputStream::Close() {
  if (!open_) return state_ == kGood;
  open_ = false;
  if (state_ != kGood) {
    file_.Discard();
  } else if (!file_.Write(bytes_) || !file_.Commit()) {
    state_ = kError;
  }
  bytes_.clear();
  return state_ == kGood;
}

// Far more than a journal of many years holds.
constexpr std::uint64_t kMaxInputFileSize = 16 << 20;

FileInputStream::FileInputStream(const std::string& kitPath) {
  // A regular file only: a pipe or a device there is neither waited for nor read.
  const int fd = plat::OpenRegularFile(FileSystemPath(kitPath), kMaxInputFileSize, nullptr, &size_);
  if (fd < 0) return;
  file_ = ::fdopen(fd, "rb");
  // fdopen takes over fd only on success, so on failure it has to be closed here.
  if (file_ == nullptr) {
    ::close(fd);
    size_ = 0;
    return;
  }
  state_ = kGood;
}

FileInputStream::~FileInputStream() {
  if (file_ != nullptr) std::fclose(file_);
}

bool FileInputStream::Transfer(void* data, std::size_t size) {
  if (file_ == nullptr) return false;
  const std::size_t n = size == 0 ? 0 : std::fread(data, 1, size, file_);
  position_ += n;
  if (n == size) return true;
  // A short read sets the state that ends the loop in CJournal::Load: end of file or error.
  state_ = std::feof(file_) ? kEndOfFile : kError;
  return false;
}

namespace {

// Shifting makes the bytes independent of the machine's own order: B00C1001 hexadecimal becomes 01
// 10 0C B0.
template <class T>
bool WriteLittleEndian(BinaryStream& stream, T value) {
  unsigned char bytes[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  return stream.Transfer(bytes, sizeof bytes);
}

template <class T>
bool ReadLittleEndian(BinaryStream& stream, T& value) {
  unsigned char bytes[sizeof(T)];
  if (!stream.Transfer(bytes, sizeof bytes)) return false;
  value = 0;
  for (std::size_t i = sizeof(T); i > 0; --i) value = static_cast<T>((value << 8) | bytes[i - 1]);
  return true;
}

}  // namespace

bool WriteU32(BinaryStream& stream, std::uint32_t value) { return WriteLittleEndian(stream, value); }
bool ReadU32(BinaryStream& stream, std::uint32_t& value) { return ReadLittleEndian(stream, value); }
bool WriteU64(BinaryStream& stream, std::uint64_t value) { return WriteLittleEndian(stream, value); }
bool ReadU64(BinaryStream& stream, std::uint64_t& value) { return ReadLittleEndian(stream, value); }

bool WriteText(BinaryStream& stream, const std::string& text) {
  if (!WriteU32(stream, static_cast<std::uint32_t>(text.size()))) return false;
  return stream.Transfer(const_cast<char*>(text.data()), text.size());
}

bool ReadText(BinaryStream& stream, std::string& text) {
  std::uint32_t length = 0;
  if (!ReadU32(stream, length)) return false;
  // Checked before the string is allocated: a damaged length such as FFFFFFFF would otherwise ask
  // for about 4 GiB.
  if (length > stream.Remaining()) {
    stream.set_state(BinaryStream::kError);
    return false;
  }
  std::string bytes(length, '\0');
  if (!stream.Transfer(bytes.data(), length)) return false;
  text = std::move(bytes);
  return true;
}

std::uint64_t GetCurrentFileTime() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
  return kFileTimeOfUnixEpoch + static_cast<std::uint64_t>(ticks);
}

// The base part is 12 bytes, code then time; the text and value entries call it first and add
// their own content after it, and Read follows the same order.
bool JournalEntry::Write(BinaryStream& stream) {
  if (!stream.good() || !WriteU32(stream, code) || !stream.good()) return false;
  return WriteU64(stream, time);
}

bool JournalEntry::Read(BinaryStream& stream) {
  if (!stream.good() || !ReadU32(stream, code) || !stream.good()) return false;
  return ReadU64(stream, time);
}

}  // namespace jorvekt
