// The nosepiece: position (with the busy recovery of component_reads),
// relative turns, turret type and size, modes, and the objective settings
// codec of the stand ("76032" / "76033", condenser "82031" ... "82039").
#include "ZOV/current_stand/qzh2_turret.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/component_reads.h"
#include "ZOV/current_stand/qzh2_server.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"

namespace qzh2 {

namespace {

// In the Mag slot only -1 has this meaning, since -2 ... -14 select other writes by code.
constexpr std::int32_t kLeave = -1;  // a slot a write leaves as it is

// The numbers sent as the third parameter of the objective setting commands. They do not follow
// the slot order: Parf is the fourth slot but setting 8, and Step is the fifth slot but setting 9.
// Settings 10 ... 12 have no name here and travel through the Parf slot, as read requests 2 ... 4
// or as write codes -3 ... -5.
enum Setting : std::int32_t {
  kSettingMag = 1,
  kSettingPhase = 2,
  kSettingDim = 3,
  kSettingPrism = 4,
  kSettingAperture = 5,
  kSettingField = 6,
  kSettingConTop = 7,
  kSettingParf = 8,
  kSettingStep = 9,
};

// The Parf slot's requests and write codes of the condenser settings.
constexpr std::int32_t kCondenserSetRequest = 5;
constexpr std::int32_t kCondenserCodeRequest = 6;
// Requests 7 ... 13 read the groups 11 ... 17, the same ones that the Mag codes -8 ... -14 write.
// A change to one mapping has to be made in the other as well.
constexpr std::int32_t kFirstGroupRequest = 7;
constexpr std::int32_t kLastGroupRequest = 13;
constexpr std::int32_t kGroupOfRequest = 4;  // group number NN = request + 4 (7 -> 11)
constexpr std::int32_t kCondenserSetGroup = 4;
// The largest value four bits hold. WriteCondenser sends a set only from 1 to this limit.
constexpr std::int32_t kMaxFourBitSet = 15;

// Puts no separator of its own between the numbers, because the text Parameter returns begins with
// one: {2, 4} becomes " 2 4". Callers that need the bare number drop that first character with
// substr(1).
std::string Parameters(std::initializer_list<std::int32_t> values) {
  std::string text;
  for (std::int32_t value : values) text += Parameter(value);
  return text;
}

// Reads one objective setting into its slot; false with the error set.
bool ReadSettingInto(std::int32_t turret, std::int32_t position, std::int32_t setting, std::int32_t* slot,
                     const qzlink::Caller& caller) {
  const std::optional<std::int32_t> value = ReadObjectiveSetting(turret, position, setting, caller);
  // On failure the slot keeps the request mark the caller put there.
  if (!value) return false;
  *slot = *value;
  return true;
}

// The four-bit set of a position's condenser ("82032" group 4).
bool ReadCondenserSet(std::int32_t position, std::int32_t* parf, const qzlink::Caller& caller) {
  // The parameter text is a temporary, but it lives until the end of the whole statement, so the
  // pointer from c_str() holds throughout AskWhole. Moving that pointer into a variable of its own
  // would leave it dangling.
  const std::optional<std::int32_t> set = AskWhole(
      qzcmd::condenser::kMethodTableItem, Parameters({position, kCondenserSetGroup}).c_str(),
      [position](std::string_view data) { return ParseCondenserSet(data, position); }, caller);
  if (!set) return false;
  *parf = *set;
  return true;
}

// The condenser code of a position ("82039"): -1, 0 ... 3 give -1, 1, 2, 4, 8.
bool ReadCondenserCode(std::int32_t position, std::int32_t* parf, const qzlink::Caller& caller) {
  const std::optional<std::int32_t> code =
      AskWhole(qzcmd::condenser::kPreferredMethod, Parameter(position).c_str(), ParseCondenserCode, caller);
  if (!code) return false;
  *parf = *code;
  return true;
}

// A group of condenser numbers ("82032" group 11 ... 17): the last five go
// to the ApertDia, ICPrism, Step, Parf and DIM slots.
bool ReadCondenserGroup(std::int32_t position, std::int32_t group, std::int32_t* const slots[5],
                        const qzlink::Caller& caller) {
  const std::optional<std::array<std::int32_t, 5>> numbers = AskWhole(
      qzcmd::condenser::kMethodTableItem, Parameters({position, group}).c_str(),
      [position, group](std::string_view data) { return ParseCondenserGroup(data, position, group); }, caller);
  if (!numbers) return false;
  // Either all five slots are filled or none, and that includes slots the caller did not mark. The
  // order of the slots array has to match the order in which WriteCondenser appends the five
  // numbers.
  for (std::size_t i = 0; i < numbers->size(); ++i) *slots[i] = (*numbers)[i];
  return true;
}

// Takes the value without a leading blank and adds the blank itself. Turret 1, position 2, setting
// 5 and value "30" give " 1 2 5 30"; an empty value leaves out the blank too, so the command ends
// after the setting number.
bool WriteSetting(std::int32_t turret, std::int32_t position, std::int32_t setting, std::string_view value,
                  const qzlink::Caller& caller) {
  std::string params = Parameters({turret, position, setting});
  if (!value.empty()) params += " " + std::string(value);
  return Tell(qzcmd::nosepiece::kSetObjectiveSetting, params.c_str(), caller);
}

// Writes the set as text with the highest bit first: character i shows bit 15 - i, so 5 becomes
// "0000000000000101".
std::string SixteenBits(std::int32_t set) {
  std::string bits(16, '0');
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if ((set >> (15 - i)) & 1) bits[i] = '1';
  }
  return bits;
}

// The condenser writes of Mag codes -6 ... -14; nullopt for another code.
std::optional<bool> WriteCondenser(std::int32_t code, std::int32_t position, std::int32_t parf, std::int32_t dim,
                                   std::int32_t step, std::int32_t prism, std::int32_t aperture,
                                   const qzlink::Caller& caller) {
  if (code == -6) {
    std::string params = Parameters({position, kCondenserSetGroup});
    // Position 2 with the set 5 sends " 2 4 0000000000000101". A parf outside 1 ... 15 sends the
    // position and group with no set behind them.
    if (parf >= 1 && parf <= kMaxFourBitSet) params += " " + SixteenBits(parf);
    return Tell(qzcmd::condenser::kSetMethodTableItem, params.c_str(), caller);
  }
  if (code == -7) {
    std::string params = Parameter(position);
    // Turns the single-bit value back into the bit's number, the reverse of what ReadCondenserCode
    // delivers: 4 is sent as 2. For a parf that is none of these values the command carries the
    // position alone.
    switch (parf) {
      case 1: params += " 0"; break;
      case 2: params += " 1"; break;
      case 4: params += " 2"; break;
      case 8: params += " 3"; break;
      case -1: params += " -1"; break;
      default: break;
    }
    return Tell(qzcmd::condenser::kSetPreferredMethod, params.c_str(), caller);
  }
  if (code <= -8 && code >= -14) {
    std::string params = Parameters({position, 3 - code});  // -8 is group 11
    // Eleven zeros and the five numbers make sixteen values after the position and group. The five
    // have to stay last and in this order, because ReadCondenserGroup hands the last five of a
    // group back to the same slots.
    for (int i = 0; i < 11; ++i) params += " 0";
    params += Parameters({aperture, prism, step, parf, dim});
    return Tell(qzcmd::condenser::kSetMethodTableItem, params.c_str(), caller);
  }
  // Tells the caller that nothing was sent, so that it goes on to the slots. This is different
  // from false, which means that a command was tried and failed.
  return std::nullopt;
}

}  // namespace

}  // namespace qzh2

using qzh2::Server;

std::int32_t Qzh2TurGetActiveLens(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // Held in a named variable so that it lasts until the read, with its busy recovery, has
  // returned. Without a name it would be destroyed at the end of this line.
  const auto hold = Server().link.Hold();
  return qzh2::ReadActiveLens(caller).value_or(0);
}

std::int32_t Qzh2TurSetActiveLens(std::int32_t position, std::int32_t typeId, std::uint32_t* err,
                                  ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  qzh2::ServerState& server = Server();
  if (!qzh2::TellNumber(qzcmd::nosepiece::kSetPosition, position, caller)) return 0;
  // The cache changes only after the command has succeeded, so a failed move leaves the position
  // that the next change poll works from as it was.
  server.cache.nosepiecePosition.setByProgram = true;
  server.cache.nosepiecePosition.value = position;
  return 1;
}

// The cached position follows the turn round the nosepiece in either
// direction, so the next poll sees no change of its own making.
std::int32_t Qzh2TurSetPosRelative(std::int32_t steps, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  qzh2::ServerState& server = Server();
  if (!qzh2::TellNumber(qzcmd::nosepiece::kTurnBy, steps, caller)) return 0;
  qzh2::CachedItem& cached = server.cache.nosepiecePosition;
  cached.setByProgram = true;
  // The sum is formed in 64 bits so that a large step count cannot overflow it before it is
  // wrapped.
  const std::int64_t positions = server.cache.nosepiecePositions.value;
  std::int64_t position = static_cast<std::int64_t>(cached.value) + steps;
  // Wraps into 1 ... positions. The second "+ positions" is needed because % keeps the sign of a
  // negative number in C++. With 6 positions, 5 turned by 3 gives 8 and wraps to 2; 1 turned by -2
  // gives -1 and wraps to 5. While the number of positions is not known to be above 0, the plain
  // sum is stored.
  if (positions > 0) position = ((position - 1) % positions + positions) % positions + 1;
  cached.value = static_cast<std::int32_t>(position);
  return 1;
}

std::int32_t Qzh2TurGetID(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::ReadTurretType(qzlink::Caller(typeId, err, rec)).value_or(0);
}

std::int32_t Qzh2TurGetMaxHoles(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // A failed read gives -1 here, whereas Qzh2TurGetActiveLens and Qzh2TurGetID give 0.
  return qzh2::ReadNosepiecePositions(qzlink::Caller(typeId, err, rec)).value_or(-1);
}

std::int32_t Qzh2TurGetChanges(std::int32_t* position, std::int32_t* immersion, std::int32_t* turret,
                               std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  qzh2::ServerState& server = Server();
  // A change poll looks at the stand.
  const auto fresh = server.link.AskTheStand();
  // A caller may pass null for a flag it does not want. That flag then points to a spare, so the
  // code below can write all three without asking again.
  std::int32_t spare[3] = {};
  std::int32_t* flags[3] = {position ? position : &spare[0], immersion ? immersion : &spare[1],
                            turret ? turret : &spare[2]};
  // Cleared before the first poll, so that an early return leaves no old value in a flag that was
  // not reached.
  for (std::int32_t* flag : flags) *flag = 0;
  qzh2::ChangeCache& cache = server.cache;
  // Binds the caller to a read function, since PollChange takes a read without arguments. Each of
  // the three items thus goes through the same comparison with its own cache entry.
  const auto poll = [&caller](qzh2::CachedItem& item, std::optional<std::int32_t> (*read)(const qzlink::Caller&),
                              std::int32_t* flag) { return qzh2::PollChange(item, [&] { return read(caller); }, flag); };
  // The order matters on failure: a poll that returns false here or for the immersion mode ends
  // the call with 0, and the items after it are not asked. The turret type comes last, so its
  // outcome is taken from the caller's error state instead.
  if (!poll(cache.nosepiecePosition, qzh2::ReadActiveLens, flags[0])) return 0;
  if (!poll(cache.immersionMode, qzh2::ReadImmersionMode, flags[1])) return 0;
  poll(cache.turretType, qzh2::ReadTurretType, flags[2]);
  return caller.Failed() ? 0 : 1;
}

std::int32_t Qzh2TurGetError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::NotImplemented(qzlink::Caller(typeId, err, rec), 0);
}

// The stand numbers the modes 0 and 1 the other way round.
std::int32_t Qzh2TurSetMode(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // Indexed by the caller's mode: 0 sends " 1", 1 sends " 0" and 2 sends " 2". The range check
  // below has to stay ahead of the lookup, as the table has only these three entries.
  static constexpr const char* kStandMode[] = {" 1", " 0", " 2"};
  if (mode < 0 || mode > 2) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  qzh2::Tell(qzcmd::nosepiece::kSetMode, kStandMode[mode], caller);
  return caller.Failed() ? 0 : 1;
}

std::int32_t Qzh2TurGetMode(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  std::string reply;
  if (!qzh2::Ask(qzcmd::nosepiece::kMode, nullptr, &reply, caller)) return -1;
  // Undoes the swap made by Qzh2TurSetMode, so both have to change together. Any number other than
  // 0 ... 2, or no number at all, ends as -1.
  switch (qzlink::NumberOrEmpty(reply, -1, caller).value_or(-1)) {
    case 0: return 1;
    case 1: return 0;
    case 2: return 2;
    default: return -1;
  }
}

std::int32_t Qzh2TurSetImmDryMode(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // Mode 0 is sent as "I" and mode 1 as "D"; any other mode sends a blank without a letter.
  const char* param = mode == 0 ? " I" : mode == 1 ? " D" : " ";
  if (!qzh2::Tell(qzcmd::nosepiece::kSetImmersionDry, param, caller)) return 0;
  // Reached only when the command succeeded. The entry is the one Qzh2TurGetChanges polls, so it
  // has to follow a mode the program sets itself.
  qzh2::CachedItem& cached = Server().cache.immersionMode;
  cached.setByProgram = true;
  cached.value = mode;
  return 1;
}

std::int32_t Qzh2TurGetImmDryMode(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::ReadImmersionMode(qzlink::Caller(typeId, err, rec)).value_or(-1);
}

std::int32_t Qzh2TurGetSettings(std::int32_t turret, std::int32_t position, std::int32_t* mag, std::int32_t* phase,
                                std::int32_t* dim, std::int32_t* parf, std::int32_t* step, std::int32_t* prism,
                                std::int32_t* aperture, std::int32_t* field, std::int32_t* conTop,
                                std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  using namespace qzh2;
  const qzlink::Caller caller(typeId, err, rec);
  // A null pointer is replaced by a spare that holds 0, which counts as "not asked for", so the
  // tests below need no null checks. Whatever is written to a spare is lost.
  std::int32_t spare[9] = {};
  std::int32_t* const slots[9] = {mag ? mag : &spare[0],       phase ? phase : &spare[1], dim ? dim : &spare[2],
                                  parf ? parf : &spare[3],     step ? step : &spare[4],   prism ? prism : &spare[5],
                                  aperture ? aperture : &spare[6], field ? field : &spare[7],
                                  conTop ? conTop : &spare[8]};
  // Indexes into slots, in the order of that array. They are not the setting numbers sent to the
  // stand, which is why read takes one of each.
  enum { Mag, Phase, Dim, Parf, Step, Prism, Aperture, Field, ConTop };
  const auto hold = Server().link.Hold();
  const auto read = [&](std::int32_t setting, std::int32_t slot) {
    return ReadSettingInto(turret, position, setting, slots[slot], caller) ? 1 : 0;
  };
  // The first marked slot in this sequence decides, and any value but 0 is a mark, even -1. One
  // call makes one read, so further marks are left unanswered.
  if (*slots[Mag] != 0) return read(kSettingMag, Mag);
  if (*slots[Phase] != 0) return read(kSettingPhase, Phase);
  if (*slots[Dim] != 0) return read(kSettingDim, Dim);
  if (*slots[Prism] != 0) return read(kSettingPrism, Prism);
  if (*slots[Aperture] != 0) return read(kSettingAperture, Aperture);
  if (*slots[Field] != 0) return read(kSettingField, Field);
  if (*slots[ConTop] != 0) return read(kSettingConTop, ConTop);
  const std::int32_t request = *slots[Parf];
  // Only Parf request 1 comes ahead of the Step slot; the higher requests come after it. A record
  // with Step marked and Parf 7 therefore reads the Step setting and not condenser group 11.
  if (request == 1) return read(kSettingParf, Parf);
  if (*slots[Step] != 0) return read(kSettingStep, Step);
  if (request >= 2 && request <= 4) return read(kSettingStep + request - 1, Parf);  // settings 10 ... 12
  // From here on the requests go to the condenser, which is asked by position alone; the turret
  // number plays no part.
  if (request == kCondenserSetRequest) return ReadCondenserSet(position, slots[Parf], caller) ? 1 : 0;
  if (request == kCondenserCodeRequest) return ReadCondenserCode(position, slots[Parf], caller) ? 1 : 0;
  if (request >= kFirstGroupRequest && request <= kLastGroupRequest) {
    // The order in which the group's numbers arrive, which is not the order of the slots. Request
    // 8 reads group 12 and fills these five.
    std::int32_t* const group[5] = {slots[Aperture], slots[Prism], slots[Step], slots[Parf], slots[Dim]};
    return ReadCondenserGroup(position, request + kGroupOfRequest, group, caller) ? 1 : 0;
  }
  // A record of zeros asks for no setting: every slot says "leave", so a
  // caller that changes one slot and writes the record back writes that
  // setting alone, with its own value.
  if (std::all_of(std::begin(slots), std::end(slots), [](const std::int32_t* slot) { return *slot == 0; }))
    for (std::int32_t* slot : slots) *slot = kLeave;
  // A Parf request outside 1 ... 13 with no other slot marked also ends here: nothing is read, the
  // slots stay as they came and the result is still 1.
  return 1;
}

std::int32_t Qzh2TurSetSettings(std::int32_t turret, std::int32_t position, std::int32_t mag, std::int32_t phase,
                                std::int32_t dim, std::int32_t parf, std::int32_t step, std::int32_t prism,
                                std::int32_t aperture, std::int32_t field, std::int32_t conTop, std::int32_t typeId,
                                std::uint32_t* err, ErrorRecord* rec) {
  using namespace qzh2;
  const qzlink::Caller caller(typeId, err, rec);
  const auto write = [&](std::int32_t setting, std::string_view value) {
    return WriteSetting(turret, position, setting, value, caller) ? 1 : 0;
  };
  // A Mag of 0 or more wins over every other slot, so a caller that wants to write another setting
  // has to pass -1 or one of the codes. An index past the end of the table sends the setting
  // without a value.
  if (mag >= 0) {
    return write(kSettingMag, mag < static_cast<std::int32_t>(kMagnifications.size()) ? kMagnifications[mag] : "");
  }
  if (mag >= -5 && mag <= -2) {
    // Code -2 takes index 0 and writes setting 8; code -5 takes index 3 and writes setting 12. The
    // value comes from the parf slot in each case.
    static constexpr std::int32_t kParfSettings[] = {kSettingParf, 10, 11, 12};
    // WriteSetting adds its own blank, so the one from Parameter is cut off. The shortened string
    // is a temporary that outlives the call, which keeps the string_view on it valid.
    return write(kParfSettings[-mag - 2], Parameter(parf).substr(1));
  }
  // A Mag of -1 gives no result here and falls through to the slots. The condenser writes carry
  // the position but not the turret.
  if (const std::optional<bool> sent = WriteCondenser(mag, position, parf, dim, step, prism, aperture, caller)) {
    return *sent ? 1 : 0;
  }
  // Picks the one character at the value's index as the code to send. An index outside the table
  // gives an empty view, and WriteSetting then sends the setting without a value.
  const auto coded = [](std::string_view table, std::int32_t value) {
    return value >= 0 && value < static_cast<std::int32_t>(table.size()) ? table.substr(value, 1) : std::string_view();
  };
  if (phase != kLeave) {
    // Unlike the coded slots below, a phase outside the table sends nothing and returns 0.
    if (phase < 0 || phase >= static_cast<std::int32_t>(kPhases.size())) return 0;
    return write(kSettingPhase, kPhases[phase]);
  }
  // The first slot that is not -1 is written and the rest are ignored, so changing several
  // settings takes one call each. Step comes before Parf here, whereas a read puts Parf request 1
  // before Step.
  if (dim != kLeave) return write(kSettingDim, coded(kImmersionCodes, dim));
  if (prism != kLeave) return write(kSettingPrism, coded(kPrismLetters, prism));
  if (aperture != kLeave) return write(kSettingAperture, Parameter(aperture).substr(1));
  if (field != kLeave) return write(kSettingField, Parameter(field).substr(1));
  if (conTop != kLeave) return write(kSettingConTop, coded(kConTopCodes, conTop));
  if (step != kLeave) return write(kSettingStep, Parameter(step).substr(1));
  if (parf != kLeave) return write(kSettingParf, Parameter(parf).substr(1));
  // Reached when no slot selects a write, as with the record of -1 values that a read of all zeros
  // returns. Writing that record back unchanged sends nothing and succeeds.
  return 1;
}
