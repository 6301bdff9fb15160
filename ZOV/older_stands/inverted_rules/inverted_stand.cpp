// The inverted stand's open, presence checks, acknowledge set-up, change
// polls, stand settings, error reports and lamp.
#include "ZOV/older_stands/inverted_rules/inverted_stand.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/commands/older_stand_commands.h"
#include "ZOV/stand_link/commands/photo_unit_commands.h"
#include "ZOV/stand_link/commands/stage_controller_commands.h"

namespace qzinv {

namespace {

namespace older = qzcmd::older;

constexpr char kDeviceTag[] = "OSKA";
// The comparison in Open is >=, so a stand reporting 2.4 already gets the per-unit commands while
// 2.3 stays on the stand-level ones.
constexpr double kPerUnitFirmware = 2.4;  // from this version on the stand has the per-unit command set
// SetLamp divides by this and Lamp multiplies by it, so the two must stay in step.
constexpr std::int32_t kLampScale = 5;    // the stand-level lamp commands count in fives
constexpr std::int32_t kAbsolutePosition = 2;

// A null component matches no name, so callers need no null check of their own.
bool Is(const char* component, std::string_view name) { return component != nullptr && name == component; }

// The flag of a change word character: "0" or none 0, "1" 1, else 2.
std::int32_t ChangeFlag(std::string_view word, std::size_t character) {
  // `character` counts from 1 as in UnitCharacter, so it must be at least 1: 0 would wrap round in
  // the unsigned subtraction. A word too short to hold the character counts as no change; in "02",
  // character 1 gives 0 and character 2 gives 2.
  const std::optional<char> c = qzlink::CharAt(word, character - 1);
  if (!c || *c == '0') return 0;
  return *c == '1' ? 1 : 2;
}

}  // namespace

void CopyOut(std::string_view text, char* buffer, std::int32_t size) {
  if (buffer == nullptr || size <= 0) return;
  // One byte is kept back for the terminator: "abcdef" into a buffer of 5 copies "abcd" and then
  // the zero. The size has to be checked first, since 0 - 1 would wrap to a huge std::size_t.
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Both units talk over the client's own link. client_ must stay declared before stage_ and photo_
// in the class, because members are built in declaration order and the link has to exist by then.
InvertedStand::InvertedStand() : stage_(client_.link()), photo_(client_.link()) {}

// ---- open and close

std::int32_t InvertedStand::Open(const char* component, const Caller& caller) {
  // The hold covers the whole sequence. A failing step calls Close, which takes a hold itself, so
  // Hold has to allow nesting.
  auto hold = link().Hold();
  const char* name = component != nullptr ? component : "";
  // Up to the client's own open, a failure can simply return 0: there is no use of the link to
  // give back yet.
  const std::optional<qzolder::LinkSettings> settings = qzolder::ReadLinkSettings(name, caller);
  if (!settings) return 0;
  BeforeLink(name, *settings);
  if (client_.Open(settings->serverPath, settings->dataFile, settings->portName, DeviceTag(*settings), caller) == 0) {
    return 0;
  }
  // A step that fails leaves the component closed, and with it its use of
  // the link.
  const auto fail = [&] {
    Close(caller);
    return 0;
  };
  // The command set, the change reports and the nosepiece id belong to the stand and not to a
  // component, so they are settled on the first open; later components reuse perUnit_ and
  // turretId_ as they stand.
  const bool first = qzolder::FirstOpenOnPrivatePort(link());
  if (first && !PerUnitAlways()) {
    std::string data;
    if (link().Send(older::stand::kFirmwareVersion, nullptr, &data, caller) < 0) return fail();
    // A version that cannot be read chooses no command set.
    const std::optional<double> version = qzlink::OrBadData(qzolder::ParseFirmwareVersion(data), data, caller);
    if (!version) return fail();
    // This has to be decided before Present and SwitchReportsOn, as both ask perUnitSet(): the
    // first to choose whether Lamp and Turret are queried, the second for the length of its
    // parameter.
    perUnit_ = *version >= kPerUnitFirmware;
  }
  if (Present(name, caller) == 0) return fail();
  if (first) {
    if (!SwitchReportsOn(caller)) return fail();
    // The id read here is what TurretChanges later compares with. Without it the first poll would
    // report a changed turret against the initial 0.
    const std::optional<std::int32_t> id = Number(older::stand::kNosepieceId, caller);
    if (!id) return fail();
    turretId_ = *id;
  }
  // The stage controller is attached once for as long as the link stays open. The flag also tells
  // SetAckMode to pass the acknowledge setting on to that controller.
  if (Is(name, "Stage") && !stageAttached_) {
    stageAttached_ = true;
    if (stage_.Attach(caller) == 0) return fail();
  }
  return AfterOpen(caller);
}

std::int32_t InvertedStand::Close(const Caller& caller) {
  auto hold = link().Hold();
  client_.Close(caller);
  // While another component still uses the link, the pending flags, the command set and the turret
  // id stay valid for it, so they are dropped only once the link is really closed.
  if (!link().IsOpen()) ForgetStand();
  return link().PortUsers();
}

void InvertedStand::ForgetStand() {
  pending_ = qzolder::PendingChanges{};
  turretId_ = 0;
  stageAttached_ = false;
  perUnit_ = false;
  stage_.Forget();
}

const char* InvertedStand::DeviceTag(const qzolder::LinkSettings&) const { return kDeviceTag; }

void InvertedStand::BeforeLink(const char*, const qzolder::LinkSettings&) {}

bool InvertedStand::SwitchReportsOn(const Caller& caller) {
  // One digit per character of the change word. The per-unit set covers all ten in UnitCharacter;
  // the eight-digit form stops after the IC turret, leaving out set-up (9) and immersion (10).
  const char* units = perUnitSet() ? "1111111111" : "11111111";
  return link().Send(older::stand::kSetUnitChangeReports, units, nullptr, caller) >= 0;
}

std::int32_t InvertedStand::AfterOpen(const Caller&) { return 1; }

// ---- presence

std::int32_t InvertedStand::Present(const char* component, const Caller& caller) {
  const std::string name = component != nullptr ? component : "";
  std::int32_t present = UnitPresent(name, caller);
  // An exchange that failed has already put its error in the caller. Leaving here keeps that error
  // from being replaced by "no hardware".
  if (caller.Failed()) return 0;
  // An override may answer -1 for a name it does not know; that is reported like an absent unit. A
  // null component becomes an empty name and ends here too.
  if (present <= 0) {
    caller.Fail(qz::kClassStand, qz::kErrNoHardware, name.c_str());
    return 0;
  }
  return 1;
}

std::int32_t InvertedStand::UnitPresent(std::string_view component, const Caller& caller) {
  // Without the per-unit command set the lamp, and likewise the turret below, are taken as present
  // with no query sent.
  if (component == "Lamp1" || component == "Lamp2") return perUnitSet() ? AnswersOne(older::lamp::kPresent, caller) : 1;
  if (component == "Focus") return AnswersOne(older::focus::kPresent, caller);
  if (component == "Turret") return perUnitSet() ? AnswersOne(older::nosepiece::kPresent, caller) : 1;
  if (component == "Fluomod") return AnswersOne(older::fluorescence::kPresent, caller);
  if (component == "ICTurret") return AnswersOne(older::ic_turret::kPresent, caller);
  if (component == "Stage") return StagePresent(caller);
  if (component == "Photo") return PhotoPresent(caller);
  return 0;
}

std::int32_t InvertedStand::AnswersOne(std::string_view code, const Caller& caller) {
  const std::optional<std::int32_t> answer = Number(code, caller);
  // A failed exchange also gives 0. Present tells it from a plain "no" by caller.Failed().
  return answer && *answer == 1 ? 1 : 0;
}

std::int32_t InvertedStand::StagePresent(const Caller& caller) {
  std::string identity;
  if (link().Send(qzcmd::stage_controller::kIdentity, nullptr, &identity, caller) < 0) return 0;
  if (!qzlink::PrintableOrBadData(identity, caller)) return 0;
  // Only the exact identity counts; a readable reply from some other controller means absent, with
  // no exchange error set.
  return identity == "QZVUD" ? 1 : 0;
}

std::int32_t InvertedStand::SendAcknowledged(std::string_view code, const char* params, std::string* reply,
                                             const Caller& caller) {
  // Only the link's mode changes here; the stand is sent nothing about it. The old mode is put
  // back after the exchange whether it succeeded or not, and mode 1 needs no switch.
  const std::int32_t mode = link().AckMode();
  const bool switched = mode == 0 || mode == 2;
  if (switched) link().SetAckMode(1);
  const std::int32_t result = link().Send(code, params, reply, caller);
  if (switched) link().SetAckMode(mode);
  return result;
}

std::int32_t InvertedStand::PhotoPresent(const Caller& caller) {
  // The photo unit answers its status query with "erroneous command" when
  // it is there but not ready: that counts as present.
  std::uint32_t flag = 0;
  // The status query writes its errors to this private record, so the expected "erroneous command"
  // answer never reaches the caller. Errors that do matter are copied over by hand below.
  ErrorRecord record{};
  const Caller status(caller.module(), &flag, &record);
  std::string reply;
  if (SendAcknowledged(qzcmd::photo_unit::kStatus, nullptr, &reply, status) < 0) {
    // No such unit on the line is an ordinary "absent": the caller's error stays clear and Present
    // goes on to report the missing hardware.
    if (record.errClass == qz::kClassPort && record.number == qz::kErrNoFunctionUnit) return 0;
    if (record.errClass != qz::kClassPort || record.number != qz::kErrBadCommand) {
      *caller.flag() = 1;
      if (caller.record() != nullptr) *caller.record() = record;
      return 0;
    }
  }
  // The unit has to accept this command as well before it counts as present. The real caller is
  // passed this time, so a failure here is reported as an exchange error.
  return SendAcknowledged(qzcmd::photo_unit::kCommand070, "1", nullptr, caller) < 0 ? 0 : 1;
}

// ---- acknowledge

std::int32_t InvertedStand::SetAckMode(std::int32_t mode, const Caller& caller) {
  if (mode < 0 || mode > 2) return -1;
  auto hold = link().Hold();
  const std::int32_t before = link().AckMode();
  // The link takes the new mode before the commands go out, so they are already exchanged under
  // it. If either fails, the link goes back to the mode it had.
  link().SetAckMode(mode);
  // Modes 1 and 2 both switch acknowledging on in the devices; the difference between them exists
  // only in the link.
  const char* on = mode == 0 ? "0" : "1";
  if (link().Send(older::stand::kSetAcknowledge, on, nullptr, caller) < 0 ||
      (stageAttached_ && link().Send(qzcmd::stage_controller::kSetAcknowledge, on, nullptr, caller) < 0)) {
    link().SetAckMode(before);
    return -1;
  }
  return mode;
}

// ---- change polls

bool InvertedStand::PollUnits(std::initializer_list<Own> own, bool keepOthers, bool takePending,
                              const Caller& caller) {
  // Clearing the outputs before the first exchange is what makes every failure return leave them
  // at 0.
  for (const Own& o : own) Put(o.flag, 0);
  const std::optional<std::string> news =
      qzolder::AskWord(link(), older::stand::kUnitChangeNews, qzolder::kUnitChangeNews, caller);
  if (!news) return false;
  std::array<std::int32_t, qzolder::PendingChanges::kPositions> flags{};
  // The change word is fetched only when there is news. Otherwise the flags stay 0 and only
  // pending ones can still fill them.
  if (*news == "1") {
    const std::optional<std::string> read =
        qzolder::AskWord(link(), older::stand::kUnitChangeWord, qzolder::kUnitChangeWord, caller);
    if (!read) return false;
    const std::string& word = *read;
    std::string others = word.substr(0, std::min(word.size(), qzolder::PendingChanges::kPositions));
    for (const Own& o : own) {
      flags[o.character - 1] = ChangeFlag(word, o.character);
      // Own characters are blanked before the rest is noted, otherwise a change reported now would
      // be reported again by the next poll. With the word "1000001000" a focus poll returns 1 for
      // itself and keeps character 7 for the next LampChanges.
      if (o.character <= others.size()) others[o.character - 1] = '0';
    }
    if (keepOthers) pending_.Note(others, qzolder::PendingChanges::kPositions);
  }
  for (const Own& o : own) {
    std::int32_t& flag = flags[o.character - 1];
    if (takePending) {
      // The pending flag is taken even when the fresh flag is already set, so that it is reset and
      // not handed out later as a second change. A fresh 1 or 2 wins over the kept one.
      const std::int32_t kept = pending_.Take(o.character);
      if (flag == 0) flag = kept;
    }
    Put(o.flag, flag);
  }
  return true;
}

std::int32_t InvertedStand::SetupChanges(std::int32_t* changed, const Caller& caller) {
  auto hold = link().Hold();
  return PollUnits({{kSetupCharacter, changed}}, true, true, caller) ? 1 : 0;
}

// ---- helpers

std::optional<std::int32_t> InvertedStand::Number(std::string_view code, const Caller& caller, const char* params) {
  std::string data;
  if (link().Send(code, params, &data, caller) < 0) return std::nullopt;
  return qzlink::NumberOrEmpty(data, 0, caller);
}

std::int32_t InvertedStand::Command(std::string_view code, std::int32_t value, const Caller& caller) {
  return link().Send(code, std::to_string(value).c_str(), nullptr, caller) < 0 ? -1 : 1;
}

// ---- stand

std::int32_t InvertedStand::SetStandSettings(std::int32_t value, const Caller& caller) {
  if (value < 1 || value > 4) return -1;
  auto hold = link().Hold();
  if (link().Send(older::stand::kWriteRecord, value >= 3 ? "500 1" : "500 0", nullptr, caller) < 0) return -1;
  // The value less 1 is split into two switches, record 500 for the upper half and 501 for the
  // lower. Value 3 writes "500 1" and "501 0".
  const char* second = value == 2 || value == 4 ? "501 1" : "501 0";
  if (link().Send(older::stand::kWriteRecord, second, nullptr, caller) < 0) return -1;
  return 1;
}

std::int32_t InvertedStand::StandSettings(const Caller& caller) {
  auto hold = link().Hold();
  std::int32_t halves[2] = {};
  for (std::size_t i = 0; i < 2; ++i) {
    const char* key = i == 0 ? "500" : "501";
    std::string data;
    if (!ReadRecord(key, &data, caller)) return -1;
    const std::optional<std::int32_t> on = qzlink::OrBadData(qzolder::ParseSwitchRecord(data, key), data, caller);
    if (!on) return -1;
    halves[i] = *on + 1;
  }
  // Reverses the split of SetStandSettings: switches 1 and 0 are held as 2 and 1, giving (2 - 1) *
  // 2 + 1 = 3. The result stays within 1..4 as long as each switch reads 0 or 1.
  return (halves[0] - 1) * 2 + halves[1];
}

std::int32_t InvertedStand::ShortError(const Caller& caller) {
  return qzolder::PollStandError(link(), qzolder::ErrorView::kShort, caller);
}

std::int32_t InvertedStand::FocusError(const Caller& caller) {
  return qzolder::PollStandError(link(), qzolder::ErrorView::kFull, caller);
}

// ---- lamp

std::int32_t InvertedStand::SetLamp(std::int32_t intensity, const Caller& caller) {
  if (perUnitSet()) return Command(older::lamp::kSetIntensity, intensity, caller);
  // The division drops the remainder: 12 is sent as 2, which Lamp reads back as 10.
  return Command(older::stand::kSetLamp, intensity / kLampScale, caller);
}

std::int32_t InvertedStand::Lamp(const Caller& caller) {
  if (perUnitSet()) return Number(older::lamp::kIntensity, caller).value_or(-1);
  const std::optional<std::int32_t> fifths = Number(older::stand::kLamp, caller);
  // Scaling applies only to a value that was read, so a failure stays -1 and does not turn into
  // -5.
  return fifths ? *fifths * kLampScale : -1;
}

std::int32_t InvertedStand::LampChanges(std::int32_t* changed, const Caller& caller) {
  auto hold = link().Hold();
  const bool perUnit = perUnitSet();
  // On a stand without the per-unit set this poll neither keeps the other units' flags nor takes
  // pending ones.
  if (!PollUnits({{kLampCharacter, changed}}, perUnit, perUnit, caller)) return 0;
  if (!perUnit && changed != nullptr && *changed != 0) {
    std::string unused;
    if (link().Send(older::stand::kLamp, nullptr, &unused, caller) < 0) return 0;
  }
  return 1;
}

// ---- focus drive

std::int32_t InvertedStand::SetFocus(std::int32_t position, std::int32_t type, const Caller& caller) {
  // Type 2 addresses the focus unit itself; any other type goes through the stand-level command.
  // Focus picks its query the same way, so a position must be read back with the type it was set
  // with.
  return Command(type == kAbsolutePosition ? older::focus::kMoveTo : older::stand::kFocusMoveTo, position, caller);
}

std::int32_t InvertedStand::SetFocusOffset(std::int32_t offset, const Caller& caller) {
  // A zero offset counts as done and sends nothing.
  if (offset == 0) return 1;
  return Command(older::focus::kMoveBy, offset, caller);
}

std::int32_t InvertedStand::Focus(std::int32_t type, const Caller& caller) {
  const char* code = type == kAbsolutePosition ? older::focus::kPosition : older::stand::kFocusPosition;
  return Number(code, caller).value_or(-1);
}

std::int32_t InvertedStand::FocusChanges(std::int32_t* position, std::int32_t* upper, std::int32_t* lower,
                                         std::int32_t* step, const Caller& caller) {
  auto hold = link().Hold();
  // PollUnits knows only the position flag, so these three are cleared here, ahead of every
  // return.
  for (std::int32_t* out : {upper, lower, step}) Put(out, 0);
  if (!PollUnits({{kFocusCharacter, position}}, perUnitSet(), true, caller)) return 0;
  const std::optional<std::string> word =
      qzolder::AskWord(link(), older::stand::kChangeWord, qzolder::kChangeWord, caller);
  if (!word) {
    Put(position, 0);
    return 0;
  }
  // The stand's change word is a second word, apart from the per-unit one. Its three characters
  // are tested separately, so one poll can set several flags.
  if (qzolder::CharacterIs(*word, 2, '1')) Put(upper, 1);
  if (qzolder::CharacterIs(*word, 3, '1')) Put(lower, 1);
  if (qzolder::CharacterIs(*word, 6, '1')) Put(step, 1);
  return 1;
}

std::int32_t InvertedStand::MoveFocus(std::int32_t speed, const Caller& caller) {
  Command(older::focus::kMoveAtSpeed, speed, caller);
  return speed;
}

std::int32_t InvertedStand::StopFocus(const Caller& caller) {
  return link().Send(older::focus::kStop, nullptr, nullptr, caller) < 0 ? -1 : 1;
}

std::int32_t InvertedStand::FocusMoving(const Caller& caller) {
  std::string data;
  // An empty reply gives -1 without being reported as bad data; only a reply with text goes to the
  // parser.
  if (link().Send(older::focus::kState, nullptr, &data, caller) < 0 || data.empty()) return -1;
  const std::optional<std::string> word = qzlink::OrBadData(qzolder::ParseWord(data, qzolder::kFocusState), data, caller);
  if (!word) return -1;
  return qzolder::CharacterIs(*word, 8, '1') ? 1 : 0;
}

std::int32_t InvertedStand::SetThreshold(bool upper, std::int32_t value, const Caller& caller) {
  const char* code = upper ? older::focus::kSetUpperThreshold : older::focus::kSetLowerThreshold;
  // Command answers 1 or -1, while the threshold setters answer 1 or 0.
  return Command(code, value, caller) < 0 ? 0 : 1;
}

std::int32_t InvertedStand::Threshold(bool upper, const Caller& caller) {
  return Number(upper ? older::focus::kUpperThreshold : older::focus::kLowerThreshold, caller).value_or(-1);
}

std::int32_t InvertedStand::SetStepWidth(std::int32_t width, const Caller& caller) {
  Command(older::focus::kSetStepWidth, width, caller);
  return caller.Failed() ? 0 : 1;
}

std::int32_t InvertedStand::StepWidth(const Caller& caller) {
  return Number(older::focus::kStepWidth, caller).value_or(-1);
}

}  // namespace qzinv
