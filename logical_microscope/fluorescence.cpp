// The fluorescence module (slot "Fluomod"): filter-cube turret, shutter,
// cube names and descriptions, filter lists of the data file and the
// maker's filter-name list.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/optic_module_common.h"
#include "logical_microscope/qz_kyr.h"
#include "platform/ini.h"
#include "platform/text.h"

// Runs a filter-cube turret and its shutter through exported calls that work on a bound server or,
// without one, on shared values and the data file. FloOpn reads the component files, picks a
// variant from the description, binds the server and then sets up the maker's names; later calls
// branch on h->bound and often on the variant. The variant, the maker's list and the shared values
// belong to the process, not to a handle, so a later open changes them for handles already in use.
// Filter names are gathered into one ","-separated text, and a name's place in it gives the number
// of the data-file key to read or write.
struct FloHandle : kyr::Component<qz::server::fluorescence::Functions> {};

namespace kyr::flo {

namespace {

constexpr std::int32_t kType = kTypeFluomod;
// Capacity of the arrays below and the cap put on a server's count; a list read from the data file
// has exactly this many entries.
constexpr int kMakerSlots = 40;
constexpr int kMakerNameSize = 4;  // three characters and a terminator
// Also bounds the joined text in PredefinedOrMakerList and the list text in FloSetPosName, each at
// most 260 characters plus the terminator.
constexpr int kReadSize = 261;

// Process-wide values, overwritten by every open in this process.
struct MakerFilters {
  // Highest index that FloGetOrviaFilterNameAndType and FloSetOrviaFilterNameAndType accept.
  // Callers count filters from 1, the arrays from 0, so filter 1 is names[0].
  std::int32_t count = kMakerSlots;
  char names[kMakerSlots][kMakerNameSize] = {};
  std::int32_t types[kMakerSlots] = {};
};
// Stays 1 until an open finds a known word in its description; SelectVariant leaves it alone when
// none matches.
std::int32_t g_standVariant = 1;
MakerFilters g_maker;

// True for the variants that keep their filter names in g_maker. The same test admits shutter
// positions 3 to 6 and the shutter mode call.
bool MakerVariant(std::int32_t variant) { return variant >= 4 && variant <= 6; }

// Variant from the first word of the list that the description contains.
void SelectVariant(const char* description) {
  // The order matters because the match is by containment: a description with "QZKEV2" also
  // contains "QZKEV", so the longer word must come first to give variant 4 and not 1. The same
  // holds for "QZHU2" before "QZHU".
  static const struct {
    const char* word;
    std::int32_t variant;
  } kWords[] = {{"QZKEV2", 4}, {"QZHU2", 6},  {"QZKEV", 1}, {"QZOSKA", 2},
                {"QZHU", 3},   {"REVAR2", 5}, {"QZPE", 7},  {"QZPGYV", 8}};
  for (const auto& w : kWords) {
    if (plat::ContainsNullSafe(description, w.word)) {
      g_standVariant = w.variant;
      return;
    }
  }
}

SharedState& S() { return Shared(); }
// Number of turret positions, stored by the most recent open; it is the upper limit for each
// position argument in this module.
std::int32_t PosCount() { return Load(S().fluoPosCount); }
bool MakerNamesOn() { return Load(S().fluoMakerNames) != 0; }

// The conditions of the server contract that hold for a variant. On the
// maker's variants the open reads the filter count and list, so those
// tags are required there.
qz::server::Conditions ServerConditions(std::int32_t variant) {
  namespace contract = qz::server::fluorescence;
  // The conditions are flags that add up. Variant 2 has kAlways alone, variant 1 adds name
  // handling, variant 7 adds name handling and the extended set, and variant 5 has all of them.
  qz::server::Conditions holding = qz::server::kAlways;
  if (variant != 2) holding |= contract::kNameHandling;
  if (variant >= 4) holding |= contract::kExtended;
  if (MakerVariant(variant)) holding |= contract::kMakerList;
  return holding;
}

// Builds the list in a local copy and assigns it to g_maker only after both server calls succeed,
// so a failed read leaves the previous list whole.
bool ReadMakerFiltersFromServer(FloHandle& h, std::uint32_t* err) {
  std::int32_t count = h.server.GetFloMaxFilterNo(kType, err, ErrorRec());
  if (Failed(err)) return false;
  // The server is asked to fill this many entries of fixed arrays, so the count must stay within
  // them: 60 becomes 40, and a negative count becomes 0.
  if (count < 0) count = 0;
  if (count > kMakerSlots) count = kMakerSlots;
  MakerFilters fresh;
  fresh.count = count;
  // The names travel as one contiguous block of kMakerNameSize bytes each, so the third name
  // starts at byte 8.
  h.server.GetFloAllOrviaFilerNamesAndType(count, &fresh.names[0][0], fresh.types, kType, err, ErrorRec());
  if (Failed(err)) return false;
  // Later code reads these as C strings, so the last byte is forced to a terminator even if the
  // server filled all four.
  for (auto& name : fresh.names) name[kMakerNameSize - 1] = '\0';
  g_maker = fresh;
  return true;
}

// Reads through the exported getter, which refuses unless the maker's names are switched on and
// which goes to the data file only for an unbound handle. SetUpMakerNames therefore stores the
// flag before it calls this.
bool ReadMakerFiltersFromFile(FloHandle& h, std::uint32_t* err) {
  // Must precede the loop: the getter rejects an index above g_maker.count, and an earlier open
  // may have left a smaller count there.
  g_maker.count = kMakerSlots;
  for (std::int32_t i = 1; i <= kMakerSlots; ++i) {
    char name[kMakerNameSize] = {};
    std::int32_t type = 0;
    // One entry reported as failed ends the read and, through SetUpMakerNames, the whole open.
    if (FloGetOrviaFilterNameAndType(&h, i, name, sizeof(name), &type, err) != 1 || Failed(err)) return false;
    plat::CopyText(g_maker.names[i - 1], kMakerNameSize, name);
  }
  return true;
}

// The maker's filter-name handling by variant, set up at open.
bool SetUpMakerNames(FloHandle& h, std::uint32_t* err) {
  const bool bound = h.bound == 1;
  switch (g_standVariant) {
    case 1: {
      // On this variant the server itself says whether the maker's names are in use; without a
      // server they are off.
      const std::int32_t handling = bound ? h.server.AdvOrviaFilterNameHandling(kType, err, ErrorRec()) : 0;
      if (Failed(err)) return false;
      Store(S().fluoMakerNames, handling);
      return true;
    }
    case 3:
      // Switches the names on without reading a list: for this variant ListMakerNames fetches each
      // name when it is asked for.
      Store(S().fluoMakerNames, 1);
      return true;
    case 4:
    case 5:
    case 6:
      if (bound) {
        Store(S().fluoMakerNames, 1);
        return ReadMakerFiltersFromServer(h, err);
      }
      // Variant 6 without a server reads no list and leaves the shared flag as it stands.
      if (g_standVariant == 6) return true;
      Store(S().fluoMakerNames, 1);
      return ReadMakerFiltersFromFile(h, err);
    default:  // 2, 7, 8
      Store(S().fluoMakerNames, 0);
      return true;
  }
}

// The order is fixed by what each step needs: the component files come first because the later
// reads use the handle's sections and data file, the variant must be known before binding because
// it decides which server tags are required, and the maker's names may be read from the bound
// server. On false the caller still owns the record and deletes it.
bool OpenFluorescence(FloHandle& h, const char* name, std::int32_t mode, std::uint32_t* err) {
  if (!ReadComponentFiles(h, name, mode, kType, err)) return false;
  char description[kReadSize] = {};
  if (!ReadDescriptionFromFile(h, description, sizeof(description), err)) return false;
  SelectVariant(description);
  // A data file without "PosNo" gives four positions.
  Store(S().fluoPosCount, plat::GetPrivateProfileInt(h.globalSection, "PosNo", 4, h.dataFile));

  if (!BindComponentServer(h, {kType, CallsForServerModeOne, true, ServerConditions(g_standVariant)}, err)) {
    return false;
  }
  if (!SetUpMakerNames(h, err)) {
    // The server is already bound at this point, so it has to be given up before FloOpn deletes
    // the record.
    AbandonServer(h);
    return false;
  }
  return true;
}

// ---- filter lists

// The list prefixes of FloFilterListType 1..3 and of the maker's list.
constexpr const char* kListPrefix[] = {"", "FbNf", "FbPd", "FbUd"};
// Index 0 is a filler so that list types 1 to 3 index both tables directly: list 2 has its count
// under "FbPdNo" and its entries under "FbPd1", "FbPd2" and so on.
constexpr const char* kListCountKey[] = {"", "FbNfNo", "FbPdNo", "FbUdNo"};
constexpr const char* kMakerPrefix = "FbAd";
// The one list type accepted while the maker's names are on, and refused while they are off.
constexpr std::int32_t kMakerListType = 5;

// Names, each followed by ",", kept within size - 1 characters.
class NameText {
 public:
  // Room excludes the terminator. A size of 8 leaves 7 characters, enough for "abc,de,"; a size of
  // 0 or less leaves none, so even an empty name fails for want of its comma.
  explicit NameText(std::int32_t size) : room_(size < 1 ? 0 : size - 1) {}
  bool Append(const char* name) {
    const std::size_t n = std::strlen(name);
    if (text_.size() + n > room_) return false;
    text_ += name;
    // The name is already in the text when only its comma does not fit, so after a failure the
    // text can end in a whole name without a comma.
    if (text_.size() + 1 > room_) return false;
    text_ += ',';
    return true;
  }
  const std::string& text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::size_t room_;
  std::string text_;
};

bool AppendOrFail(NameText& out, const char* name, std::uint32_t* err) {
  if (out.Append(name)) return true;
  Fail(err, kType, kErrBufferTooSmall);
  return false;
}

// Maker variants take the names from g_maker; the others ask the exported getter for each one. An
// empty name still adds its comma, which keeps a name's place in the text equal to its filter
// number.
std::int32_t ListMakerNames(FloHandle& h, NameText& out, std::uint32_t* err) {
  const std::int32_t count = g_maker.count;
  for (std::int32_t i = 1; i <= count; ++i) {
    char name[kMakerNameSize] = {};
    if (MakerVariant(g_standVariant)) {
      plat::CopyText(name, sizeof(name), g_maker.names[i - 1]);
    } else {
      std::int32_t type = 0;
      if (FloGetOrviaFilterNameAndType(&h, i, name, sizeof(name), &type, err) != 1) return -1;
    }
    if (!AppendOrFail(out, name, err)) return -1;
  }
  return count;
}

std::int32_t ListFileNames(FloHandle& h, std::int32_t listType, NameText& out, std::uint32_t* err) {
  // Type 4 stands for lists 1 to 3 one after the other; any other type is a single list.
  const std::int32_t first = listType == 4 ? 1 : listType;
  const std::int32_t last = listType == 4 ? 3 : listType;
  std::int32_t listed = 0;
  for (std::int32_t list = first; list <= last; ++list) {
    const std::int32_t count = GetNamedInt(h.operSection, kListCountKey[list], h.dataFile);
    if (count == 0) {
      // A list without a count fails the whole request, even under type 4, so names already
      // gathered from earlier lists are dropped.
      out.Clear();
      Fail(err, kType, kErrNoEntry, "FbNo", h.operSection, h.dataFile);
      return -1;
    }
    for (std::int32_t i = 1; i <= count; ++i) {
      const std::string key = kListPrefix[list] + std::to_string(i);
      char name[kReadSize] = {};
      if (GetNamedData(h.operSection, key.c_str(), 1, name, sizeof(name), h.dataFile, kType, err, ErrorRec()) == 0) {
        continue;  // the reader's error stays; the listing goes on
      }
      if (!AppendOrFail(out, name, err)) return -1;
      ++listed;
    }
  }
  return listed;
}

// The names of one list type into out; the count, or -1 with the error set.
std::int32_t ListNames(FloHandle& h, std::int32_t listType, NameText& out, std::uint32_t* err) {
  // The two modes exclude each other: with the maker's names on only type 5 is valid, with them
  // off only types 1 to 4.
  if (MakerNamesOn()) {
    if (listType != kMakerListType) {
      Fail(err, kType, kErrBadParameter);
      return -1;
    }
    return ListMakerNames(h, out, err);
  }
  if (listType < 1 || listType > 4) {
    Fail(err, kType, kErrBadParameter);
    return -1;
  }
  return ListFileNames(h, listType, out, err);
}

// Index (from 1) of the entry of a ","-separated list equal to name; 0 when none.
std::int32_t EntryIndex(const std::string& list, const char* name) {
  // Compares whole entries, so "ab" does not match "abc". In "abc,,de," the entries begin at 0, 4
  // and 5, which makes "de" number 3: empty entries count, while the final comma adds none.
  std::int32_t index = 0;
  std::size_t begin = 0;
  while (begin < list.size()) {
    std::size_t end = list.find(',', begin);
    // Covers a last entry without a comma, as in the text that PredefinedOrMakerList joins.
    if (end == std::string::npos) end = list.size();
    ++index;
    if (list.compare(begin, end - begin, name) == 0) return index;
    begin = end + 1;
  }
  return 0;
}

// Element of a filter entry selected by a field name; 0 for no field name.
std::int32_t FieldElement(const char* field) {
  static const char* const kFields[] = {"AliasName",         "OrderName",         "DazzleProtection", "ExcitationRange",
                                        "ExcitationFilters", "DichromaticMirror", "SuppressionFilter"};
  if (field == nullptr) return 0;
  // The bound must equal the number of names in kFields.
  for (std::int32_t i = 0; i < 7; ++i) {
    // Element 1 of an entry is the filter's own name, so the fields start at 2: "AliasName" is
    // element 2 and "SuppressionFilter" element 8.
    if (std::strcmp(field, kFields[i]) == 0) return i + 2;
  }
  return 0;
}

// The list that holds a filter: its prefix and its ","-separated text.
struct FilterList {
  const char* prefix = nullptr;
  std::string text;
};

// With the maker's handling: the "FbPd" list when it holds the name, else
// the maker's list. False with the error set.
bool PredefinedOrMakerList(FloHandle& h, const char* filter, FilterList& found, std::uint32_t* err) {
  const std::int32_t count = GetNamedInt(h.operSection, "FbPdNo", h.dataFile);
  if (count == 0) {
    Fail(err, kType, kErrNoEntry, "FbPdNo", h.operSection, h.dataFile);
    return false;
  }
  std::string joined;
  for (std::int32_t i = 1; i <= count; ++i) {
    const std::string key = "FbPd" + std::to_string(i);
    char name[20] = {};
    std::uint32_t readErr = 0;  // a missing entry keeps its place empty
    GetNamedData(h.operSection, key.c_str(), 1, name, sizeof(name), h.dataFile, kType, &readErr, ErrorRec());
    // Counts the separator before every name but the first, so the check covers exactly what the
    // next two steps append.
    const std::size_t needed = joined.size() + (i > 1 ? 1 : 0) + std::strlen(name);
    if (needed > kReadSize - 1) {
      Fail(err, kType, kErrBufferTooSmall);
      return false;
    }
    if (i > 1) joined += ',';
    joined += name;
  }
  // Containment only chooses the list; the caller finds the exact entry with EntryIndex.
  if (plat::ContainsNullSafe(joined.c_str(), filter)) {
    found = {"FbPd", joined};
    return true;
  }
  NameText makers(521);
  if (ListNames(h, kMakerListType, makers, err) < 0) return false;
  found = {kMakerPrefix, makers.text()};
  return true;
}

// Without the maker's handling: the first of the lists 1, 2, 3 that holds it.
bool FileListHolding(FloHandle& h, const char* filter, FilterList& found, std::uint32_t* err) {
  for (std::int32_t list = 1; list <= 3; ++list) {
    NameText names(521);
    // Each list gets its own error value, so an empty or unreadable list is passed over without
    // marking the call as failed when a later list holds the filter.
    std::uint32_t listErr = 0;
    if (ListNames(h, list, names, &listErr) < 0) continue;
    if (plat::ContainsNullSafe(names.text().c_str(), filter)) {
      found = {kListPrefix[list], names.text()};
      return true;
    }
  }
  Fail(err, kType, kErrBadParameter);
  return false;
}

}  // namespace

}  // namespace kyr::flo

using namespace kyr;
using namespace kyr::flo;

// ---------------------------------------------------------------- open, close

QZ_EXPORT FloHandle* QZAPI FloOpn(const char* name, std::int32_t mode, std::uint32_t* err) {
  ClearFlag(err);
  FloHandle* h = NewRecord<FloHandle>(kType, err);
  if (h == nullptr) return nullptr;
  // A null name is opened as an empty one.
  if (!OpenFluorescence(*h, name != nullptr ? name : "", mode, err)) {
    // A server bound before a failed name set-up has already been abandoned, so only the record is
    // left to release.
    kyr::DeleteRecord(h);
    return nullptr;
  }
  return h;
}

// Ends the life of the handle: the record is deleted even when closing the server reports an
// error. The result is 0 in either case, so only err tells them apart.
QZ_EXPORT std::int32_t QZAPI FloClo(FloHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  CloseComponentServer(*h, err);
  kyr::DeleteRecord(h);
  return 0;
}

// ---------------------------------------------------------------- positions

QZ_EXPORT char* QZAPI FloGetDescription(FloHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return nullptr;
  return optics::Description(*h, h->server.GetFloDescription, buf, size, err);
}

QZ_EXPORT std::int32_t QZAPI FloGetMaxFiltercubes(FloHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  return PosCount();
}

QZ_EXPORT std::int32_t QZAPI FloGetPos(FloHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  // Without a server the position is the last one stored in the shared state.
  if (h->bound != 1) return Load(S().fluoCubePos);
  const std::int32_t pos = h->server.GetFbPos(kType, err, ErrorRec());
  // The shared value follows the server only when the read succeeded; the server's return value is
  // passed on either way.
  if (!Failed(err)) Store(S().fluoCubePos, pos);
  return pos;
}

QZ_EXPORT std::int32_t QZAPI FloSetPos(FloHandle* h, std::int32_t pos, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  if (pos < 1 || pos > PosCount()) {
    Fail(err, kType, kErrBadParameter);
    return -1;
  }
  // The server moves first, and a negative result stops here, so the shared position and its
  // change mark never record a move that the server refused.
  if (h->bound == 1 && h->server.SetFbPos(pos, kType, err, ErrorRec()) < 0) return -1;
  Store(S().fluoCubePos, pos);
  MarkChanged(S().fluoCubeChg);
  return pos;
}

QZ_EXPORT std::int32_t QZAPI FloGetShutterPos(FloHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  if (h->bound != 1) return Load(S().fluoShutterPos);
  const std::int32_t pos = h->server.GetShutterPos(kType, err, ErrorRec());
  if (!Failed(err)) Store(S().fluoShutterPos, pos);
  return pos;
}

QZ_EXPORT std::int32_t QZAPI FloSetShutterPos(FloHandle* h, std::int32_t pos, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  const bool makerVariant = MakerVariant(g_standVariant);
  // Positions 1 and 2 are open to all, 3 and 4 need an eight-position turret or a variant from 4
  // to 6, and 5 and 6 need such a variant. An eight-position turret on variant 1 thus accepts 4
  // and refuses 5.
  const bool accepted = (pos == 1 || pos == 2) || ((pos == 3 || pos == 4) && (PosCount() == 8 || makerVariant)) ||
                        ((pos == 5 || pos == 6) && makerVariant);
  if (!accepted) {
    Fail(err, kType, kErrBadParameter);
    return -1;
  }
  if (h->bound == 1 && h->server.SetShutterPos(pos, kType, err, ErrorRec()) < 0) return -1;
  Store(S().fluoShutterPos, pos);
  MarkChanged(S().fluoShutterChg);
  return pos;
}

QZ_EXPORT std::int32_t QZAPI FloGetShutterMode(FloHandle* h, std::int32_t* a, std::int32_t* b, std::int32_t* c,
                                               std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (!MakerVariant(g_standVariant)) {
    Fail(err, kType, kErrNotImplemented);
    return 0;
  }
  if (h->bound == 1) {
    // The server entry can be null even on a bound handle, so it is tested before the call.
    if (h->server.GetFloShutterMode == nullptr) {
      Fail(err, kType, kErrNotImplemented);
      return 0;
    }
    const std::int32_t pos = h->server.GetFloShutterMode(a, b, c, kType, err, ErrorRec());
    if (!Failed(err)) Store(S().fluoShutterPos, pos);
    return pos;
  }
  // Without a server the three outputs get fixed values, and any of the pointers may be null.
  if (a != nullptr) *a = 2;
  if (b != nullptr) *b = 4;
  if (c != nullptr) *c = 6;
  return Load(S().fluoShutterPos);
}

QZ_EXPORT std::int32_t QZAPI FloGetChg(FloHandle* h, std::int32_t* cubeChg, std::int32_t* shutterChg,
                                       std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (h->bound == 1) return h->server.GetFloChng(cubeChg, shutterChg, kType, err, ErrorRec());
  // Both marks are taken before the pointers are looked at, so a caller that passes null for one
  // still takes its mark.
  const std::int32_t cube = TakeChange(S().fluoCubeChg);
  const std::int32_t shutter = TakeChange(S().fluoShutterChg);
  if (cubeChg != nullptr) *cubeChg = cube;
  if (shutterChg != nullptr) *shutterChg = shutter;
  return 1;
}

// ---------------------------------------------------------------- filter lists

QZ_EXPORT std::int32_t QZAPI FloGetAllOrviaNames(FloHandle* h, char* buf, std::int32_t size, std::int32_t listType,
                                                 std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  // A null buffer counts as no room, so a listing with any name in it ends in kErrBufferTooSmall.
  NameText names(buf != nullptr ? size : 0);
  const std::int32_t count = ListNames(*h, listType, names, err);
  // Copied even when the listing failed, so after kErrBufferTooSmall the buffer holds the names
  // that did fit while the result is -1.
  plat::CopyText(buf, size, names.text().c_str());
  return count;
}

QZ_EXPORT std::int32_t QZAPI FloGetData(FloHandle* h, const char* filter, const char* field, char* buf,
                                        std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  // Turns the two names into a data-file address: the field gives the element and the filter's
  // place in its list gives the key. For the second filter of "FbPd" and the field "OrderName"
  // that is element 3 of "FbPd2".
  const std::int32_t element = FieldElement(field);
  if (element == 0 || filter == nullptr || !optics::HasBuffer(buf, size)) {
    Fail(err, kType, kErrBadParameter);
    return -1;
  }
  FilterList list;
  const bool listed =
      MakerNamesOn() ? PredefinedOrMakerList(*h, filter, list, err) : FileListHolding(*h, filter, list, err);
  if (!listed) return -1;
  const std::int32_t index = EntryIndex(list.text, filter);
  if (index == 0) {
    Fail(err, kType, kErrBadParameter);
    return -1;
  }
  const std::string key = list.prefix + std::to_string(index);
  if (GetNamedData(h->operSection, key.c_str(), element, buf, size, h->dataFile, kType, err, ErrorRec()) == 0) {
    return -1;
  }
  // Reads back the entry's own name to confirm the key. ListFileNames leaves out entries it cannot
  // read, so places can shift: with entry 2 left out, entry 4 is third in the text and would lead
  // to key 3.
  char name[kReadSize] = {};
  if (GetNamedData(h->operSection, key.c_str(), 1, name, sizeof(name), h->dataFile, kType, err, ErrorRec()) == 0) {
    return -1;
  }
  if (std::strcmp(name, filter) != 0) {
    // The buffer already holds another filter's data by now, so it is emptied before the failure
    // is reported.
    buf[0] = '\0';
    Fail(err, kType, kErrBadParameter);
    return -1;
  }
  return static_cast<std::int32_t>(std::strlen(buf));
}

QZ_EXPORT std::int32_t QZAPI FloSetUserDefinedData(FloHandle* h, const char* filter, const char* field,
                                                   const char* value, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  const std::int32_t element = FieldElement(field);
  if (element == 0 || filter == nullptr) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  // Only two lists can be changed here: the maker's list while its names are on, otherwise list 3
  // with the prefix "FbUd". A filter found only in list 1 or 2 is refused.
  const bool maker = MakerNamesOn();
  NameText names(521);
  // A listing that skipped an unreadable entry would shift the entry numbers.
  if (ListNames(*h, maker ? kMakerListType : 3, names, err) < 0 || Failed(err)) return 0;
  const std::int32_t index = plat::ContainsNullSafe(names.text().c_str(), filter) ? EntryIndex(names.text(), filter) : 0;
  if (index == 0) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  const std::string key = (maker ? kMakerPrefix : "FbUd") + std::to_string(index);
  // A null value is written as empty text.
  return RplNamedData(h->operSection, key.c_str(), element, value != nullptr ? value : "", h->dataFile, kType, err,
                      ErrorRec()) != 0
             ? 1
             : 0;
}

// ---------------------------------------------------------------- cube names

QZ_EXPORT std::int32_t QZAPI FloSetPosName(FloHandle* h, std::int32_t source, std::int32_t pos, const char* name,
                                           std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  if ((source != 1 && source != 2) || pos < 1 || pos > PosCount() || name == nullptr) {
    Fail(err, kType, kErrBadParameter);
    return -1;
  }
  // The list text must fit in 260 characters; a longer one ends the call with -1 before anything
  // is written.
  NameText names(kReadSize);
  if (ListNames(*h, MakerNamesOn() ? kMakerListType : 4, names, err) < 0) return -1;
  if (!plat::ContainsNullSafe(names.text().c_str(), name)) {
    Fail(err, kType, kErrBadParameter);
    // Tells a name that is not in the list apart from the other failures, which give -1.
    return -2;
  }
  // Only the write decides the result; a skipped list entry may have set the flag.
  std::uint32_t writeErr = 0;
  // Only source 2 on a bound handle writes to the server; source 1, and source 2 without a server,
  // go to the data file and mark the stand set-up as changed.
  if (source == 2 && h->bound == 1) {
    h->server.SetFiltercubeName(pos, name, kType, &writeErr, ErrorRec());
  } else {
    MarkChanged(S().standSetupChg);
    char key[16];
    optics::PositionKey(pos, key, sizeof(key));
    RplNamedData(h->operSection, key, 1, name, h->dataFile, kType, &writeErr, ErrorRec());
  }
  if (writeErr == 0) return 1;
  // The caller sees a plain 1 whatever value the write reported.
  if (err != nullptr) *err = 1;
  return -1;
}

QZ_EXPORT std::int32_t QZAPI FloGetPosName(FloHandle* h, std::int32_t source, std::int32_t pos, char* buf,
                                           std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  // Emptied before the checks, so a rejected source or position does not leave old text in the
  // buffer.
  plat::CopyText(buf, size, "");
  if (source != 1 && source != 2) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  // Returns 0 without setting an error, unlike a bad source.
  if (pos < 1 || pos > PosCount() || !optics::HasBuffer(buf, size)) return 0;
  if (source == 2 && h->bound == 1) {
    h->server.GetFiltercubeName(pos, buf, size, kType, err, ErrorRec());
  } else {
    char key[16];
    optics::PositionKey(pos, key, sizeof(key));
    GetNamedData(h->operSection, key, 1, buf, size, h->dataFile, kType, err, ErrorRec());
  }
  optics::TerminateLast(buf, size);
  return Failed(err) ? 0 : 1;
}

QZ_EXPORT std::int32_t QZAPI FloSetPosDescription(FloHandle* h, std::int32_t pos, const char* text,
                                                  std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  // A position out of range gives -1 but sets no error.
  if (pos < 1 || pos > PosCount()) return -1;
  char cut[26] = {};
  plat::CopyText(cut, sizeof(cut), text);  // a private copy, at most 25 characters
  char key[16];
  optics::PositionKey(pos, key, sizeof(key));
  // The description is element 2 of the position key whose element 1 is the cube name, and it goes
  // to the data file even on a bound handle. The result 1 means that the arguments were accepted;
  // a failed write shows only in err.
  RplNamedData(h->operSection, key, 2, cut, h->dataFile, kType, err, ErrorRec());
  return 1;
}

QZ_EXPORT std::int32_t QZAPI FloGetPosDescription(FloHandle* h, std::int32_t pos, char* buf, std::int32_t size,
                                                  std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (pos < 1 || pos > PosCount()) return 0;
  char key[16];
  optics::PositionKey(pos, key, sizeof(key));
  GetNamedData(h->operSection, key, 2, buf, size, h->dataFile, kType, err, ErrorRec());
  return 1;
}

// ---------------------------------------------------------------- maker's filter names

QZ_EXPORT std::int32_t QZAPI FloAdvancedOrviaFilterNameHandling(FloHandle*, std::uint32_t*) {
  // Answers for the process: the handle is not checked and err is left untouched.
  return Load(S().fluoMakerNames);
}

QZ_EXPORT std::int32_t QZAPI FloGetOrviaFilterNameAndType(FloHandle* h, std::int32_t index, char* buf,
                                                          std::int32_t size, std::int32_t* type, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (!MakerNamesOn()) {
    Fail(err, kType, kErrNotImplemented);
    return 0;
  }
  // The buffer must hold a full maker name of three characters and its terminator; a smaller one
  // is refused, not filled with a cut name.
  if (index < 1 || index > g_maker.count || buf == nullptr || size < kMakerNameSize) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  if (h->bound == 1) {
    if (h->server.GetOrviaFilterNameAndType == nullptr) {  // variant 2 binds none; the flag is shared
      Fail(err, kType, kErrNotImplemented);
      return 0;
    }
    h->server.GetOrviaFilterNameAndType(index, buf, size, type, kType, err, ErrorRec());
  } else {
    const std::string key = kMakerPrefix + std::to_string(index);
    GetNamedData(h->operSection, key.c_str(), 1, buf, size, h->dataFile, kType, err, ErrorRec());
  }
  optics::TerminateLast(buf, size);
  return Failed(err) ? 0 : 1;
}

QZ_EXPORT std::int32_t QZAPI FloSetOrviaFilterNameAndType(FloHandle* h, std::int32_t index, const char* name,
                                                          std::int32_t type, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (!MakerNamesOn()) {
    Fail(err, kType, kErrNotImplemented);
    return 0;
  }
  // The name may have at most three characters, so it fits a slot of g_maker uncut.
  if (index < 1 || index > g_maker.count || (type != 0 && type != 1) || name == nullptr ||
      std::strlen(name) > kMakerNameSize - 1) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  // Tested before the data file is touched, so a server without this entry leaves the file
  // unchanged.
  if (h->bound == 1 && h->server.SetOrviaFilterNameAndType == nullptr) {
    Fail(err, kType, kErrNotImplemented);
    return 0;
  }
  // The data file first, then the stand: a file that cannot be written
  // leaves the stand as it was, and a stand that refuses gets the file's
  // entry back as it was.
  const std::string key = kMakerPrefix + std::to_string(index);
  char oldName[64] = {};
  char oldType[64] = {};
  // Reading the old values uses its own error value and record, because a missing old entry is no
  // failure of this call and must not reach the caller.
  std::uint32_t readErr = 0;
  ErrorRecord scratch{};
  const bool hadName = GetNamedData(h->operSection, key.c_str(), 1, oldName, sizeof oldName, h->dataFile, kType,
                                    &readErr, &scratch) != 0;
  const bool hadType = GetNamedData(h->operSection, key.c_str(), 4, oldType, sizeof oldType, h->dataFile, kType,
                                    &readErr, &scratch) != 0;
  // Writes back only the elements asked for that could be read before. Its own errors are
  // discarded, so the caller sees the failure that led here.
  const auto putBack = [&](bool name, bool kind) {
    std::uint32_t backErr = 0;
    ErrorRecord ignored{};
    if (name && hadName) RplNamedData(h->operSection, key.c_str(), 1, oldName, h->dataFile, kType, &backErr, &ignored);
    if (kind && hadType) RplNamedData(h->operSection, key.c_str(), 4, oldType, h->dataFile, kType, &backErr, &ignored);
  };
  if (RplNamedData(h->operSection, key.c_str(), 1, name, h->dataFile, kType, err, ErrorRec()) == 0) return 0;
  if (RplNamedData(h->operSection, key.c_str(), 4, type == 1 ? "1" : "0", h->dataFile, kType, err, ErrorRec()) == 0) {
    // Only the name has been replaced so far, so only the name is put back.
    putBack(true, false);
    return 0;
  }
  if (h->bound == 1) {
    h->server.SetOrviaFilterNameAndType(index, name, type, kType, err, ErrorRec());
    if (Failed(err)) {
      putBack(true, true);
      return 0;
    }
  }
  // The copy in g_maker is updated last, once the data file and any bound server have taken the
  // change, so ListMakerNames gives the new name without another open. Other variants do not list
  // from this copy.
  if (MakerVariant(g_standVariant)) {
    plat::CopyText(g_maker.names[index - 1], kMakerNameSize, name);
    g_maker.types[index - 1] = type;
  }
  return 1;
}

// ---------------------------------------------------------------- other functions

QZ_EXPORT std::int32_t QZAPI FloGetHrdwError(FloHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  // This call and the version and manual-control calls below differ mainly in the server entry
  // they hand to a common helper.
  return optics::HardwareError(*h, h->server.GetFloError, err);
}

QZ_EXPORT void QZAPI FloGetVersion(FloHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return;
  optics::Version(*h, h->server.GetFloVersion, buf, size, err);
}

QZ_EXPORT std::int32_t QZAPI FloSetManualControl(FloHandle* h, std::int32_t on, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  return SetManualControl(*h, h->server.SetFloManualControl, on, err);
}

QZ_EXPORT std::int32_t QZAPI FloGetManualControl(FloHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  return GetManualControl(*h, h->server.GetFloManualControl, err);
}

QZ_EXPORT void QZAPI FloGetState(FloHandle* h, std::int32_t* state, char* text, std::int32_t size, std::int32_t* value,
                                 std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return;
  if (h->bound == 1) {
    // A bound server may lack this entry; the call then fails and leaves the outputs untouched.
    if (h->server.GetFloState == nullptr) {
      Fail(err, kType, kErrNotImplemented);
      return;
    }
    h->server.GetFloState(state, text, size, value, kType, err, ErrorRec());
    optics::TerminateLast(text, size);
    return;
  }
  // Without a server the answer is fixed and does not depend on the shared positions.
  if (state != nullptr) *state = 1;
  plat::CopyText(text, size, "SMT");
  if (value != nullptr) *value = 1;
}
