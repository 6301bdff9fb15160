// How the reader thread splits what it receives: whole lines only. A line
// that begins with "$" is a stand message; every other line belongs to the
// chunk's answer (its lines with their CRs, in order). Bytes after the last
// CR of a chunk are kept and put in front of the next chunk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qzh2 {

// A line without its CR longer than this is noise: its start is dropped.
constexpr std::size_t kMaxPendingLine = 1024;

class ReceiveSplitter {
 public:
  struct Split {
    std::string answer;                 // the answer lines of the chunk, each with its CR; may be empty
    std::vector<std::string> messages;  // the "$" lines, without their CR
  };

  // Splits one chunk received, with the kept bytes of the previous ones.
  Split Feed(std::string_view chunk);
  // Forgets the kept bytes (the line was set up anew).
  void Reset() { pending_.clear(); }
  const std::string& pending() const { return pending_; }

 private:
  std::string pending_;
};

}  // namespace qzh2
