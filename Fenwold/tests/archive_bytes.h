// Hand-assembled archive bytes for the golden tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace archive_bytes {

inline std::string Byte(std::uint8_t b) { return std::string(1, static_cast<char>(b)); }
inline std::string Word(std::uint16_t w) { return Byte(w & 0xFF) + Byte(w >> 8); }
inline std::string Dword(std::uint32_t d) { return Word(d & 0xFFFF) + Word(d >> 16); }
// A text of at most 254 characters: one length byte.
inline std::string ShortText(std::string_view s) { return Byte(static_cast<std::uint8_t>(s.size())) + std::string(s); }
// The class reference of a class met for the first time.
inline std::string NewClass(std::string_view name, std::uint16_t schema = 1) {
  return Word(0xFFFF) + Word(schema) + Word(static_cast<std::uint16_t>(name.size())) + std::string(name);
}
inline std::string OldClass(std::uint16_t index) { return Word(static_cast<std::uint16_t>(0x8000 | index)); }

}  // namespace archive_bytes
