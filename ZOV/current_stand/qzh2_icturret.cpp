// The IC turret: positions 1 to 4 with a prism type each ("-", "H", "A" ...
// "F" on the wire), a fine position, and the position's change flag (no
// set-by-the-program mark: 0 or 1).
#include "ZOV/current_stand/qzh2_icturret.h"

#include <string>

#include "ZOV/current_stand/component_reads.h"
#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/qzh2_server.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"

namespace qzh2 {

namespace {

// Passes position and fine position straight through to the stand, and translates prism types
// between numbers and wire letters. Failed reads return -1, while the settings and change calls
// return 0. The change poll compares through the cached turret position, which the setters here
// leave alone, so a move made by this program is not marked as its own.
constexpr std::int32_t kPrismPositions = 4;

}  // namespace

}  // namespace qzh2

using qzh2::Server;

std::int32_t Qzh2GetICTurretPos(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::ReadIcTurretPosition(qzlink::Caller(typeId, err, rec)).value_or(-1);
}

std::int32_t Qzh2SetICTurretPos(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // The position is sent as given; no range is checked here.
  return qzh2::SendResult(qzh2::TellNumber(qzcmd::ic_turret::kSetPosition, position, caller));
}

std::int32_t Qzh2GetICTurretFinePos(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::AskNumber(qzcmd::ic_turret::kFinePosition, nullptr, qzlink::Caller(typeId, err, rec)).value_or(-1);
}

std::int32_t Qzh2SetICTurretFinePos(std::int32_t position, std::int32_t typeId, std::uint32_t* err,
                                    ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  return qzh2::SendResult(qzh2::TellNumber(qzcmd::ic_turret::kSetFinePosition, position, caller));
}

std::int32_t Qzh2IctGetMinMax(std::int32_t item, std::int32_t* first, std::int32_t* second, std::int32_t typeId,
                              std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  namespace ic = qzcmd::ic_turret;
  // Any item other than 1 picks the fine-position codes, but only item 2 gets past the check
  // below, so the choice does no harm for other values.
  const char* const codes[2] = {item == 1 ? ic::kMinPosition : ic::kMinFinePosition,
                                item == 1 ? ic::kMaxPosition : ic::kMaxFinePosition};
  if (item != 1 && item != 2) return -1;
  // Spans both reads, so the two limits are fetched under one hold.
  const auto hold = Server().link.Hold();
  const std::optional<std::int32_t> low = qzh2::AskLeadingNumber(codes[0], caller);
  if (!low) return -1;
  const std::optional<std::int32_t> high = qzh2::AskLeadingNumber(codes[1], caller);
  if (!high) return -1;
  // Written only after both reads succeeded, so a caller never gets a new minimum beside an old
  // maximum.
  if (first != nullptr) *first = *low;
  if (second != nullptr) *second = *high;
  return 1;
}

// The prism's letter behind the position's echo (" 2 H").
std::int32_t Qzh2GetICTurretSettings(std::int32_t position, std::int32_t* type, std::int32_t typeId,
                                     std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // Returns 0 without recording an error, unlike the refusals in the fluorescence exports.
  if (position < 1 || position > qzh2::kPrismPositions) return 0;
  // The position is captured because the parser takes it together with the reply.
  const std::optional<std::int32_t> prism = qzh2::AskWhole(
      qzcmd::ic_turret::kPrismType, qzh2::Parameter(position).c_str(),
      [position](std::string_view data) { return qzh2::ParsePrismType(data, position); }, caller);
  if (!prism) return 0;
  if (type != nullptr) *type = *prism;
  return 1;
}

std::int32_t Qzh2SetICTurretSettings(std::int32_t position, std::int32_t type, std::int32_t typeId,
                                     std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  if (position < 1 || position > qzh2::kPrismPositions) return 0;
  // Types 1 to 7 index the letter table; 0, 8 or a negative type becomes '-' and never reaches the
  // lookup.
  const char letter = type >= 1 && type <= 7 ? qzh2::kPrismLetters[static_cast<std::size_t>(type)] : '-';
  // Position first, then a space and the single letter.
  const std::string params = qzh2::Parameter(position) + " " + letter;
  return qzh2::Tell(qzcmd::ic_turret::kSetPrismType, params.c_str(), caller) ? 1 : 0;
}

std::int32_t Qzh2GetICTurretChanges(std::int32_t* changed, std::int32_t typeId, std::uint32_t* err,
                                    ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // A change poll looks at the stand.
  const auto fresh = Server().link.AskTheStand();
  // An empty result means the read failed, which is different from a flag of 0; the output is then
  // left untouched.
  const std::optional<std::int32_t> change =
      qzh2::ChangeFlag(Server().cache.icTurretPosition, [&] { return qzh2::ReadIcTurretPosition(caller); });
  if (!change) return 0;
  if (changed != nullptr) *changed = *change;
  return 1;
}

std::int32_t Qzh2GetICTurretError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::NotImplemented(qzlink::Caller(typeId, err, rec), 0);
}
