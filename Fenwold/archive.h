// The saved-state archive: little-endian primitives, length-prefixed
// texts, byte blocks, object arrays and object references with one index
// counter per file, and the dynamic creation of classes by name while
// reading.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fenwold {

class Archive;
class ArchiveObject;

// A serialisable class: its name and schema in the file, how to create
// one while reading (nullptr for a class that is only a base) and its base.
struct RuntimeClass {
  const char* name;
  std::uint16_t schema;
  ArchiveObject* (*create)();
  const RuntimeClass* base;

  bool IsDerivedFrom(const RuntimeClass& other) const;
};

template <class T>
ArchiveObject* CreateArchiveObject() {
  return new T();
}

// The object base of every class stored with a class reference; the
// virtual operations in this order.
class ArchiveObject {
 public:
  virtual const RuntimeClass& GetRuntimeClass() const = 0;
  virtual ~ArchiveObject() = default;
  virtual void Serialize(Archive& ar) = 0;
};

// The version stamp at the start of a record's data: the version this
// class writes, and the one a read found (kept, never tested).
class CVersionStamp {
 public:
  explicit CVersionStamp(std::int32_t writtenVersion = 0) : written_(writtenVersion) {}
  virtual ~CVersionStamp() = default;
  // Writes the written version, or reads into the read version.
  void SerializeStamp(Archive& ar);
  std::int32_t writtenVersion() const { return written_; }
  std::int32_t readVersion() const { return read_; }

 protected:
  std::int32_t written_;
  std::int32_t read_ = 0;
};

class ArchiveError : public std::exception {
 public:
  enum class Cause {
    kEndOfData,        // the data ended inside a value
    kBadClass,         // a class name no class of the catalogue has, or too long
    kBadSchema,        // a schema other than the class's
    kBadIndex,         // an index that refers to nothing read so far, or to the wrong kind
    kNullElement,      // a null element
    kRepeatedElement,  // an element written earlier in the file
    kWrongClass,       // an element of another class than its array's record class
    kNoMemory,         // a byte block that cannot be allocated
    kWriteFailed,
  };
  explicit ArchiveError(Cause cause) : cause_(cause) {}
  Cause cause() const { return cause_; }
  bool IsEndOfData() const { return cause_ == Cause::kEndOfData; }
  const char* what() const noexcept override;

 private:
  Cause cause_;
};

// Bytes an archive reads. Read gives fewer bytes than asked only at the end.
class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  virtual std::size_t Read(void* to, std::size_t size) = 0;
  virtual std::uint64_t Remaining() const = 0;
};

// Bytes an archive writes; Write and Flush throw ArchiveError kWriteFailed.
class ArchiveSink {
 public:
  virtual ~ArchiveSink() = default;
  virtual void Write(const void* from, std::size_t size) = 0;
  virtual void Flush() = 0;
};

// Holds its own copy of the bytes.
class MemorySource final : public ArchiveSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(void* to, std::size_t size) override;
  std::uint64_t Remaining() const override { return bytes_.size() - position_; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

class MemorySink final : public ArchiveSink {
 public:
  void Write(const void* from, std::size_t size) override;
  void Flush() override {}
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

constexpr std::size_t kArchiveBufferSize = 4096;

// An open file read through a 4096-byte buffer; the caller owns fd.
class FileSource final : public ArchiveSource {
 public:
  explicit FileSource(int fd);
  std::size_t Read(void* to, std::size_t size) override;
  std::uint64_t Remaining() const override;

 private:
  bool Fill();
  int fd_;
  std::uint64_t size_ = 0;      // the file's size when opened
  std::uint64_t consumed_ = 0;  // bytes handed out
  char buffer_[kArchiveBufferSize];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// An open file written through a 4096-byte buffer; the caller owns fd.
class FileSink final : public ArchiveSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  void Write(const void* from, std::size_t size) override;
  void Flush() override;
  // The system's error number of a write that failed, 0 before one.
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
  char buffer_[kArchiveBufferSize];
  std::size_t used_ = 0;
};

// Longest class name a class reference may carry.
constexpr std::size_t kMaxClassNameLength = 63;

class Archive {
 public:
  // Loading: classes named in the data are looked up in classes.
  Archive(ArchiveSource& source, std::span<const RuntimeClass* const> classes);
  // Storing.
  explicit Archive(ArchiveSink& sink);
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  bool IsStoring() const { return sink_ != nullptr; }
  bool IsLoading() const { return source_ != nullptr; }
  // Loading: every byte of the data has been read.
  bool AtEnd() const { return source_ != nullptr && source_->Remaining() == 0; }

  void WriteByte(std::uint8_t value);
  void WriteWord(std::uint16_t value);
  void WriteInt32(std::int32_t value);
  void WriteUInt32(std::uint32_t value);
  void WriteText(std::string_view text);  // length prefix, 8-bit characters
  void WriteBlock(std::string_view bytes);  // 32-bit length, raw bytes
  void WriteCount(std::size_t count);     // of an object array
  // A null element, an element written before, or a new one with its
  // class reference and its data.
  void WriteObject(const ArchiveObject* object);

  std::uint8_t ReadByte();
  std::uint16_t ReadWord();
  std::int32_t ReadInt32();
  std::uint32_t ReadUInt32();
  // Also takes the wide form (0xFF, 0xFFFE, length, UTF-16) and converts it
  // to the 8-bit code page.
  std::string ReadText();
  // A block longer than the data left is the end of the data.
  std::string ReadBlock();
  std::uint32_t ReadCount();
  // A new element whose class is recordClass or derives from it.
  std::unique_ptr<ArchiveObject> ReadObject(const RuntimeClass& recordClass);

  // One field, stored or loaded by the archive's direction.
  void Exchange(std::int32_t& value);
  void Exchange(std::string& text);

  void Flush();

 private:
  void Write(const void* from, std::size_t size);
  void Read(void* to, std::size_t size);
  void RequireRemaining(std::uint64_t size) const;
  std::uint32_t ReadTextLength();
  void WriteClassReference(const RuntimeClass& cls);
  const RuntimeClass& ReadNewClass();

  ArchiveSource* source_ = nullptr;
  ArchiveSink* sink_ = nullptr;
  std::span<const RuntimeClass* const> classes_;
  // One index counter for the whole archive; 0 stands for null.
  // Storing: the next index to give.
  std::uint32_t nextIndex_ = 1;
  std::map<const RuntimeClass*, std::uint32_t> storedClasses_;
  std::map<const ArchiveObject*, std::uint32_t> storedObjects_;
  // Loading: what each index stands for (nullptr for an element); the
  // next index is its size.
  std::vector<const RuntimeClass*> loaded_;
};

// An object array of records of class T, owned.
template <class T>
using ObjectArray = std::vector<std::unique_ptr<T>>;

// Stores or loads an object array whose record class is T::kClass.
// Loading empties it first and adds each element as it is read.
template <class T>
void SerializeArray(Archive& ar, ObjectArray<T>& items) {
  if (ar.IsStoring()) {
    ar.WriteCount(items.size());
    for (const std::unique_ptr<T>& item : items) ar.WriteObject(item.get());
    return;
  }
  items.clear();
  const std::uint32_t count = ar.ReadCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<ArchiveObject> object = ar.ReadObject(T::kClass);
    items.emplace_back(static_cast<T*>(object.release()));
  }
}

}  // namespace fenwold
