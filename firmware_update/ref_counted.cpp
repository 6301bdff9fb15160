/*
 * Keeps the count of each shared object and one process-wide total, which the constructor raises
 * and the destructor lowers.
 */
#include "firmware_update/ref_counted.h"

namespace jorvekt {

namespace {
std::atomic<std::int32_t> g_liveObjects{0};
}  // namespace

RefCounted::RefCounted() { g_liveObjects.fetch_add(1, std::memory_order_relaxed); }

RefCounted::~RefCounted() { g_liveObjects.fetch_sub(1, std::memory_order_relaxed); }

void RefCounted::AddRef() const { refs_.fetch_add(1, std::memory_order_relaxed); }

void RefCounted::Release() const {
  // The acquire-release order makes the other holders' earlier writes visible before the delete.
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

std::int32_t LiveObjectCount() { return g_liveObjects.load(std::memory_order_relaxed); }

}  // namespace jorvekt
