// The program's exception: a message and a code, and for a message box a
// longer text when the message alone would not say enough. Failures inside
// the view's creation and the list's operations travel as CLError and are
// caught at the end of the command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fenwoldui {

class CLError {
 public:
  CLError(std::string message, std::int32_t code, std::string boxText = {})
      : message_(std::move(message)), boxText_(std::move(boxText)), code_(code) {}
  const std::string& message() const { return message_; }
  const std::string& boxText() const { return boxText_.empty() ? message_ : boxText_; }
  std::int32_t code() const { return code_; }
  // Copies the text when the buffer is longer than it; false otherwise.
  bool GetErrorMessage(char* buffer, std::size_t size) const {
    if (buffer == nullptr || size <= message_.size()) return false;
    std::memcpy(buffer, message_.c_str(), message_.size() + 1);
    return true;
  }

 private:
  std::string message_;
  std::string boxText_;
  std::int32_t code_;
};

}  // namespace fenwoldui
