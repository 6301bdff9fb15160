// Every byte each way, with the time it passed: what the host (the program
// on the serial port) sent and what the device answered.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qzsim {

struct TranscriptEntry {
  enum class Direction { kFromHost, kFromDevice };
  Direction direction;
  std::chrono::microseconds time;  // since the transcript began
  std::string bytes;               // one read or one write, as it passed
};

class Transcript {
 public:
  // path: a file that gets one line per entry, empty for none; keep:
  // whether the entries are also kept in memory for the accessors below.
  explicit Transcript(const std::string& path = {}, bool keep = true);
  ~Transcript();
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  bool fileOpen() const { return file_ != nullptr; }
  void Record(TranscriptEntry::Direction direction, std::string_view bytes);
  // Runs `transfer` (which gives how many of the bytes passed, or a
  // negative count) and records what passed, under the transcript's lock:
  // whoever sees the bytes on the line finds them in the transcript.
  long RecordTransfer(TranscriptEntry::Direction direction, std::string_view bytes,
                      const std::function<long()>& transfer);
  void Clear();

  std::vector<TranscriptEntry> Entries() const;
  std::string FromHost() const;    // everything the host sent, in order
  std::string FromDevice() const;  // everything the device sent, in order
  // The host's lines, without their CR (bytes after the last CR not included).
  std::vector<std::string> HostLines() const;

  // One file line: seconds, "host>" or "dev>", the bytes quoted with C escapes.
  static std::string FormatLine(const TranscriptEntry& entry);
  static std::string Escaped(std::string_view bytes);
  // A file line read back (its newline may be missing); nullopt for a line
  // FormatLine did not make.
  static std::optional<TranscriptEntry> ParseLine(std::string_view line);

 private:
  std::string Joined(TranscriptEntry::Direction direction) const;
  void AddLocked(TranscriptEntry::Direction direction, std::string_view bytes);

  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  mutable std::mutex mutex_;
  std::vector<TranscriptEntry> entries_;
  std::FILE* file_ = nullptr;
  bool keep_;
};

// A command line the host sent, with the lines the device sent after it
// (its own "$" messages apart), without their CRs.
struct TranscriptExchange {
  std::string command;
  std::vector<std::string> replies;
};

// The exchanges of a transcript, its entries fed in order.
class ExchangeSplitter {
 public:
  void Feed(const TranscriptEntry& entry);
  std::vector<TranscriptExchange> exchanges;

 private:
  std::string host_;
  std::string device_;
};

// A transcript file read as it grows (by another process, say): each Take
// gives the entries written since the last one; a line still being
// written waits for the next.
class TranscriptFileReader {
 public:
  explicit TranscriptFileReader(std::string path) : path_(std::move(path)) {}
  std::vector<TranscriptEntry> Take();

 private:
  std::string path_;
  std::size_t offset_ = 0;
};

}  // namespace qzsim
