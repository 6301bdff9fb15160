// The older stands' replies read whole (qzlink::WholeReply), as pure
// functions of their data: each gives the value a reply holds, or nullopt
// when the data is not what its command answers (a byte that is no
// character, a character or field missing or more, another record's key, a
// number with junk). The caller reports that as erroneous data (1/523 with
// the data); it is never a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qzolder {

// The stand's flag words: their length and the characters they hold.
struct WordShape {
  std::size_t length;
  std::string_view alphabet;
};
inline constexpr WordShape kErrorWord{9, "01"};            // "50012"
inline constexpr WordShape kStatusWord{3, "01"};           // "50013"
inline constexpr WordShape kChangeWord{6, "01"};           // "50011"
inline constexpr WordShape kUnitChangeNews{1, "01"};       // "50028"
inline constexpr WordShape kUnitChangeWord{10, "012"};     // "50027": 1 by hand, 2 by command
inline constexpr WordShape kFluorescence8Word{10, "012"};  // "50034"
inline constexpr WordShape kFocusState{8, "01"};           // "60011"
inline constexpr WordShape kNosepieceState{3, "0123456789"};  // "63011": flags, then the number of holes
inline constexpr WordShape kApertureState{4, "01"};        // "64011"

// A flag word of its shape, as it came.
std::optional<std::string> ParseWord(std::string_view data, WordShape shape);

// "50010": the nosepiece's position; 0 when the stand has none (blanks).
std::optional<std::int32_t> ParseNosepiecePosition(std::string_view data);
// "50025": the firmware version, a letter and a decimal number ("V2.4").
std::optional<double> ParseFirmwareVersion(std::string_view data);

// "50037 <key>": the record's key, then its `count` numbers.
std::optional<std::vector<std::int32_t>> ParseRecord(std::string_view data, std::string_view key, std::size_t count);
// "50037 500" / "501": the key, then one digit "0" or "1".
std::optional<std::int32_t> ParseSwitchRecord(std::string_view data, std::string_view key);

// "50041 <entry - 1>": the entry's number, a name right-aligned in three
// characters (blank-padded), its type digit ("0" or "1").
struct StandFilterName {
  std::string name;  // without its blanks
  std::int32_t type = 0;
  bool operator==(const StandFilterName&) const = default;
};
std::optional<StandFilterName> ParseStandFilterName(std::string_view data, std::int32_t entry);

}  // namespace qzolder
