// A program's start-up as the serial servers' stand links see it: while one
// runs (from BeginStartUp to its EndStartUp; they nest, in every thread of
// the process), a link may answer a question asked of its stand again with
// the answer the stand gave, as long as nothing sent since could have
// changed it (ZOV/stand_link/answer_memo.h). Each start-up has a number of
// its own, so nothing kept in one is taken for the next.
#pragma once

#include <cstdint>

namespace qzu {

void BeginStartUp();
// Ends the innermost start-up; without one it does nothing.
void EndStartUp();
// The number of the start-up under way, 0 while none runs.
std::uint64_t StartUpUnderWay();

// Begins a start-up for its own life.
class StartUpScope {
 public:
  StartUpScope() { BeginStartUp(); }
  ~StartUpScope() { EndStartUp(); }
  StartUpScope(const StartUpScope&) = delete;
  StartUpScope& operator=(const StartUpScope&) = delete;
};

}  // namespace qzu
