#include "Fenwold/cl_error.h"

#include <cstring>

namespace fenwold {

CLError::CLError(std::string message, std::int32_t code, std::string reason)
    : message_(std::move(message)), reason_(std::move(reason)), code_(code) {}

CLError::CLError(const ErrorRecord& record, std::int32_t code)
    : message_(record.text, strnlen(record.text, sizeof record.text)), reason_(message_), record_(record), code_(code) {}

bool CLError::GetErrorMessage(char* buffer, std::size_t size) const {
  if (buffer == nullptr || size <= message_.size()) return false;
  std::memcpy(buffer, message_.c_str(), message_.size() + 1);
  return true;
}

}  // namespace fenwold
