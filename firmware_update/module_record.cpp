/*
 * Turns version texts into comparable values and keeps a module record's verdict beside its flag
 * bits in one atomic word. ParseVersion feeds CompareModuleVersions, which ranks by main number
 * first and looks at the kind when those are equal.
 */
#include "firmware_update/module_record.h"

#include <algorithm>
#include <cstring>

#include "firmware_update/text_paths.h"

namespace jorvekt {

namespace {

constexpr double kVersionTolerance = 0.000001;

// -1, 0 or 1 for two numbers equal within the tolerance.
int CompareNumbers(float a, float b) {
  const double d = static_cast<double>(a) - static_cast<double>(b);
  if (d < -kVersionTolerance || d > kVersionTolerance) return a > b ? 1 : -1;
  return 0;
}

}  // namespace

void ModuleRecord::SetVerdict(std::uint32_t verdict) {
  std::uint32_t old = state_.load();
  // A failed exchange reloads old, so flags that another thread changes meanwhile survive. State
  // 42 (boot, selected, verdict 2) with verdict 3 becomes 43.
  while (!state_.compare_exchange_weak(old, (old & ~kStateVerdictMask) | (verdict & kStateVerdictMask))) {
  }
}

void ModuleRecord::AddModuleId(std::int32_t id) {
  if (id < 0 || std::find(ids_.begin(), ids_.end(), id) != ids_.end()) return;
  ids_.push_back(id);
}

VersionValue ParseVersion(const char* text) {
  VersionValue v;
  if (text == nullptr) return v;
  v.main = static_cast<float>(VersionNumber(text));
  if (v.main < 0.00001f) return v;
  v.kind = VersionValue::kRelease;
  const char* b = std::strpbrk(text, "bB");
  if (b == nullptr) return v;
  const char* digit = std::strpbrk(b + 1, "0123456789");
  // A "b" with no digit after it leaves the value a release.
  if (digit == nullptr) return v;
  v.beta = static_cast<float>(AtofDecimal(digit));
  v.kind = VersionValue::kBeta;
  return v;
}

int CompareModuleVersions(const VersionValue& a, const VersionValue& b) {
  const int main = CompareNumbers(a.main, b.main);
  // The main number outranks the kind: a beta of 2.0 is newer than a release of 1.9.
  if (main != 0) return main;
  if (a.kind == b.kind) return a.kind == VersionValue::kBeta ? CompareNumbers(a.beta, b.beta) : 0;
  if (a.kind == VersionValue::kRelease) return 1;
  if (b.kind == VersionValue::kRelease) return -1;
  return a.kind == VersionValue::kBeta ? 1 : -1;
}

}  // namespace jorvekt
