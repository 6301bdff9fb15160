/*
 * Cuts a byte stream at each CR and carries the unfinished tail over to the next call.
 */
#include "ZOV/current_stand/receive_split.h"

namespace qzh2 {

ReceiveSplitter::Split ReceiveSplitter::Feed(std::string_view chunk) {
  Split split;
  pending_.append(chunk);
  std::size_t start = 0;
  for (std::size_t end = pending_.find('\r'); end != std::string::npos; end = pending_.find('\r', start)) {
    const std::string_view line(pending_.data() + start, end - start);
    if (!line.empty() && line.front() == '$') {
      split.messages.emplace_back(line);
    } else {
      split.answer.append(line).push_back('\r');
    }
    start = end + 1;
  }
  pending_.erase(0, start);
  // Only the newest 1024 bytes stay: a tail of 1030 bytes loses its first 6.
  if (pending_.size() > kMaxPendingLine) pending_.erase(0, pending_.size() - kMaxPendingLine);
  return split;
}

}  // namespace qzh2
