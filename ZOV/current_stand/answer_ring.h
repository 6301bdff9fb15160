// Answers the reader thread received and the stand link has not taken yet,
// oldest first. Bounded: when an answer would pass the capacity, the oldest
// answers are dropped. Thread-safe: the reader thread puts, the link takes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace qzh2 {

constexpr std::size_t kAnswerRingCapacity = 64 * 1024;

class AnswerRing {
 public:
  explicit AnswerRing(std::size_t capacity = kAnswerRingCapacity) : capacity_(capacity) {}

  void Put(std::string answer);
  // Takes the oldest answer, waiting up to the time-out for one; false when
  // none came. A time-out of 0 or less never waits.
  bool Take(std::string* answer, std::chrono::milliseconds timeout);
  void Clear();
  bool Empty() const;
  std::size_t BytesHeld() const;

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::string> answers_;
  std::size_t held_ = 0;
};

}  // namespace qzh2
