// Intel HEX records and files for the tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace jorvekt::test {

// A record line with the right checksum.
inline std::string HexRecord(std::uint16_t address, std::uint8_t type, const std::string& data) {
  char text[16];
  std::string line = ":";
  unsigned sum = data.size() + (address >> 8) + (address & 0xFF) + type;
  std::snprintf(text, sizeof text, "%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
  line += text;
  for (unsigned char b : data) {
    std::snprintf(text, sizeof text, "%02X", b);
    line += text;
    sum += b;
  }
  std::snprintf(text, sizeof text, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + text;
}

inline const std::string kEndRecord = ":00000001FF";

// Data records of the given texts, then the end record, one per line.
inline std::string HexFile(const std::vector<std::string>& data) {
  std::string text;
  std::uint16_t address = 0;
  for (const std::string& d : data) {
    text += HexRecord(address, 0, d) + "\r\n";
    address = static_cast<std::uint16_t>(address + d.size());
  }
  return text + kEndRecord + "\r\n";
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace jorvekt::test
