/*
 * Passes each message to one process-wide hook, kept with its context under a mutex so that the
 * two are always swapped and read as a pair.
 */
#include "platform/message_hook.h"

#include <cstdio>
#include <mutex>

namespace plat {

namespace {

void WriteToStandardError(void*, const char* caption, const char* text) {
  std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
  std::fflush(stderr);
}

struct Installed {
  std::mutex mutex;
  MessageHook hook = WriteToStandardError;
  void* context = nullptr;
};

Installed& Current() {
  // Built on first use, so messages work even during static initialisation.
  static Installed installed;
  return installed;
}

}  // namespace

void SetMessageHook(MessageHook hook, void* context) {
  Installed& current = Current();
  std::lock_guard<std::mutex> lock(current.mutex);
  current.hook = hook != nullptr ? hook : WriteToStandardError;
  current.context = hook != nullptr ? context : nullptr;
}

void ShowMessage(const char* caption, const char* text) {
  Installed& current = Current();
  MessageHook hook = nullptr;
  void* context = nullptr;
  {
    std::lock_guard<std::mutex> lock(current.mutex);
    hook = current.hook;
    context = current.context;
  }
  // Called after the lock is released, so a hook may itself call ShowMessage or SetMessageHook
  // without deadlock.
  hook(context, caption, text);
}

}  // namespace plat
