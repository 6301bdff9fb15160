#include "simulator/fault.h"

namespace qzsim {

Fault Fault::Replace(std::string bytes) {
  Fault fault;
  fault.replaceWith = std::move(bytes);
  return fault;
}

Fault Fault::Swallow() {
  Fault fault;
  fault.swallow = true;
  return fault;
}

Fault Fault::Delay(std::chrono::milliseconds by) {
  Fault fault;
  fault.delay = by;
  return fault;
}

Fault Fault::Precede(std::string line) {
  Fault fault;
  fault.precede = std::move(line);
  return fault;
}

Fault Fault::Split(std::size_t at, std::chrono::milliseconds gap) {
  Fault fault;
  fault.splitAt = at;
  fault.gap = gap;
  return fault;
}

Fault Fault::Merge() {
  Fault fault;
  fault.mergeWithNext = true;
  return fault;
}

Fault Fault::Garbage(std::string bytes) { return Replace(std::move(bytes)); }

Fault Fault::Insert(std::size_t at, std::string bytes) {
  Fault fault;
  fault.insert = std::make_pair(at, std::move(bytes));
  return fault;
}

Fault Fault::For(std::string commandCode) const {
  Fault fault = *this;
  fault.code = std::move(commandCode);
  return fault;
}

Fault Fault::OnEvent() const {
  Fault fault = *this;
  fault.event = true;
  return fault;
}

}  // namespace qzsim
