// The older upright stand: the inverted stand (inverted_stand.h) with the
// per-unit command set always on and every change poll keeping the other
// units' flags, plus what only the upright stand has: a second nosepiece,
// a fluorescence module of four ("67...") or eight ("12...") positions
// (key PosNo of the module's global data), the transmitted-light module
// (aperture "64...", field diaphragm and top lens "65...") and the stand's
// own list of 40 filter names. The device tag is "QZHU" for a server data
// file named with "hu.", else "KEV".
#pragma once

#include <cstdint>
#include <string>

#include "ZOV/older_stands/inverted_rules/inverted_stand.h"

namespace qzkev {

using qzlink::Caller;

inline constexpr std::int32_t kStandFilterNames = 40;
inline constexpr std::size_t kStandNameLength = 3;

// The parameter text of a stand filter name: entry - 1, the name
// right-aligned in three characters, the type ("1" for 1, else "0").
std::string FilterNameParameter(std::int32_t entry, const std::string& name, std::int32_t type);

class UprightStand : public qzinv::InvertedStand {
 public:
  std::int32_t filterPositions() const { return filterPositions_; }
  bool standFilterNames() const { return standFilterNames_; }

  // ---- nosepiece
  std::int32_t SetTurretMode(std::int32_t mode, const Caller& caller);
  std::int32_t MaxHoles(const Caller& caller);

  // ---- fluorescence
  std::int32_t SetFilterBlock(std::int32_t position, const Caller& caller);
  std::int32_t FilterBlock(const Caller& caller);
  std::int32_t SetShutter(std::int32_t position, const Caller& caller);
  std::int32_t Shutter(const Caller& caller);
  std::int32_t FluoChanges(std::int32_t* filterBlock, std::int32_t* shutter, const Caller& caller);
  std::int32_t CubeNameOf(std::int32_t position, char* buffer, std::int32_t length, const Caller& caller);
  std::int32_t SetCubeName(std::int32_t position, const char* name, const Caller& caller);
  // The stand's filter names, entries 1 to 40.
  std::int32_t FilterName(std::int32_t entry, char* buffer, std::int32_t length, std::int32_t* type,
                          const Caller& caller);
  std::int32_t SetFilterName(std::int32_t entry, const char* name, std::int32_t type, const Caller& caller);

  // ---- transmitted light
  std::int32_t FieldDiaphragm(const Caller& caller);
  std::int32_t SetFieldDiaphragm(std::int32_t position, const Caller& caller);
  std::int32_t Aperture(const Caller& caller);
  std::int32_t SetAperture(std::int32_t position, const Caller& caller);
  std::int32_t TopLens(const Caller& caller);
  std::int32_t SetTopLens(std::int32_t lens, const Caller& caller);
  std::int32_t TransmittedLightChanges(std::int32_t* aperture, std::int32_t* field, std::int32_t* topLens,
                                       const Caller& caller);

 protected:
  bool PerUnitAlways() const override { return true; }
  const char* DeviceTag(const qzolder::LinkSettings& settings) const override;
  void BeforeLink(const char* component, const qzolder::LinkSettings& settings) override;
  bool SwitchReportsOn(const Caller& caller) override;
  std::int32_t AfterOpen(const Caller& caller) override;
  std::int32_t UnitPresent(std::string_view component, const Caller& caller) override;
  void ForgetStand() override;

 private:
  // The fluorescence command of the module's positions ("67" or "12" +
  // number); nullptr with error 3/17 when PosNo gave neither 4 nor 8.
  const char* FluoCode(const char* four, const char* eight, const Caller& caller) const;
  // A position query whose empty reply data gives -1.
  std::int32_t Position(std::string_view code, const Caller& caller);
  // The name of a stand filter-name entry; nullopt when it could not be read.
  std::optional<std::string> StandName(std::int32_t entry, std::int32_t* type, const Caller& caller);

  std::int32_t filterPositions_ = 0;
  bool standFilterNames_ = false;
};

}  // namespace qzkev
