/*
 * Stores and loads object graphs as little-endian bytes through a source or a sink. Classes and
 * objects draw their indexes from one counter: the storing side counts in nextIndex_ from 1, the
 * loading side appends to loaded_, whose entry 0 stands for null. Both sides must therefore take
 * an index at the same points, a class before its first object and an object before its own data.
 * Lengths and tags use short forms with reserved values that announce a longer form. Bad data
 * raises ArchiveError.
 */
#include "Fenwold/archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/com/com.h"

namespace fenwold {

namespace {

constexpr std::uint8_t kLongTextMark = 0xFF;
// Stands where a 16-bit length would, right after kLongTextMark, so no narrow text may have its
// length written as this word.
constexpr std::uint16_t kWideTextMark = 0xFFFE;
constexpr std::uint16_t kLongerLengthMark = 0xFFFF;
constexpr std::uint16_t kNullTag = 0x0000;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
// Announces that the reference follows in 32 bits, with kBigClassTag in place of kClassTag as the
// class bit.
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000u;

}  // namespace

// Classes are compared by address, not by name, and a class counts as derived from itself.
bool RuntimeClass::IsDerivedFrom(const RuntimeClass& other) const {
  for (const RuntimeClass* c = this; c != nullptr; c = c->base)
    if (c == &other) return true;
  return false;
}

void CVersionStamp::SerializeStamp(Archive& ar) {
  // Loading leaves written_ alone, so a record that is loaded and stored again carries the version
  // of its class, not the one found in the file.
  if (ar.IsStoring())
    ar.WriteInt32(written_);
  else
    read_ = ar.ReadInt32();
}

const char* ArchiveError::what() const noexcept {
  switch (cause_) {
    case Cause::kEndOfData: return "end of the archive data";
    case Cause::kBadClass: return "unknown class in the archive";
    case Cause::kBadSchema: return "wrong class schema in the archive";
    case Cause::kBadIndex: return "bad object index in the archive";
    case Cause::kNullElement: return "null element in the archive";
    case Cause::kRepeatedElement: return "element stored twice in the archive";
    case Cause::kWrongClass: return "element of the wrong class in the archive";
    case Cause::kNoMemory: return "archive block too large";
    case Cause::kWriteFailed: return "archive write failed";
  }
  return "archive error";
}

// ---- byte sources and sinks ---------------------------------------------------------

std::size_t MemorySource::Read(void* to, std::size_t size) {
  // At the end n becomes 0, and the short count is what Archive::Read turns into kEndOfData.
  const std::size_t n = std::min(size, bytes_.size() - position_);
  std::memcpy(to, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

void MemorySink::Write(const void* from, std::size_t size) { bytes_.append(static_cast<const char*>(from), size); }

FileSource::FileSource(int fd) : fd_(fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // The size counts from the current offset: a 100-byte file handed over at offset 20 has 80
    // bytes left. For anything but a regular file size_ stays 0 and Remaining gives 0.
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    size_ = static_cast<std::uint64_t>(st.st_size) - static_cast<std::uint64_t>(position > 0 ? position : 0);
  }
}

bool FileSource::Fill() {
  // Emptied first, so that a failed read leaves no old bytes to hand out again.
  begin_ = end_ = 0;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && errno == EINTR) continue;
    // A read error ends the data just as the end of the file does; the caller sees only a short
    // count.
    if (n <= 0) return false;
    end_ = static_cast<std::size_t>(n);
    return true;
  }
}

std::size_t FileSource::Read(void* to, std::size_t size) {
  auto* out = static_cast<char*>(to);
  std::size_t done = 0;
  // One request may span several fills: 5000 bytes can take 4096 from the first and 904 from the
  // next.
  while (done < size) {
    if (begin_ == end_ && !Fill()) break;
    const std::size_t n = std::min(size - done, end_ - begin_);
    std::memcpy(out + done, buffer_ + begin_, n);
    begin_ += n;
    done += n;
  }
  consumed_ += done;
  return done;
}

// The comparison keeps the unsigned difference from wrapping when more was read than the size
// noted at opening.
std::uint64_t FileSource::Remaining() const { return consumed_ < size_ ? size_ - consumed_ : 0; }

void FileSink::Write(const void* from, std::size_t size) {
  const auto* in = static_cast<const char*>(from);
  while (size > 0) {
    // A full buffer is written only when more bytes arrive, so the last bytes, even exactly 4096
    // of them, wait for an explicit Flush. No destructor does it.
    if (used_ == sizeof buffer_) Flush();
    const std::size_t n = std::min(size, sizeof buffer_ - used_);
    std::memcpy(buffer_ + used_, in, n);
    used_ += n;
    in += n;
    size -= n;
  }
}

void FileSink::Flush() {
  std::size_t done = 0;
  while (done < used_) {
    const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The pending bytes are dropped, and error_ is set before the throw so that the catcher can
      // read it. A write of 0 bytes leaves no errno and is reported as ENOSPC.
      used_ = 0;
      error_ = n < 0 ? errno : ENOSPC;
      throw ArchiveError(ArchiveError::Cause::kWriteFailed);
    }
    done += static_cast<std::size_t>(n);
  }
  used_ = 0;
}

// ---- the archive ---------------------------------------------------------------------

Archive::Archive(ArchiveSource& source, std::span<const RuntimeClass* const> classes)
    : source_(&source), classes_(classes) {
  loaded_.push_back(nullptr);  // index 0: null
}

Archive::Archive(ArchiveSink& sink) : sink_(&sink) {}

void Archive::Write(const void* from, std::size_t size) { sink_->Write(from, size); }

void Archive::Read(void* to, std::size_t size) {
  if (source_->Read(to, size) != size) throw ArchiveError(ArchiveError::Cause::kEndOfData);
}

// A length read from the data never allocates more than the data holds.
void Archive::RequireRemaining(std::uint64_t size) const {
  if (size > source_->Remaining()) throw ArchiveError(ArchiveError::Cause::kEndOfData);
}

void Archive::WriteByte(std::uint8_t value) { Write(&value, 1); }

void Archive::WriteWord(std::uint16_t value) {
  // Shifting makes the file independent of the host's byte order: 0x1234 is stored as 34 12.
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  Write(bytes, 2);
}

void Archive::WriteUInt32(std::uint32_t value) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  Write(bytes, 4);
}

void Archive::WriteInt32(std::int32_t value) { WriteUInt32(static_cast<std::uint32_t>(value)); }

void Archive::WriteText(std::string_view text) {
  const std::size_t length = text.size();
  // A length of 254 takes one byte, 255 becomes FF and the word 0x00FF, and 65534 already takes
  // the 32-bit form, because 0xFFFE as a word would be read as the wide mark.
  if (length < 0xFF) {
    WriteByte(static_cast<std::uint8_t>(length));
  } else if (length < 0xFFFE) {
    WriteByte(kLongTextMark);
    WriteWord(static_cast<std::uint16_t>(length));
  } else {
    WriteByte(kLongTextMark);
    WriteWord(kLongerLengthMark);
    WriteUInt32(static_cast<std::uint32_t>(length));
  }
  Write(text.data(), length);
}

void Archive::WriteBlock(std::string_view bytes) {
  WriteUInt32(static_cast<std::uint32_t>(bytes.size()));
  Write(bytes.data(), bytes.size());
}

void Archive::WriteCount(std::size_t count) {
  // A count of 65535 must take the long form, since that word is the mark itself.
  if (count < 0xFFFF) {
    WriteWord(static_cast<std::uint16_t>(count));
  } else {
    WriteWord(0xFFFF);
    WriteUInt32(static_cast<std::uint32_t>(count));
  }
}

void Archive::WriteClassReference(const RuntimeClass& cls) {
  const auto known = storedClasses_.find(&cls);
  if (known != storedClasses_.end()) {
    const std::uint32_t index = known->second;
    // Index 3 becomes 0x8003. Index 0x7FFF must take the long form, as with the class bit it would
    // equal kNewClassTag.
    if (index < kBigObjectTag) {
      WriteWord(static_cast<std::uint16_t>(kClassTag | index));
    } else {
      WriteWord(kBigObjectTag);
      WriteUInt32(kBigClassTag | index);
    }
    return;
  }
  const std::string_view name = cls.name;
  WriteWord(kNewClassTag);
  WriteWord(cls.schema);
  WriteWord(static_cast<std::uint16_t>(name.size()));
  Write(name.data(), name.size());
  // The class takes its index before the object does: the first object stored gives class 1 and
  // object 2, and a second one of that class writes 0x8001 and becomes 3.
  storedClasses_.emplace(&cls, nextIndex_++);
}

void Archive::WriteObject(const ArchiveObject* object) {
  if (object == nullptr) {
    WriteWord(kNullTag);
    return;
  }
  // Identity is the address, so objects must stay alive and in place while the archive is storing.
  // ReadObject refuses both null and repeated elements, so an array meant to be loaded again must
  // hold neither.
  const auto known = storedObjects_.find(object);
  if (known != storedObjects_.end()) {
    if (known->second < kBigObjectTag) {
      WriteWord(static_cast<std::uint16_t>(known->second));
    } else {
      WriteWord(kBigObjectTag);
      WriteUInt32(known->second);
    }
    return;
  }
  WriteClassReference(object->GetRuntimeClass());
  // Registered before its data is written: a reference back to this object from inside Serialize
  // then finds an index instead of recursing, and nested objects get later indexes.
  storedObjects_.emplace(object, nextIndex_++);
  // Serialize serves both directions and so is not const; when storing it is expected to leave the
  // object unchanged.
  const_cast<ArchiveObject*>(object)->Serialize(*this);
}

std::uint8_t Archive::ReadByte() {
  std::uint8_t value = 0;
  Read(&value, 1);
  return value;
}

std::uint16_t Archive::ReadWord() {
  std::uint8_t bytes[2];
  Read(bytes, 2);
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t Archive::ReadUInt32() {
  std::uint8_t bytes[4];
  Read(bytes, 4);
  return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
         (std::uint32_t{bytes[3]} << 24);
}

std::int32_t Archive::ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }

std::uint32_t Archive::ReadTextLength() {
  const std::uint8_t byte = ReadByte();
  if (byte < kLongTextMark) return byte;
  const std::uint16_t word = ReadWord();
  if (word < kLongerLengthMark) return word;
  return ReadUInt32();
}

std::string Archive::ReadText() {
  // Peek for the wide mark: 0xFF, then the word 0xFFFE.
  const std::uint8_t first = ReadByte();
  std::uint32_t length = first;
  bool wide = false;
  if (first == kLongTextMark) {
    const std::uint16_t word = ReadWord();
    if (word == kWideTextMark) {
      wide = true;
      // A complete length prefix follows the mark: FF FE FF 02 announces two UTF-16 units, which
      // is four bytes.
      length = ReadTextLength();
    } else {
      length = word < kLongerLengthMark ? word : ReadUInt32();
    }
  }
  if (!wide) {
    RequireRemaining(length);
    std::string text(length, '\0');
    Read(text.data(), length);
    return text;
  }
  // Widened before doubling, as a length of 0x80000000 would wrap to 0 in 32 bits and pass the
  // check.
  RequireRemaining(std::uint64_t{length} * 2);
  std::u16string units(length, u'\0');
  for (char16_t& unit : units) unit = ReadWord();
  return plat::com::AnsiFromWide(units);
}

std::string Archive::ReadBlock() {
  const std::uint32_t length = ReadUInt32();
  RequireRemaining(length);
  std::string bytes;
  // A length the file really holds may still be more than memory allows; the failure is turned
  // into an ArchiveError so that callers handle one kind of exception.
  try {
    bytes.resize(length);
  } catch (const std::bad_alloc&) {
    throw ArchiveError(ArchiveError::Cause::kNoMemory);
  }
  Read(bytes.data(), length);
  return bytes;
}

std::uint32_t Archive::ReadCount() {
  const std::uint16_t word = ReadWord();
  return word != 0xFFFF ? word : ReadUInt32();
}

const RuntimeClass& Archive::ReadNewClass() {
  const std::uint16_t schema = ReadWord();
  const std::uint16_t length = ReadWord();
  // Must come before the read, which fills a fixed array. A name of 63 characters fills it
  // completely, so the name is used by length and has no closing zero.
  if (length > kMaxClassNameLength) throw ArchiveError(ArchiveError::Cause::kBadClass);
  char name[kMaxClassNameLength];
  Read(name, length);
  const std::string_view wanted(name, length);
  const RuntimeClass* found = nullptr;
  for (const RuntimeClass* cls : classes_)
    if (wanted == cls->name) found = cls;
  if (found == nullptr) throw ArchiveError(ArchiveError::Cause::kBadClass);
  if (found->schema != schema) throw ArchiveError(ArchiveError::Cause::kBadSchema);
  // Takes the same index that WriteClassReference gave the class, and must precede the entry for
  // the object.
  loaded_.push_back(found);
  return *found;
}

std::unique_ptr<ArchiveObject> Archive::ReadObject(const RuntimeClass& recordClass) {
  const std::uint16_t tag = ReadWord();
  const RuntimeClass* cls = nullptr;
  if (tag == kNewClassTag) {
    cls = &ReadNewClass();
  } else {
    // The short form is widened to the long one so that the checks below serve both: 0x8003
    // becomes 0x80000003, class bit set and index 3.
    const std::uint32_t reference =
        tag == kBigObjectTag ? ReadUInt32() : ((std::uint32_t{tag} & kClassTag) << 16) | (tag & 0x7FFFu);
    const std::uint32_t index = reference & ~kBigClassTag;
    if (reference == kNullTag) throw ArchiveError(ArchiveError::Cause::kNullElement);
    if (index == 0 || index >= loaded_.size()) throw ArchiveError(ArchiveError::Cause::kBadIndex);
    if ((reference & kBigClassTag) == 0) {
      // An element already read: these files never hold one twice.
      if (loaded_[index] == nullptr) throw ArchiveError(ArchiveError::Cause::kRepeatedElement);
      // An element reference whose index belongs to a class.
      throw ArchiveError(ArchiveError::Cause::kBadIndex);
    }
    cls = loaded_[index];
    if (cls == nullptr) throw ArchiveError(ArchiveError::Cause::kBadIndex);
  }
  // SerializeArray casts the result to its record type without a check of its own, so it relies on
  // this test.
  if (!cls->IsDerivedFrom(recordClass) || cls->create == nullptr) throw ArchiveError(ArchiveError::Cause::kWrongClass);
  std::unique_ptr<ArchiveObject> object(cls->create());
  // Reserves the object's index before its data is read, matching WriteObject; otherwise the
  // indexes of nested objects and classes would shift by one.
  loaded_.push_back(nullptr);
  object->Serialize(*this);
  return object;
}

void Archive::Exchange(std::int32_t& value) {
  if (IsStoring())
    WriteInt32(value);
  else
    value = ReadInt32();
}

void Archive::Exchange(std::string& text) {
  if (IsStoring())
    WriteText(text);
  else
    text = ReadText();
}

void Archive::Flush() {
  if (sink_ != nullptr) sink_->Flush();
}

}  // namespace fenwold
