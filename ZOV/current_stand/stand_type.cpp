#include "stand_type.h"

namespace qzh2 {

namespace {

struct Marker {
  std::string_view marker;
  StandType type;
};

// Searched in this order: "hu2." before "pe.".
constexpr Marker kMarkers[] = {
    {"kev2.", {1, "QZKEV2"}}, {"ujo2.", {2, "REVAR2"}}, {"pgyv.", {3, "QZPGYV"}},
    {"hu2.", {5, "QZHU2"}},   {"pe.", {4, "QZPE"}},     {"qz4k.", {6, "QZ4000"}},
    {"qz5k.", {7, "QZ5000"}}, {"qz6k.", {9, "QZ6000"}}, {"qzgyk.", {8, "QZGYK"}},
};

constexpr StandType kNoMarker{4, "QZPE"};

}  // namespace

StandType StandTypeOf(std::string_view dataFilePath) {
  for (const Marker& m : kMarkers) {
    if (dataFilePath.find(m.marker) != std::string_view::npos) return m.type;
  }
  return kNoMarker;
}

}  // namespace qzh2
