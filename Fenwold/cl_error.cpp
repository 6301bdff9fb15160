/*
 * Builds the module's exception from a plain message or from an error record, and tells a refusal
 * by the stand from a fault of the line.
 */
#include "Fenwold/cl_error.h"

#include <cstring>

#include "UTILS/QZ_UTILS/error_catalogue.h"

namespace fenwold {

CLError::CLError(std::string message, std::int32_t code, std::string reason)
    : message_(std::move(message)), reason_(std::move(reason)), code_(code) {}

// strnlen stays inside record.text even without a closing zero. message_ is declared before
// reason_, so it is already set when an empty reason falls back to it.
CLError::CLError(const ErrorRecord& record, std::int32_t code, std::string reason)
    : message_(record.text, strnlen(record.text, sizeof record.text)),
      reason_(reason.empty() ? message_ : std::move(reason)),
      record_(record),
      code_(code) {}

bool CLError::GetErrorMessage(char* buffer, std::size_t size) const {
  // The closing zero needs room too: a message of 6 characters takes a buffer of at least 7.
  if (buffer == nullptr || size <= message_.size()) return false;
  std::memcpy(buffer, message_.c_str(), message_.size() + 1);
  return true;
}

bool CLError::StandRefused() const {
  if (record_.errClass == qz::kClassStand) return true;
  if (record_.errClass != qz::kClassPort) return false;
  // The port class covers refusals and line faults alike, so the number decides, and one not
  // listed counts as a line fault.
  switch (record_.number) {
    case qz::kErrUnknownId:
    case qz::kErrNoFunctionUnit:
    case qz::kErrUnknownCommand:
    case qz::kErrIllegalParameters:
    case qz::kErrExecution:
      return true;
    default:
      return false;
  }
}

CLError CLError::WithReason(std::string reason) const {
  CLError copy = *this;
  copy.reason_ = std::move(reason);
  return copy;
}

}  // namespace fenwold
