// The firmware store of a current stand: what the download commands of a
// module (UU008 ready test, UU009 bank selection, UU010 record line, UU011
// accept, UU018 defaults, UU099 ticket) do to it, and the version its
// accepted firmware carries. A module that accepts new firmware starts
// with the settings of its profile again. Keys of the unit's profile section:
//   FirmwareBanks=4      banks the module has (selections beyond are refused)
//   FirmwareLocked=1     selecting a bank for writing is refused
//   FirmwareReady=0      the ready test answers " 1" until a bank is selected for reading
//   FirmwareHangAfter=N  the stand falls silent after the module's N-th record line
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/profile.h"

namespace qzsim {

struct ModuleFirmware {
  std::int64_t banks = 4;
  bool locked = false;
  bool ready = true;
  std::int64_t hangAfter = -1;

  std::int64_t bank = -1;  // the bank selected, -1 none
  bool writing = false;    // selected with flag 1 (bank data), else the checksum
  std::map<std::int64_t, std::vector<std::string>> written;  // bank -> record lines
  std::vector<std::string> checksum;                         // record lines sent with flag 0
  std::set<std::int64_t> erased;                             // banks selected with flag 1
  std::int64_t records = 0;                                  // record lines taken
  std::int64_t accepted = 0;                                 // downloads accepted (UU011)
  std::int64_t defaults = 0;                                 // UU018 received
  std::int64_t tickets = 0;                                  // UU099 received
  std::optional<std::string> version;                        // of the accepted firmware
};

// A record line of the Intel HEX format: ':' and pairs of hexadecimal
// digits (count, address, type, data, checksum) whose sum is 0 modulo 256.
bool IsValidRecordLine(std::string_view line);
// The data bytes of a valid record line; empty otherwise.
std::string RecordData(std::string_view line);
// The version text in the data of record lines: a 'V' with a '.' two or
// three bytes after it, up to the first blank, tab, CR or LF (at most 127
// characters).
std::optional<std::string> FirmwareVersionIn(const std::vector<std::string>& lines);

class FirmwareStore {
 public:
  // The module's state, made from its profile keys on first use.
  ModuleFirmware& Module(int unit, const KeySet& keys);
  const ModuleFirmware* Find(int unit) const;

 private:
  std::map<int, ModuleFirmware> modules_;
};

}  // namespace qzsim
