/*
 * Maps a data file path to a stand index and device tag through one table of markers.
 */
#include "ZOV/current_stand/stand_type.h"

namespace qzh2 {

namespace {

struct Marker {
  std::string_view marker;
  StandType type;
};

// Searched in this order: "hu2." before "pe.".
constexpr Marker kMarkers[] = {
    {"kev2.", {kKev2, "QZKEV2"}},     {"ujo2.", {kRevar2, "REVAR2"}},  {"pgyv.", {kPgyv, "QZPGYV"}},
    {"hu2.", {kHu2, "QZHU2"}},        {"pe.", {kPe, "QZPE"}},          {"qz4k.", {kQz4000, "QZ4000"}},
    {"qz5k.", {kQz5000, "QZ5000"}},   {"qz6k.", {kQz6000, "QZ6000"}},  {"qzgyk.", {kQzgyk, "QZGYK"}},
};

constexpr StandType kNoMarker{kPe, "QZPE"};

}  // namespace

StandType StandTypeOf(std::string_view dataFilePath) {
  for (const Marker& m : kMarkers) {
    // The marker may stand anywhere in the path, folders included: "kev2.d/x.pe.dat" gives kKev2,
    // as its row comes first.
    if (dataFilePath.find(m.marker) != std::string_view::npos) return m.type;
  }
  return kNoMarker;
}

}  // namespace qzh2
