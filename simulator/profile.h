// Device profiles: one INI file per stand or unit in simulator/profiles.
//
//   [Stand]             the device on the port
//   Dialect=current     current | older | stereo
//   Master=70           the unit that answers the probe and malformed lines
//   Baud=9600           the device's rate at power-on
//   WrongRate=ignore    input at another line rate: ignore | garble
//   Units=70 71 76      the units fitted, in the order they are listed
//   MoveMs=30           default duration of a motion
//   LineTime=1          bytes take their time on the line (default 0)
//   HoldReply=71023,2   replies held back until the next command of their
//                       code, blank-separated (fault.h, ParseHeldReply)
//   GarbleReply=73033   replies with a digit garbled, blank-separated
//                       (fault.h, ParseGarbledReply)
//   [Unit71]            one section per unit: Model (default by dialect and
//   Model=focus         number), texts and the model's own keys
//   Description=FOCUS
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/fault.h"
#include "simulator/wire_codec.h"

namespace qzsim {

enum class WrongRate { kIgnore, kGarble };

// Keys of one section, names folded to lower case.
class KeySet {
 public:
  void Set(std::string_view key, std::string value);
  bool Has(std::string_view key) const;
  std::string Text(std::string_view key, std::string_view def = {}) const;
  std::int64_t Int(std::string_view key, std::int64_t def) const;  // def when missing or not a number
  const std::map<std::string, std::string>& all() const { return keys_; }

 private:
  std::map<std::string, std::string> keys_;
};

struct UnitProfile {
  int number = 0;
  std::string model;
  KeySet keys;
};

struct Profile {
  std::string name;  // the file's stem ("qzkev2")
  Dialect dialect = Dialect::kCurrent;
  int master = 70;
  std::uint32_t baud = 9600;
  WrongRate wrongRate = WrongRate::kIgnore;
  bool lineTime = false;
  std::vector<Fault> faults;           // HoldReply, GarbleReply: injected when the simulator starts
  KeySet stand;                        // the [Stand] section
  std::vector<UnitProfile> units;      // the fitted units
  std::map<int, KeySet> unitSections;  // every [UnitNN] section, fitted or not

  const UnitProfile* Unit(int number) const;
  UnitProfile* Unit(int number);
  // A unit's section keys, also of a unit not fitted (an older stand keeps
  // the state of its sub-units either way); empty when there is none.
  KeySet SectionKeys(int number) const;
};

// Parses a profile's text; nullopt with a message on a fault.
std::optional<Profile> ParseProfile(std::string_view text, std::string name, std::string* error);
std::optional<Profile> LoadProfileFile(const std::string& path, std::string* error);
// A profile by name from the profile directory, or by path when the name
// holds a '/' or ends in ".ini".
std::optional<Profile> LoadProfile(std::string_view name, std::string* error);

// QZ_SIM_PROFILES when set, else the source tree's simulator/profiles.
std::string ProfileDirectory();
std::vector<std::string> ProfileNames();  // sorted stems of the directory's *.ini

// The model a unit number has in a dialect when its section names none.
std::string DefaultModel(Dialect dialect, int unit);

}  // namespace qzsim
