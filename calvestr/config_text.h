// Texts of the configuration files as the editor reads and writes them:
// blank-separated tokens, the fixed-column values of the logical
// configuration, kit paths below the root, and INI access by kit path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace calvestr {

inline constexpr const char* kNone = "None";

// The tokens of a value; runs of blanks separate them (tabs do not).
std::vector<std::string> Tokens(std::string_view text);
// Token n (from 1); empty when missing.
std::string Token(std::string_view text, int n);

// `count` blanks; none for a count of 0 or less.
std::string Blanks(int count);

// [MicStand] Stand: the stand key from column 19, the port 17 columns on.
std::string StandValue(const std::string& standKey, const std::string& standPort);
// [Configuration] <component>: server key, port and mode in the columns
// 19, 36 and 45 of the line (for names shorter than 17 characters).
std::string RowValue(const std::string& componentName, const std::string& serverKey, const std::string& port,
                     bool connected);
// [Configuration] Lens: the lens entry's name, "None" and mode 0.
std::string LensValue(const std::string& lensName);

// A kit path below the root: the two parts joined by exactly one backslash.
std::string JoinKitPath(std::string_view root, std::string_view relative);
// A root as the utility library hands it out, "" when it names none ("0",
// "None" or empty).
std::string UsableRoot(std::string_view root);

// Formats a string-table text with one inserted value: the first "%s" or
// "%d" is replaced, "%%" gives "%". The text is never used as a printf
// format, so a language module cannot inject conversions.
std::string FormatText(std::string_view format, std::string_view value);

// One INI file by kit path, through the platform's profile functions.
class ProfileFile {
 public:
  explicit ProfileFile(std::string kitPath = {}) : path_(std::move(kitPath)) {}
  const std::string& path() const { return path_; }
  bool empty() const { return path_.empty(); }

  std::string Read(const std::string& section, const std::string& key, const std::string& def = {}) const;
  std::int32_t ReadInt(const std::string& section, const std::string& key, std::int32_t def) const;
  // The keys of a section in file order.
  std::vector<std::string> Keys(const std::string& section) const;
  bool Write(const std::string& section, const std::string& key, const std::string& value) const;

 private:
  std::string path_;
};

}  // namespace calvestr
