/*
 * One mutex guards the queue and its byte count, so held_ stays the sum of the queued sizes; Put
 * signals the condition variable Take waits on.
 */
#include "ZOV/current_stand/answer_ring.h"

namespace qzh2 {

void AnswerRing::Put(std::string answer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // With capacity 10 and answers of 5 and 3 bytes held, a 4-byte answer drops the 5. One larger
    // than the capacity empties the queue and is still stored.
    while (!answers_.empty() && held_ + answer.size() > capacity_) {
      held_ -= answers_.front().size();
      answers_.pop_front();
    }
    held_ += answer.size();
    answers_.push_back(std::move(answer));
  }
  arrived_.notify_all();
}

bool AnswerRing::Take(std::string* answer, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A wait that cannot last still parks the thread: none when there is no time.
  if (answers_.empty() && (timeout <= std::chrono::milliseconds(0) ||
                           !arrived_.wait_for(lock, timeout, [this] { return !answers_.empty(); }))) {
    return false;
  }
  // Must come before the move, which leaves the string's size unspecified.
  held_ -= answers_.front().size();
  *answer = std::move(answers_.front());
  answers_.pop_front();
  return true;
}

void AnswerRing::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.clear();
  held_ = 0;
}

bool AnswerRing::Empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return answers_.empty();
}

std::size_t AnswerRing::BytesHeld() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

}  // namespace qzh2
