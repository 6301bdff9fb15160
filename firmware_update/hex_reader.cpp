/*
 * Reads Intel HEX files record by record and decides whether a record, or a whole file, is well
 * formed. OpenHexFile yields a reader whose NextHexRecord stores one trimmed line and resets the
 * decode state; the address and data getters then decode that line on first use and share the
 * result. DecodeRecord is the one parser behind the getters, IsValidHexRecordLine and both
 * whole-file checks, which stop at the first bad record.
 */
#include "firmware_update/hex_reader.h"

#include <cstdio>
#include <cstring>

#include "firmware_update/text_paths.h"

namespace jorvekt {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte at text[at, at + 2) read as two hexadecimal digits; -1 when the
// text is too short or a digit is not hexadecimal.
int HexByte(std::string_view text, std::size_t at) {
  if (at + 2 > text.size()) return -1;
  const int high = HexDigit(text[at]);
  const int low = HexDigit(text[at + 1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// A record is complete when every field could be read and the line ends
// right after the checksum.
struct DecodedRecord {
  bool complete = false;
  std::uint16_t address = 0;
  std::uint8_t type = 0;
  std::uint8_t checksum = 0;
  std::vector<std::uint8_t> data;
  // The checksum must bring the low byte of the sum of all fields to zero. For ":0300300002337A1E"
  // the other bytes add up to E2 hexadecimal, and 100 - E2 gives 1E. The outer cast matters when
  // that low byte is 0: 100 must wrap to 00.
  bool Valid() const {
    unsigned sum = data.size() + (address >> 8) + (address & 0xFF) + type;
    for (std::uint8_t b : data) sum += b;
    return complete && static_cast<std::uint8_t>(0x100 - (sum & 0xFF)) == checksum;
  }
};

DecodedRecord DecodeRecord(std::string_view line) {
  DecodedRecord r;
  if (line.empty() || line[0] != ':') return r;
  const int count = HexByte(line, 1);
  const int high = HexByte(line, 3);
  const int low = HexByte(line, 5);
  const int type = HexByte(line, 7);
  if (count < 0 || high < 0 || low < 0 || type < 0) return r;
  r.address = static_cast<std::uint16_t>(high * 256 + low);
  r.type = static_cast<std::uint8_t>(type);
  // The data begins after ":" and four two-digit fields, 1 + 4 * 2 = 9. In ":00000001FF" the count
  // is 0, so the checksum is read at 9, and 9 + 2 equals the line's 11 characters.
  std::size_t at = 9;
  for (int i = 0; i < count; ++i, at += 2) {
    const int b = HexByte(line, at);
    if (b < 0) return r;
    r.data.push_back(static_cast<std::uint8_t>(b));
  }
  const int checksum = HexByte(line, at);
  if (checksum < 0) return r;
  r.checksum = static_cast<std::uint8_t>(checksum);
  r.complete = at + 2 == line.size();
  return r;
}

bool IsLineEndOrBlank(char c) { return c == '\n' || c == '\r' || c == '\t' || c == ' '; }

}  // namespace

std::unique_ptr<HexReader> OpenHexFile(const std::string& kitPath) {
  if (kitPath.empty()) return nullptr;
  if (!IsRegularFile(kitPath)) return nullptr;
  std::FILE* file = std::fopen(FileSystemPath(kitPath).c_str(), "r");
  if (file == nullptr) return nullptr;
  return std::unique_ptr<HexReader>(new HexReader(file));
}

HexReader::~HexReader() { std::fclose(file_); }

bool HexReader::NextHexRecord() {
  char buffer[kHexLineSize];
  std::size_t length = 0;
  for (;;) {
    if (std::fgets(buffer, sizeof buffer, file_) == nullptr) {
      line_.clear();
      state_ = 0;
      cut_ = false;
      return false;
    }
    ReportProgress();
    // Taken before nextLine_ moves on. A piece without a line end leaves nextLine_ alone, so the
    // rest of a cut line keeps the same number.
    lineNumber_ = nextLine_;
    length = std::strlen(buffer);
    const bool ended = length > 0 && buffer[length - 1] == '\n';
    if (ended) ++nextLine_;
    // fgets stores at most 1023 characters and the terminator, so a full buffer without a line
    // end, before the end of the file is noticed, is taken as a line that goes on.
    cut_ = !ended && length + 1 == sizeof buffer && !std::feof(file_);
    if (buffer[0] == ':') break;
  }
  while (length > 0 && IsLineEndOrBlank(buffer[length - 1])) --length;
  line_.assign(buffer, length);
  state_ = 0;
  return true;
}

std::size_t HexReader::ReadHexFileLine(char* buffer, std::size_t size) const {
  if (buffer == nullptr || size == 0) return 0;
  const std::size_t n = std::min(line_.size(), size - 1);
  std::memcpy(buffer, line_.data(), n);
  buffer[n] = '\0';
  return n;
}

// Runs once per record: NextHexRecord sets state_ back to 0 and the first getter call settles it
// to 1 or -1. With no current line state_ stays 0, and the getters return -1 as for an invalid
// record.
void HexReader::Decode() {
  if (state_ != 0) return;
  data_.clear();
  if (line_.empty() || line_[0] != ':') return;
  DecodedRecord r = DecodeRecord(line_);
  address_ = r.address;
  type_ = r.type;
  checksum_ = r.checksum;
  // Valid() sums r.data, so it has to run before the vector is moved out.
  state_ = r.Valid() ? 1 : -1;
  data_ = std::move(r.data);
}

std::int32_t HexReader::GetHexAddress() {
  Decode();
  return state_ == 1 ? address_ : -1;
}

// On success data points into data_, which the reader owns and refills at the first decode after
// the next NextHexRecord. On failure the caller's pointer is left as it was.
std::int32_t HexReader::GetHexData(const std::uint8_t*& data) {
  Decode();
  if (state_ != 1) return -1;
  data = data_.data();
  return static_cast<std::int32_t>(data_.size());
}

void HexReader::SetHexProgress(std::function<void(int)> progress) {
  progress_ = std::move(progress);
  const long position = std::ftell(file_);
  if (std::fseek(file_, 0, SEEK_END) == 0) size_ = std::ftell(file_);
  std::fseek(file_, position, SEEK_SET);
  ReportProgress();
}

void HexReader::ReportProgress() {
  // size_ stays 0 until SetHexProgress has measured the file; the test also keeps an empty file
  // from causing a division by zero.
  if (!progress_ || size_ <= 0) return;
  const long long position = std::ftell(file_);
  const int percent = static_cast<int>(position * 100 / size_);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  progress_(percent);
}

bool IsValidHexRecordLine(std::string_view line) {
  return DecodeRecord(line).Valid();
}

bool ValidateHexFile(const std::string& kitPath) {
  const std::unique_ptr<HexReader> reader = OpenHexFile(kitPath);
  if (!reader) return false;
  bool any = false;
  while (reader->NextHexRecord()) {
    if (!IsValidHexRecordLine(reader->line())) return false;
    any = true;
  }
  return any;
}

namespace {

enum RecordType : std::uint8_t {
  kData = 0,
  kEndOfFile = 1,
  kSegmentAddress = 2,
  kSegmentStart = 3,
  kLinearAddress = 4,
  kLinearStart = 5,
};

// The data length a record type other than data must have.
std::size_t LengthOfType(std::uint8_t type) {
  switch (type) {
    case kEndOfFile: return 0;
    case kSegmentAddress:
    case kLinearAddress: return 2;
    default: return 4;
  }
}

std::string TypeText(std::uint8_t type) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(type));
  return text;
}

}  // namespace

std::optional<HexFileFault> CheckHexFileForSending(const std::string& kitPath, std::size_t maxRecordLine) {
  const std::unique_ptr<HexReader> reader = OpenHexFile(kitPath);
  if (!reader) return HexFileFault{0, "the file cannot be opened"};
  bool any = false;
  bool ended = false;
  while (reader->NextHexRecord()) {
    const std::int32_t line = reader->lineNumber();
    const std::string& text = reader->line();
    // Comes before decoding, so that an overlong line is reported as such and not as an invalid
    // record. cut() is asked as well because line() holds at most 1023 characters.
    if (reader->cut() || text.size() > maxRecordLine) {
      const std::string length =
          reader->cut() ? "more than " + std::to_string(text.size()) : std::to_string(text.size());
      return HexFileFault{line, "the record line has " + length + " characters, the stand takes " +
                                    std::to_string(maxRecordLine) + " at most"};
    }
    const DecodedRecord r = DecodeRecord(text);
    if (!r.Valid()) return HexFileFault{line, "not a valid record (digits, length or checksum)"};
    if (ended) return HexFileFault{line, "a record after the end-of-file record"};
    if (r.type > kLinearStart) return HexFileFault{line, "unknown record type " + TypeText(r.type)};
    // An end of exactly 10000 hexadecimal is still allowed: 16 bytes at FFF0 fill the segment up
    // to FFFF, while 17 bytes there are refused.
    if (r.type == kData && std::size_t{r.address} + r.data.size() > 0x10000) {
      return HexFileFault{line, "the data runs past address FFFF of its segment"};
    }
    if (r.type != kData && r.data.size() != LengthOfType(r.type)) {
      return HexFileFault{line, "record type " + TypeText(r.type) + " with " + std::to_string(r.data.size()) +
                                    " data bytes"};
    }
    ended = r.type == kEndOfFile;
    any = true;
  }
  if (!any) return HexFileFault{0, "the file holds no record line"};
  return std::nullopt;
}

}  // namespace jorvekt
