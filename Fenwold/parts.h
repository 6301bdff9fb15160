// The parts of a stored object as a saved-state file holds them: each a
// part tag (CClassId: version stamp and the upper-case class id text of
// the part's class), then the part's data.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "Fenwold/archive.h"
#include "Fenwold/fenwold.h"

namespace fenwold {

class CClassId final : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;
  CClassId() = default;
  explicit CClassId(std::string text) : classText(std::move(text)) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override;

  std::string classText;
};

// The tag text of a part class: its class id in upper case.
std::string PartTag(const CLSID& partClass);
// "{" at 0, "-" at 9, 14, 19 and 24, "}" at 37; shorter texts fail.
bool HasClassIdShape(std::string_view text);

// Every class an archive of this module creates by name while reading.
std::span<const RuntimeClass* const> ArchiveClasses();

}  // namespace fenwold
