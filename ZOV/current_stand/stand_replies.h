// The replies of the current stand's units read whole (qzlink::WholeReply),
// as pure functions of their data: each gives the value a reply holds, or
// nullopt when the data is not what its command answers (a byte that is no
// character, a field missing or more, another echo, a number with junk, a
// code outside its table). The caller reports that as erroneous data
// (1/523 with the data); it is never a value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qzh2 {

// Texts of the coded objective settings; the slot value is the index.
inline constexpr std::array<std::string_view, 18> kMagnifications = {
    "--", "1", "1.25", "1.6", "2.5", "4", "5", "10", "16", "20", "25", "32", "40", "50", "63", "100", "150", "250"};
inline constexpr std::array<std::string_view, 5> kPhases = {"--", "PH0", "PH1", "PH2", "PH3"};
inline constexpr std::string_view kImmersionCodes = "IDC";
inline constexpr std::string_view kPrismLetters = "-HABCDEF";
inline constexpr std::string_view kConTopCodes = "01";

// Function units whose presence the unit list tells.
inline constexpr std::array<std::int32_t, 13> kListedUnits = {71, 72, 73, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85};
using UnitPresence = std::array<bool, kListedUnits.size()>;
// "70001": the stand's name, then the numbers of its units (two digits
// each): which of the listed units it names.
std::optional<UnitPresence> ParseUnitList(std::string_view data);
// A text handed on as the stand gives it (a description, a version, a
// condenser disk's filter name): printable, with at least one field.
std::optional<std::string> ParseText(std::string_view data);
// "UU004": single-digit fields, at least `entries` of them.
std::optional<std::vector<std::int32_t>> ParseStateWord(std::string_view data, std::size_t entries);
// "76028": 0 immersion ("I"), 1 dry ("D").
std::optional<std::int32_t> ParseImmersion(std::string_view data);
// A switch of unit 86: "0" off, "1" on.
std::optional<bool> ParseSwitch(std::string_view data);

// "76031": the turret type (1 or 2; another number is type 0) and the
// number of positions behind it.
struct TurretIdentity {
  std::int32_t type = 0;
  std::int32_t positions = 0;
  bool operator==(const TurretIdentity&) const = default;
};
std::optional<TurretIdentity> ParseTurretIdentity(std::string_view data);

// "76033 <turret> <position> <setting>": the echo of the three, then the
// value, as its slot holds it: settings 1 to 4 and 7 coded by their tables
// above, the others numbers.
std::optional<std::int32_t> ParseObjectiveSetting(std::string_view data, std::int32_t turret, std::int32_t position,
                                                  std::int32_t setting);
// "82032 <position> 4": the echo, then the four-bit set as 16 binary digits;
// a set outside 1 to 15 gives 1.
std::optional<std::int32_t> ParseCondenserSet(std::string_view data, std::int32_t position);
// "82039 <position>": the code -1, 0 ... 3 as -1, 1, 2, 4, 8.
std::optional<std::int32_t> ParseCondenserCode(std::string_view data);
// "82032 <position> <group>" (groups 11 to 17): the echo, then 16 numbers,
// of which the last five go to the ApertDia, ICPrism, Step, Parf and DIM
// slots.
std::optional<std::array<std::int32_t, 5>> ParseCondenserGroup(std::string_view data, std::int32_t position,
                                                               std::int32_t group);

// "78023": the filter block position, a second field, the shutter.
std::optional<std::int32_t> ParseFilterBlock(std::string_view data);
// "78026": the three shutter pairs (stand codes 0/1, 2/4, 5/6) as the
// settings 1/2, 3/4, 5/6.
struct ShutterMode {
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::int32_t third = 0;
  bool operator==(const ShutterMode&) const = default;
};
std::optional<ShutterMode> ParseShutterMode(std::string_view data);
// "78004": the state, a text, a value.
struct FluorescenceState {
  std::int32_t state = 0;
  std::string text;
  std::int32_t value = 0;
  bool operator==(const FluorescenceState&) const = default;
};
std::optional<FluorescenceState> ParseFluorescenceState(std::string_view data);

// One entry of the stand's filter-name table.
struct FilterName {
  std::string name;       // at most 3 characters
  std::int32_t type = 0;  // 1 the maker's filters of type 1, else 0
  std::string given;      // the name as the stand gave it (without its type digit)
  bool operator==(const FilterName&) const = default;
};
// "78027 <index - 1>": the last entry's number, the echo, and the name
// (1 to 3 characters) directly followed by its type digit ("0" or "1").
struct FilterEntry {
  std::int32_t entries = 0;  // the last entry's number + 1
  FilterName name;
  bool operator==(const FilterEntry&) const = default;
};
std::optional<FilterEntry> ParseFilterEntry(std::string_view data, std::int32_t index);
// "78030 <position>": the echo, the filter's entry, its name with its type
// digit: the name.
std::optional<std::string> ParseCubeFilter(std::string_view data, std::int32_t position);

// "85023": one digit.
std::optional<std::int32_t> ParseIcTurretPosition(std::string_view data);
// "85024 <position>": the echo, then the prism's letter: its type 0 ... 7.
std::optional<std::int32_t> ParsePrismType(std::string_view data, std::int32_t position);

}  // namespace qzh2
