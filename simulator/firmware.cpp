/*
 * Checks and decodes single record lines, finds a version text in their data, and keeps one state
 * per module number. RecordData accepts a line only after IsValidRecordLine, and FirmwareVersionIn
 * goes through RecordData, so a bad line adds nothing to the search. FirmwareStore makes a
 * module's state from its keys once; later calls return the same object.
 */
#include "simulator/firmware.h"

#include "platform/text.h"

namespace qzsim {

namespace {

// The bytes of a record line after its colon; nullopt when not all pairs are
// hexadecimal.
std::optional<std::string> RecordBytes(std::string_view line) {
  // Eleven characters are the colon and five bytes, the shortest record, one without data.
  if (line.size() < 11 || line[0] != ':' || (line.size() - 1) % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 1; i < line.size(); i += 2) {
    const int high = plat::HexDigitValue(line[i]);
    const int low = plat::HexDigitValue(line[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

}  // namespace

bool IsValidRecordLine(std::string_view line) {
  const std::optional<std::string> bytes = RecordBytes(line);
  if (!bytes) return false;
  const auto count = static_cast<unsigned char>((*bytes)[0]);
  // Five bytes surround the data: count, two of address, type and checksum. ":0300000056312E48"
  // has count 3 and 8 bytes, and they sum to 0x100.
  if (bytes->size() != std::size_t{count} + 5) return false;
  unsigned sum = 0;
  for (char b : *bytes) sum += static_cast<unsigned char>(b);
  return (sum & 0xFF) == 0;
}

std::string RecordData(std::string_view line) {
  if (!IsValidRecordLine(line)) return {};
  const std::string bytes = *RecordBytes(line);
  return bytes.substr(4, bytes.size() - 5);
}

std::optional<std::string> FirmwareVersionIn(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::string data = RecordData(line);
    for (std::size_t i = 0; i < data.size(); ++i) {
      if (data[i] != 'V') continue;
      // The size checks keep a 'V' near the end from reading past the data.
      const bool dot = (i + 2 < data.size() && data[i + 2] == '.') || (i + 3 < data.size() && data[i + 3] == '.');
      if (!dot) continue;
      std::size_t end = i;
      while (end < data.size() && end - i < 127 && data[end] != ' ' && data[end] != '\t' && data[end] != '\r' &&
             data[end] != '\n')
        ++end;
      return data.substr(i, end - i);
    }
  }
  return std::nullopt;
}

ModuleFirmware& FirmwareStore::Module(int unit, const KeySet& keys) {
  auto found = modules_.find(unit);
  // Keys passed for a known unit are ignored.
  if (found != modules_.end()) return found->second;
  ModuleFirmware module;
  module.banks = keys.Int("FirmwareBanks", 4);
  module.locked = keys.Int("FirmwareLocked", 0) != 0;
  module.ready = keys.Int("FirmwareReady", 1) != 0;
  module.hangAfter = keys.Int("FirmwareHangAfter", -1);
  return modules_.emplace(unit, std::move(module)).first->second;
}

const ModuleFirmware* FirmwareStore::Find(int unit) const {
  const auto found = modules_.find(unit);
  return found == modules_.end() ? nullptr : &found->second;
}

}  // namespace qzsim
