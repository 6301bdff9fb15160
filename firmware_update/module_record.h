// Module records shared by the firmware package and the stand's module set,
// and the comparison of version texts.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware_update/ref_counted.h"

namespace jorvekt {

// Verdict in the low three bits of a record's state.
enum Verdict : std::uint32_t {
  kVerdictUnknown = 0,
  kVerdictPackageNewer = 1,
  kVerdictStandNewer = 2,
  kVerdictSame = 3,
};

inline constexpr std::uint32_t kStateVerdictMask = 7;
inline constexpr std::uint32_t kStateSelected = 8;
inline constexpr std::uint32_t kStateHandled = 16;
inline constexpr std::uint32_t kStateBoot = 32;

class ModuleRecord : public RefCounted {
 public:
  explicit ModuleRecord(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  std::int32_t id() const { return id_; }
  void set_id(std::int32_t id) { id_ = id; }
  const std::string& version() const { return version_; }
  void set_version(std::string version) { version_ = std::move(version); }
  const std::vector<std::int32_t>& ids() const { return ids_; }

  std::uint32_t state() const { return state_.load(); }
  std::uint32_t verdict() const { return state() & kStateVerdictMask; }
  bool IsSelected() const { return (state() & kStateSelected) != 0; }
  bool IsHandled() const { return (state() & kStateHandled) != 0; }
  bool IsBoot() const { return (state() & kStateBoot) != 0; }
  void SetBits(std::uint32_t bits) { state_.fetch_or(bits); }
  void ClearBits(std::uint32_t bits) { state_.fetch_and(~bits); }
  void SetVerdict(std::uint32_t verdict);

  void Select() { SetBits(kStateSelected); }
  void Unselect() { ClearBits(kStateSelected); }
  void SetHandled() { SetBits(kStateHandled); }
  void ClearHandled() { ClearBits(kStateHandled); }

  // Negative ids and ids already listed are ignored.
  void AddModuleId(std::int32_t id);

 private:
  std::string name_;
  std::int32_t id_ = -1;
  std::string version_;
  std::atomic<std::uint32_t> state_{0};
  std::vector<std::int32_t> ids_;
};

struct VersionValue {
  enum Kind { kRelease = 0, kBeta = 1, kNone = 2 };
  Kind kind = kNone;
  float main = 0.0f;
  float beta = 0.0f;
};

// "V<number>" with an optional "b<number>" for a beta; anything without a
// leading V (or with a number of 0) counts as no version.
VersionValue ParseVersion(const char* text);

// 1 when a is newer, 0 when equal, -1 when b is newer. A release is newer
// than a beta of the same number, a beta newer than no version.
int CompareModuleVersions(const VersionValue& a, const VersionValue& b);

}  // namespace jorvekt
