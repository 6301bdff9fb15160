#include "UTILS/QZ_UTILS/start_up.h"

#include <mutex>

namespace qzu {

namespace {

std::mutex g_mutex;
int g_depth = 0;
std::uint64_t g_last = 0;     // the number the last start-up got
std::uint64_t g_current = 0;  // 0 while none runs

}  // namespace

void BeginStartUp() {
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (g_depth++ == 0) g_current = ++g_last;
}

void EndStartUp() {
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (g_depth == 0) return;
  if (--g_depth == 0) g_current = 0;
}

std::uint64_t StartUpUnderWay() {
  const std::lock_guard<std::mutex> lock(g_mutex);
  return g_current;
}

}  // namespace qzu
