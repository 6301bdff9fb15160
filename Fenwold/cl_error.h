// The exception that carries a failure inside the module to the method
// that reports it: a fixed message, the logical microscope's error record
// (all zero unless a stand command failed), the result code, and what
// failed and why in words for the user (empty where the message says
// nothing a user could act on).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "UTILS/QZ_UTILS/qz_utils.h"

namespace fenwold {

class CLError : public std::exception {
 public:
  CLError(std::string message, std::int32_t code, std::string reason = {});
  // From the logical microscope's error record: its text is the message,
  // and the reason unless one is given.
  CLError(const ErrorRecord& record, std::int32_t code, std::string reason = {});

  const std::string& message() const { return message_; }
  const std::string& reason() const { return reason_; }
  const ErrorRecord& record() const { return record_; }
  std::int32_t code() const { return code_; }
  const char* what() const noexcept override { return message_.c_str(); }
  // Copies the message only into a buffer larger than it; false otherwise.
  bool GetErrorMessage(char* buffer, std::size_t size) const;
  // The stand answered the command with an error line of its own (it has
  // no such entry, does not know the command or could not do it), as
  // opposed to a fault of the line: a time-out, a garbled reply, a port
  // error, a busy stand.
  bool StandRefused() const;
  // The same failure with another reason (its message and record kept).
  CLError WithReason(std::string reason) const;

 private:
  std::string message_;
  std::string reason_;
  ErrorRecord record_{};
  std::int32_t code_;
};

}  // namespace fenwold
