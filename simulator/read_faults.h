// The ways one read of a test's sweep goes: its reply garbled (the last
// byte of its data with the high bit set, as a line error sets it), lost,
// or whole (for comparison), and the cases of a table of rows, one per row
// and way.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "simulator/fault.h"

namespace qzsim {

enum class ReadFault { kGarbled, kLost, kWhole };

inline constexpr ReadFault kReadFaults[] = {ReadFault::kGarbled, ReadFault::kLost, ReadFault::kWhole};

// The fault for the reply that begins with `start`; a whole reply is met
// by a fault that changes nothing, so that the test sees the read happen.
inline Fault ReadFaultFor(ReadFault fault, std::string start) {
  const Fault f = fault == ReadFault::kLost      ? Fault::Swallow()
                  : fault == ReadFault::kGarbled ? Fault::HighBitLast()
                                                 : Fault::Delay(std::chrono::milliseconds(0));
  return f.ForReply(std::move(start));
}

inline const char* ReadFaultName(ReadFault fault) {
  return fault == ReadFault::kLost ? "Lost" : fault == ReadFault::kGarbled ? "Garbled" : "Whole";
}

// Every row with every way.
template <class Row, std::size_t N>
std::vector<std::pair<const Row*, ReadFault>> ReadFaultCases(const Row (&rows)[N]) {
  std::vector<std::pair<const Row*, ReadFault>> cases;
  for (const Row& row : rows)
    for (ReadFault fault : kReadFaults) cases.emplace_back(&row, fault);
  return cases;
}

// A test name: "<stand>_<name>_<way>".
template <class Row>
std::string ReadFaultCaseName(const std::pair<const Row*, ReadFault>& c) {
  return std::string(c.first->stand) + "_" + c.first->name + "_" + ReadFaultName(c.second);
}

}  // namespace qzsim
