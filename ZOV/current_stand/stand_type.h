// The stand type of the current stand server, chosen from the server data
// file's name: the index that selects per-model behaviour and the device
// tag the stand link opens with.
#pragma once

#include <cstdint>
#include <string_view>

namespace qzh2 {

struct StandType {
  std::int32_t index;
  std::string_view deviceTag;
};

// QZGYK (stand type 8) answers as unit 20 and has no lamp control.
constexpr std::int32_t kStandTypeQzgyk = 8;

// The first marker of the table that occurs in the path (case-sensitive);
// stand type 4 ("QZPE") when none does.
StandType StandTypeOf(std::string_view dataFilePath);

}  // namespace qzh2
