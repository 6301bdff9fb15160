// The inverted stand's nosepiece, settings records, fluorescence module,
// filter-cube designations and IC turret.
#include <algorithm>
#include <cstring>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/qz_utils.h"
#include "ZOV/older_stands/inverted_rules/inverted_stand.h"
#include "ZOV/stand_link/commands/older_stand_commands.h"

namespace qzinv {

namespace {

namespace older = qzcmd::older;

// Must match the nine values in the signatures of ObjectiveSettings and SetObjectiveSettings,
// whose array bounds the compiler does not enforce.
constexpr std::int32_t kObjectiveValues = 9;
constexpr std::int32_t kPositionsPerTurret = 7;
constexpr std::int32_t kCubePositions = 4;
constexpr std::int32_t kIcPositions = 4;
// Room for a designation of four characters and its terminator, so CubeNameOf never has to cut a
// name.
constexpr std::int32_t kMinNameBuffer = 5;
constexpr std::size_t kDesignationLength = 4;
constexpr std::int32_t kRootRoom = 1024;

// Both limits belong to the range.
bool InRange(std::int32_t value, std::int32_t min, std::int32_t max) { return value >= min && value <= max; }

}  // namespace

std::int32_t ObjectiveRecord(std::int32_t turretId, std::int32_t position) {
  if (!InRange(position, 1, kPositionsPerTurret)) return 0;
  if (turretId == 1) return position;
  // Turret 2 follows straight after turret 1, so its position 3 is record 10. Valid records run
  // from 1 to 14, which leaves 0 free to mean "no such record".
  if (turretId == 2) return position + kPositionsPerTurret;
  return 0;
}

// ---- filter-cube designations

CubeTable ReadCubeTable() {
  // The table is built from the file at each call and not kept, so a changed file takes effect at
  // the next name lookup.
  CubeTable table;
  std::string root(kRootRoom, '\0');
  GetOrviaRootDir(root.data(), kRootRoom);
  // Cuts the string at the terminator. The search is bounded by the buffer, so it ends even if no
  // terminator is found.
  root.resize(::strnlen(root.data(), root.size()));
  // A separator is added only where one is missing. An empty root is left alone, which makes the
  // file name relative instead of starting at the drive's root.
  if (!root.empty() && root.back() != '\\' && root.back() != '/') root += '\\';
  const std::string file = root + kCubeFileName;
  for (std::size_t i = 0; i < kCubeDesignations; ++i) {
    char value[64] = {};
    const std::string key = "Cube" + std::to_string(i);
    // A missing key and an entry that TestNoneString recognises end the same way, as four blanks;
    // the index keeps its place, so the later entries do not shift.
    if (GetNamedString("FilterCubes", key.c_str(), value, sizeof value, file.c_str()) == nullptr ||
        TestNoneString(value) != 0) {
      value[0] = '\0';
    }
    std::string designation(value);
    // Pads or cuts to exactly four characters: "AB" becomes "AB" with two blanks, "ABCDE" becomes
    // "ABCD".
    designation.resize(kDesignationLength, ' ');
    table[i] = designation;
  }
  return table;
}

std::string CubeName(const std::string& designation) {
  const std::size_t start = designation.find_first_not_of(' ');
  // An all-blank designation has no name and gives an empty string.
  if (start == std::string::npos) return {};
  // Only the first word is kept: " GFP" gives "GFP", and "A B " gives "A". With no blank after the
  // word, it runs to the end.
  const std::size_t end = designation.find(' ', start);
  return designation.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::int32_t CubeIndex(const CubeTable& table, std::string_view name) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    // A match anywhere in the entry counts and the lowest index wins: with "GFPX" at 3 and "GFP "
    // at 5, "GFP" gives 3. Case matters, a name longer than four characters matches nothing, and
    // an empty one matches entry 0.
    if (table[i].find(name) != std::string::npos) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// ---- settings records

bool InvertedStand::ReadRecord(const std::string& key, std::string* data, const Caller& caller) {
  // The reply is handed back unparsed; the callers pass it with the same key to a parser, which
  // checks that it answers that record.
  return link().Send(older::stand::kReadRecord, key.c_str(), data, caller) >= 0;
}

bool InvertedStand::RecordValues(const std::string& key, const std::string& data, std::int32_t* values,
                                 std::size_t count, const Caller& caller) {
  const std::optional<std::vector<std::int32_t>> read =
      qzlink::OrBadData(qzolder::ParseRecord(data, key, count), data, caller);
  if (!read) return false;
  // `values` needs room for `count` numbers. It is written only after the whole reply has parsed,
  // so a bad reply leaves it as it was.
  std::copy(read->begin(), read->end(), values);
  return true;
}

std::int32_t InvertedStand::ObjectiveSettings(std::int32_t turretId, std::int32_t position,
                                              std::int32_t* const values[9], const Caller& caller) {
  const std::int32_t record = ObjectiveRecord(turretId, position);
  // A turret or position out of range returns 0 before any exchange and sets no error in the
  // caller.
  if (record == 0) return 0;
  // The record number is appended without padding: turret 1 position 3 is "633", turret 2 position
  // 7 is "6314".
  const std::string key = "63" + std::to_string(record);
  std::string data;
  if (!ReadRecord(key, &data, caller)) return 0;
  // Reading into a local array first keeps the caller's outputs untouched unless all nine values
  // arrived. Single entries of `values` may be null and are skipped.
  std::int32_t read[kObjectiveValues] = {};
  if (!RecordValues(key, data, read, kObjectiveValues, caller)) return 0;
  for (std::int32_t i = 0; i < kObjectiveValues; ++i) Put(values[i], read[i]);
  return 1;
}

std::int32_t InvertedStand::SetObjectiveSettings(std::int32_t turretId, std::int32_t position,
                                                 const std::int32_t values[9], const Caller& caller) {
  const std::int32_t record = ObjectiveRecord(turretId, position);
  if (record == 0) return 0;
  std::string params = "63" + std::to_string(record);
  // All nine values go out in one write, separated by blanks after the key. To change just one,
  // read the record first and send the other eight back.
  for (std::int32_t i = 0; i < kObjectiveValues; ++i) params += " " + std::to_string(values[i]);
  return link().Send(older::stand::kWriteRecord, params.c_str(), nullptr, caller) < 0 ? 0 : 1;
}

// ---- nosepiece

std::int32_t InvertedStand::TurretId(const Caller& caller) {
  return Number(older::stand::kNosepieceId, caller).value_or(-1);
}

std::int32_t InvertedStand::SetActiveLens(std::int32_t position, const Caller& caller) {
  // The result is 1 whether or not the command went out; a failed exchange shows in the caller's
  // error.
  Command(older::nosepiece::kMoveTo, position, caller);
  return 1;
}

std::int32_t InvertedStand::ActiveLens(const Caller& caller) {
  return Number(older::nosepiece::kPosition, caller).value_or(-1);
}

std::int32_t InvertedStand::TurnTurret(std::int32_t positions, const Caller& caller) {
  Command(older::nosepiece::kTurnBy, positions, caller);
  return caller.Failed() ? 0 : 1;
}

std::int32_t InvertedStand::SetTurretMode(std::int32_t mode, const Caller& caller) {
  return Command(older::nosepiece::kSetMode, mode, caller);
}

std::int32_t InvertedStand::TurretMode(const Caller& caller) {
  return Number(older::nosepiece::kMode, caller).value_or(-1);
}

std::int32_t InvertedStand::SetImmersionMode(std::int32_t mode, const Caller& caller) {
  Command(older::nosepiece::kSetImmersionMode, mode, caller);
  return caller.Failed() ? 0 : 1;
}

std::int32_t InvertedStand::ImmersionMode(const Caller& caller) {
  // A failed read gives 0 here, not the -1 of TurretMode, so the value alone does not tell a
  // failure from mode 0.
  return Number(older::nosepiece::kImmersionMode, caller).value_or(0);
}

std::int32_t InvertedStand::TurretChanges(std::int32_t* position, std::int32_t* immersion, std::int32_t* turretId,
                                          const Caller& caller) {
  auto hold = link().Hold();
  Put(turretId, 0);
  const bool perUnit = perUnitSet();
  // Immersion is polled as a character of its own only with the per-unit set. Without it the poll
  // covers the nosepiece alone and does not keep the other units' flags, though it still takes a
  // pending one.
  const bool polled = perUnit ? PollUnits({{kNosepieceCharacter, position}, {kImmersionCharacter, immersion}},
                                          true, true, caller)
                              : PollUnits({{kNosepieceCharacter, position}}, false, true, caller);
  // PollUnits clears only the flags it was given, so the immersion flag needs clearing here,
  // before the failure return.
  if (!perUnit) Put(immersion, 0);
  if (!polled) return 0;
  if (!perUnit && position != nullptr && *position != 0) {
    std::string unused;
    if (link().Send(older::nosepiece::kState, nullptr, &unused, caller) < 0) return 0;
  }
  // The id is asked for on every poll, even when the change word shows nothing, because the turret
  // flag comes from comparing ids and not from that word.
  const std::optional<std::int32_t> id = Number(older::stand::kNosepieceId, caller);
  if (!id) return 0;
  if (*id != turretId_) {
    // Storing the new id makes an exchange of turrets show once: going from 1 to 2 sets the flag,
    // and the next poll finds 2 again and leaves it 0.
    turretId_ = *id;
    Put(turretId, 1);
  }
  return 1;
}

// ---- fluorescence

std::int32_t InvertedStand::SetFilterBlock(std::int32_t position, const Caller& caller) {
  return Command(older::fluorescence::kMoveFilterBlock, position, caller);
}

std::int32_t InvertedStand::FilterBlock(const Caller& caller) {
  return Number(older::fluorescence::kFilterBlock, caller).value_or(-1);
}

std::int32_t InvertedStand::SetShutter(std::int32_t position, const Caller& caller) {
  // Callers count shutter positions from 1, the stand from 0: position 1 is sent as 0, and Shutter
  // adds the 1 back.
  return Command(older::fluorescence::kSetShutter, position - 1, caller);
}

std::int32_t InvertedStand::Shutter(const Caller& caller) {
  const std::optional<std::int32_t> stand = Number(older::fluorescence::kShutter, caller);
  // The shift applies only to a value that was read; a failure stays -1.
  return stand ? *stand + 1 : -1;
}

std::int32_t InvertedStand::FluoChanges(std::int32_t* filterBlock, std::int32_t* shutter, const Caller& caller) {
  auto hold = link().Hold();
  return PollUnits({{kFilterBlockCharacter, filterBlock}, {kShutterCharacter, shutter}}, true, true, caller) ? 1 : 0;
}

std::optional<std::int32_t> InvertedStand::CubeRecord(std::int32_t position, std::int32_t maxPosition,
                                                      std::int32_t bufferLength, const Caller& caller) {
  // Buffer and position are both checked before anything is sent, the buffer first, so a call
  // wrong in both ways reports the buffer.
  if (bufferLength < kMinNameBuffer) {
    caller.Fail(qz::kClassConfig, qz::kErrBufferTooSmall);
    return std::nullopt;
  }
  if (!InRange(position, 1, maxPosition)) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return std::nullopt;
  }
  // Position 3 gives the key "673", whose record holds a single number, the index into the
  // designation table.
  const std::string key = "67" + std::to_string(position);
  std::string data;
  if (!ReadRecord(key, &data, caller)) return std::nullopt;
  std::int32_t index = 0;
  if (!RecordValues(key, data, &index, 1, caller)) return std::nullopt;
  return index;
}

std::int32_t InvertedStand::CubeNameOf(std::int32_t position, char* buffer, std::int32_t length,
                                       const Caller& caller) {
  // A null buffer is treated as one of length 0, which CubeRecord refuses. That is why the writes
  // to `buffer` further down need no null check.
  if (buffer == nullptr) length = 0;
  const std::optional<std::int32_t> index = CubeRecord(position, kCubePositions, length, caller);
  if (!index) return 0;
  // The index comes from the stand and may lie outside the table, so it is checked against 0..26
  // before it is used as a subscript.
  if (!InRange(*index, 0, static_cast<std::int32_t>(kCubeDesignations) - 1)) {
    buffer[0] = '\0';
    caller.Fail(qz::kClassConfig, qz::kErrUnexpectedResult);
    return 0;
  }
  CopyOut(CubeName(ReadCubeTable()[static_cast<std::size_t>(*index)]), buffer, length);
  return 1;
}

std::int32_t InvertedStand::SetCubeName(std::int32_t position, const char* name, const Caller& caller) {
  // The null test must come before the call, since a string_view cannot be made from a null
  // pointer. A bad position, a null name and an unknown name all give -1 and the same error, with
  // nothing sent.
  const std::int32_t index =
      InRange(position, 1, kCubePositions) && name != nullptr ? CubeIndex(ReadCubeTable(), name) : -1;
  if (index < 0) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  return WriteCubeRecord(position, index, caller);
}

std::int32_t InvertedStand::WriteCubeRecord(std::int32_t position, std::int32_t index, const Caller& caller) {
  // Neither number is checked here, so callers must pass a valid position and table index.
  // Position 2 with index 5 is sent as "672 5".
  const std::string params = "67" + std::to_string(position) + " " + std::to_string(index);
  return link().Send(older::stand::kWriteRecord, params.c_str(), nullptr, caller) < 0 ? 0 : 1;
}

// ---- IC turret

std::int32_t InvertedStand::IcTurretPosition(const Caller& caller) {
  return Number(older::ic_turret::kPosition, caller).value_or(-1);
}

std::int32_t InvertedStand::IcTurretChanges(std::int32_t* changed, const Caller& caller) {
  auto hold = link().Hold();
  return PollUnits({{kIcTurretCharacter, changed}}, true, true, caller) ? 1 : 0;
}

std::int32_t InvertedStand::IcTurretSettings(std::int32_t position, std::int32_t* value, const Caller& caller) {
  // A position outside 1..4 returns 0 without an exchange and without an error in the caller;
  // SetIcTurretSettings does the same.
  if (!InRange(position, 1, kIcPositions)) return 0;
  const std::string key = "66" + std::to_string(position);
  std::string data;
  if (!ReadRecord(key, &data, caller)) return 0;
  std::int32_t read = 0;
  if (!RecordValues(key, data, &read, 1, caller)) return 0;
  // The output is written only after the record has parsed, and it may be null.
  Put(value, read);
  return 1;
}

std::int32_t InvertedStand::SetIcTurretSettings(std::int32_t position, std::int32_t value, const Caller& caller) {
  if (!InRange(position, 1, kIcPositions)) return 0;
  // Position 4 with value 7 is sent as "664 7", the same key that IcTurretSettings reads. The
  // value itself is passed on unchecked.
  const std::string params = "66" + std::to_string(position) + " " + std::to_string(value);
  return link().Send(older::stand::kWriteRecord, params.c_str(), nullptr, caller) < 0 ? 0 : 1;
}

}  // namespace qzinv
