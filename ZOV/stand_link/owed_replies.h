// Replies still owed by reads that timed out. A device may answer after the
// read gave up; when that late reply comes after a later command of the
// same code went out, it must not pass for that command's answer.
//
// The rule every serial server follows: a read that gets no answer within
// its time-out leaves one reply of its key (the command's code) owed. While
// n replies of a key are owed, a read of that key counts the lines that
// answer it: the (n+1)-th is its answer at once; when fewer come, the last
// of them is, once one time-out has passed after the first without another
// (a reply that never comes costs that one wait, never the answer). A line
// of an owed key that arrives otherwise (dropped before a command, passed
// over by a read of another key) pays one of them. A read that took its
// answer settles its key; a key is forgotten a while after its last
// time-out (OwedKeptFor).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qzlink {

class OwedReplies {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr int kMostPerKey = 4;         // further time-outs in a row count no more
  static constexpr std::size_t kMostKeys = 16;  // beyond, the key to be forgotten soonest goes

  bool empty() const { return keys_.empty(); }
  // A read of the key got no answer within its time-out: one more reply
  // owed, the key kept that long from now (OwedKeptFor).
  void Note(std::string_view key, Clock::duration keptFor);
  // How many replies of the key are owed now (0 once it is forgotten).
  int Owed(std::string_view key);
  // One reply of the key arrived and was not taken as an answer.
  void Arrived(std::string_view key);
  // The first owed key whose reply the line is (answers(key)) has one fewer.
  template <class Answers>
  void ArrivedIf(Answers answers) {
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
      if (answers(std::string_view(it->key))) {
        Pay(it);
        return;
      }
    }
  }
  // A read of the key took its answer: nothing of it is owed any more.
  void Settle(std::string_view key);
  void Clear() { keys_.clear(); }

 private:
  struct Key {
    std::string key;
    int count = 0;
    Clock::time_point forgetAt;
  };
  std::vector<Key>::iterator Find(std::string_view key);
  void Pay(std::vector<Key>::iterator owed);

  std::vector<Key> keys_;
};

// How long an owed reply is waited for: ten time-outs, at least ten seconds.
std::chrono::milliseconds OwedKeptFor(std::int32_t timeoutMs);

}  // namespace qzlink
