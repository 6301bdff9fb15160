// The engine and the stand: whether the engine is used at all, the stand's
// procedure table read into the records, the position names, the stand's
// current and preferred methods, and the stand commands of the dialog.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "app_common/procedures/disc_names.h"
#include "app_common/procedures/procedure_engine.h"
#include "logical_microscope/server_contract.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qz {

namespace {

constexpr std::size_t kAnswerSize = 256;
constexpr std::int32_t kPathSize = 259;
constexpr std::uint32_t kConfigValueSize = 149;
// Room for 11 characters and the closing NUL, which ReadCondensorNames sets itself after each
// read.
constexpr std::int32_t kDiscNameSize = 12;

namespace condenser = qzcmd::condenser;
using qzcmd::WithBlank;
using qzcmd::WithParameter;

// The condenser head text of a top-lens type code.
const char* CondensorHeadText(int code) {
  switch (code) {
    case 1: return "R1(Dry)  NA=0.90";
    case 2: return "R1(Oil)  NA=1.40";
    case 3: return "R15  NA=0.50";
    case 100: return "R23  NA=0.53";
    case 101: return "R70  NA=0.30";
    default: return "NONE";
  }
}

}  // namespace

// Compares only the text before the first blank of the component's entry with the server name, so
// "abc 1" matches abc. The comparison is exact in case, and a null server never matches.
bool CUJO2VerfahrensUmschaltung::IsServerConfigured(KyrApi& kyr, const char* component, const char* server) {
  std::array<char, kPathSize> root{};
  kyr.GetOrviaRootDir(root.data(), kPathSize);
  // The last place is forced to NUL so that the text ends inside the array even if the library
  // filled it completely.
  root.back() = '\0';
  // "0" is the utility library's own text for an unset root.
  const std::string_view rootText(root.data());
  if (rootText.empty() || rootText == "None" || rootText == "0") return false;
  std::array<char, kPathSize> logConf{};
  kyr.GetOrviaLogConfFile(logConf.data(), kPathSize);
  logConf.back() = '\0';
  const std::string path = plat::JoinKitPath(rootText, logConf.data());
  std::array<char, kConfigValueSize> value{};
  plat::GetPrivateProfileString("Configuration", component, "", value.data(), kConfigValueSize, path.c_str());
  const std::string_view entry(value.data());
  const std::string_view first = entry.substr(0, entry.find(' '));
  return server != nullptr && first == server;
}

// A missing owner or turret counts as demo mode, so callers need no null check before they ask.
bool CUJO2VerfahrensUmschaltung::IsTurretDemoMode() {
  if (owner_ == nullptr || owner_->Turret() == nullptr) return true;
  std::uint32_t err = 0;
  return Kyr().TurGetHardwareMode(owner_->Turret(), &err) == 0;
}

// Here a missing turret means no server. A true result therefore also guarantees that owner_ and
// the IC turret handle exist, which the reads below rely on.
bool CUJO2VerfahrensUmschaltung::ICTurretWithServer() {
  if (owner_ == nullptr || owner_->ICTurret() == nullptr) return false;
  std::uint32_t err = 0;
  return Kyr().IctGetHardwareMode(owner_->ICTurret(), &err) != 0;
}

// Runs work with the stand's acknowledge mode set to 1 and then restores the mode found before, so
// the setting does not leak into other commands. The caller must have checked owner_, which is
// used here unguarded. Errors of the two mode changes are reported under module, but work runs
// regardless.
void CUJO2VerfahrensUmschaltung::WithAckMode(const std::function<void()>& work, std::int32_t module) {
  KyrHandle* stand = owner_->Stand();
  std::uint32_t err = 0;
  const std::int32_t mode = Kyr().KyrGetStandAckMode(stand, &err);
  Kyr().KyrSetStandAckMode(stand, 1, &err);
  if (err != 0) Report(module);
  work();
  Kyr().KyrSetStandAckMode(stand, mode, &err);
  if (err != 0) Report(module);
}

// A failure is shown as the error of the component the command's unit
// belongs to.
void CUJO2VerfahrensUmschaltung::SendStandCommand(const std::string& command) {
  if (owner_ == nullptr) return;
  const std::int32_t module = ModuleOfStandCommand(command);
  WithAckMode(
      [&] {
        // The answer is received only because the call wants a buffer; errors are told through
        // err.
        std::array<char, kAnswerSize> answer{};
        std::uint32_t err = 0;
        Kyr().KyrByPass(owner_->Stand(), command.c_str(), nullptr, answer.data(), &err);
        if (err != 0) Report(module);
      },
      module);
}

int CUJO2VerfahrensUmschaltung::MicGetApertureDiaMaxPos() {
  apertureRange_.Read(owner_);
  return apertureRange_.Largest();
}

int CUJO2VerfahrensUmschaltung::MicGetApertureDiaMinPos() {
  apertureRange_.Read(owner_);
  return apertureRange_.Smallest();
}

// Maps position 1 to 8 and the largest position to 100 in a straight line, with 0 kept for
// position 0. With a largest position of 47 each step is worth 2, so position 24 gives 23 * 2 + 8
// = 54.
int CUJO2VerfahrensUmschaltung::AperturePositionToValue(int position, int largest) {
  if (position == 0) return 0;
  // With a single position the slope below would divide by zero, so the stop is either fully open
  // or 0.
  if (largest <= 1) return position >= 1 ? 100 : 0;
  const double x = (static_cast<double>(position) - 1) * (92.0 / (static_cast<double>(largest) - 1)) + 8;
  const double whole = std::trunc(x);
  // Rounds to the nearest whole number, with an exact half going down: 8.5 becomes 8.
  const double value = x - whole > 0.5 ? whole + 1 : whole;
  // Casting a double outside the range of int is undefined, so the value is limited first.
  return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// Reads the stand's table into the records, objective by objective, and notes for each table item
// whether its read succeeded. All marks are cleared first, so an early return leaves the items not
// yet reached unmarked. Calling it again discards the marks of a loaded file or of the wizard's
// defaults.
void CUJO2VerfahrensUmschaltung::LoadFromMicroscopeOneTime() {
  if (owner_ == nullptr) return;
  // Only what this load reads whole is the stand's table.
  MarkAllTableItems(false);
  const int largestAperture = MicGetApertureDiaMaxPos();
  MicGetApertureDiaMinPos();
  TurHandle* tur = owner_->Turret();
  if (tur == nullptr) return;
  const int dataSet = DataSet();
  for (int ob = 1; ob <= kObjectiveCount; ++ob) {
    std::uint32_t err = 0;
    std::int32_t methods = -1;
    Kyr().TurGetLensPosData(tur, dataSet, ob, "TLContMeth", &methods, &err);
    // Brightfield is allowed whatever the mask says; the other three follow their bits. A failed
    // read or a mask outside 0..15 leaves brightfield alone. Note the argument order BF, PH, DF,
    // IC, which differs from that of MicSetMethods.
    if (err == 0 && methods >= 0 && methods <= 15)
      SetAllowedMethods(ob, true, (methods & kMethodBitPH) != 0, (methods & kMethodBitDF) != 0,
                        (methods & kMethodBitIC) != 0);
    else
      SetAllowedMethods(ob, true, false, false, false);
    MarkTableRead(ob, TableItem::kAllowedMethods, err == 0);

    const int preferred = MicGetPreferredMethod(ob);
    if (preferred == -1) {
      SetSelectedMethods(ob, false, false, false, false);
    } else if (IsMethod(preferred)) {
      // Setting every method, not just the preferred one, clears an earlier choice, so exactly one
      // remains selected.
      for (int m = kMethodBF; m <= kMethodIC; ++m) SetMethodSelected(ob, m, m == preferred);
    }

    // An item whose read failed keeps what the record held; it is not the
    // stand's and is not written back.
    struct Item {
      TableItem item;
      const char* key;
      // A plain function pointer, which works because the lambdas in the table capture nothing;
      // the largest aperture is passed in for that reason, though only the aperture entry uses it.
      void (*take)(MethodData&, int value, int largestAperture);
    };
    // Pairs each table item with its key on the stand and the step that brings a value into the
    // record's range. For example a fine position of 70 is stored as 50, and a condenser hole of 0
    // as 1.
    static constexpr Item kItems[] = {
        {TableItem::kAperture, "ApDiaPosTL",
         [](MethodData& d, int v, int largest) { d.apertureValue = AperturePositionToValue(v, largest); }},
        {TableItem::kCondensorHole, "CondTurPos",
         [](MethodData& d, int v, int) { d.condensorDiscHole = std::clamp(v, 1, 6); }},
        {TableItem::kPolarisator, "PolarizerTL", [](MethodData& d, int v, int) { d.polarisator = std::clamp(v, 0, 1); }},
        {TableItem::kICDiscHole, "ICTurPosCoarse", [](MethodData& d, int v, int) { d.icDiscHole = std::clamp(v, 1, 4); }},
        {TableItem::kICDiscFine, "ICTurPosPrecis",
         [](MethodData& d, int v, int) { d.icDiscFinePos = std::clamp(v, -50, 50); }},
        {TableItem::kFilterCube, "FluoPos", [](MethodData& d, int v, int) { d.filterCubeHole = std::clamp(v, 1, 4); }},
    };
    for (const Item& item : kItems) {
      const auto values = ReadMethodValues(ob, dataSet, item.key);
      if (values) {
        // Runs only when the read of all four methods succeeded, so an item is taken over
        // completely or not at all.
        for (int m = kMethodBF; m <= kMethodIC; ++m) item.take(records_[ob].methods[m], (*values)[m], largestAperture);
      }
      MarkTableRead(ob, item.item, values.has_value());
    }

    int lower = 0;
    int upper = 12000;
    if (LmpHandle* lamp = owner_->Lamp1()) {
      lower = Kyr().LmpGetLowLimit(lamp, &err);
      if (err != 0) {
        Report();
        // This ends the whole load, not just this objective: its lamp item and all items of the
        // objectives after it stay unmarked, while the objectives before it keep what was read.
        return;
      }
      upper = Kyr().LmpGetUpperLimit(lamp, &err);
      if (err != 0) {
        Report();
        return;
      }
    }
    MarkTableRead(ob, TableItem::kLamp, ReadLampValues(ob, dataSet, lower, upper));
  }
}

// Reads one table key for all four methods and sorts the values from the stand's order into slots
// indexed by method number; slot 0 stays 0. The caller must have made sure of owner_ and its
// turret. An error discards all values.
std::optional<std::array<int, kMethodCount + 1>> CUJO2VerfahrensUmschaltung::ReadMethodValues(int ob, int dataSet,
                                                                                            const char* key) {
  std::array<std::int32_t, 5> v{};  // the stand's order BF, PH, DF, IC, unused
  std::uint32_t err = 0;
  Kyr().TurGetLensPosDataCM(owner_->Turret(), dataSet, ob, key, &v[0], &v[1], &v[2], &v[3], &v[4], &err);
  if (err != 0) return std::nullopt;
  std::array<int, kMethodCount + 1> byMethod{};
  byMethod[kMethodBF] = v[0];
  byMethod[kMethodPH] = v[1];
  byMethod[kMethodDF] = v[2];
  byMethod[kMethodIC] = v[3];
  return byMethod;
}

// The stand's lamp values of one objective on the per-mille scale of the
// tabs' sliders; false (the record as it was) when they could not be read.
bool CUJO2VerfahrensUmschaltung::ReadLampValues(int ob, int dataSet, int lower, int upper) {
  const auto raw = ReadMethodValues(ob, dataSet, "LampValue");
  if (!raw) return false;
  const long long range = static_cast<long long>(upper) - lower;
  for (int m = kMethodBF; m <= kMethodIC; ++m) {
    // Turns the stand's raw value into a lamp value by a linear fit: raw 1000 gives 6.114 * 1000,
    // cut to 6114. With limits 0 and 12000 this becomes 6114 * 1000 / 12000 = 509 per mille.
    double fitted = std::trunc(((*raw)[m] * 0.003645604 + 2.468406593) * 1000);
    if (fitted < lower)
      fitted = 0;
    else if (fitted > upper)
      fitted = upper;
    // An empty or reversed range would make the division meaningless, so it gives 0. The product
    // is formed in long long to stay clear of int overflow.
    const long long perMille = range > 0 ? static_cast<long long>(fitted) * 1000 / range : 0;
    records_[ob].methods[m].lampValue = plat::SaturateToInt32(perMille);
  }
  return true;
}

// Refreshes the names and the few live positions shown with them. ReadObjectiveList can change
// selectedObjective_, and since the filter cubes are read after it, the current cube hole goes
// into the record of the objective now in place. The objective list is skipped while its combo box
// has the focus.
void CUJO2VerfahrensUmschaltung::ReadComponentNames() {
  if (owner_ == nullptr) return;
  if (!IsTurretDemoMode()) ReadCondensorNames();
  ReadICDiscNames();
  if (!objectiveComboFocus_) ReadObjectiveList();
  ReadFilterCubeNames();
}

void CUJO2VerfahrensUmschaltung::ReadCondensorNames() {
  if (owner_ == nullptr) return;
  TrdHandle* trd = owner_->Trdiamod();
  if (trd == nullptr) return;
  std::uint32_t err = 0;
  // The head is a property of the stand, not of an objective, so the same text goes into every
  // method of every record.
  const std::string head = CondensorHeadText(Kyr().TrdGetTopLensType(trd, &err));
  if (err != 0) Report();
  for (ProcedureData& record : records_)
    for (MethodData& d : record.methods) d.condensorHead = head;

  std::int32_t lowest = 1;
  std::int32_t highest = 1;
  Kyr().TrdGetCondDiskMinMaxPos(trd, &lowest, &highest, &err);
  if (err != 0) Report();
  const int dataSet = DataSet();
  // The stand's range is cut to 1..6, the holes the engine handles: a reported 0..7 is read as
  // 1..6. If the range is reversed the loop does nothing.
  for (int hole = std::max(lowest, 1); hole <= std::min(highest, 6); ++hole) {
    std::array<char, kDiscNameSize> name{};
    Kyr().TrdGetCondDiskPosFiltername(trd, dataSet, hole, name.data(), kDiscNameSize, &err);
    name.back() = '\0';
    if (err != 0) {
      Report();
      // One unreadable hole gets the placeholder and the loop goes on, so the other names still
      // appear.
      condensorDiscNames_[hole] = "-?-";
    } else {
      condensorDiscNames_[hole] = DiscNameWithoutBlanks(name.data());
    }
  }
}

void CUJO2VerfahrensUmschaltung::ReadICDiscNames() {
  if (owner_ == nullptr || policy_ == nullptr) return;
  // May be null when no valid objective or method is selected, hence the checks before each use.
  MethodData* selected = MutableMethod(selectedObjective_, selectedMethod_);
  IctHandle* ict = owner_->ICTurret();
  if (ict == nullptr) {
    for (int i = 1; i <= 4; ++i) icDiscNames_[i] = "?";
    if (selected != nullptr) selected->icDiscFinePos = 0;
    return;
  }
  std::uint32_t err = 0;
  // Under a policy that leaves a turret without server alone, both the names and the recorded fine
  // position stay as they are.
  if (!policy_->ReadsICDiscWithoutServer() && Kyr().IctGetHardwareMode(ict, &err) == 0) return;
  const auto names = policy_->ICDiscNames();
  // The policy's list counts from 0 and the engine's names from 1. Entries past the fourth are
  // ignored, and a shorter list leaves the remaining names untouched.
  for (std::size_t i = 0; i < names.size() && i < 4; ++i)
    if (names[i]) icDiscNames_[i + 1] = *names[i];
  // A fine position that could not be read leaves the record as it is.
  if (const std::optional<int> fine = ReadICDiscFinePos(); fine && selected != nullptr) selected->icDiscFinePos = *fine;
}

void CUJO2VerfahrensUmschaltung::ReadFilterCubeNames() {
  if (owner_ == nullptr || policy_ == nullptr) return;
  const auto names = policy_->FilterCubeNames();
  for (std::size_t i = 0; i < names.size() && i < 4; ++i)
    if (names[i]) filterCubeNames_[i + 1] = *names[i];
  const std::optional<int> hole = ReadFilterCubeHole();
  MethodData* selected = MutableMethod(selectedObjective_, selectedMethod_);
  // A failed read gives no hole, and the record then keeps its old one.
  if (hole && selected != nullptr) selected->filterCubeHole = *hole;
}

void CUJO2VerfahrensUmschaltung::ReadObjectiveList() {
  if (owner_ == nullptr || policy_ == nullptr) return;
  TurHandle* tur = owner_->Turret();
  if (tur == nullptr) return;
  if (policy_->ThrottlesObjectiveList()) {
    // The counter lets three calls pass unread, at 0, 1 and 2, and reads at 3, then starts over.
    // In turret demo mode every call reads.
    if (objectiveListCounter_ <= 2 && !IsTurretDemoMode()) {
      ++objectiveListCounter_;
      return;
    }
    objectiveListCounter_ = 0;
  }
  std::uint32_t err = 0;
  // Bounds the loop to the records the engine has, even if the nosepiece reports more holes.
  const int count = std::min(Kyr().TurGetUpperLimit(tur, &err), kObjectiveCount);
  if (err != 0) return;
  for (int hole = 1; hole <= count; ++hole) {
    if (std::optional<std::string> name = policy_->ObjectiveName(hole)) {
      objectiveNames_[hole] = *name;
      records_[hole].description = *name;
    }
  }
  const int position = MicGetObjective();
  // Compares with the objective of the last read, so the switch happens once per turn and not at
  // every refresh. Brightfield is allowed before it is made the current method, and
  // selectedObjective_ is updated last.
  if (policy_->SwitchesTurnedObjectiveToBrightfield() && selectedObjective_ != position) {
    SetMethodAllowed(position, kMethodBF, true);
    MicSetCapability(position, kMethodBF, 1);
    MicSetMethod(kMethodBF);
    SetSelectedMethod(kMethodBF);
  }
  selectedObjective_ = position;
}

// Changes the record first and the stand only if the table item may be written. The command
// carries the flags of all four methods at once, so sending it with flags never read from the
// stand would overwrite the other three there. A flag other than 0 or 1 counts as 0.
void CUJO2VerfahrensUmschaltung::MicSetCapability(int ob, int m, int flag) {
  if (owner_ == nullptr || owner_->Turret() == nullptr) return;
  if (flag < 0 || flag > 1) flag = 0;
  if (IsMethod(m)) SetMethodAllowed(ob, m, flag != 0);
  if (!TableItemWritable(ob, TableItem::kAllowedMethods)) return;
  link_.MicSetMethods(ob, IsMethodAllowed(ob, kMethodBF), IsMethodAllowed(ob, kMethodDF),
                      IsMethodAllowed(ob, kMethodPH), IsMethodAllowed(ob, kMethodIC));
}

// Takes one of two routes: the direct remote link expects the method number, the library call the
// method's bit.
void CUJO2VerfahrensUmschaltung::MicSetMethod(int m) {
  if (directRemote_) {
    link_.MicSetActualMethod(m);
    return;
  }
  if (owner_ == nullptr) return;
  std::uint32_t err = 0;
  Kyr().KyrSetCurrentTLMethod(owner_->Stand(), MethodBitOfMethod(m), &err);
  if (err != 0) Report(qz::server::kTypeTrdiamod);
}

// Without a turret the answer is objective 1. A read error is reported, but the position the call
// returned is still passed on.
int CUJO2VerfahrensUmschaltung::MicGetObjective() {
  if (owner_ == nullptr || owner_->Turret() == nullptr) return 1;
  std::uint32_t err = 0;
  const int position = Kyr().TurGetPos(owner_->Turret(), &err);
  if (err != 0) Report();
  return position;
}

// Without a served IC turret the answer is hole 4 and the stand is not asked.
int CUJO2VerfahrensUmschaltung::MicGetICDiscHole() {
  if (!ICTurretWithServer()) return 4;
  int hole = 0;
  WithAckMode(
      [&] {
        std::uint32_t err = 0;
        hole = Kyr().IctGetPos(owner_->ICTurret(), &err);
      },
      qz::server::kTypeICTurret);
  return hole;
}

// Folds a failed read into 0; callers that must tell the two apart use ReadICDiscFinePos.
int CUJO2VerfahrensUmschaltung::MicGetICDiscFinePos() { return ReadICDiscFinePos().value_or(0); }

// No served IC turret is a valid 0, whereas an empty result means the read failed. ReadICDiscNames
// depends on this difference to leave the record alone after a failure.
std::optional<int> CUJO2VerfahrensUmschaltung::ReadICDiscFinePos() {
  if (!ICTurretWithServer()) return 0;
  std::optional<int> fine;
  WithAckMode(
      [&] {
        std::uint32_t err = 0;
        const int read = Kyr().IctGetFinePos(owner_->ICTurret(), &err);
        if (err == 0) fine = read;
      },
      qz::server::kTypeICTurret);
  return fine;
}

// Gives 1 without a fluorescence module and 0 when the module is there but could not be read.
int CUJO2VerfahrensUmschaltung::MicGetFilterCubeHole() {
  if (owner_ == nullptr || owner_->Fluomod() == nullptr) return 1;
  return ReadFilterCubeHole().value_or(0);
}

std::optional<int> CUJO2VerfahrensUmschaltung::ReadFilterCubeHole() {
  if (owner_ == nullptr || owner_->Fluomod() == nullptr) return 1;
  std::optional<int> hole;
  WithAckMode(
      [&] {
        std::uint32_t err = 0;
        const int read = Kyr().FloGetPos(owner_->Fluomod(), &err);
        if (err != 0)
          Report();
        else
          hole = read;
      },
      qz::server::kTypeFluomod);
  return hole;
}

int CUJO2VerfahrensUmschaltung::MicGetMethod() {
  if (owner_ == nullptr) return kMethodBF;
  std::int32_t mask = 0;
  std::uint32_t err = 0;
  Kyr().KyrGetCurrentTLMethod(owner_->Stand(), &mask, &err);
  if (err != 0) Report(qz::server::kTypeTrdiamod);
  // Only a mask with exactly one of these bits selects its method. Zero, which is also the
  // starting value, and combinations of bits fall back to brightfield.
  switch (mask) {
    case kMethodBitPH: return kMethodPH;
    case kMethodBitDF: return kMethodDF;
    case kMethodBitIC: return kMethodIC;
    default: return kMethodBF;
  }
}

int CUJO2VerfahrensUmschaltung::MicGetActualMethod() {
  if (owner_ == nullptr) return kMethodBF;
  std::array<char, kAnswerSize> answer{};
  std::uint32_t err = 0;
  Kyr().KyrByPass(owner_->Stand(), condenser::kCurrentMethod, nullptr, answer.data(), &err);
  if (err != 0) Report(qz::server::kTypeTrdiamod);
  answer.back() = '\0';
  // The stand answers with its own method code as text, which must be translated; a code without a
  // method gives -1 and is taken as brightfield.
  const int m = MethodOfStandCode(plat::ParseInt32(answer.data()));
  return m == -1 ? kMethodBF : m;
}

// Gives -1 both when no method is preferred and when the answer cannot be understood. An answer "
// 2" is decoded from its '2', while " -1" has '-' in that place and so gives -1.
int CUJO2VerfahrensUmschaltung::MicGetPreferredMethod(int ob) {
  if (owner_ == nullptr || !IsObjective(ob)) return -1;
  std::array<char, kAnswerSize> answer{};
  std::uint32_t err = 0;
  const std::string command = WithBlank<condenser::kPreferredMethod>::text + std::to_string(ob);
  Kyr().KyrByPass(owner_->Stand(), command.c_str(), nullptr, answer.data(), &err);
  if (err != 0) Report(qz::server::kTypeTrdiamod);
  answer.back() = '\0';
  // The answer is " <code>": its second character decides.
  if (std::string_view(answer.data()).size() < 2) return -1;
  const char code = answer[1];
  return code >= '0' && code <= '3' ? MethodOfStandCode(code - '0') : -1;
}

void CUJO2VerfahrensUmschaltung::MicResetPreferredObjective(int ob) {
  // The code -1 after the objective number takes the place of a method and clears the preference.
  if (IsObjective(ob)) SendStandCommand(WithBlank<condenser::kSetPreferredMethod>::text + std::to_string(ob) + " -1");
}

void CUJO2VerfahrensUmschaltung::MicResetAllPreferredMethods() {
  // Acts once per arrival: comeFromPP2_ is dropped at the end, so repeated calls do nothing until
  // it is set again. While the dialog is hidden the flag stays set for a later call.
  if (!comeFromPP2_ || !dialogVisible_) return;
  for (int ob = 1; ob <= kObjectiveCount; ++ob)
    SendStandCommand(WithBlank<condenser::kSetPreferredMethod>::text + std::to_string(ob) + " -1");
  for (int ob = 1; ob <= kObjectiveCount; ++ob) SetSelectedMethods(ob, false, false, false, false);
  comeFromPP2_ = false;
}

void CUJO2VerfahrensUmschaltung::MicSetDialogActive(bool active) {
  // The parameter runs opposite to the argument: active sends '0', inactive sends '1'.
  SendStandCommand(active ? WithParameter<condenser::kSetProcedureDialog, '0'>::text
                          : WithParameter<condenser::kSetProcedureDialog, '1'>::text);
}

// Values other than 0 and 1 are ignored. The callback hears of switching off before any command
// goes out, and of switching on only after all of them.
void CUJO2VerfahrensUmschaltung::MicSetManualControl(int on) {
  if (owner_ == nullptr || (on != 0 && on != 1)) return;
  if (on == 0 && manualControlNote_) manualControlNote_(false);
  KyrApi& kyr = Kyr();
  std::uint32_t err = 0;
  // The component calls need a stand, and each is made only for a component that exists.
  if (owner_->Stand() != nullptr) {
    if (FloHandle* h = owner_->Fluomod()) kyr.FloSetManualControl(h, on, &err);
    if (LmpHandle* h = owner_->Lamp1()) kyr.LmpSetManualControl(h, on, &err);
    if (TurHandle* h = owner_->Turret()) kyr.TurSetManualControl(h, on, &err);
    if (TrdHandle* h = owner_->Trdiamod()) kyr.TrdSetManualControl(h, on, &err);
    if (IctHandle* h = owner_->ICTurret()) kyr.IctSetManualControl(h, on, &err);
    if (StgHandle* h = owner_->Stage()) kyr.StgSetManualControl(h, on, &err);
  }
  const bool icTurret = owner_->ICTurret() != nullptr;
  auto sendManual = [&](int state) {
    const std::string s = std::to_string(state);
    SendStandCommand(WithBlank<qzcmd::aperture::kSetManualControl>::text + s);
    if (icTurret) SendStandCommand(WithBlank<qzcmd::ic_turret::kManualControl>::text + s);
    SendStandCommand(WithBlank<condenser::kSetHandControl>::text + s);
  };
  // State 1 is sent in both cases; switching off then follows with state 0, so the stand sees 1
  // and then 0.
  sendManual(1);
  if (on == 0) sendManual(0);
  if (on == 1 && manualControlNote_) manualControlNote_(true);
}

void CUJO2VerfahrensUmschaltung::MicSetDefaultValues() {
  link_.MicSetDefaultValues();
  // The stand's table has just changed, so the records are read again to match it.
  LoadFromMicroscopeOneTime();
}

// Resets the stand to its defaults first, which also reloads the records, and then overwrites the
// records with the wizard's own starting values. The order matters, since the reload would
// otherwise wipe them. These values are not sent to the stand here, only marked as read.
void CUJO2VerfahrensUmschaltung::SetWizardDefaults() {
  MicSetDefaultValues();
  // Starts at 0, so the record that no objective uses is put in a defined state too.
  for (int ob = 0; ob <= kObjectiveCount; ++ob) {
    ProcedureData& record = records_[ob];
    record.description = "??";
    record.objectiveNumber = ob;
    for (int m = kMethodBF; m <= kMethodIC; ++m) {
      MethodData& d = record.methods[m];
      // Must precede the assignments below: it resets every field not named here, such as the
      // texts and the preferred mark.
      d = MethodData{};
      d.allowed = m == kMethodBF;
      d.lampValue = 0;
      d.condensorDiscHole = 1;
      d.apertureValue = m == kMethodBF ? 1 : 100;
      d.polarisator = m == kMethodIC ? 1 : 0;
      d.icDiscHole = m == kMethodIC ? 4 : 1;
      d.filterCubeHole = 1;
    }
  }
  // The records are the wizard's choice now, to be written as they are.
  MarkAllTableItems(true);
}

// Stays silent while the dialog is hidden, so a background refresh cannot open a message box.
void CUJO2VerfahrensUmschaltung::ShowInfoMessage(const std::string& text) {
  if (!dialogVisible_ || ui_.messages == nullptr) return;
  qzui::MessageRequest request;
  request.text = text;
  request.icon = qzui::MessageIcon::Information;
  ui_.messages->Show(request);
}

// Returns 0 without asking when the dialog is hidden or no message service is set; otherwise the
// result is the number of the user's answer.
int CUJO2VerfahrensUmschaltung::AskYesNo(const std::string& text) {
  if (!dialogVisible_ || ui_.messages == nullptr) return 0;
  qzui::MessageRequest request;
  request.text = text;
  request.buttons = qzui::MessageButtons::YesNo;
  request.icon = qzui::MessageIcon::Question;
  return static_cast<int>(ui_.messages->Show(request));
}

}  // namespace qz
