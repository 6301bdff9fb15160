// Sanitized builds check for leaks before Qt's global objects are torn down:
// Qt's message-bus thread may be caught halfway through its teardown at
// exit, and what it holds then is not the program's leak. Elsewhere these
// do nothing.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QZ_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_LEAK_CHECK 1
#endif
#endif

#if defined(QZ_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

namespace qzui {

// Checks for leaks now (a failure ends the process with the sanitizer's exit
// code); the check at exit then no longer runs.
inline void CheckLeaksNow() {
#if defined(QZ_LEAK_CHECK)
  __lsan_do_leak_check();
#endif
}

// Declared first in main: checks for leaks once main's own objects are gone.
class LeakCheckWhenMainEnds {
 public:
  LeakCheckWhenMainEnds() = default;
  LeakCheckWhenMainEnds(const LeakCheckWhenMainEnds&) = delete;
  LeakCheckWhenMainEnds& operator=(const LeakCheckWhenMainEnds&) = delete;
  ~LeakCheckWhenMainEnds() { CheckLeaksNow(); }
};

}  // namespace qzui
