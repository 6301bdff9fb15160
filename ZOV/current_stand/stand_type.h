// The stand type of the current stand server, chosen from the server data
// file's name: the index that selects per-model behaviour and the device
// tag the stand link opens with.
#pragma once

#include <cstdint>
#include <string_view>

namespace qzh2 {

// The stand type index, named after the stand's device tag. It selects the
// per-model behaviour of the server; the programs number their stands
// differently.
enum StandIndex : std::int32_t {
  kKev2 = 1,    // QZKEV2
  kRevar2 = 2,  // REVAR2
  kPgyv = 3,    // QZPGYV: relative focus positions count downwards
  kPe = 4,      // QZPE, also where no marker is found
  kHu2 = 5,     // QZHU2
  kQz4000 = 6,
  kQz5000 = 7,
  kQzgyk = 8,   // answers as unit 20 and has no lamp control
  kQz6000 = 9,
};

struct StandType {
  StandIndex index;
  std::string_view deviceTag;
};

// The first marker of the table that occurs in the path (case-sensitive);
// stand type 4 ("QZPE") when none does.
StandType StandTypeOf(std::string_view dataFilePath);

}  // namespace qzh2
