// Stand setup data: tube exits, constant adapters, camera chips, IC prisms
// and the tube optic.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app_common/setup_data/tube_values.h"
#include "control/control_strings.h"
#include "control/stand_setup_data.h"
#include "platform/text.h"

namespace pelvoran {

namespace {

// ReadExitValue and ReadChipSize compare the whole text with this word to keep quiet about a
// failed read, while ReadExitRecord only looks for it inside an adapter type.
constexpr char kUndefined[] = "Undefined";

using plat::Contains;

}  // namespace

bool CStandSetupData::TubeIsGyvFamily() const { return qzsetup::IsGyvFamilyTube(session_.tubeCode); }

// Hands back whatever text the kit left in the buffer, even when the call failed. The caller can
// therefore receive "Undefined" or an empty string, and learns of an error only through the
// session's report.
std::string CStandSetupData::ReadExitValue(const std::string& exitName, const char* key) {
  char value[100] = {};
  std::uint32_t err = 0;
  kyr_.TubGetExitData(session_.tube, exitName.c_str(), key, value, sizeof(value), &err);
  // strnlen stops at the end of the buffer, so a value that fills all 100 bytes without a
  // terminator is still read within bounds.
  std::string text(value, strnlen(value, sizeof(value)));
  // A missing exit reads as "Undefined" without a message.
  if (err != 0 && text != kUndefined) session_.ReportKyrError();
  return text;
}

// Strips only blanks, at both ends. With "  none  " the first letter is at 2 and the last at 5, so
// 5 - 2 + 1 = 4 characters are taken from 2, giving "none". A text of blanks alone gives an empty
// string.
std::string CStandSetupData::NotDefinedName() const {
  std::string text = Text(text::kNotDefined);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A result of 0.0 has several meanings: the chip is the not-defined entry (the kit is not asked),
// the kit answered "Undefined", the read failed, or the text was not a number, for which atof
// gives 0.
double CStandSetupData::ReadChipSize(const std::string& chipName, const char* key) {
  if (chipName == NotDefinedName()) return 0.0;
  char value[20] = {};
  std::uint32_t err = 0;
  kyr_.TubGetChipData(session_.tube, chipName.c_str(), key, value, sizeof(value), &err);
  const std::string text(value, strnlen(value, sizeof(value)));
  if (err == 0) return std::atof(text.c_str());
  if (text != kUndefined) session_.ReportKyrError();
  return 0.0;
}

double CStandSetupData::GetChipXSize(const std::string& chipName) { return ReadChipSize(chipName, "ChipXSize"); }

double CStandSetupData::GetChipYSize(const std::string& chipName) { return ReadChipSize(chipName, "ChipYSize"); }

// Fills every field taken from the kit but leaves the present flag alone; setting that is the
// caller's decision.
void CStandSetupData::ReadExitRecord(TubeExitRecord& record, const std::string& exitName,
                                     bool adapterUndefinedIsNone) {
  record.exitName = exitName;
  record.topType = ReadExitValue(exitName, "TopType");
  record.adapterType = ReadExitValue(exitName, "AdapterType");
  // With the flag set, an adapter type the kit does not know becomes a definite "NoAdapter", and
  // WriteTubeExitData would later store that word.
  if (adapterUndefinedIsNone && Contains(record.adapterType, kUndefined)) record.adapterType = "NoAdapter";
  // The text is kept beside the number because WriteTubeExitData writes the text back, so the
  // value does not change its form by passing through a double.
  record.magnificationText = ReadExitValue(exitName, "Magnification");
  record.magnification = std::atof(record.magnificationText.c_str());
  record.constantAdapterName = ReadExitValue(exitName, "ConstantAdapterName");
  record.tvCameraChipName = ReadExitValue(exitName, "TVCameraChipName");
  // The sizes are looked up by the chip name read just above, so this must stay after that read.
  record.chipXSize = GetChipXSize(record.tvCameraChipName);
  record.chipYSize = GetChipYSize(record.tvCameraChipName);
}

// Indexes into exits have fixed roles: 0 is the top, 1 the visual exit, 2 the left or back exit, 3
// and 4 the ports of a motorised tube. The result is 1 even without a tube; in that case the
// records and exit names stay as they were.
int CStandSetupData::LoadTubeExits() {
  if (session_.tube == nullptr) return 1;
  char list[256] = {};
  std::uint32_t err = 0;
  const std::int32_t count = kyr_.TubGetAllExits(session_.tube, list, sizeof(list), &err);
  session_.ReportIfFailed(err);
  // Must come before the two searches, which list the exits again and so find those created here.
  // A negative count creates nothing.
  if (count == 0) CreateTubeExits();
  // The visual exit is searched first because FindTopExit passes over the name found here.
  FindVisualExit();
  FindTopExit();

  exits[1].present = 0;
  exits[0].present = 0;
  exits[2].present = 0;
  const int code = session_.tubeCode;
  if (code == 102 || code == 103) {
    exits[3].present = 1;
    // The conditional operator binds last, so port 2 is missing only on an Ujo2 stand without a
    // motorised port switcher; every other combination gives 1.
    exits[4].present = session_.IsUjo2Stand() && !session_.HasMotorizedPortSwitcher() ? 0 : 1;
    ReadExitRecord(exits[3], "GYVMOT_PORT1", false);
    if (exits[4].present) ReadExitRecord(exits[4], "GYVMOT_PORT2", false);
  }
  // Every tube is taken to have a visual exit, so it is marked present whatever the read returned.
  ReadExitRecord(exits[1], visualExitName, false);
  exits[1].present = 1;
  if (code == 1) {
    ReadExitRecord(exits[0], "WUK_TOP_EXIT", false);
    exits[0].present = 1;
  }
  if (code == 1 || code == 2) {
    ReadExitRecord(exits[2], code == 1 ? "WUK_LEFT_EXIT" : "HO_LEFT_EXIT", false);
    exits[2].present = 1;
  }
  if (TubeIsGyvFamily()) {
    exits[2].exitName = "GYV_BACK_EXIT";
    TubeExitRecord& top = exits[0];
    ReadExitRecord(top, topExitName, true);
    // The top exit's presence follows from its type, not from whether the kit lists the exit:
    // "NoTop", "Undefined" and an empty text all give 0.
    top.present = top.topType == "VerticalEyepieceTube" || top.topType == "PhotoTVModule" ||
                          top.topType == "SwitchableEyepieceTube"
                      ? 1
                      : 0;
    if (top.topType == "VerticalEyepieceTube") {
      topKind = 1;
      exits[2].topType = "NoTop";
    } else if (top.topType == "NoTop") {
      topKind = 0;
      exits[2].topType = "NoTop";
    } else if (top.topType == "SwitchableEyepieceTube") {
      topKind = 2;
      // The back exit is asked for only under a switchable top, and it counts as present only when
      // its own type says switchable too.
      ReadExitRecord(exits[2], "GYV_BACK_EXIT", true);
      exits[2].present = exits[2].topType == "SwitchableEyepieceTube" ? 1 : 0;
    }
  }
  return 1;
}

// Fails silently: an error with no count gives the same empty list as a tube without exits, and
// both searches then stay with their default names.
std::vector<std::string> CStandSetupData::TubeExitNames() {
  char list[256] = {};
  std::uint32_t err = 0;
  if (kyr_.TubGetAllExits(session_.tube, list, sizeof(list), &err) <= 0) return {};
  return SplitNames(std::string(list, strnlen(list, sizeof(list))), ",");
}

// An empty string stands for a type that could not be read. No message is shown, since the
// searches ask this of one exit after another.
std::string CStandSetupData::TubeExitType(const std::string& exitName) {
  char type[100] = {};
  std::uint32_t err = 0;
  kyr_.TubGetExitData(session_.tube, exitName.c_str(), "TubeExitType", type, sizeof(type), &err);
  return err == 0 ? std::string(type, strnlen(type, sizeof(type))) : std::string();
}

void CStandSetupData::FindVisualExit() {
  // Set before the search so that a usable name remains when no exit has the visual type. With
  // several of that type, the first in the kit's order wins.
  visualExitName = "VIS_EXIT";
  for (const std::string& name : TubeExitNames()) {
    if (TubeExitType(name) == "VisualExit") {
      visualExitName = name;
      return;
    }
  }
}

// Finds the top exit by elimination when the kit uses another name for it: the first exit that is
// neither the visual one nor a name with a fixed role, and whose type can be read and is not
// visual.
void CStandSetupData::FindTopExit() {
  topExitName = "GYV_TOP_EXIT";
  // A motorised tube's other camera exits are its ports, not a top.
  if (session_.tubeCode == 102 || session_.tubeCode == 103) return;
  const std::vector<std::string> names = TubeExitNames();
  // The usual name wins as soon as it is listed, without asking for its type.
  if (std::find(names.begin(), names.end(), topExitName) != names.end()) return;
  static const char* const kNamed[] = {"VIS_EXIT",     "GYV_BACK_EXIT", "GYVMOT_PORT1", "GYVMOT_PORT2",
                                       "WUK_TOP_EXIT", "WUK_LEFT_EXIT", "HO_LEFT_EXIT"};
  for (const std::string& name : names) {
    if (name == visualExitName || std::find(std::begin(kNamed), std::end(kNamed), name) != std::end(kNamed)) continue;
    const std::string type = TubeExitType(name);
    if (!type.empty() && type != "VisualExit") {
      topExitName = name;
      return;
    }
  }
}

// Gives an empty tube the exits belonging to its code. Code 1 gets VIS_EXIT, WUK_LEFT_EXIT and
// WUK_TOP_EXIT; a code not listed gets VIS_EXIT alone. The names must match those LoadTubeExits
// reads for the same code.
void CStandSetupData::CreateTubeExits() {
  if (session_.tube == nullptr) return;
  std::vector<const char*> names{"VIS_EXIT"};
  switch (session_.tubeCode) {
    case 1:
      names.insert(names.end(), {"WUK_LEFT_EXIT", "WUK_TOP_EXIT"});
      break;
    case 2:
      names.push_back("HO_LEFT_EXIT");
      break;
    case 3:
    case 20:
    case 21:
      names.push_back("GYV_TOP_EXIT");
      break;
    case 102:
    case 103:
      names.insert(names.end(), {"GYVMOT_PORT1", "GYVMOT_PORT2"});
      break;
    default:
      break;
  }
  // One exit that cannot be created is reported and the loop goes on with the others.
  for (const char* name : names) {
    std::uint32_t err = 0;
    kyr_.TubCreateNewExit(session_.tube, name, &err);
    session_.ReportIfFailed(err);
  }
}

// True means the exit was listed or has just been created. Errors are handed to the caller's
// writes, so creation counts as part of the same save as the data that follows.
bool CStandSetupData::CreateExitIfMissing(const std::string& exitName, SaveWrites& writes) {
  if (session_.tube == nullptr) return false;
  char list[256] = {};
  std::uint32_t err = 0;
  kyr_.TubGetAllExits(session_.tube, list, sizeof(list), &err);
  if (writes.Failed(err)) return false;
  if (std::strstr(list, exitName.c_str()) != nullptr) return true;
  kyr_.TubCreateNewExit(session_.tube, exitName.c_str(), &err);
  return !writes.Failed(err);
}

// For a creation on its own: opens its own set of writes, and finishes it only when the exit is
// there.
bool CStandSetupData::CreateExitIfMissing(const std::string& exitName) {
  SaveWrites writes(*this, qz::server::kTypeTube);
  return CreateExitIfMissing(exitName, writes) && writes.Finish();
}

// An exit record the kit did not take is read again: the pages show it as
// the kit holds it.
bool CStandSetupData::WriteTubeExitData(int kind) {
  const auto target = qzsetup::ExitForWriterKind(kind, session_.tubeCode);
  if (session_.tube == nullptr || !target) return true;  // nothing to write
  TubeExitRecord& record = exits[static_cast<std::size_t>(target->record)];
  // The names found by FindVisualExit and FindTopExit replace the table's names, so a kit that
  // names these exits differently has its own exits updated rather than second ones added.
  // LoadTubeExits must have run for them to be set.
  const std::string exitName = kind == 1                            ? visualExitName
                               : std::string(target->exitName) == "GYV_TOP_EXIT" ? topExitName
                                                                                 : std::string(target->exitName);
  bool written = false;
  {
    SaveWrites writes(*this, qz::server::kTypeTube);
    if (kind == 4 || kind == 5) record.topType = "SwitchableEyepieceTube";
    if (CreateExitIfMissing(exitName, writes)) {
      // A refused value does not stop the ones after it; the error code goes to writes, and Finish
      // gives the outcome for the whole record.
      const auto set = [&](const char* key, const std::string& value) {
        std::uint32_t err = 0;
        kyr_.TubSetExitData(session_.tube, exitName.c_str(), key, value.c_str(), &err);
        writes.Failed(err);
      };
      // For a top, left or back exit that is not present only the exit type is written, and its
      // stored adapter, magnification and chip stay untouched. Records 1, 3 and 4 are written in
      // full whatever their flag says.
      if (!((target->record == 0 || target->record == 2) && record.present == 0)) {
        set("TopType", record.topType);
        set("AdapterType", record.adapterType);
        set("Magnification", record.magnificationText);
        set("ConstantAdapterName", record.constantAdapterName);
        set("TVCameraChipName", record.tvCameraChipName);
      }
      set("TubeExitType", target->exitType);
    }
    written = writes.Finish();
  }
  // The re-read waits until the block above has closed its writes. It replaces what was entered in
  // the record, but not its present flag.
  if (!written) ReadExitRecord(record, exitName, target->record == 0 || target->record == 2);
  return written;
}

// Since the first entry is added here, the kit's first name has index 1. Without a tube, or when
// the list cannot be read, that entry is the whole result.
std::vector<std::string> CStandSetupData::LoadNameList(bool chips) {
  // The first entry stands for none: its text is a value the exits store,
  // without the blanks that centre it on a tab.
  std::vector<std::string> names{NotDefinedName()};
  if (session_.tube == nullptr) return names;
  char list[512] = {};
  std::uint32_t err = 0;
  if (chips) kyr_.TubGetAllChips(session_.tube, list, sizeof(list), &err);
  else kyr_.TubGetAllConstAdapters(session_.tube, list, sizeof(list), &err);
  if (session_.ReportIfFailed(err)) return names;
  for (std::string& name : SplitNames(std::string(list, strnlen(list, sizeof(list))), ","))
    names.push_back(std::move(name));
  return names;
}

// No value means the list of exits could not be read, so users may exist; an empty list means none
// was found. A caller must keep the two apart before treating a name as unused.
std::optional<std::vector<std::string>> CStandSetupData::ExitsNaming(bool chip, const std::string& name) {
  std::vector<std::string> users;
  if (session_.tube == nullptr) return users;
  char list[512] = {};
  std::uint32_t err = 0;
  kyr_.TubGetAllExits(session_.tube, list, sizeof(list), &err);
  if (session_.ReportIfFailed(err)) return std::nullopt;
  for (const std::string& exit : SplitNames(std::string(list, strnlen(list, sizeof(list))), ",")) {
    char value[100] = {};
    std::uint32_t readErr = 0;
    kyr_.TubGetExitData(session_.tube, exit.c_str(), chip ? "TVCameraChipName" : "ConstantAdapterName", value,
                        sizeof(value), &readErr);
    // An exit whose value cannot be read is left out without a message. The comparison is of whole
    // names, so "Chip1" does not match "Chip10".
    if (readErr == 0 && std::string(value, strnlen(value, sizeof(value))) == name) users.push_back(exit);
  }
  return users;
}

void CStandSetupData::LoadChipNames() { chipNames = LoadNameList(true); }

void CStandSetupData::LoadConstAdapterNames() { constAdapterNames = LoadNameList(false); }

// The index counts constAdapterNames, so LoadConstAdapterNames has to run first; until then every
// index is out of range and gives "0".
std::string CStandSetupData::GetConstAdapterMag(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= constAdapterNames.size()) return "0";
  const std::string& name = constAdapterNames[static_cast<std::size_t>(index)];
  if (name.empty() || session_.tube == nullptr) return "0";
  char value[20] = {};
  std::uint32_t err = 0;
  kyr_.TubGetConstAdapterData(session_.tube, name.c_str(), "ConstAdapterMag", value, sizeof(value), &err);
  session_.ReportIfFailed(err);
  return std::string(value, strnlen(value, sizeof(value)));
}

void CStandSetupData::LoadIcPrisms() {
  IctHandle* ict = session_.icTurret;
  if (ict == nullptr) return;
  std::uint32_t err = 0;
  const std::int32_t count = kyr_.IctGetMaxPos(ict, &err);
  session_.ReportIfFailed(err);
  // Both lists get one entry for each position, and a count of zero or less empties them. Without
  // a turret the function has already returned and the old lists stay.
  icPrismCodes.assign(static_cast<std::size_t>(count > 0 ? count : 0), 0);
  icPrismsRead.assign(icPrismCodes.size(), false);
  for (std::int32_t p = 1; p <= count; ++p) {
    std::int32_t code = 0;
    kyr_.IctGetPosData(ict, 2, p, &code, &err);
    // The kit counts positions from 1 and the lists from 0, so position 1 goes to index 0. The
    // flag tells a code of 0 that was read from one left by a failed read.
    icPrismsRead[static_cast<std::size_t>(p - 1)] = !session_.ReportIfFailed(err);
    icPrismCodes[static_cast<std::size_t>(p - 1)] = static_cast<std::int16_t>(code);
  }
}

// An empty list of positions means all of them. With {2}, only index 1 is written, to the kit's
// position 2.
bool CStandSetupData::SaveIcPrisms(const std::vector<int>& positions) {
  IctHandle* ict = session_.icTurret;
  if (ict == nullptr) return false;
  bool written = false;
  {
    SaveWrites writes(*this, qz::server::kTypeICTurret);
    for (std::size_t i = 0; i < icPrismCodes.size(); ++i) {
      if (!positions.empty() &&
          std::find(positions.begin(), positions.end(), static_cast<int>(i + 1)) == positions.end())
        continue;
      std::uint32_t err = 0;
      kyr_.IctSetPosData(ict, 2, static_cast<std::int32_t>(i + 1), icPrismCodes[i], &err);
      writes.Failed(err);
    }
    written = writes.Finish();
  }
  // After a refused save the codes come from the turret again, so changes not taken disappear from
  // icPrismCodes.
  if (!written) LoadIcPrisms();
  return written;
}

// Each value is stored before its error is reported, so a failed read still replaces the old one;
// only a missing tube optic leaves both unchanged.
void CStandSetupData::LoadTop() {
  TopHandle* top = session_.tubeOptic;
  if (top == nullptr) return;
  std::uint32_t err = 0;
  topPositionCount = kyr_.TopGetNoOfPositions(top, &err);
  session_.ReportIfFailed(err);
  topMagnification = kyr_.TopGetCurrentMag(top, &err);
  session_.ReportIfFailed(err);
}

}  // namespace pelvoran
