// Stand type codes from the configured stand name, as each program
// classifies it: the first pattern of the program's table that occurs in the
// name decides. Shared by the control program and the setup wizard, whose
// tables differ in order and entries.
#pragma once

#include <functional>
#include <span>
#include <string>

namespace qzsetup {

// The stand type codes of the programs, named after the stand names of the
// tables below. Unscoped with a fixed type, so that the programs' `int
// standType` members compare with and take the names as they are.
enum StandCode : int {
  kStandNone = 0,
  kStandKev = 1,
  kStandKem = 2,
  kStandOska = 3,
  kStandSka = 4,
  kStandZeb = 5,
  kStandNewerOska = 6,  // an OSKA stand with a newer firmware
  kStandHu = 11,
  kStandPe = 20,
  kStandPej = 21,
  kStandGy = 90,
  kStandGyv = 91,
  kStandKev2 = 102,
  kStandHu2 = 112,
  kStandUjo2 = 302,  // the inverted research stand
  kStandXjSeries = 500,
};

struct StandNamePattern {
  const char* part;
  int code;
};

// The control program's table. A longer name comes before the shorter one it
// contains ("KEV2" before "KEV", "OSKA" before "SKA", "HU2" before "HU",
// "PEJ" before "PE", "GYV" before "GY").
inline constexpr StandNamePattern kPelvoranStandNames[] = {
    {"KEV2", kStandKev2}, {"KEV", kStandKev}, {"KEM", kStandKem},  {"OSKA", kStandOska}, {"SKA", kStandSka},
    {"ZEB", kStandZeb},   {"HU2", kStandHu2}, {"HU", kStandHu},    {"PEJ", kStandPej},   {"PE", kStandPe},
    {"GYV", kStandGyv},   {"GY", kStandGy},   {"UJO2", kStandUjo2}};

// The setup wizard's table: "HU2" and "HU" come after "UJO2", and only the
// wizard knows "XJ-SERIES" and "JO" (a KEM stand).
inline constexpr StandNamePattern kSundrellStandNames[] = {
    {"KEV2", kStandKev2}, {"KEV", kStandKev}, {"KEM", kStandKem}, {"OSKA", kStandOska}, {"SKA", kStandSka},
    {"ZEB", kStandZeb},   {"PEJ", kStandPej}, {"PE", kStandPe},   {"GYV", kStandGyv},   {"GY", kStandGy},
    {"UJO2", kStandUjo2}, {"HU2", kStandHu2}, {"HU", kStandHu},   {"XJ-SERIES", kStandXjSeries},
    {"JO", kStandKem}};

// The code of the first pattern whose part occurs in the name, kStandNone
// when none does. A match of kStandOska asks firmware() for the stand's
// firmware version and gives kStandNewerOska when the version contains
// "2.4", "2.5", "2.6", "2.7" or "3.".
int ClassifyStandName(const std::string& standName, std::span<const StandNamePattern> patterns,
                      const std::function<std::string()>& firmware);

}  // namespace qzsetup
