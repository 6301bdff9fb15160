// The autofocus interface: opening and closing, the focus-score server
// binding, the component's description and af_Control.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "logical_microscope/autofocus_internal.h"
#include "logical_microscope/objective_data.h"
#include "platform/ini.h"

namespace kyr::af {

namespace {

// Opens and closes the autofocus, binds its focus-score server and answers the numbered control
// commands. An open loads the settings, settles the mode and, unless that is 0, rebinds the
// server, fills the stand context and opens the server's client; closing takes these down again
// and stores the settings. Everything works on one State for the whole process, reached from
// elsewhere through St() and held without a lock, so callers on several threads must take turns.
// Control commands are looked up in two tables first, and the rest go to the server, the data file
// or the state.
constexpr std::int32_t kDescriptionSize = 256;
constexpr std::int32_t kPortSize = 10;
constexpr std::uint32_t kFieldSize = 261;  // texts of the operational data
constexpr char kOperDataSection[] = "AutoFocusOperData";
constexpr std::int32_t kScoreLookUpTable = 10;


State g_state;

// ---- the score server binding

// Reads the component's files and, with mode 1 and a server name, loads
// the score server. False with the error set; nothing stays allocated.
bool BindScoreServer(std::int32_t mode, ErrorRecord* rec) {
  // Gives the sink a record to write to when the caller passed none.
  ErrorRecord scratch{};
  const ErrorSink sink{kModule, nullptr, rec != nullptr ? rec : &scratch};
  ServerRecord* r = new (std::nothrow) ServerRecord{};
  if (r == nullptr) {
    sink.Fail(kErrNoMemory);
    return false;
  }
  // g_state is not touched until the very end, so leaving through here frees the new record and
  // changes nothing else.
  const auto fail = [r]() {
    delete r;
    return false;
  };
  if (!ReadComponentFiles(*r, kComponent, mode, kModule, sink)) return fail();
  char description[kDescriptionSize] = {};
  plat::GetPrivateProfileString(r->globalSection, "Description", "", description, sizeof description, r->dataFile);
  // The match must be exact, case included; a description that merely contains the name counts as
  // no frame grabber.
  r->frameGrabber = std::strcmp(description, kExtendedDescription) == 0 ? 1 : 0;
  if (!ReadServerNames(*r, true, sink)) return fail();
  const bool named = !ServerNameEmpty(r->serverLibrary);
  // The library is looked up in any mode, so a named but missing server fails the binding even
  // where it would not be loaded.
  if (named && plat::FindLibrary(r->serverLibrary).empty()) {
    sink.Fail(kErrServerNotInstalled, r->serverLibrary);
    return fail();
  }
  // In another mode, or without a name, the binding still succeeds but loads no library.
  // OpenScoreServer and ReadScore insist on bound being 1 before they call into the server.
  if (mode == 1 && named) {
    r->module = LoadServer(r->serverLibrary, r->serverApiFile, qz::server::kAlways, r->server, sink);
    if (r->module == nullptr) return fail();
    r->bound = 1;
  }
  // A new record starts at 0, so this makes 1, and the one decrement in ReleaseScoreServer brings
  // it back to 0 and frees it.
  r->references += 1;
  g_state.server = r;
  g_state.serverBound = 1;
  return true;
}

void ReleaseScoreServer() {
  ServerRecord* r = g_state.server;
  if (r == nullptr) return;
  UnloadComponentServer(*r);
  // Cleared after the unload so that a record still referenced keeps no function pointers into a
  // library that may be gone.
  r->server = qz::server::focus_score::Functions{};
  r->references -= 1;
  if (r->references <= 0) {
    delete r;
    g_state.server = nullptr;
  }
  g_state.serverBound = 0;
}

// Closes an open score server client.
void CloseScoreServer() {
  ServerRecord* r = g_state.server;
  // FocClose is called only for a client that is open on a bound server. The flag below is cleared
  // in any case, so a second close does nothing.
  if (g_state.clientOpen != 0 && r != nullptr && r->bound == 1) {
    r->server.FocClose();
    // From here on OpenScoreServer and ReadScore refuse this record until a new binding sets the
    // field again.
    r->bound = 0;
  }
  g_state.clientOpen = 0;
}

// "FocOpen" and the mapping of its results.
std::int32_t OpenScoreServer(ErrorRecord* rec) {
  ServerRecord* r = g_state.server;
  // An open client counts as success: the result is 1, though the record still tells the caller
  // about it.
  if (g_state.clientOpen != 0) {
    ReportNoText(rec, kTypeFocusScore, kErrScoreServerAlreadyOpen);
    return 1;
  }
  if (r == nullptr || r->bound != 1) {
    ReportNoText(rec, kTypeFocusScore, kErrLoadFailed);
    return 0;
  }
  // The user value reaches the server only for a frame-grabber component; others get 0.
  const std::int32_t result = r->server.FocOpen(r->frameGrabber != 0 ? r->userValue : 0);
  if (result == 1) {
    g_state.clientOpen = 1;
    return 1;
  }
  if (result == -1) {
    Report(rec, kClassConfig, kErrNoDataFile, kComponent);
  } else if (result <= -2 && result >= -18) {
    // Results -2 to -18 map one to one onto consecutive error numbers: -2 gives kErrGrabberAppId
    // itself, -5 gives it plus 3, -18 plus 16. Those 17 numbers must therefore stay in sequence.
    Report(rec, kClassConfig, kErrGrabberAppId + (-2 - result));
  } else if (result <= -19 && result >= -26) {
    Report(rec, kClassConfig, kErrTriggerTest);
  } else if (result == -27) {
    Report(rec, kClassConfig, kErrTriggerCable);
  } else {
    ReportNoText(rec, kTypeFocusScore, kErrScoreServerOpenFailed);
  }
  return 0;
}

bool ContainsIsight(const char* description) { return plat::ContainsNoCase(description, "isight"); }

// A second open closes the client and releases the old binding first.
bool Rebind(std::int32_t mode, bool readCamera, ErrorRecord* rec) {
  // Noted before the release below clears serverBound, because the camera check further down
  // applies to a first binding only.
  const bool before = g_state.serverBound != 0;
  if (before) {
    CloseScoreServer();
    ReleaseScoreServer();
  }
  // The old binding is already gone at this point, so a failure here leaves the process without a
  // server.
  if (!BindScoreServer(mode, rec)) return false;
  // Only a plain open that found no earlier binding looks for the camera. When the description
  // cannot be had, the camera flag keeps its former value. PrepareStepping in the searches turns
  // the flag into a settle time.
  if (!before && readCamera) {
    char description[kDescriptionSize] = {};
    if (af_GetDescription(description, sizeof description, rec) != nullptr)
      g_state.camera = ContainsIsight(description) ? 1 : 0;
  }
  return true;
}

// ---- stand type

std::int32_t StandTypeOf(const char* description, TurHandle* tur) {
  struct Word {
    const char* word;
    std::int32_t type;
  };
  // The first word found wins, so order matters: "KEV2" also contains "KEV" and would come out as
  // type 1 instead of 5 if the shorter word stood first.
  static const Word kWords[] = {{"KEV2", 5}, {"HU2", 7}, {"KEV", 1}, {"PE", 4}, {"UJO2", 6}, {"OSKA", 2}, {"PGYV", 3}};
  for (const Word& w : kWords) {
    if (std::strstr(description, w.word) == nullptr) continue;
    if (w.type == 4) {
      std::uint32_t flag = 0;
      // Type 8 is a "PE" stand whose upper limit reads 5. It shares the conversion factors of type
      // 4, but the searches address its focus drive with absolute positions.
      if (tur != nullptr && TurGetUpperLimit(tur, &flag) == 5) return 8;
    }
    return w.type;
  }
  return 0;
}

// ---- af_Control

// The text commands of the operational data: key, writing check.
bool AnyOf(const char* text, std::initializer_list<const char*> words) {
  // The word may stand anywhere in the text and its case counts.
  for (const char* w : words)
    if (std::strstr(text, w) != nullptr) return true;
  return false;
}

bool ValidTriggerChannel(const char* text) { return AnyOf(text, {"COM1", "COM2"}); }

bool ValidSystemType(const char* text) {
  return AnyOf(text, {"M_SYSTEM_SETUP", "M_SYSTEM_ORION", "M_SYSTEM_METEOR", "M_SYSTEM_METEORII"});
}

// Accepts the default, the "M_DEV=" form or a device number from 1 to 15; "M_DEV0" by itself is
// refused.
bool ValidDigitizer(const char* text) {
  if (AnyOf(text, {"M_DEFAULT", "M_DEV="})) return true;
  for (int n = 1; n <= 15; ++n)
    if (std::strstr(text, ("M_DEV" + std::to_string(n)).c_str()) != nullptr) return true;
  return false;
}

// Fills the check of a row that has no restriction, since TextCommandOutcome calls the check
// without testing for null.
bool AnyText(const char*) { return true; }

// The check runs for the write command only; a read returns what the file holds, valid or not.
struct TextCommand {
  std::int32_t write;
  std::int32_t read;
  const char* key;
  bool (*valid)(const char* text);
};

const TextCommand kTextCommands[] = {
    {101, 102, "TriggerChannel", ValidTriggerChannel},
    {105, 106, "SystemType", ValidSystemType},
    {107, 108, "DigitizerNumber", ValidDigitizer},
    {109, 110, "VideoFormat", AnyText},
};

// The sample-count and fast-range commands: set, get, table.
struct TableCommand {
  std::int32_t set;
  std::int32_t get;
  // A pointer to member, so one function can serve all the rows; the objective index then picks
  // the entry within the table.
  Table Tables::*table;
  // Limits that a set value is clamped to, not a test that refuses it.
  std::int32_t low;
  std::int32_t high;
};

const TableCommand kTableCommands[] = {
    {111, 112, &Tables::farSampleCount, 6, 200},
    {113, 114, &Tables::nearSampleCount, 6, 200},
    {117, 118, &Tables::nearRangeFast, 1, 10000},
    {119, 120, &Tables::farRangeFast, 1, 100000},
};

// ScanModeRefused is kept apart from Failed because af_Control reports it with an error of its
// own.
enum class Outcome { Done, Failed, ScanModeRefused };

std::string DataFile() {
  char file[kPathSize] = {};
  GetZovServerData(kComponent, file, sizeof file);
  return file;
}

// "FocControl" of a bound score server; false when it has none.
bool CallControl(std::int32_t command, void* data, std::int32_t* result = nullptr) {
  ServerRecord* r = g_state.server;
  // False means that there was no function to call. What the server answered goes to *result, and
  // a caller that passes none does not learn of a refusal.
  if (r == nullptr || r->server.FocControl == nullptr) return false;
  const std::int32_t value = r->server.FocControl(command, data);
  if (result != nullptr) *result = value;
  return true;
}

Outcome ReadRoi(const std::string& file, void* data) {
  if (data == nullptr) return Outcome::Failed;
  char text[kFieldSize] = {};
  plat::GetPrivateProfileString(kOperDataSection, "ROI", "", text, sizeof text, file.c_str());
  auto* roi = static_cast<std::int32_t*>(data);
  std::int32_t v[4] = {};
  // A missing key reads as empty text, which yields no numbers and fails. Parsing into a local
  // array first leaves the caller's four values untouched unless all of them were read.
  if (std::sscanf(text, "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]) != 4) return Outcome::Failed;
  std::copy(std::begin(v), std::end(v), roi);
  return Outcome::Done;
}

Outcome WriteRoi(const std::string& file, const void* data) {
  if (data == nullptr) return Outcome::Failed;
  const auto* roi = static_cast<const std::int32_t*>(data);
  // Four numbers of at most 11 characters, three blanks and the terminator need 48 bytes, so the
  // text is not cut.
  char text[64] = {};
  std::snprintf(text, sizeof text, "%d %d %d %d", roi[0], roi[1], roi[2], roi[3]);
  return plat::WritePrivateProfileString(kOperDataSection, "ROI", text, file.c_str()) ? Outcome::Done
                                                                                         : Outcome::Failed;
}

Outcome TextCommandOutcome(const TextCommand& c, std::int32_t command, const std::string& file, void* data) {
  if (data == nullptr) return Outcome::Failed;
  if (command == c.read) {
    // No size comes with the command, so the caller's buffer must hold kFieldSize (261) bytes.
    plat::GetPrivateProfileString(kOperDataSection, c.key, "", static_cast<char*>(data), kFieldSize, file.c_str());
    return Outcome::Done;
  }
  const char* text = static_cast<const char*>(data);
  if (!c.valid(text)) return Outcome::Failed;
  // The trigger channel is written under the key as the stand software spells it.
  const char* key = command == 101 ? "Triggerchannel" : c.key;
  return plat::WritePrivateProfileString(kOperDataSection, key, text, file.c_str()) ? Outcome::Done
                                                                                     : Outcome::Failed;
}

Outcome TableCommandOutcome(const TableCommand& c, std::int32_t command, void* data) {
  // The nosepiece is asked anew for each table command, so the value belongs to the objective in
  // place now. An unreadable position fails the command.
  const std::int32_t index = ReadObjectiveIndex();
  if (data == nullptr || !ValidIndex(index)) return Outcome::Failed;
  auto* value = static_cast<std::int32_t*>(data);
  std::int32_t& entry = (g_state.tables.*c.table)[static_cast<std::size_t>(index)];
  if (command == c.get) {
    *value = entry;
  } else {
    // With limits 6 and 200, a set of 3 stores 6 and a set of 500 stores 200. The caller's own
    // value is not corrected, so only a get shows what was kept.
    entry = std::clamp(*value, c.low, c.high);
    // Without the mark StoreSettings would not write this table, and the new value would be lost
    // with the process.
    MarkChanged(c.table);
  }
  return Outcome::Done;
}

Outcome SetScanMode(void* data) {
  std::int32_t accepted = 0;
  // The server must accept the mode with a 1 before the state takes it, so the two do not drift
  // apart. Mode 1 then sends the short-range and far-range searches to the score-list scan.
  if (data == nullptr || !CallControl(103, &accepted) || accepted != 1) return Outcome::ScanModeRefused;
  g_state.scanMode = *static_cast<std::int32_t*>(data);
  return Outcome::Done;
}

// Commands 1 to 8, 103, 104 and 116/121 (their result in *result).
Outcome ServerCommandOutcome(std::int32_t command, void* data, std::int32_t* result) {
  const bool bound = g_state.serverBound != 0;
  switch (command) {
    case 1:
      // With no server or no data this command quietly counts as done.
      if (!bound || data == nullptr) return Outcome::Done;
      return CallControl(1, data) ? Outcome::Done : Outcome::Failed;
    case 2:
      // Without a bound server the region comes from the data file; with one, the server is asked
      // instead.
      if (!bound) return ReadRoi(DataFile(), data);
      return data != nullptr && CallControl(2, data) ? Outcome::Done : Outcome::Failed;
    case 3:
      // Writing goes to the data file in both cases and does not inform the server.
      return WriteRoi(DataFile(), data);
    case 4:
      return CallControl(4, data) ? Outcome::Done : Outcome::Failed;
    case 5:
    case 6:
    case 7:
      // These three commands take no data, so whatever the caller passed is dropped.
      return CallControl(command, nullptr) ? Outcome::Done : Outcome::Failed;
    case 8:
      if (data == nullptr) return Outcome::Failed;
      *static_cast<std::int32_t*>(data) = ReadScore();
      return Outcome::Done;
    case 103:
      return SetScanMode(data);
    case 104:
      if (data == nullptr) return Outcome::Failed;
      *static_cast<std::int32_t*>(data) = g_state.scanMode;
      return Outcome::Done;
    case 116:
    case 121:
      // The only commands that replace the preset result of 1: the server's answer becomes the
      // return value of af_Control.
      return CallControl(command, data, result) ? Outcome::Done : Outcome::Failed;
    default:
      return Outcome::Failed;
  }
}

Outcome ControlOutcome(std::int32_t command, void* data, std::int32_t* result) {
  // The command numbers of the two tables and of the switch do not overlap. A new one must be free
  // in all three places, because a table row would hide a case of the same number.
  for (const TextCommand& c : kTextCommands)
    if (command == c.write || command == c.read) return TextCommandOutcome(c, command, DataFile(), data);
  for (const TableCommand& c : kTableCommands)
    if (command == c.set || command == c.get) return TableCommandOutcome(c, command, data);
  return ServerCommandOutcome(command, data, result);
}

// The common part of af_Open and af_OpenEx after the binding.
struct OpenRequest {
  KyrHandle* kyr;
  ZdrHandle* zdr;
  TurHandle* tur;
  bool extended;
  std::int32_t user;
};

std::int32_t Open(const OpenRequest& q, ErrorRecord* rec) {
  LoadSettings();
  // LoadSettings has to come first, as notConfigured starts at 1 in a new process.
  if (g_state.notConfigured != 0) return 0;
  std::int32_t mode = GetKyrMode(kComponent);
  if (mode == 0 && q.extended && af_IsExtended() == 1) {
    char port[kPortSize] = {};
    GetKyrPort(kComponent, port, sizeof port);
    // An extended component whose port is "None" is run as mode 1 although its configured mode is
    // 0, so its server still gets loaded.
    if (std::strcmp(port, "None") == 0) mode = 1;
  }
  g_state.mode = mode;
  // Without a score server nothing is opened; the settings of the
  // objective in place are kept all the same, which takes the handles
  // alone (the stand's type and immersion mode matter to a search only).
  if (mode == 0) {
    KeepStandHandles(q.kyr, q.zdr, q.tur);
    return 1;
  }
  if (!Rebind(mode, !q.extended, rec)) return 0;
  // A frame-grabber component can be opened only through af_OpenEx, which also brings the user
  // value.
  if (!q.extended && g_state.server->frameGrabber != 0) return 0;
  // Must follow Rebind, which creates a new server record, and precede OpenScoreServer, which
  // passes the value on.
  if (q.extended) g_state.server->userValue = q.user;
  SetStandContext(q.kyr, q.zdr, q.tur);
  return OpenScoreServer(rec);
}

}  // namespace

State& St() { return g_state; }

void Report(ErrorRecord* rec, std::int32_t errClass, std::int32_t number, const char* insert1, const char* insert2) {
  std::uint32_t flag = 0;
  if (rec != nullptr) SetError(&flag, kModule, errClass, number, insert1, insert2, nullptr, rec);
}

void ReportNoText(ErrorRecord* rec, std::int32_t module, std::int32_t number) {
  if (rec == nullptr) return;
  *rec = ErrorRecord{};
  rec->module = module;
  rec->errClass = kClassConfig;
  rec->number = number;
}

std::int32_t ReadScore() {
  const ServerRecord* r = g_state.server;
  // Callers cannot tell a missing server from an image that really scores 0; both arrive as 0.
  if (g_state.clientOpen == 0 || r == nullptr || r->bound != 1 || r->server.FocReadScore == nullptr) return 0;
  double score = 0.0;
  if (r->server.FocReadScore(&score, kScoreLookUpTable) != 1) return 0;
  // The fraction is cut, not rounded: 87.9 becomes 87.
  return plat::TruncToInt32(score);
}

void KeepStandHandles(KyrHandle* kyr, ZdrHandle* zdr, TurHandle* tur) {
  StandContext& c = g_state.stand;
  c.kyr = kyr;
  c.zdr = zdr;
  c.tur = tur;
}

void SetStandContext(KyrHandle* kyr, ZdrHandle* zdr, TurHandle* tur) {
  KeepStandHandles(kyr, zdr, tur);
  StandContext& c = g_state.stand;
  std::uint32_t flag = 0;
  c.immersion = tur != nullptr && TurGetImmDryMode(tur, &flag) != 0 ? 1 : 0;
  char description[kDescriptionSize] = {};
  // Empty text matches none of the stand words, so a missing or silent stand ends up as type 0,
  // for which the searches send no position moves.
  if (kyr == nullptr || KyrGetDescription(kyr, description, sizeof description, &flag) == 0) description[0] = '\0';
  c.standType = StandTypeOf(description, tur);
}

}  // namespace kyr::af

using namespace kyr::af;

namespace {

// Tables are built when the library is loaded.
const bool g_tablesBuilt = [] {
  // g_state is defined earlier in the same source file and so is already constructed when this
  // runs.
  St().tables = BuiltInTables();
  return true;
}();

}  // namespace

QZ_EXPORT std::int32_t QZAPI af_Open(KyrHandle* kyr, ZdrHandle* zdr, TurHandle* tur, ErrorRecord* rec) {
  return Open({kyr, zdr, tur, false, 0}, rec);
}

QZ_EXPORT std::int32_t QZAPI af_OpenEx(KyrHandle* kyr, ZdrHandle* zdr, TurHandle* tur, std::int32_t user,
                                       ErrorRecord* rec) {
  return Open({kyr, zdr, tur, true, user}, rec);
}

QZ_EXPORT std::int32_t QZAPI af_Close() {
  State& s = St();
  // Nothing was opened in this case, so the close reports success and writes no settings.
  if (s.notConfigured != 0) return 1;
  s.stand.zdr = nullptr;
  s.stand.tur = nullptr;
  // Mode 0 opened no server, so only the settings are stored; the result is 0 here and 1 after a
  // full close.
  if (s.mode == 0) {
    StoreSettings();
    return 0;
  }
  // The client must be closed before the release, which clears the function pointers that FocClose
  // is called through.
  CloseScoreServer();
  if (s.serverBound != 0) ReleaseScoreServer();
  StoreSettings();
  return 1;
}

QZ_EXPORT std::int32_t QZAPI af_IsExtended() {
  char file[kyr::kPathSize] = {};
  char section[kyr::kSectionSize] = {};
  GetZovServerData(kComponent, file, sizeof file);
  GetZovGlobalDataSection(kComponent, section, sizeof section);
  // The files are read afresh on each call, so this works before an open, and Open relies on that.
  if (TestNoneString(file) != 0 || TestNoneString(section) != 0) return 0;
  char description[256] = {};
  plat::GetPrivateProfileString(section, "Description", "", description, sizeof description, file);
  return std::strcmp(description, kExtendedDescription) == 0 ? 1 : 0;
}

QZ_EXPORT char* QZAPI af_GetDescription(char* buf, std::int32_t size, ErrorRecord* rec) {
  if (St().notConfigured != 0) return nullptr;
  char file[kyr::kPathSize] = {};
  char section[kyr::kSectionSize] = {};
  GetZovServerData(kComponent, file, sizeof file);
  GetZovGlobalDataSection(kComponent, section, sizeof section);
  std::string description;
  // A component without files has an empty description, which is still a success as long as the
  // buffer holds the terminator.
  if (TestNoneString(file) == 0 && TestNoneString(section) == 0) {
    char text[kyr::kPathSize] = {};
    plat::GetPrivateProfileString(section, "Description", "", text, sizeof text, file);
    description = text;
  }
  // Size is tested before the subtraction so that it cannot go negative and turn into a huge
  // unsigned number. A text of 15 characters needs a size of 16.
  if (buf == nullptr || size < 1 || description.size() > static_cast<std::size_t>(size - 1)) {
    Report(rec, kyr::kClassConfig, kyr::kErrBufferTooSmall);
    return nullptr;
  }
  plat::CopyText(buf, size, description.c_str());
  return buf;
}

QZ_EXPORT std::int32_t QZAPI af_GetVideoHandle(void** handle, std::int32_t request, const std::int32_t* record) {
  static std::int32_t videoRecord[4] = {};
  if (handle == nullptr) return 0;
  *handle = nullptr;
  if (request != 1 || record == nullptr || af_IsExtended() != 1) return 0;
  // The handle points at a static copy, so the caller must not free it, and the next successful
  // call overwrites it. The record passed in must have four values.
  std::copy(record, record + 4, videoRecord);
  *handle = videoRecord;
  return 1;
}

QZ_EXPORT std::int32_t QZAPI af_Control(std::int32_t command, void* data, ErrorRecord* rec) {
  const State& s = St();
  if (s.notConfigured != 0) return 0;
  char file[kyr::kPathSize] = {};
  GetZovServerData(kComponent, file, sizeof file);
  std::int32_t result = 1;
  Outcome outcome = Outcome::Failed;
  // The missing data file is tested before the mode, so it is reported as an error even in mode 0.
  if (TestNoneString(file) == 0) {
    // Mode 0 accepts any command without acting on it, and a reading caller finds its data
    // unchanged.
    if (s.mode == 0) return 1;
    outcome = ControlOutcome(command, data, &result);
  }
  if (outcome == Outcome::Done) return result;
  if (outcome == Outcome::ScanModeRefused) {
    Report(rec, qz::kClassStand, qz::kErrScanMode);
  } else {
    Report(rec, qz::kClassNone, qz::kErrNoTextAtAll);
  }
  return 0;
}
