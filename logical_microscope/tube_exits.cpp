// The tube's exits, constant adapters and camera chips: named lists in its
// operational section, and the fixed table of each tube type's exits.
#include <cstring>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/named_list.h"
#include "logical_microscope/qz_kyr.h"
#include "logical_microscope/tube_internal.h"

namespace {

using kyr::Fail;
using kyr::kTypeTube;
using kyr::tube::ListKind;

// Ties a field name that callers pass to the element number where its text sits in a list entry,
// so SetObjectData and GetObjectData can serve all three lists with the same code.
struct Field {
  const char* name;
  std::int32_t element;
  const char* const* values;  // accepted values (nullptr-terminated), nullptr for any text
};

// Each list of accepted words must end in nullptr, because ValueAccepted walks it until it meets
// that entry. The comparison is exact, so "visualexit" is refused where "VisualExit" is accepted.
const char* const kExitTypes[] = {"MountExit", "StandardTvExit", "VisualExit", nullptr};
const char* const kTopTypes[] = {"NoTop", "VerticalEyepieceTube", "SwitchableEyepieceTube", "PhotoTVModule", nullptr};
const char* const kAdapterTypes[] = {"NoAdapter", "ConstAdapter", "SpecialParfocCMount", "VarioAdapter", nullptr};

// Element numbers start at 2 in all three field tables, so element 1 of an entry cannot be reached
// through a field name. Setting "Magnification" on an exit, for example, writes element 5 and
// takes any text, while "TopType" writes element 3 and takes only the words of kTopTypes. Changing
// a number here changes where existing data is looked for.
const Field kExitFields[] = {
    {"TubeExitType", 2, kExitTypes},       {"TopType", 3, kTopTypes},
    {"AdapterType", 4, kAdapterTypes},     {"Magnification", 5, nullptr},
    {"ConstantAdapterName", 6, nullptr},   {"TVCameraChipName", 7, nullptr},
};
const Field kAdapterFields[] = {{"ConstAdapterMag", 2, nullptr}};
const Field kChipFields[] = {{"ChipXSize", 2, nullptr}, {"ChipYSize", 3, nullptr}};

// Returns a pointer into one of the static tables, so the result stays valid and is not owned by
// the caller. A null or unknown name gives nullptr, which both callers report as a bad parameter.
const Field* FindField(ListKind kind, const char* name) {
  if (name == nullptr) return nullptr;
  // The lambda is generic because the tables are arrays of different lengths, and taking them by
  // reference keeps the length for the range loop.
  auto find = [name](const auto& fields) -> const Field* {
    for (const Field& f : fields) {
      if (std::strcmp(f.name, name) == 0) return &f;
    }
    return nullptr;
  };
  if (kind == kyr::tube::kExits) return find(kExitFields);
  if (kind == kyr::tube::kConstAdapters) return find(kAdapterFields);
  // Any kind other than exits and constant adapters ends here, so a new ListKind needs its own
  // branch above.
  return find(kChipFields);
}

// A null value is refused even for a field that takes any text; the other callers' checks can then
// rely on a real string.
bool ValueAccepted(const Field& field, const char* value) {
  if (value == nullptr) return false;
  if (field.values == nullptr) return true;
  for (const char* const* v = field.values; *v != nullptr; ++v) {
    if (std::strcmp(*v, value) == 0) return true;
  }
  return false;
}

// Clears the flag before the handle is tested, so an error left over from an earlier call cannot
// be mistaken for one of this call. The entry points that work on a handle's lists go through here
// before they touch the handle.
bool Usable(const TubHandle* h, std::uint32_t* err) {
  kyr::ClearFlag(err);
  return kyr::CheckHandle(h, kTypeTube, err);
}

// The list is looked up from the handle and kind on each call, and the handle must pass Usable
// first because TubeList dereferences it.
std::int32_t CreateObject(TubHandle* h, ListKind kind, const char* name, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return kyr::CreateListObject(kyr::tube::TubeList(*h, kind), name, err);
}

std::int32_t DeleteObject(TubHandle* h, ListKind kind, const char* name, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return kyr::DeleteListObject(kyr::tube::TubeList(*h, kind), name, err);
}

// An unusable handle gives -1 here, whereas creating, deleting and setting give 0, so callers
// cannot share one failure test across the functions.
std::int32_t GetAllObjects(TubHandle* h, ListKind kind, char* buf, std::int32_t size, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  return kyr::GetAllListObjects(kyr::tube::TubeList(*h, kind), buf, size, err);
}

// Resolves the field, tests the value against its word list, and only then writes. All refusals
// happen before SetListObjectElement, so a rejected call leaves the list as it was.
std::int32_t SetObjectData(TubHandle* h, ListKind kind, const char* name, const char* fieldName, const char* value,
                           std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  const Field* field = FindField(kind, fieldName);
  if (field == nullptr || !ValueAccepted(*field, value)) {
    Fail(err, kTypeTube, kyr::kErrBadParameter);
    return 0;
  }
  // Fields without a word list let any non-null text through ValueAccepted, so for those this is
  // the test of the text itself. "ConstantAdapterName" is one such field.
  if (!kyr::ElementTextAcceptable(value, kTypeTube, err)) return 0;
  return kyr::SetListObjectElement(kyr::tube::TubeList(*h, kind), name, field->element, value, err);
}

// Reads one element of the named object. The field and buffer are checked before the list is
// searched, and in that case the buffer is left untouched.
std::int32_t GetObjectData(TubHandle* h, ListKind kind, const char* name, const char* fieldName, char* buf,
                           std::int32_t size, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  const Field* field = FindField(kind, fieldName);
  if (field == nullptr || buf == nullptr || size < 1) {
    Fail(err, kTypeTube, kyr::kErrBadParameter);
    return -1;
  }
  const kyr::NamedList list = kyr::tube::TubeList(*h, kind);
  const std::int32_t index = kyr::FindListObject(list, name, err);
  // Index 0 means that no object was found, so usable indexes start at 1. The caller still gets
  // readable text, "Undefined", along with the error and -1.
  if (index == 0) {
    plat::CopyText(buf, size, kyr::tube::kUndefined);
    Fail(err, kTypeTube, kyr::kErrBadParameter);
    return -1;
  }
  return kyr::ReadListElement(list, index, field->element, buf, size, err);
}

}  // namespace

// Looks up the exits by tube type alone. The handle is never read, so the answer does not depend
// on an open tube or on its data file. The result is the length of the text in the buffer, and 0
// means failure.
QZ_EXPORT std::int32_t QZAPI TubGetAllExitsTypeAndTop(TubHandle* h, const char* tubeType, char* buf,
                                                      std::int32_t size, std::uint32_t* err) {
  kyr::ClearFlag(err);
  // Commas separate the exits, and inside each one a space separates the exit type from its top.
  // "WUK28" therefore has three exits: one VisualExit and two StandardTvExit, all with NoTop. Some
  // rows also have a space after the comma, so whoever splits the text must allow for it.
  static const char* const kExitsOf[][2] = {
      {"GYV25P", "VisualExit NoTop,MountExit PhotoTVModule"},
      {"GYV25PE", "VisualExit NoTop,MountExit PhotoTVModule"},
      {"GYV25PR", "VisualExit NoTop,MountExit PhotoTVModule"},
      {"NUQ25", "VisualExit NoTop,MountExit PhotoTVModule"},
      {"GYV25V", "VisualExit NoTop,MountExit PhotoTVModule"},
      {"GYVmotorized", "VisualExit NoTop,MountExit SwitchableEyepieceTube"},
      {"GYVmotorizedWOX", "VisualExit NoTop,MountExit SwitchableEyepieceTube"},
      {"Y3KJGY", "VisualExit NoTop, MountExit VerticalEyepieceTube"},
      {"trinocular", "VisualExit NoTop, MountExit VerticalEyepieceTube"},
      {"simple", "VisualExit NoTop, MountExit VerticalEyepieceTube"},
      {"binocular", "VisualExit NoTop"},
      {"WUK28", "VisualExit NoTop,StandardTvExit NoTop,StandardTvExit NoTop"},
      {"QZHO", "VisualExit NoTop,StandardTvExit NoTop"},
  };
  if (buf == nullptr || size < 1) {
    Fail(err, kTypeTube, kyr::kErrBadParameter);
    return 0;
  }
  // A null tube type matches no row and so takes the same path as an unknown one.
  for (const auto& [type, exits] : kExitsOf) {
    if (tubeType != nullptr && std::strcmp(type, tubeType) == 0) {
      plat::CopyText(buf, size, exits);
      // The length is measured in the buffer and not in the table, so it describes what the caller
      // really received.
      return static_cast<std::int32_t>(std::strlen(buf));
    }
  }
  // Leaves an empty string for an unknown type, so the caller does not read old buffer content.
  // This write relies on the size test above.
  buf[0] = '\0';
  Fail(err, kTypeTube, kyr::kErrBadParameter);
  return 0;
}

// ---- exits

QZ_EXPORT std::int32_t QZAPI TubCreateNewExit(TubHandle* h, const char* name, std::uint32_t* err) {
  return CreateObject(h, kyr::tube::kExits, name, err);
}
QZ_EXPORT std::int32_t QZAPI TubDeleteExit(TubHandle* h, const char* name, std::uint32_t* err) {
  return DeleteObject(h, kyr::tube::kExits, name, err);
}
QZ_EXPORT std::int32_t QZAPI TubGetAllExits(TubHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  return GetAllObjects(h, kyr::tube::kExits, buf, size, err);
}
// Accepts the six field names of kExitFields. The exit, top and adapter types are limited to their
// word lists; the other three fields take free text.
QZ_EXPORT std::int32_t QZAPI TubSetExitData(TubHandle* h, const char* name, const char* field, const char* value,
                                            std::uint32_t* err) {
  return SetObjectData(h, kyr::tube::kExits, name, field, value, err);
}
QZ_EXPORT std::int32_t QZAPI TubGetExitData(TubHandle* h, const char* name, const char* field, char* buf,
                                            std::int32_t size, std::uint32_t* err) {
  return GetObjectData(h, kyr::tube::kExits, name, field, buf, size, err);
}

// ---- constant adapters

QZ_EXPORT std::int32_t QZAPI TubCreateNewConstAdapter(TubHandle* h, const char* name, std::uint32_t* err) {
  return CreateObject(h, kyr::tube::kConstAdapters, name, err);
}
QZ_EXPORT std::int32_t QZAPI TubDeleteConstAdapter(TubHandle* h, const char* name, std::uint32_t* err) {
  return DeleteObject(h, kyr::tube::kConstAdapters, name, err);
}
QZ_EXPORT std::int32_t QZAPI TubGetAllConstAdapters(TubHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  return GetAllObjects(h, kyr::tube::kConstAdapters, buf, size, err);
}
// "ConstAdapterMag" is the only field name accepted here, and its value is handled as text, not
// parsed as a number.
QZ_EXPORT std::int32_t QZAPI TubSetConstAdapterData(TubHandle* h, const char* name, const char* field,
                                                    const char* value, std::uint32_t* err) {
  return SetObjectData(h, kyr::tube::kConstAdapters, name, field, value, err);
}
QZ_EXPORT std::int32_t QZAPI TubGetConstAdapterData(TubHandle* h, const char* name, const char* field, char* buf,
                                                    std::int32_t size, std::uint32_t* err) {
  return GetObjectData(h, kyr::tube::kConstAdapters, name, field, buf, size, err);
}

// ---- camera chips

QZ_EXPORT std::int32_t QZAPI TubCreateNewChip(TubHandle* h, const char* name, std::uint32_t* err) {
  return CreateObject(h, kyr::tube::kChips, name, err);
}
QZ_EXPORT std::int32_t QZAPI TubDeleteChip(TubHandle* h, const char* name, std::uint32_t* err) {
  return DeleteObject(h, kyr::tube::kChips, name, err);
}
QZ_EXPORT std::int32_t QZAPI TubGetAllChips(TubHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  return GetAllObjects(h, kyr::tube::kChips, buf, size, err);
}
// Accepts "ChipXSize" and "ChipYSize", one per call, so setting both dimensions takes two calls
// and the first stays written if the second fails.
QZ_EXPORT std::int32_t QZAPI TubSetChipData(TubHandle* h, const char* name, const char* field, const char* value,
                                            std::uint32_t* err) {
  return SetObjectData(h, kyr::tube::kChips, name, field, value, err);
}
QZ_EXPORT std::int32_t QZAPI TubGetChipData(TubHandle* h, const char* name, const char* field, char* buf,
                                            std::int32_t size, std::uint32_t* err) {
  return GetObjectData(h, kyr::tube::kChips, name, field, buf, size, err);
}
