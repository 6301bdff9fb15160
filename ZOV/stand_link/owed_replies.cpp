/*
 * Holds the owed counts in a short vector that is searched by key. Note adds or raises an entry,
 * and Pay lowers it and erases it at zero. Expiry is looked at only in Owed, so an outdated entry
 * can stay in the list until then.
 */
#include "ZOV/stand_link/owed_replies.h"

#include <algorithm>

namespace qzlink {

namespace {

constexpr std::int32_t kKeptTimeouts = 10;
constexpr std::chrono::milliseconds kKeptAtLeast(10000);

}  // namespace

std::chrono::milliseconds OwedKeptFor(std::int32_t timeoutMs) {
  // Widened to 64 bits before multiplying, so a large time-out cannot overflow. 500 ms gives 10000
  // ms, 3000 ms gives 30000 ms, and a negative time-out counts as 0.
  return std::max(kKeptAtLeast, std::chrono::milliseconds(std::int64_t{std::max(timeoutMs, 0)} * kKeptTimeouts));
}

std::vector<OwedReplies::Key>::iterator OwedReplies::Find(std::string_view key) {
  return std::find_if(keys_.begin(), keys_.end(), [key](const Key& owed) { return owed.key == key; });
}

void OwedReplies::Note(std::string_view key, Clock::duration keptFor) {
  auto owed = Find(key);
  if (owed == keys_.end()) {
    if (keys_.size() == kMostKeys) {
      keys_.erase(std::min_element(keys_.begin(), keys_.end(),
                                   [](const Key& a, const Key& b) { return a.forgetAt < b.forgetAt; }));
    }
    keys_.push_back(Key{std::string(key), 0, {}});
    // push_back may move the entries, so the iterator is taken anew.
    owed = keys_.end() - 1;
  }
  owed->count = std::min(owed->count + 1, kMostPerKey);
  owed->forgetAt = Clock::now() + keptFor;
}

int OwedReplies::Owed(std::string_view key) {
  const auto owed = Find(key);
  if (owed == keys_.end()) return 0;
  if (Clock::now() >= owed->forgetAt) {
    keys_.erase(owed);
    return 0;
  }
  return owed->count;
}

void OwedReplies::Pay(std::vector<Key>::iterator owed) {
  // Erasing invalidates the iterator, so callers must not use it after this call.
  if (--owed->count <= 0) keys_.erase(owed);
}

void OwedReplies::Arrived(std::string_view key) {
  const auto owed = Find(key);
  if (owed != keys_.end()) Pay(owed);
}

void OwedReplies::Settle(std::string_view key) {
  const auto owed = Find(key);
  if (owed != keys_.end()) keys_.erase(owed);
}

}  // namespace qzlink
