/*
 * Builds fault descriptions, reads them from option text and applies the effects that change a
 * reply's bytes. The factories each start from an empty fault, and the const modifiers return
 * altered copies, so calls can be chained without touching the fault they start from. Both parsers
 * go through ForNthReply, which adds the command code and the number of replies to pass by.
 * FaultedBytes does not look at those conditions, nor at swallowing or timing; its caller has to.
 */
#include "simulator/fault.h"

#include <algorithm>
#include <cctype>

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

Fault Fault::HoldUntilNextCommand() {
  Fault fault;
  fault.holdUntilNextCommand = true;
  return fault;
}

Fault Fault::Garbage(std::string bytes) { return Replace(std::move(bytes)); }

Fault Fault::Insert(std::size_t at, std::string bytes) {
  Fault fault;
  fault.insert = std::make_pair(at, std::move(bytes));
  return fault;
}

Fault Fault::GarbleDigit() {
  Fault fault;
  fault.garbleDigit = true;
  return fault;
}

Fault Fault::HighBitLast() {
  Fault fault;
  fault.highBitLast = true;
  return fault;
}

Fault Fault::HighBit(std::size_t at) {
  Fault fault;
  fault.highBitAt = at;
  return fault;
}

Fault Fault::ForReply(std::string start) const {
  Fault fault = *this;
  fault.replyStart = std::move(start);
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

// Sets the count and does not add to it: Skipping(2) followed by Skipping(1) skips one reply.
Fault Fault::Skipping(std::size_t replies) const {
  Fault fault = *this;
  fault.skip = replies;
  return fault;
}

namespace {

// The fault for "CODE" or "CODE,N": for the N-th reply to CODE from now.
std::optional<Fault> ForNthReply(std::string_view spec, const Fault& fault) {
  const auto digits = [](std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
      return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
  };
  const std::size_t comma = spec.find(',');
  const std::string_view code = spec.substr(0, comma);
  // Exactly five digits are required, so a blank or a sign anywhere in the code rejects the whole
  // text.
  if (code.size() != 5 || !digits(code)) return std::nullopt;
  std::size_t nth = 1;
  if (comma != std::string_view::npos) {
    const std::string_view count = spec.substr(comma + 1);
    // Six digits at most keep stoul within range, and "71023," fails because an empty count is not
    // digits.
    if (!digits(count) || count.size() > 6) return std::nullopt;
    nth = static_cast<std::size_t>(std::stoul(std::string(count)));
    // Zero has to be refused, as nth - 1 would wrap to a huge skip. "71023,3" skips two replies
    // and hits the third.
    if (nth == 0) return std::nullopt;
  }
  return fault.For(std::string(code)).Skipping(nth - 1);
}

}  // namespace

std::optional<Fault> ParseHeldReply(std::string_view spec) { return ForNthReply(spec, Fault::HoldUntilNextCommand()); }

std::optional<Fault> ParseGarbledReply(std::string_view spec) {
  const std::size_t at = spec.find('@');
  if (at == std::string_view::npos) return ForNthReply(spec, Fault::GarbleDigit());
  // The position is cut off first and the rest read as usual: "76033,75@11" skips 74 replies, then
  // sets the high bit of byte 11. Four digits at most keep stoul in range; whether the reply is
  // that long is checked in FaultedBytes.
  const std::string_view position = spec.substr(at + 1);
  if (position.empty() || position.size() > 4 || !std::all_of(position.begin(), position.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      }))
    return std::nullopt;
  return ForNthReply(spec.substr(0, at), Fault::HighBit(static_cast<std::size_t>(std::stoul(std::string(position)))));
}

std::string WithHighBitLast(std::string bytes) {
  std::size_t end = bytes.find('\r');
  if (end == std::string::npos) end = bytes.size();
  // Nothing precedes the CR in an empty line, so it is returned unchanged.
  if (end > 0) bytes[end - 1] = static_cast<char>(static_cast<unsigned char>(bytes[end - 1]) | 0x80);
  return bytes;
}

std::string GarbledDigit(std::string bytes) {
  constexpr std::size_t kCode = 5;
  const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  // Starts after the five code characters, so that a digit of the data is preferred and the code
  // stays readable.
  for (std::size_t i = kCode; i < bytes.size() && bytes[i] != '\r'; ++i) {
    if (isDigit(bytes[i])) {
      bytes[i] = 'Z';
      return bytes;
    }
  }
  // Reached when the data has no digit: searching backwards, "71023\r" becomes "7102Z\r". The
  // start is capped for replies shorter than a code, and bytes without a digit come back
  // unchanged.
  for (std::size_t i = std::min(kCode, bytes.size()); i > 0; --i) {
    if (isDigit(bytes[i - 1])) {
      bytes[i - 1] = 'Z';
      break;
    }
  }
  return bytes;
}

std::string FaultedBytes(const Fault& fault, std::string bytes) {
  if (fault.replaceWith) bytes = *fault.replaceWith;
  // A position past the end appends. Later steps see the changed bytes: after inserting "XY" at 2,
  // a highBitAt of 3 hits the Y.
  if (fault.insert) bytes.insert(std::min(fault.insert->first, bytes.size()), fault.insert->second);
  if (fault.garbleDigit) bytes = GarbledDigit(std::move(bytes));
  if (fault.highBitLast) bytes = WithHighBitLast(std::move(bytes));
  if (fault.highBitAt && *fault.highBitAt < bytes.size())
    bytes[*fault.highBitAt] = static_cast<char>(static_cast<unsigned char>(bytes[*fault.highBitAt]) | 0x80);
  // Added last so that the extra line neither shifts the positions above nor gets garbled itself.
  return fault.precede + bytes;
}

}  // namespace qzsim
