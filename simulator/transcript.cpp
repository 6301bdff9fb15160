#include "simulator/transcript.h"

#include <algorithm>

namespace qzsim {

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

long Transcript::RecordTransfer(TranscriptEntry::Direction direction, std::string_view bytes,
                                const std::function<long()>& transfer) {
  std::lock_guard<std::mutex> lock(mutex_);
  const long passed = transfer();
  if (passed > 0) AddLocked(direction, bytes.substr(0, std::min(bytes.size(), static_cast<std::size_t>(passed))));
  return passed;
}

void Transcript::AddLocked(TranscriptEntry::Direction direction, std::string_view bytes) {
  TranscriptEntry entry{
      direction, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_),
      std::string(bytes)};
  if (file_) {
    const std::string line = FormatLine(entry);
    std::fputs(line.c_str(), file_);
    std::fflush(file_);
  }
  if (keep_) entries_.push_back(std::move(entry));
}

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
  std::snprintf(head, sizeof head, "%12.6f %-5s ", static_cast<double>(entry.time.count()) / 1e6,
                entry.direction == TranscriptEntry::Direction::kFromHost ? "host>" : "dev>");
  return std::string(head) + "\"" + Escaped(entry.bytes) + "\"\n";
}

}  // namespace qzsim
