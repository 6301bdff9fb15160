/*
 * Builds and splits the blank-separated values of configuration files, joins paths, fills message
 * texts and reads or writes INI entries. The free functions keep no state, and ProfileFile holds
 * just a path, so each access goes to the platform's profile functions again. Values padded into
 * columns here come apart again with Tokens, provided no part contains a blank.
 */
#include "calvestr/config_text.h"

#include <string_view>

#include "platform/ini.h"

namespace calvestr {

namespace {

// Capacity of the buffer for one value; a longer value cannot come back whole.
constexpr std::uint32_t kValueSize = 4096;
constexpr std::uint32_t kKeyListSize = 65536;

std::string_view TrimSeparators(std::string_view text, bool front, bool back) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  while (front && !text.empty() && separator(text.front())) text.remove_prefix(1);
  while (back && !text.empty() && separator(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::size_t pos = 0;
  while ((pos = text.find_first_not_of(' ', pos)) != std::string_view::npos) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    tokens.emplace_back(text.substr(pos, end - pos));
    pos = end;
  }
  return tokens;
}

std::string Token(std::string_view text, int n) {
  std::vector<std::string> tokens = Tokens(text);
  // The test for n below 1 is needed for 0, which would pass the size test and then index before
  // the first token.
  if (n < 1 || static_cast<std::size_t>(n) > tokens.size()) return std::string();
  return tokens[static_cast<std::size_t>(n - 1)];
}

std::string Blanks(int count) { return count > 0 ? std::string(static_cast<std::size_t>(count), ' ') : std::string(); }

std::string StandValue(const std::string& standKey, const std::string& standPort) {
  // "Stand=" and 12 blanks fill 18 columns, so the key starts in column 19. A key of 17 or more
  // characters gets no blank after it and would run into the port, making one token of both.
  return Blanks(12) + standKey + Blanks(17 - static_cast<int>(standKey.size())) + standPort;
}

std::string RowValue(const std::string& componentName, const std::string& serverKey, const std::string& port,
                     bool connected) {
  // With "Focus", the name, "=" and 12 blanks fill 18 columns. A port "COM1" then gets 5 blanks,
  // which puts the mode in column 45. A port of 9 or more characters would merge with the mode.
  return Blanks(17 - static_cast<int>(componentName.size())) + serverKey +
         Blanks(17 - static_cast<int>(serverKey.size())) + port + Blanks(9 - static_cast<int>(port.size())) +
         (connected ? "1" : "0");
}

std::string LensValue(const std::string& lensName) {
  // "Lens=" is one character shorter than "Stand=", hence 13 blanks; "None" and 5 blanks fill the
  // 9 columns of a port.
  return Blanks(13) + lensName + Blanks(17 - static_cast<int>(lensName.size())) + kNone + Blanks(5) + "0";
}

std::string JoinKitPath(std::string_view root, std::string_view relative) {
  // Only the separators at the joint are trimmed: "KIT\" and "/LOG" give "KIT\LOG". An empty root
  // leaves a leading backslash, so test the root first.
  return std::string(TrimSeparators(root, false, true)) + "\\" + std::string(TrimSeparators(relative, true, false));
}

std::string UsableRoot(std::string_view root) {
  if (root.empty() || root == "0" || root == kNone) return std::string();
  return std::string(root);
}

std::string FormatText(std::string_view format, std::string_view value) {
  std::string out;
  bool inserted = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const char next = format[i + 1];
      if (next == '%') {
        out += '%';
        ++i;
        continue;
      }
      // "Rate %d, 100%%" with "9600" gives "Rate 9600, 100%". A second placeholder stays as it is,
      // so a nested call can fill it with another value.
      if (!inserted && (next == 's' || next == 'd')) {
        out += value;
        inserted = true;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

std::string ProfileFile::Read(const std::string& section, const std::string& key, const std::string& def) const {
  std::string value(kValueSize, '\0');
  const std::uint32_t n =
      plat::GetPrivateProfileString(section.c_str(), key.c_str(), def.c_str(), value.data(), kValueSize, path_.c_str());
  value.resize(n);
  return value;
}

std::int32_t ProfileFile::ReadInt(const std::string& section, const std::string& key, std::int32_t def) const {
  return plat::GetPrivateProfileInt(section.c_str(), key.c_str(), def, path_.c_str());
}

std::vector<std::string> ProfileFile::Keys(const std::string& section) const {
  std::string list(kKeyListSize, '\0');
  // A null key asks for all key names, each ended by a zero. For "A" and "BC" the loop below reads
  // at positions 0 and 2 and stops at 5.
  const std::uint32_t n =
      plat::GetPrivateProfileString(section.c_str(), nullptr, "", list.data(), kKeyListSize, path_.c_str());
  std::vector<std::string> keys;
  for (std::size_t pos = 0; pos < n && list[pos] != '\0';) {
    keys.emplace_back(list.c_str() + pos);
    pos += keys.back().size() + 1;
  }
  return keys;
}

// Const because only the path is a member; the file itself does change.
bool ProfileFile::Write(const std::string& section, const std::string& key, const std::string& value) const {
  return plat::WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), path_.c_str());
}

}  // namespace calvestr
