// What the upright stand adds to the inverted stand: its open steps and
// presence checks, the fluorescence module of four or eight positions, the
// stand's filter names and the transmitted-light module.
#include "ZOV/older_stands/kev/upright_stand.h"

#include <cstring>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/qz_utils.h"
#include "ZOV/stand_link/commands/older_stand_commands.h"

namespace qzkev {

namespace {

namespace older = qzcmd::older;
namespace fluo4 = qzcmd::older::fluorescence;
namespace fluo8 = qzcmd::older::eight_position_fluorescence;

constexpr std::int32_t kFourPositions = 4;
constexpr std::int32_t kEightPositions = 8;
constexpr std::int32_t kCubePositions = 8;
constexpr std::int32_t kSectionLength = 261;
constexpr std::int32_t kMinNameBuffer = 4;  // three characters and the zero
// The stand's shutter values of positions 1 to 4.
constexpr std::int32_t kShutterValues[] = {0, 1, 2, 4};

bool InRange(std::int32_t value, std::int32_t min, std::int32_t max) { return value >= min && value <= max; }

// An exchange's error kept aside, to be looked at before it is reported.
struct AsideCaller {
  explicit AsideCaller(std::int32_t module) : caller(module, &flag, &record) {}
  std::uint32_t flag = 0;
  ErrorRecord record{};
  Caller caller;
  bool Is(std::int32_t errClass, std::int32_t number) const {
    return record.errClass == errClass && record.number == number;
  }
  void ReportTo(const Caller& to) const {
    *to.flag() = 1;
    if (to.record() != nullptr) *to.record() = record;
  }
};

}  // namespace

std::string FilterNameParameter(std::int32_t entry, const std::string& name, std::int32_t type) {
  std::string field(kStandNameLength - std::min(name.size(), kStandNameLength), ' ');
  return std::to_string(entry - 1) + field + name + (type == 1 ? "1" : "0");
}

// ---- open

const char* UprightStand::DeviceTag(const qzolder::LinkSettings& settings) const {
  return settings.dataFile.find("hu.") != std::string::npos ? "QZHU" : "KEV";
}

void UprightStand::BeforeLink(const char* component, const qzolder::LinkSettings& settings) {
  if (std::strcmp(component, "Fluomod") != 0) return;
  std::string section(kSectionLength, '\0');
  GetZovGlobalDataSection(component, section.data(), kSectionLength);
  section.resize(::strnlen(section.data(), section.size()));
  const std::int32_t positions = section.empty() || TestNoneString(section.c_str()) != 0
                                     ? 0
                                     : GetNamedInt(section.c_str(), "PosNo", settings.dataFile.c_str());
  filterPositions_ = positions == kFourPositions || positions == kEightPositions ? positions : 0;
}

bool UprightStand::SwitchReportsOn(const Caller& caller) {
  if (filterPositions_ == kEightPositions) {
    return link().Send(older::stand::kSetUnitChangeReports, "1001111111", nullptr, caller) >= 0 &&
           link().Send(older::stand::kSetFluorescence8ChangeReports, "0010000000", nullptr, caller) >= 0;
  }
  return link().Send(older::stand::kSetUnitChangeReports, "1111111111", nullptr, caller) >= 0;
}

void UprightStand::ForgetStand() {
  InvertedStand::ForgetStand();
  filterPositions_ = 0;
  standFilterNames_ = false;
}

std::int32_t UprightStand::AfterOpen(const Caller& caller) {
  // A stand without its own filter names does not know the command.
  AsideCaller probe(caller.module());
  std::string reply;
  if (link().Send(older::stand::kFilterName, "1", &reply, probe.caller) >= 0) {
    standFilterNames_ = true;
  } else if (probe.Is(qz::kClassPort, qz::kErrUnknownCommand)) {
    standFilterNames_ = false;
  } else {
    probe.ReportTo(caller);
  }
  return 1;
}

std::int32_t UprightStand::UnitPresent(std::string_view component, const Caller& caller) {
  if (component == "Turret" || component == "Turret2") return AnswersOne(older::nosepiece::kPresent, caller);
  if (component == "Fluomod") {
    const char* code = filterPositions_ == kFourPositions    ? fluo4::kPresent
                       : filterPositions_ == kEightPositions ? fluo8::kPresent
                                                              : nullptr;
    if (code == nullptr) return 0;
    const std::optional<std::int32_t> answer = Number(code, caller);
    return answer && *answer != 0 ? 1 : 0;
  }
  if (component == "Trdiamod") {
    if (AnswersOne(older::aperture::kPresent, caller) != 1) return 0;
    return AnswersOne(older::field_diaphragm::kPresent, caller);
  }
  if (component == "ICTurret") return 0;
  return InvertedStand::UnitPresent(component, caller);
}

// ---- nosepiece

std::int32_t UprightStand::SetTurretMode(std::int32_t mode, const Caller& caller) {
  Command(older::nosepiece::kSetMode, mode, caller);
  return caller.Failed() ? 0 : 1;
}

std::int32_t UprightStand::MaxHoles(const Caller& caller) {
  std::string data;
  if (link().Send(older::nosepiece::kState, nullptr, &data, caller) < 0 || data.empty()) return -1;
  const std::optional<std::string> state =
      qzlink::OrBadData(qzolder::ParseWord(data, qzolder::kNosepieceState), data, caller);
  if (!state) return -1;
  if (qzolder::CharacterIs(*state, 3, '6')) return 6;
  if (qzolder::CharacterIs(*state, 3, '7')) return 7;
  return 0;
}

// ---- fluorescence

const char* UprightStand::FluoCode(const char* four, const char* eight, const Caller& caller) const {
  if (filterPositions_ == kFourPositions) return four;
  if (filterPositions_ == kEightPositions) return eight;
  caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
  return nullptr;
}

std::int32_t UprightStand::SetFilterBlock(std::int32_t position, const Caller& caller) {
  const char* code = FluoCode(fluo4::kMoveFilterBlock, fluo8::kMoveFilterBlock, caller);
  return code != nullptr ? Command(code, position, caller) : -1;
}

std::int32_t UprightStand::FilterBlock(const Caller& caller) {
  const char* code = FluoCode(fluo4::kFilterBlock, fluo8::kFilterBlock, caller);
  return code != nullptr ? Number(code, caller).value_or(-1) : -1;
}

std::int32_t UprightStand::SetShutter(std::int32_t position, const Caller& caller) {
  if (!InRange(position, 1, 4)) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return -1;
  }
  const char* code = FluoCode(fluo4::kSetShutter, fluo8::kSetShutter, caller);
  return code != nullptr ? Command(code, kShutterValues[position - 1], caller) : -1;
}

std::int32_t UprightStand::Shutter(const Caller& caller) {
  const char* code = FluoCode(fluo4::kShutter, fluo8::kShutter, caller);
  if (code == nullptr) return -1;
  const std::optional<std::int32_t> value = Number(code, caller);
  if (!value) return -1;
  for (std::int32_t position = 1; position <= 4; ++position) {
    if (kShutterValues[position - 1] == *value) return position;
  }
  caller.Fail(qz::kClassConfig, qz::kErrUnexpectedResult);
  return -1;
}

std::int32_t UprightStand::FluoChanges(std::int32_t* filterBlock, std::int32_t* shutter, const Caller& caller) {
  auto hold = link().Hold();
  qzinv::Put(filterBlock, 0);
  qzinv::Put(shutter, 0);
  if (filterPositions_ == kFourPositions) {
    return PollUnits({{qzinv::kFilterBlockCharacter, filterBlock}, {qzinv::kShutterCharacter, shutter}}, true, true,
                     caller)
               ? 1
               : 0;
  }
  std::int32_t flags[2] = {};
  if (filterPositions_ == kEightPositions) {
    const std::optional<std::string> word =
        qzolder::AskWord(link(), older::stand::kFluorescence8ChangeWord, qzolder::kFluorescence8Word, caller);
    if (!word) return 0;
    if ((*word)[2] != '0') flags[0] = flags[1] = 2;
  }
  const std::int32_t keptBlock = pending_.Take(qzinv::kFilterBlockCharacter);
  const std::int32_t keptShutter = pending_.Take(qzinv::kShutterCharacter);
  qzinv::Put(filterBlock, flags[0] != 0 ? flags[0] : keptBlock);
  qzinv::Put(shutter, flags[1] != 0 ? flags[1] : keptShutter);
  return 1;
}

std::int32_t UprightStand::CubeNameOf(std::int32_t position, char* buffer, std::int32_t length,
                                      const Caller& caller) {
  if (buffer == nullptr) length = 0;
  const std::optional<std::int32_t> index = CubeRecord(position, kCubePositions, length, caller);
  if (!index) return 0;
  if (standFilterNames_ && InRange(*index, 0, kStandFilterNames - 1)) {
    return FilterName(*index + 1, buffer, length, nullptr, caller) == 1 ? 1 : 0;
  }
  if (!standFilterNames_ && InRange(*index, 0, static_cast<std::int32_t>(qzinv::kCubeDesignations) - 1)) {
    qzinv::CopyOut(qzinv::CubeName(qzinv::ReadCubeTable()[static_cast<std::size_t>(*index)]), buffer, length);
    return 1;
  }
  buffer[0] = '\0';
  caller.Fail(qz::kClassConfig, qz::kErrUnexpectedResult);
  return 0;
}

std::int32_t UprightStand::SetCubeName(std::int32_t position, const char* name, const Caller& caller) {
  if (!InRange(position, 1, kCubePositions) || name == nullptr) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  auto hold = link().Hold();
  std::int32_t index = -1;
  if (standFilterNames_) {
    for (std::int32_t entry = 1; entry <= kStandFilterNames && index < 0; ++entry) {
      const std::optional<std::string> standName = StandName(entry, nullptr, caller);
      if (!standName) return 0;
      if (standName->find(name) != std::string::npos) index = entry - 1;
    }
  } else {
    index = qzinv::CubeIndex(qzinv::ReadCubeTable(), name);
  }
  if (index < 0) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  return WriteCubeRecord(position, index, caller);
}

std::optional<std::string> UprightStand::StandName(std::int32_t entry, std::int32_t* type, const Caller& caller) {
  const std::string number = std::to_string(entry - 1);
  std::string data;
  if (link().Send(older::stand::kFilterName, number.c_str(), &data, caller) < 0) return std::nullopt;
  const std::optional<qzolder::StandFilterName> read =
      qzlink::OrBadData(qzolder::ParseStandFilterName(data, entry), data, caller);
  if (!read) return std::nullopt;
  qzinv::Put(type, read->type);
  return read->name;
}

std::int32_t UprightStand::FilterName(std::int32_t entry, char* buffer, std::int32_t length, std::int32_t* type,
                                      const Caller& caller) {
  if (!InRange(entry, 1, kStandFilterNames)) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  if (buffer == nullptr || length < kMinNameBuffer) {
    caller.Fail(qz::kClassConfig, qz::kErrBufferTooSmall);
    return 0;
  }
  const std::optional<std::string> name = StandName(entry, type, caller);
  if (!name) return 0;
  qzinv::CopyOut(*name, buffer, length);
  return 1;
}

std::int32_t UprightStand::SetFilterName(std::int32_t entry, const char* name, std::int32_t type,
                                         const Caller& caller) {
  if (!InRange(entry, 1, kStandFilterNames) || name == nullptr || !qzlink::IsCommandText(name, kStandNameLength)) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  link().Send(older::stand::kSetFilterName, FilterNameParameter(entry, name, type).c_str(), nullptr, caller);
  return caller.Failed() ? 0 : 1;
}

// ---- transmitted light

std::int32_t UprightStand::Position(std::string_view code, const Caller& caller) {
  std::string data;
  if (link().Send(code, nullptr, &data, caller) < 0 || data.empty()) return -1;
  return qzlink::NumberOrEmpty(data, 0, caller).value_or(-1);
}

std::int32_t UprightStand::FieldDiaphragm(const Caller& caller) {
  return Position(older::field_diaphragm::kPosition, caller);
}

std::int32_t UprightStand::SetFieldDiaphragm(std::int32_t position, const Caller& caller) {
  return Command(older::field_diaphragm::kMoveTo, position, caller);
}

std::int32_t UprightStand::Aperture(const Caller& caller) { return Position(older::aperture::kPosition, caller); }

std::int32_t UprightStand::SetAperture(std::int32_t position, const Caller& caller) {
  auto hold = link().Hold();
  const std::optional<std::string> state =
      qzolder::AskWord(link(), older::aperture::kState, qzolder::kApertureState, caller);
  if (!state) return -1;
  if (qzolder::CharacterIs(*state, 4, '1')) {
    caller.Fail(qz::kClassStand, qz::kErrPhaseRing);
    return -1;
  }
  return Command(older::aperture::kMoveTo, position, caller);
}

std::int32_t UprightStand::TopLens(const Caller& caller) {
  std::string data;
  if (link().Send(older::field_diaphragm::kTopLens, nullptr, &data, caller) < 0) return -1;
  const std::optional<std::int32_t> value = qzlink::RequiredNumber(data, caller);
  if (!value) return -1;
  if (value == 1) return 1;
  if (value == 0) return 2;
  caller.Fail(qz::kClassConfig, qz::kErrUnexpectedResult);
  return -1;
}

std::int32_t UprightStand::SetTopLens(std::int32_t lens, const Caller& caller) {
  if (lens != 1 && lens != 2) return -1;
  return link().Send(older::field_diaphragm::kSetTopLens, lens == 1 ? "1" : "0", nullptr, caller) < 0 ? -1 : 1;
}

std::int32_t UprightStand::TransmittedLightChanges(std::int32_t* aperture, std::int32_t* field,
                                                   std::int32_t* topLens, const Caller& caller) {
  auto hold = link().Hold();
  qzinv::Put(topLens, 0);
  return PollUnits({{qzinv::kApertureCharacter, aperture}, {qzinv::kFieldCharacter, field}}, true, true, caller) ? 1
                                                                                                                 : 0;
}

}  // namespace qzkev
