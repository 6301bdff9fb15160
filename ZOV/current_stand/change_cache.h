// The change cache of the current stand server: per polled item its last
// known value and a set-by-the-program mark, from which every
// "...GetChanges" export answers by one rule.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace qzh2 {

struct CachedItem {
  std::int32_t value = 0;
  bool setByProgram = false;
};

// The change flag of an item: with its mark set 2 (the mark is cleared and
// nothing is read); else the current value is read: equal to the cached
// one 0, different 1 (it replaces the cached value). nullopt when the read
// failed; the cache is then unchanged.
std::optional<std::int32_t> ChangeFlag(CachedItem& item, const std::function<std::optional<std::int32_t>()>& read);
// The item's change flag into *flag (when flag is not null); false, and
// *flag untouched, when the read failed.
bool PollChange(CachedItem& item, const std::function<std::optional<std::int32_t>()>& read, std::int32_t* flag);

struct ChangeCache {
  CachedItem lampIntensity;
  CachedItem focusPosition;  // absolute stand units
  CachedItem focusUpperLimit;
  CachedItem focusLowerLimit;
  CachedItem focusStep;
  CachedItem nosepiecePosition;
  CachedItem immersionMode;
  CachedItem turretType;
  CachedItem nosepiecePositions;
  CachedItem fieldDiaphragm;
  CachedItem apertureDiaphragm;
  CachedItem topLens;
  CachedItem filterBlock;
  CachedItem shutter;
  CachedItem icTurretPosition;
  CachedItem stageX;  // the mark of stageX stands for both axes
  CachedItem stageY;
};

}  // namespace qzh2
