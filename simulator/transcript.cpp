/*
 * Records the bytes passing between host and device, stamped with the time since the transcript
 * began, in memory, in a text file or both. One mutex covers the clock reading, the file write and
 * the list, so entries stand in the order they were recorded. FormatLine and ParseLine are a pair:
 * the reader accepts just the markers, padding and escapes that the writer makes, so a change to
 * one needs the same change in the other. TranscriptFileReader follows such a file as it grows,
 * and ExchangeSplitter groups entries into commands with their replies.
 */
#include "simulator/transcript.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/text.h"

namespace qzsim {

// An existing file is emptied. If opening fails, file_ stays null and recording goes on in memory;
// fileOpen() is how a caller finds out.
Transcript::Transcript(const std::string& path, bool keep) : keep_(keep) {
  if (!path.empty()) file_ = std::fopen(path.c_str(), "w");
}

Transcript::~Transcript() {
  if (file_) std::fclose(file_);
}

void Transcript::Record(TranscriptEntry::Direction direction, std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  AddLocked(direction, bytes);
}

// The mutex is not recursive, so `transfer` must not call back into this transcript or it would
// deadlock. With 10 bytes offered and 4 passed, the first 4 are recorded; a zero or negative count
// records nothing and is handed back unchanged.
long Transcript::RecordTransfer(TranscriptEntry::Direction direction, std::string_view bytes,
                                const std::function<long()>& transfer) {
  std::lock_guard<std::mutex> lock(mutex_);
  const long passed = transfer();
  if (passed > 0) AddLocked(direction, bytes.substr(0, std::min(bytes.size(), static_cast<std::size_t>(passed))));
  return passed;
}

// The caller must hold mutex_.
void Transcript::AddLocked(TranscriptEntry::Direction direction, std::string_view bytes) {
  TranscriptEntry entry{
      direction, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_),
      std::string(bytes)};
  if (file_) {
    const std::string line = FormatLine(entry);
    std::fputs(line.c_str(), file_);
    // Flushed per entry so that another process reading the file sees the line at once, not when
    // the buffer fills.
    std::fflush(file_);
  }
  if (keep_) entries_.push_back(std::move(entry));
}

// Empties the memory list only; the file keeps its lines and times still count from the first
// start.
void Transcript::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

std::vector<TranscriptEntry> Transcript::Entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

std::string Transcript::Joined(TranscriptEntry::Direction direction) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string joined;
  for (const TranscriptEntry& entry : entries_) {
    if (entry.direction == direction) joined += entry.bytes;
  }
  return joined;
}

std::string Transcript::FromHost() const { return Joined(TranscriptEntry::Direction::kFromHost); }

std::string Transcript::FromDevice() const { return Joined(TranscriptEntry::Direction::kFromDevice); }

// Works on the joined bytes, so a line split over two reads, "710" and "23\r", comes out as
// "71023". Two CRs in a row give an empty line.
std::vector<std::string> Transcript::HostLines() const {
  const std::string bytes = FromHost();
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t cr; (cr = bytes.find('\r', at)) != std::string::npos; at = cr + 1) {
    lines.push_back(bytes.substr(at, cr - at));
  }
  return lines;
}

std::string Transcript::Escaped(std::string_view bytes) {
  std::string text;
  // Unsigned, because a negative char would be widened with leading ones and print more than two
  // hex digits.
  for (unsigned char c : bytes) {
    switch (c) {
      case '\r':
        text += "\\r";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\t':
        text += "\\t";
        break;
      case '"':
        text += "\\\"";
        break;
      case '\\':
        text += "\\\\";
        break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          text += hex;
        } else {
          text += static_cast<char>(c);
        }
    }
  }
  return text;
}

std::string Transcript::FormatLine(const TranscriptEntry& entry) {
  char head[48];
  // ParseLine compares the padded marker exactly: "dev>" is filled to five characters and followed
  // by one more blank.
  std::snprintf(head, sizeof head, "%12.6f %-5s ", static_cast<double>(entry.time.count()) / 1e6,
                entry.direction == TranscriptEntry::Direction::kFromHost ? "host>" : "dev>");
  return std::string(head) + "\"" + Escaped(entry.bytes) + "\"\n";
}

namespace {

// The bytes of an escaped text (Escaped), up to its closing quote; nullopt
// when it has none or holds an escape Escaped does not make.
std::optional<std::string> Unescaped(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Quotes inside the data are escaped, so a bare one is the closing quote and must be the last
    // character.
    if (c == '"') return i + 1 == text.size() ? std::optional<std::string>(bytes) : std::nullopt;
    if (c != '\\') {
      bytes += c;
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case 'r':
        bytes += '\r';
        break;
      case 'n':
        bytes += '\n';
        break;
      case 't':
        bytes += '\t';
        break;
      case '"':
      case '\\':
        bytes += text[i];
        break;
      case 'x': {
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = plat::HexDigitValue(text[i + 1]);
        const int low = plat::HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<TranscriptEntry> Transcript::ParseLine(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  const std::size_t quote = line.find('"');
  if (quote == std::string_view::npos) return std::nullopt;
  const std::string head(line.substr(0, quote));
  char* end = nullptr;
  const double seconds = std::strtod(head.c_str(), &end);
  if (end == head.c_str()) return std::nullopt;
  const std::string_view direction = std::string_view(head).substr(static_cast<std::size_t>(end - head.c_str()));
  TranscriptEntry entry{};
  if (direction == " host> ") {
    entry.direction = TranscriptEntry::Direction::kFromHost;
  } else if (direction == " dev>  ") {
    entry.direction = TranscriptEntry::Direction::kFromDevice;
  } else {
    return std::nullopt;
  }
  std::optional<std::string> bytes = Unescaped(line.substr(quote + 1));
  if (!bytes) return std::nullopt;
  // Adding a half rounds to the nearest microsecond; a product just below 1234567 would otherwise
  // be cut to 1234566.
  entry.time = std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1e6 + 0.5));
  entry.bytes = std::move(*bytes);
  return entry;
}

std::vector<TranscriptEntry> TranscriptFileReader::Take() {
  std::vector<TranscriptEntry> entries;
  // Binary mode keeps the offset a true byte count, with no newline translation.
  std::ifstream in(path_, std::ios::binary);
  if (!in) return entries;
  in.seekg(static_cast<std::streamoff>(offset_));
  // getline reaches the end of the file when the last line lacks its newline. The loop then stops
  // without moving offset_, so the next Take reads that line again from its start.
  for (std::string line; std::getline(in, line) && !in.eof();) {
    offset_ += line.size() + 1;
    // A line that does not parse is skipped for good, since the offset has already passed it.
    if (std::optional<TranscriptEntry> entry = Transcript::ParseLine(line)) entries.push_back(std::move(*entry));
  }
  return entries;
}

// Each direction has its own buffer because an entry may end in the middle of a line. Device lines
// go to the latest completed command, so a late reply is counted to the command after it; those
// before any command, empty ones and "$" messages are dropped.
void ExchangeSplitter::Feed(const TranscriptEntry& entry) {
  const bool fromHost = entry.direction == TranscriptEntry::Direction::kFromHost;
  std::string& pending = fromHost ? host_ : device_;
  pending += entry.bytes;
  for (std::size_t cr; (cr = pending.find('\r')) != std::string::npos; pending.erase(0, cr + 1)) {
    std::string line = pending.substr(0, cr);
    if (fromHost) {
      exchanges.push_back({std::move(line), {}});
    } else if (!line.empty() && line[0] != '$' && !exchanges.empty()) {
      exchanges.back().replies.push_back(std::move(line));
    }
  }
}

}  // namespace qzsim
