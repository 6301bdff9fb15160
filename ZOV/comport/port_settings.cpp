/*
 * Fills the serial settings of a port record from the data file the record names, and writes the
 * port's id back to that file. Text values come through one bounded read; numbers then go through
 * a parser that stops at the first character that is not a digit. Each key has its own default, so
 * a missing file still sets every field handled here.
 */
#include <cctype>
#include <cstdlib>
#include <string>

#include "ZOV/comport/comport.h"
#include "platform/ini.h"

namespace qzcom {

namespace {

// The text of a key, or def when the file or the key is missing.
std::string ReadSetting(const std::string& file, const char* key, const char* def, std::int32_t bufferSize) {
  std::string value(static_cast<std::size_t>(bufferSize), '\0');
  if (!GetNamedString(kSettingsSection, key, value.data(), bufferSize, file.c_str())) return def;
  // Cuts the string at the terminator, which the read must leave in the buffer; without one find
  // gives npos and resize throws.
  value.resize(value.find('\0'));
  return value;
}

std::int32_t ReadIntSetting(const std::string& file, const char* key, std::int32_t def) {
  const std::string text = ReadSetting(file, key, "", 261);
  // Only empty text takes the default: "abc" has no digits and gives 0.
  return text.empty() ? def : DecimalPrefix(text);
}

bool AlwaysAcknowledges(const std::string& deviceTag) {
  return deviceTag == "KEM" || deviceTag == "QZHO" || deviceTag == "WUK28";
}

}  // namespace

std::int32_t DecimalPrefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // The cap is one above INT32_MAX so that "-9999999999" can reach -2147483648; without the sign
    // the same digits end at 2147483647.
    if (value > INT32_MAX) value = INT32_MAX + std::int64_t{1};
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<std::int32_t>(value);
}

void ReadPortSettings(QzComPortRecord& rec) {
  const std::string& file = rec.serverDataFile;
  rec.initialBaud = ReadIntSetting(file, "ServerIniBaudrate", 9600);
  rec.operationalBaud = ReadIntSetting(file, "ServerOprBaudrate", 9600);
  rec.timeout = DecimalPrefix(ReadSetting(file, "Timeout", "1000", 20));
  rec.handshake = ReadIntSetting(file, "Handshake", 0);
  // For these tags the two acknowledge keys in the file are not read.
  if (AlwaysAcknowledges(rec.deviceTag)) {
    rec.ack = 1;
    rec.waitForAck = 1;
  } else {
    rec.ack = ReadIntSetting(file, "Ack", 1);
    rec.waitForAck = ReadIntSetting(file, "WaitForAck", 1);
  }
  rec.trafficLogOn = ReadIntSetting(file, "LogDataTraffic", 0) != 0 ? 1 : 0;
}

void WritePortId(const QzComPortRecord& rec, std::int32_t id) {
  plat::WritePrivateProfileString(kSettingsSection, "CID", std::to_string(id).c_str(), rec.serverDataFile.c_str());
}

}  // namespace qzcom
