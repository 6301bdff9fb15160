// Reader of Intel HEX files: the record lines of a file one by one (lines
// that do not begin with ":" are passed over), the read position as a
// percentage, and the decoding and check of a record on request.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jorvekt {

// Lines are read with at most this many characters; a longer line is cut
// and its rest read as the next line.
inline constexpr std::size_t kHexLineSize = 1024;

class HexReader {
 public:
  ~HexReader();  // closes the file
  HexReader(const HexReader&) = delete;
  HexReader& operator=(const HexReader&) = delete;

  // The next record line; false at the end of the file.
  bool NextHexRecord();
  // The current record line without its line end (empty when none).
  const std::string& line() const { return line_; }
  // The number of the file's line where the current record begins (from 1).
  std::int32_t lineNumber() const { return lineNumber_; }
  // The current record's line was longer than the reader takes and was cut.
  bool cut() const { return cut_; }
  // Copies the current record line into buffer (at most size - 1
  // characters, terminated); the number copied.
  std::size_t ReadHexFileLine(char* buffer, std::size_t size) const;
  // The record's address, or -1 when the line is not a valid record (as
  // IsValidHexRecordLine tells: nothing may follow the checksum).
  std::int32_t GetHexAddress();
  // The data length with the data, or -1 when the line is not a valid record.
  std::int32_t GetHexData(const std::uint8_t*& data);
  // Calls progress(percent) now and whenever the percentage of the file
  // read changes.
  void SetHexProgress(std::function<void(int)> progress);

 private:
  friend std::unique_ptr<HexReader> OpenHexFile(const std::string& kitPath);
  explicit HexReader(std::FILE* file) : file_(file) {}
  void Decode();
  void ReportProgress();

  std::FILE* file_;
  std::string line_;
  std::int32_t lineNumber_ = 0;
  std::int32_t nextLine_ = 1;  // the line the next read begins in
  bool cut_ = false;
  int state_ = 0;  // 0 not decoded, 1 valid, -1 invalid
  std::uint16_t address_ = 0;
  std::uint8_t type_ = 0;
  std::uint8_t checksum_ = 0;
  std::vector<std::uint8_t> data_;
  std::function<void(int)> progress_;
  long long size_ = 0;
  int lastPercent_ = -1;
};

// Null for an empty path, anything but a regular file, or a file that
// cannot be opened for reading.
std::unique_ptr<HexReader> OpenHexFile(const std::string& kitPath);

// A record line that is complete and whose checksum is right: ":", count,
// address, type, count data bytes and checksum as hexadecimal digits and
// nothing after them.
bool IsValidHexRecordLine(std::string_view line);

// The file opens, holds at least one record line and every record line is
// valid.
bool ValidateHexFile(const std::string& kitPath);

// Why a file cannot be sent to a stand record by record; line 0 stands for
// the file as a whole.
struct HexFileFault {
  std::int32_t line = 0;
  std::string reason;
};

// Checks every record line of a file against what the sending takes: a
// valid record of at most maxRecordLine characters, a record type of the
// format (data, end of file, segment and linear addresses) with the length
// its type has, data that stays within its 64 KiB segment and nothing after
// the end-of-file record. Nullopt when the whole file can be sent.
std::optional<HexFileFault> CheckHexFileForSending(const std::string& kitPath, std::size_t maxRecordLine);

}  // namespace jorvekt
