/*
 * Counts the renames into a folder with an inotify watch that is set before the callback runs and
 * read after it.
 */
#include "platform/testsupport/file_replacements.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace qztest {

std::map<std::string, int> ReplacementsDuring(const std::string& folder, const std::function<void()>& fn) {
  // Without IN_NONBLOCK the read loop below would wait for ever once the queue is empty.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // Events in between keep the kernel from merging successive renames into one.
  if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE) < 0) {
    if (watch >= 0) ::close(watch);
    return {{"", -1}};
  }
  fn();
  std::map<std::string, int> replaced;
  alignas(inotify_event) char events[65536];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
    for (char* p = events; p < events + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0) ++replaced[event->name];
      // Records vary in size: len counts the bytes of the name that follows the fixed part,
      // padding included.
      p += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  return replaced;
}

}  // namespace qztest
