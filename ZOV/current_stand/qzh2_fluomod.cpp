// The fluorescence module: filter block and shutter (marked by a set, the
// cached value left to the next poll), the name of the filter in each cube
// position, and the filter-name table loaded at open.
#include "ZOV/current_stand/qzh2_fluomod.h"

#include <algorithm>
#include <cstdint>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/component_reads.h"
#include "ZOV/current_stand/qzh2_server.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "platform/text.h"

namespace qzh2 {

namespace {

// Translates fluorescence calls into stand commands, and the stand's replies into return codes and
// output parameters. Exports that talk to the stand wrap the error outputs in a Caller and pass it
// down, so the helpers can report failures there. Setting the filter block or shutter hands the
// matching cache item to SetAndMark, and the change poll later goes through the same items. Filter
// names live in the shared server state: a lookup by name searches that table, a read by index
// prefers it over the stand, and a rename changes it only once the command has succeeded.
constexpr std::int32_t kCubePositions = 8;
// Compared with the full buffer size, so a size of 4 is refused and 5 is accepted.
constexpr std::int32_t kMinCubeNameBuffer = 5;
constexpr std::size_t kFilterNameLength = 3;
constexpr std::size_t kNameSlot = 4;  // a name and its terminating zero

bool WithoutFilterBlock(std::int32_t standType) { return standType == kPgyv || standType == kPe; }

// Indices count from 1 while the table counts from 0. Exports check here first and subtract 1
// afterwards, so index 0 never turns into slot -1.
bool ValidIndex(std::int32_t index) { return index >= 1 && index <= static_cast<std::int32_t>(kFilterNames); }

// Records a configuration error and hands back the caller's own failure value, because the exports
// differ: the shutter setter fails with -1, the filter-name exports with 0.
std::int32_t Refuse(const qzlink::Caller& caller, std::int32_t number, std::int32_t result) {
  caller.Fail(qz::kClassConfig, number);
  return result;
}

}  // namespace

}  // namespace qzh2

using qzh2::Server;

std::int32_t Qzh2SetFilterblock(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  return qzh2::SetAndMark(qzcmd::fluorescence::kSetFilterBlock, position, Server().cache.filterBlock, caller);
}

// A failed read leaves the optional empty, which becomes -1 here.
std::int32_t Qzh2GetFilterblock(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::ReadFilterBlock(Server(), qzlink::Caller(typeId, err, rec)).value_or(-1);
}

// Settings 1 ... 6 are the stand codes 0, 1, 2, 4, 5, 6.
std::int32_t Qzh2SetShutter(std::int32_t setting, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // Stand code 3 is left out, so settings and codes drift apart: setting 3 sends 2, but setting 4
  // sends 4.
  static constexpr std::int32_t kStandCodes[] = {0, 1, 2, 4, 5, 6};
  // Must come before the lookup below, where setting 0 or 7 would index outside the six codes.
  if (setting < 1 || setting > 6) return qzh2::Refuse(caller, qz::kErrBadParameter, -1);
  return qzh2::SetAndMark(qzcmd::fluorescence::kSetShutter, kStandCodes[setting - 1], Server().cache.shutter, caller);
}

std::int32_t Qzh2GetShutter(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::ReadShutter(qzlink::Caller(typeId, err, rec)).value_or(-1);
}

// The three pairs of the "78026" answer: 0/1 -> 1/2, 2/4 -> 3/4, 5/6 -> 5/6.
std::int32_t Qzh2GetFluoShutterMode(std::int32_t* first, std::int32_t* second, std::int32_t* third,
                                    std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // One read supplies all three values. If it fails, the outputs keep whatever the caller had in
  // them.
  const std::optional<qzh2::ShutterMode> mode = qzh2::ReadShutterMode(qzlink::Caller(typeId, err, rec));
  if (!mode) return 0;
  if (first != nullptr) *first = mode->first;
  if (second != nullptr) *second = mode->second;
  if (third != nullptr) *third = mode->third;
  return 1;
}

// Returns 1 when both polls worked, whether or not anything changed; the changes themselves are
// told by the two flags.
std::int32_t Qzh2GetFluoChanges(std::int32_t* filterBlock, std::int32_t* shutter, std::int32_t typeId,
                                std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  qzh2::ServerState& server = Server();
  // A change poll looks at the stand.
  const auto fresh = server.link.AskTheStand();
  std::int32_t spare[2] = {};
  std::int32_t* flags[2] = {filterBlock ? filterBlock : &spare[0], shutter ? shutter : &spare[1]};
  *flags[0] = 0;
  *flags[1] = 0;
  // The filter block is polled first, and a failure there skips the shutter, whose flag then stays
  // 0. If only the shutter poll fails, the filter block's flag is already filled although the
  // result is 0.
  if (!qzh2::PollChange(server.cache.filterBlock, [&] { return qzh2::ReadFilterBlock(server, caller); }, flags[0]) ||
      !qzh2::PollChange(server.cache.shutter, [&] { return qzh2::ReadShutter(caller); }, flags[1])) {
    return 0;
  }
  return 1;
}

std::int32_t Qzh2GetFluoState(std::int32_t* state, char* text, std::int32_t size, std::int32_t* value,
                              std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // The reply is parsed completely before any output is touched, so a failed read or parse leaves
  // state, text and value as they were.
  const std::optional<qzh2::FluorescenceState> read =
      qzh2::AskWhole(qzcmd::fluorescence::kState, nullptr, qzh2::ParseFluorescenceState, caller);
  if (!read) return 0;
  if (state != nullptr) *state = read->state;
  plat::CopyText(text, size, read->text);
  if (value != nullptr) *value = read->value;
  return 1;
}

std::int32_t Qzh2GetFluoError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::NotImplemented(qzlink::Caller(typeId, err, rec), 0);
}

// The filter in a cube position, without its type digit.
std::int32_t Qzh2GetFiltercubeName(std::int32_t position, char* buffer, std::int32_t size, std::int32_t typeId,
                                   std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // The buffer is checked before the position, so a call with both wrong reports the buffer error.
  if (buffer == nullptr || size < qzh2::kMinCubeNameBuffer) return qzh2::Refuse(caller, qz::kErrBufferTooSmall, 0);
  if (position < 1 || position > qzh2::kCubePositions) return qzh2::Refuse(caller, qz::kErrBadParameter, 0);
  // The parser needs the requested position as well as the reply, hence the lambda that captures
  // it.
  const std::optional<std::string> name = qzh2::AskWhole(
      qzcmd::fluorescence::kCubeFilter, qzh2::Parameter(position).c_str(),
      [position](std::string_view data) { return qzh2::ParseCubeFilter(data, position); }, caller);
  if (!name) return 0;
  plat::CopyText(buffer, size, *name);
  return 1;
}

// Puts the filter of that name (the lowest entry that has it) into the
// cube position.
std::int32_t Qzh2SetFiltercubeName(std::int32_t position, const char* name, std::int32_t typeId,
                                   std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  if (position < 1 || position > qzh2::kCubePositions || name == nullptr) {
    return qzh2::Refuse(caller, qz::kErrBadParameter, 0);
  }
  const auto& table = Server().filterNames;
  // Compares the short name, not the given one, and the match is exact, including upper and lower
  // case.
  const auto found = std::find_if(table.begin(), table.end(), [name](const qzh2::FilterName& f) { return f.name == name; });
  if (found == table.end()) return qzh2::Refuse(caller, qz::kErrBadParameter, 0);
  // The stand counts entries from 0, so the first table entry is sent as 0, the same base as the
  // index - 1 in Qzh2SetOrviaFilterNameAndType.
  const std::int32_t entry = static_cast<std::int32_t>(found - table.begin());
  const std::string params = qzh2::Parameter(position) + qzh2::Parameter(entry);
  return qzh2::Tell(qzcmd::fluorescence::kSetCubeFilter, params.c_str(), caller) ? 1 : 0;
}

// Answers 1 at once; the arguments are ignored and the stand is not asked.
std::int32_t Qzh2AdvOrviaFilterNameHndl(std::int32_t, std::uint32_t*, ErrorRecord*) { return 1; }

std::int32_t Qzh2FloGetMaxFilterNo(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // These stand types have no filter block, so the answer is 0 without any traffic, which keeps it
  // apart from the -1 of a failed read.
  if (qzh2::WithoutFilterBlock(Server().standType)) return 0;
  if (Server().filterEntries > 0) return Server().filterEntries;  // the table read at open
  // The first entry's reply names the last entry: one fewer than there are.
  qzh2::FilterName first;
  return qzh2::ReadFilterEntry(1, &first, caller).value_or(-1);
}

// Entries 1 ... count of the filter-name table (count held to 40); names
// in slots of 4 characters.
std::int32_t Qzh2FloGetAllOrviaFilterNamesAndType(std::int32_t count, char* names, std::int32_t* types,
                                                  std::int32_t, std::uint32_t*, ErrorRecord*) {
  // A count of -3 becomes 0, and the call still returns 1 with nothing written. The caller's
  // arrays must have room for the clamped count: 12 entries take 48 bytes of names and 12 types.
  const std::size_t entries = static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(qzh2::kFilterNames)));
  const auto& table = Server().filterNames;
  for (std::size_t i = 0; i < entries; ++i) {
    // Slots have a fixed width, so entry 3 (i = 2) starts at byte 8 even when earlier names are
    // shorter. Either array may be null and is then skipped.
    if (names != nullptr) plat::CopyText(names + i * qzh2::kNameSlot, qzh2::kNameSlot, table[i].name);
    if (types != nullptr) types[i] = table[i].type;
  }
  return 1;
}

// On success the return value is the number of entries rather than 1, so one call gives both the
// entry and the range to loop over; 0 means failure.
std::int32_t Qzh2GetOrviaFilterNameAndType(std::int32_t index, char* buffer, std::int32_t size,
                                           std::int32_t* type, std::int32_t typeId, std::uint32_t* err,
                                           ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  if (!qzh2::ValidIndex(index)) return qzh2::Refuse(caller, qz::kErrBadParameter, 0);
  // The table read at open answers for the stand, which nothing else writes.
  const qzh2::ServerState& server = Server();
  // Only indices up to filterEntries are served from memory. With filterEntries at 0, every valid
  // index falls through to the stand.
  if (index <= server.filterEntries) {
    const qzh2::FilterName& entry = server.filterNames[static_cast<std::size_t>(index - 1)];
    if (type != nullptr) *type = entry.type;
    // Hands out the given name; the short name is what Qzh2SetFiltercubeName searches by.
    plat::CopyText(buffer, size, entry.given);
    return server.filterEntries;
  }
  qzh2::FilterName entry;
  const std::optional<std::int32_t> entries = qzh2::ReadFilterEntry(index, &entry, caller);
  if (!entries) return 0;
  if (type != nullptr) *type = entry.type;
  plat::CopyText(buffer, size, entry.given);
  return *entries;
}

// Only the name's first three characters are used; the table keeps them
// once the stand took the entry.
std::int32_t Qzh2SetOrviaFilterNameAndType(std::int32_t index, const char* name, std::int32_t type,
                                           std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  if (!qzh2::ValidIndex(index) || name == nullptr) return qzh2::Refuse(caller, qz::kErrBadParameter, 0);
  // "FITC" is cut to "FIT", while a shorter name is kept whole. Cutting comes before the check
  // below, so characters after the third cannot cause a refusal.
  const std::string shortName(std::string_view(name).substr(0, qzh2::kFilterNameLength));
  if (!qzlink::IsCommandText(shortName, qzh2::kFilterNameLength)) return qzh2::Refuse(caller, qz::kErrBadParameter, 0);
  // The type digit follows the name directly: index 5, "FITC" and type 1 give the parameter for 4,
  // a space and "FIT1". Any type other than 1 is sent as 0.
  const std::string params = qzh2::Parameter(index - 1) + " " + shortName + (type == 1 ? "1" : "0");
  if (!qzh2::Tell(qzcmd::fluorescence::kSetFilterEntry, params.c_str(), caller)) return 0;
  // Both name fields get the short form, so later reads return three characters even if a longer
  // name was passed. filterEntries does not change here.
  Server().filterNames[static_cast<std::size_t>(index - 1)] = qzh2::FilterName{shortName, type, shortName};
  return 1;
}
