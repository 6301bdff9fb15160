// Reads of the stand's units that the unit check caches when a component
// opens; the component families' exports read through the same functions.
// Each gives the value, or nullopt with the caller's error set. Replies are
// read whole (stand_replies.h): a reply not read whole is error 1/523 with
// the reply's data, never a value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ZOV/current_stand/qzh2_server.h"

namespace qzh2 {

// Lamp: "77021"; stand type 8 has no lamp control and gives 125 unasked.
std::optional<std::int32_t> ReadLampIntensity(const ServerState& server, const qzlink::Caller& caller);

// Focus drive, absolute stand units: "71023", limits "71028" / "71029".
std::optional<std::int32_t> ReadFocusPosition(const qzlink::Caller& caller);
std::optional<std::int32_t> ReadFocusLowerLimit(const qzlink::Caller& caller);
std::optional<std::int32_t> ReadFocusUpperLimit(const qzlink::Caller& caller);
// The focus step: setting 9 of the active position of the turret in use.
std::optional<std::int32_t> ReadFocusStep(const qzlink::Caller& caller);

// Nosepiece position "76023". While the nosepiece turns (busy error 510)
// manual control is switched off, the state word is polled (up to 20 times,
// 200 ms apart) until it stops, the position is read again and manual
// control switched on.
std::optional<std::int32_t> ReadActiveLens(const qzlink::Caller& caller);
// "76028": 0 immersion ("I"), 1 dry ("D").
std::optional<std::int32_t> ReadImmersionMode(const qzlink::Caller& caller);
// "76031": turret type 1 or 2, 0 another type number; the stand's
// execution error there means no turret is inserted (3/14).
std::optional<std::int32_t> ReadTurretType(const qzlink::Caller& caller);
// "76031": the number of positions behind the turret type.
std::optional<std::int32_t> ReadNosepiecePositions(const qzlink::Caller& caller);
// "76031" asked once for both, with the errors of the two above.
std::optional<TurretIdentity> ReadTurretIdentity(const qzlink::Caller& caller);
// "76033": one objective setting of a turret position, as its slot holds
// it (stand_replies.h).
std::optional<std::int32_t> ReadObjectiveSetting(std::int32_t turret, std::int32_t position, std::int32_t setting,
                                                const qzlink::Caller& caller);

// Fluorescence: filter block "78023" (stand types 3 and 4 have none: 0
// unasked) and shutter "78026": its three pairs, and the first alone (1 or
// 2).
std::optional<std::int32_t> ReadFilterBlock(const ServerState& server, const qzlink::Caller& caller);
std::optional<ShutterMode> ReadShutterMode(const qzlink::Caller& caller);
std::optional<std::int32_t> ReadShutter(const qzlink::Caller& caller);
// One entry (index 1 ... 40) of the stand's filter-name table, "78027":
// the number of entries the stand has.
std::optional<std::int32_t> ReadFilterEntry(std::int32_t index, FilterName* entry, const qzlink::Caller& caller);
// The filter-name table from the stand, entry by entry up to the number of
// entries the stand has (at most 40); false at the first failure.
bool LoadFilterNames(ServerState& server, const qzlink::Caller& caller);

// Transmitted light: a diaphragm position ("83023", "84023"; -1 for an
// empty answer) and the top lens "81023" (1 in, 2 out, -1 another answer).
std::optional<std::int32_t> ReadDiaphragmPosition(std::string_view code, const qzlink::Caller& caller);
std::optional<std::int32_t> ReadTopLens(const qzlink::Caller& caller);

// Stage axis position: "72023" (X) or "73023" (Y).
std::optional<std::int32_t> ReadStageAxis(std::string_view code, const qzlink::Caller& caller);

// IC turret position "85023": one digit.
std::optional<std::int32_t> ReadIcTurretPosition(const qzlink::Caller& caller);

}  // namespace qzh2
