// Opening and closing a component of the current stand: configuration,
// stand type, the shared stand link, the check that the component's units
// are fitted (filling the change cache), and the silencing of their events.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/component_reads.h"
#include "ZOV/current_stand/qzh2.h"
#include "ZOV/current_stand/qzh2_server.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"

namespace qzh2 {

namespace {

// Buffer size handed to the configuration readers for a file path, the closing zero included.
constexpr std::int32_t kPathSize = 261;
constexpr std::int32_t kPortNameSize = 30;

// A configured text: empty when missing or "None".
std::string Configured(std::int32_t (*reader)(const char*, char*, std::int32_t), const char* component,
                       std::int32_t size) {
  // The zero fill makes a reader that writes nothing yield an empty text. The reader has to leave
  // a zero within size: the cut below looks for the first one, and resize would throw if there
  // were none.
  std::string value(static_cast<std::size_t>(size), '\0');
  reader(component, value.data(), size);
  value.resize(value.find('\0'));
  return TestNoneString(value.c_str()) != 0 ? std::string() : value;
}

// The unit list is the stand's description, which the link's identity
// check at the port's open asked: that answer, when it did.
bool ReadUnitList(ServerState& server, const qzlink::Caller& caller) {
  // The flag goes up only after a list has been parsed, so a failed ask leaves the next call to
  // try again, while later components reuse unitPresent without asking the stand.
  if (server.unitListRead) return true;
  std::string units;
  if (const std::string* asked = server.link.IdentityAnswer(qzcmd::stand::kDescription)) {
    units = *asked;
  } else if (!Ask(qzcmd::stand::kDescription, nullptr, &units, caller)) {
    return false;
  }
  // A garbled list names no unit: it is read again at the next open.
  const std::optional<UnitPresence> present = qzlink::OrBadData(ParseUnitList(units), units, caller);
  if (!present) return false;
  server.unitListRead = true;
  server.unitPresent = *present;
  return true;
}

// Returns false in every case, so that a check can report and fail in one expression, as in
// "return NoHardware(...)" or "found || NoHardware(...)".
bool NoHardware(const char* component, const qzlink::Caller& caller) {
  caller.Fail(qz::kClassStand, qz::kErrNoHardware, component);
  return false;
}

// Stops at the first unit missing, so one error is set per check. For Stage with {72, 73} and only
// 72 fitted, 72 passes, 73 sets the error and the result is false.
bool UnitsFitted(const ServerState& server, std::initializer_list<std::int32_t> units, const char* component,
                 const qzlink::Caller& caller) {
  for (std::int32_t unit : units) {
    if (!UnitPresent(server, unit)) return NoHardware(component, caller);
  }
  return true;
}

// Caches a read value; false when the read failed.
bool Cache(CachedItem& item, std::optional<std::int32_t> value) {
  // A failed read leaves the cached value as it was. The false result ends the && chains of the
  // callers, so no further item is read after a failure.
  if (!value) return false;
  item.value = *value;
  return true;
}

// The stand types whose focus limits and step CheckFocus reads and caches; for the others it stops
// after the position.
bool StandTypeWithLimits(std::int32_t standType) {
  return standType == kKev2 || standType == kRevar2 || standType == kHu2;
}

bool CheckFocus(ServerState& server, const char* component, const qzlink::Caller& caller) {
  if (!UnitsFitted(server, {71}, component, caller)) return false;
  std::optional<std::int32_t> position = ReadFocusPosition(caller);
  if (!position) return false;
  // A negative position makes the focus be initialised once and read again. A first reading of -1
  // followed by 1200 caches 1200; the second reading is cached whatever its sign, and if that read
  // fails, Cache returns false.
  if (*position < 0) {
    if (!Tell(qzcmd::focus::kInitialise, nullptr, caller)) return false;
    position = ReadFocusPosition(caller);
  }
  if (!Cache(server.cache.focusPosition, position)) return false;
  if (!StandTypeWithLimits(server.standType)) return true;
  return Cache(server.cache.focusLowerLimit, ReadFocusLowerLimit(caller)) &&
         Cache(server.cache.focusUpperLimit, ReadFocusUpperLimit(caller)) &&
         Cache(server.cache.focusStep, ReadFocusStep(caller));
}

bool CheckTurret(ServerState& server, const char* component, const qzlink::Caller& caller) {
  if (!UnitsFitted(server, {76}, component, caller)) return false;
  ChangeCache& cache = server.cache;
  if (!Cache(cache.nosepiecePosition, ReadActiveLens(caller)) ||
      !Cache(cache.immersionMode, ReadImmersionMode(caller)))
    return false;
  // Type and position count come from one read, so both are stored or neither is.
  const std::optional<TurretIdentity> turret = ReadTurretIdentity(caller);
  if (!turret) return false;
  cache.turretType.value = turret->type;
  cache.nosepiecePositions.value = turret->positions;
  return true;
}

// A failure while loading the filter names leaves the error set: the event
// silencing and with it the open fail.
bool CheckFluorescence(ServerState& server, const char* component, const qzlink::Caller& caller) {
  if (!UnitsFitted(server, {78}, component, caller)) return false;
  if (!Cache(server.cache.filterBlock, ReadFilterBlock(server, caller))) return false;
  if (!Cache(server.cache.shutter, ReadShutter(caller))) return false;
  // On these two stand types no filter names are loaded, and the check ends with the block and the
  // shutter cached.
  if (server.standType != kPgyv && server.standType != kPe) LoadFilterNames(server, caller);
  return true;
}

// Which units must be fitted depends on the stand type, so server.standType has to be set before
// this runs. In each chain the units come first: a missing one is reported as missing hardware
// before a position is asked of it. For kRevar2 nothing is cached, and a type not listed here
// counts as having no such hardware.
bool CheckTransmittedLight(ServerState& server, const char* component, const qzlink::Caller& caller) {
  ChangeCache& cache = server.cache;
  switch (server.standType) {
    case kKev2:
    case kHu2:
      return UnitsFitted(server, {84, 83, 81}, component, caller) &&
             Cache(cache.apertureDiaphragm, ReadDiaphragmPosition(qzcmd::aperture::kPosition, caller)) &&
             Cache(cache.fieldDiaphragm, ReadDiaphragmPosition(qzcmd::field_diaphragm::kPosition, caller)) &&
             Cache(cache.topLens, ReadTopLens(caller));
    case kPe:
      return UnitsFitted(server, {84}, component, caller) &&
             Cache(cache.apertureDiaphragm, ReadDiaphragmPosition(qzcmd::aperture::kPosition, caller));
    case kRevar2:
      return UnitsFitted(server, {84, 82}, component, caller);
    default:
      return NoHardware(component, caller);
  }
}

// A unit whose description must not report a failure.
bool CheckDescribedUnit(ServerState& server, std::int32_t unit, std::string_view describe, const char* component,
                        const qzlink::Caller& caller) {
  if (!UnitsFitted(server, {unit}, component, caller)) return false;
  std::string description;
  // An ask that fails is reported as missing hardware, the same as a description with FAILURE in
  // it.
  if (!Ask(describe, nullptr, &description, caller)) return NoHardware(component, caller);
  // A garbled description tells nothing of the unit.
  if (!qzlink::OrBadData(ParseText(description), description, caller)) return false;
  // The search is case-sensitive and finds the word anywhere in the text. When it is found, the
  // right side sets the error and gives false.
  return description.find("FAILURE") == std::string::npos || NoHardware(component, caller);
}

// Maps a component name to its units and to the values that start the change cache. Names are
// compared exactly, case included; an unknown name, or the empty one that stands for a null
// pointer, falls through to the missing hardware error at the end. A component added here also
// needs a look at SilencingCommands, which goes by the same names.
bool CheckComponent(ServerState& server, const char* component, const qzlink::Caller& caller) {
  const std::string_view name = component;
  if (name == "Lamp1") {
    return UnitsFitted(server, {77}, component, caller) &&
           Cache(server.cache.lampIntensity, ReadLampIntensity(server, caller));
  }
  if (name == "Lamp2") return UnitsFitted(server, {77}, component, caller);
  if (name == "Focus") return CheckFocus(server, component, caller);
  if (name == "Turret" || name == "Turret2") return CheckTurret(server, component, caller);
  if (name == "Fluomod") return CheckFluorescence(server, component, caller);
  if (name == "Trdiamod") return CheckTransmittedLight(server, component, caller);
  if (name == "Stage") {
    return UnitsFitted(server, {72, 73}, component, caller) &&
           Cache(server.cache.stageX, ReadStageAxis(qzcmd::stage_x::kPosition, caller)) &&
           Cache(server.cache.stageY, ReadStageAxis(qzcmd::stage_y::kPosition, caller));
  }
  if (name == "Tube") return CheckDescribedUnit(server, 80, qzcmd::tube::kDescription, component, caller);
  if (name == "Tubeoptic") return CheckDescribedUnit(server, 79, qzcmd::tube_optic::kDescription, component, caller);
  if (name == "ICTurret") {
    return UnitsFitted(server, {85}, component, caller) &&
           Cache(server.cache.icTurretPosition, ReadIcTurretPosition(caller));
  }
  return NoHardware(component, caller);
}

// One mask command and its argument text as Qzh2SetEvent passes them to Tell. Both pointers refer
// to constants, so the struct owns nothing and can be copied freely.
struct MaskCommand {
  const char* code;
  const char* zeros;  // one " 0" per report bit
};

constexpr const char* kTwoBits = " 0 0";
constexpr const char* kThreeBits = " 0 0 0";
constexpr const char* kSixBits = " 0 0 0 0 0 0";
constexpr const char* kEightBits = " 0 0 0 0 0 0 0 0";

// The report masks a component's open clears.
std::vector<MaskCommand> SilencingCommands(std::string_view name, std::int32_t standType) {
  if (name == "Lamp1") {
    // An empty list sends nothing, so for Lamp1 on these stand types the silencing succeeds unless
    // an error was set before. Lamp2 has no such exception.
    if (standType == kQz4000 || standType == kQz5000 || standType == kQz6000) return {};
    return {{qzcmd::lamp::kSetReportMask, kTwoBits}};
  }
  if (name == "Lamp2") return {{qzcmd::lamp::kSetReportMask, kTwoBits}};
  if (name == "Focus") return {{qzcmd::focus::kSetReportMask, kEightBits}};
  if (name == "Turret" || name == "Turret2") return {{qzcmd::nosepiece::kSetReportMask, kEightBits}};
  if (name == "Fluomod") return {{qzcmd::fluorescence::kSetReportMask, " 0"}};
  if (name == "Trdiamod") {
    if (standType == kKev2 || standType == kHu2) {
      return {{qzcmd::aperture::kSetReportMask, kThreeBits},
              {qzcmd::top_lens::kSetReportMask, kTwoBits},
              {qzcmd::field_diaphragm::kSetReportMask, kTwoBits}};
    }
    // The other stand types that pass CheckTransmittedLight, kPe and kRevar2, get only the
    // aperture mask cleared.
    return {{qzcmd::aperture::kSetReportMask, kThreeBits}};
  }
  if (name == "Stage") {
    return {{qzcmd::stage_x::kSetReportMask, kSixBits}, {qzcmd::stage_y::kSetReportMask, kSixBits}};
  }
  // Tube, Tubeoptic and ICTurret end here: their open clears no mask.
  return {};
}

}  // namespace

}  // namespace qzh2

using qzh2::Server;
using qzh2::ServerState;

// The unit list has to be read before the component is checked, since UnitsFitted looks units up
// in it. The hold covers both steps. Qzh2Open calls this with its own hold in place, so holds must
// nest on one thread.
std::int32_t Qzh2FunctionUnitPresent(const char* name, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  ServerState& server = Server();
  const auto hold = server.link.Hold();
  if (!qzh2::ReadUnitList(server, caller)) return 0;
  return qzh2::CheckComponent(server, name != nullptr ? name : "", caller) ? 1 : 0;
}

// The results of the single commands are not looked at; the error flag decides at the end. That is
// how an error left by CheckFluorescence while loading filter names fails the open here, even when
// each mask was sent.
std::int32_t Qzh2SetEvent(const char* name, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  ServerState& server = Server();
  for (const qzh2::MaskCommand& mask : qzh2::SilencingCommands(name != nullptr ? name : "", server.standType)) {
    qzh2::Tell(mask.code, mask.zeros, caller);
  }
  return caller.Failed() ? 0 : 1;
}

std::int32_t Qzh2Open(const char* name, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const char* component = name != nullptr ? name : "";
  // The three settings are checked before the link is touched, so a missing one returns with
  // nothing to close.
  const std::string dataFile = qzh2::Configured(GetZovServerData, component, qzh2::kPathSize);
  if (dataFile.empty()) {
    caller.Fail(qz::kClassConfig, qz::kErrNoDataFile, component);
    return 0;
  }
  const std::string port = qzh2::Configured(GetKyrPort, component, qzh2::kPortNameSize);
  if (port.empty()) {
    caller.Fail(qz::kClassPort, qz::kErrPortNameUndefined, component);
    return 0;
  }
  const std::string library = qzh2::Configured(GetZovServer, component, qzh2::kPathSize);
  if (library.empty()) {
    caller.Fail(qz::kClassConfig, qz::kErrNoServer, component);
    return 0;
  }
  const qzh2::StandType standType = qzh2::StandTypeOf(dataFile);
  ServerState& server = Server();
  const auto hold = server.link.Hold();
  if (server.link.Open(library, dataFile, port, std::string(standType.deviceTag), caller) == 0) return 0;
  // Set before the checks below, because both the units demanded and the masks cleared depend on
  // it.
  server.standType = standType.index;
  // This stand type is open as soon as the link is: no unit list is read, no value is cached and
  // no mask is cleared.
  if (standType.index == qzh2::kQzgyk) return 1;
  if (Qzh2FunctionUnitPresent(component, typeId, caller.flag(), rec) == 0 ||
      Qzh2SetEvent(component, typeId, caller.flag(), rec) == 0) {
    // Gives back the use of the link taken above. If the link is still open afterwards, Qzh2Close
    // leaves the stand's state alone.
    Qzh2Close(typeId, caller.flag(), rec);  // the open's error stays what the caller sees
    return 0;
  }
  return 1;
}

std::int32_t Qzh2Close(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  ServerState& server = Server();
  const auto hold = server.link.Hold();
  server.link.Close(caller);
  // 1 means the link is still open after this close, so the unit list and the cache have to stay.
  // Only when it is really closed is the stand forgotten, which gives -1, and the next open starts
  // afresh.
  if (server.link.IsOpen()) return 1;
  server.ForgetStand();
  return -1;
}

std::int32_t Qzh2GetOpenCount() { return Server().link.OpenCount(); }
