// Tube: open with tube-model detection, optical path and magnification,
// zoom, beam splitter, prisms, version and person sensor.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/named_list.h"
#include "logical_microscope/qz_kyr.h"
#include "logical_microscope/tube_internal.h"
#include "logical_microscope/tube_magnification.h"
#include "platform/ini.h"

namespace {

using kyr::ErrorRec;
using kyr::Fail;
using kyr::kTypeTube;
using kyr::Load;
using kyr::SharedState;
using kyr::Store;
using kyr::tube::kUndefined;

// The one entry name TubSetOpticalPath accepts; the comparison is exact, so a different case or a
// trailing blank is refused.
constexpr const char* kStandardEntry = "StandardEntry";
constexpr const char* kWox = "GYVmotorizedWOX";
constexpr const char* kGyvMotorized = "GYVmotorized";
constexpr const char* kWuk28 = "WUK28";
constexpr const char* kQzho = "QZHO";
// Element numbers inside one exit entry of the data file, as passed to ReadListElement.
constexpr std::int32_t kMagnificationElement = 5;
constexpr std::int32_t kExitTypeElement = 2;
constexpr std::int32_t kTopTypeElement = 3;

// Per process, used without a server: person sensor mode and prism ports.
std::int32_t g_sensorMode = 0;
// Indexed with prism - 1. HasPrism must have accepted the number first, since that limits it to 1
// or 2 and keeps the index inside the array.
std::int32_t g_prismPort[2] = {1, 1};

// Only the value 1 means a server answers for this tube. With other values the methods fall back
// on the shared state or on the two process variables above.
bool Bound(const TubHandle* h) { return h->bound == 1; }
bool TypeIs(const TubHandle* h, const char* type) { return std::strcmp(h->tubeType, type) == 0; }
// Also decides whether the beam splitter calls go to the server, not just the zoom.
bool HasZoom(const TubHandle* h) { return TypeIs(h, kQzho) || TypeIs(h, kWuk28); }
bool IsGyvMotorized(const TubHandle* h) { return TypeIs(h, kGyvMotorized) || TypeIs(h, kWox); }
bool HasPrisms(const TubHandle* h) { return HasZoom(h) || IsGyvMotorized(h); }
// Prism 1 is accepted for any tube type here, so callers test HasPrisms first.
bool HasPrism(const TubHandle* h, std::int32_t prism) { return prism == 1 || (prism == 2 && TypeIs(h, kQzho)); }
// The answer 2 also comes back for tubes without prisms, so it means something only after
// HasPrisms has passed.
std::int32_t MaxPort(const TubHandle* h) { return IsGyvMotorized(h) ? 4 : 2; }

// Clears the error flag before checking the handle, which is why exported calls start with it. The
// internal reads further down leave the flag alone, so an error raised earlier in the same call
// survives them.
bool Usable(const TubHandle* h, std::uint32_t* err) {
  kyr::ClearFlag(err);
  return kyr::CheckHandle(h, kTypeTube, err);
}

void NotImplemented(std::uint32_t* err) { Fail(err, kTypeTube, kyr::kErrNotImplemented); }
void BadParameter(std::uint32_t* err) { Fail(err, kTypeTube, kyr::kErrBadParameter); }

// A zero result from GetKyrStand counts as no stereo stand. The stand name only has to contain the
// series text, not equal it.
bool StereoStandConfigured() {
  char stand[kyr::kPathSize] = {};
  return GetKyrStand(stand, sizeof(stand)) != 0 && std::strstr(stand, "XJ-SERIES") != nullptr;
}

// Manual magnification factor of a changer position and its code (1 2.5,
// 2 3.2, 3 1.5 on a stereo stand, else 0 and 1.0).
std::int32_t ApplyManualFactor(std::int32_t position, bool stereo) {
  double factor = 1.0;
  std::int32_t code = 0;
  if (position == 1) {
    factor = 2.5;
    code = 1;
  } else if (position == 2) {
    factor = 3.2;
    code = 2;
  } else if (position == 3 && stereo) {
    factor = 1.5;
    code = 3;
  }
  // The factor goes to the shared state, not to the handle, so opening another tube or setting its
  // factor also changes what TubGetMag computes for this one. Position 3 without a stereo stand
  // stores 1.0 and returns 0, the same as an unknown position.
  Store(kyr::Shared().tubMagFactor, factor);
  return code;
}

// The tube type from the description; false when it names no known tube.
bool DetectTubeType(TubHandle& h, std::uint32_t* err) {
  char description[kyr::kPathSize] = {};
  // A missing description becomes an empty text, which matches no table entry and so ends in the
  // unexpected-result error below.
  if (GetNamedString(h.globalSection, "Description", description, sizeof(description), h.dataFile) == nullptr) {
    description[0] = '\0';
  }
  // The order matters because the first text found wins. A description with "GYVmotorizedWOX"
  // contains "WOX", "GYVmotorized" and "GYV", so the longer or more special names must stand
  // before plain "GYV". A null type means the type is taken from the description itself.
  static const char* const kFixed[][2] = {
      {"WOX", kWox},          {"GYVmotorized", kGyvMotorized}, {"GYV", nullptr},
      {"WUK28", kWuk28},      {"QZHO", kQzho},                 {"Y3KJGY", "Y3KJGY"},
      {"binocular", "binocular"}, {"trinocular", "trinocular"}, {"simple", "simple"},
      {"NUQ25", "NUQ25"},     {"ZAV BV 22", "ZAV BV 22"},     {"ZAV B 22", "ZAV B 22"},
      {"ZAV 3T 22", "ZAV 3T 22"},
  };
  bool found = false;
  for (const auto& [text, type] : kFixed) {
    const char* at = std::strstr(description, text);
    if (at == nullptr) continue;
    if (type != nullptr) {
      plat::CopyText(h.tubeType, sizeof(h.tubeType), type);
    } else {
      // Takes the text from the match up to the next space or the end: "Tube GYV25 wide" gives the
      // type "GYV25".
      const std::string word(at, std::strcspn(at, " "));
      plat::CopyText(h.tubeType, sizeof(h.tubeType), word.c_str());
    }
    found = true;
    break;
  }
  if (!found) {
    Fail(err, kTypeTube, kyr::kErrUnexpectedResult);
    return false;
  }
  // Comes after the table search, so a stereo stand still needs a description that names a known
  // tube. The forced type has neither zoom nor prisms, which switches off those branches for the
  // whole life of the handle.
  if (h.stereoStand != 0) plat::CopyText(h.tubeType, sizeof(h.tubeType), "trinocular");
  return true;
}

void UndefinePath(TubHandle& h, const char* entry, const char* exit) {
  // The magnification of -1.0 set below marks an unknown path, the same mark TubSetOpticalPath
  // leaves when it fails.
  plat::CopyText(h.entryName, sizeof(h.entryName), entry);
  plat::CopyText(h.exitName, sizeof(h.exitName), exit);
  h.exitMagnification = -1.0;
}

// Restores the optical path stored in the data file; false when the open
// must fail.
bool RestoreOpticalPath(TubHandle& h, std::uint32_t* err) {
  char stored[kyr::kPathSize] = {};
  // The stored text has the form "entry,exit", as TubSetOpticalPath writes it.
  if (GetNamedString(h.operSection, "OpticalPath", stored, sizeof(stored), h.dataFile) == nullptr) stored[0] = '\0';
  const std::string text = stored;
  std::size_t pos = 0;
  const std::string entry(plat::NextToken(text, pos, ", "));
  const std::string exit(plat::NextToken(text, pos, ", '"));
  // A missing or incomplete path does not stop the open; the tube starts with an undefined path
  // and the caller can set one later.
  if (entry.empty() || exit.empty()) {
    UndefinePath(h, kUndefined, kUndefined);
    return true;
  }
  const kyr::NamedList exits = kyr::tube::TubeList(h, kyr::tube::kExits);
  const std::int32_t index = kyr::FindListObject(exits, exit.c_str(), err);
  // Must come before the test for index 0, which would otherwise treat a failed search like an
  // exit that is merely absent.
  if (kyr::Failed(err)) return false;
  // An exit that is no longer in the list is tolerated: the error record is wiped, the stored
  // entry name is kept and only the exit becomes undefined.
  if (index == 0) {
    *ErrorRec() = ErrorRecord{};
    UndefinePath(h, entry.c_str(), kUndefined);
    return true;
  }
  if (entry == kStandardEntry) {
    // Going through the exported call also fills the magnification and the photo exit flag. Write
    // is 0 because the path has just come from the data file.
    TubSetOpticalPath(&h, entry.c_str(), exit.c_str(), 0, err);
    return !kyr::Failed(err);
  }
  // An entry other than the standard one cannot be set, so the path is left undefined, yet the
  // open goes on.
  UndefinePath(h, kUndefined, "");
  return true;
}

// The tube's conditions of the server contract, by tube type.
qz::server::Conditions ServerConditions(const TubHandle* h) {
  // Reads the tube type, so it may run only after DetectTubeType. The flags add up: a QZHO gets
  // both the zoom and the second-prism condition, a WUK28 just the zoom one.
  qz::server::Conditions holding = qz::server::kAlways;
  if (HasZoom(h)) holding |= qz::server::tube::kZoomTube;
  if (IsGyvMotorized(h)) holding |= qz::server::tube::kMotorizedTube;
  if (TypeIs(h, kQzho)) holding |= qz::server::tube::kSecondPrism;
  return holding;
}

// ---------------------------------------------------------------- internal reads (flag not cleared)

std::int32_t ZoomPosition(TubHandle* h, std::uint32_t* err) {
  SharedState& s = kyr::Shared();
  // Without automatic functions the zoom is put at 100, which is neutral: TubGetMag multiplies by
  // position * 0.01, here 1.0.
  if (h->autoFuncs == 0) {
    Store(s.tubZoomPos, 100);
    NotImplemented(err);
    return 0;
  }
  // Without a server the last stored position is the answer, as left by TubSetZoomPos or an
  // earlier read.
  if (!Bound(h)) return Load(s.tubZoomPos);
  if (h->server.GetZoomPos == nullptr) {
    NotImplemented(err);
    return 0;
  }
  const std::int32_t position = h->server.GetZoomPos(kTypeTube, err, ErrorRec());
  Store(s.tubZoomPos, position);
  return position;
}

std::int32_t BeamSplitterPosition(TubHandle* h, std::uint32_t* err) {
  SharedState& s = kyr::Shared();
  // Unlike ZoomPosition this does not look at autoFuncs, so TubOpn can call it for a tube that
  // never gets a server and receive the stored position.
  if (!Bound(h)) return Load(s.tubBeamSplitterPos);
  // An unsupported read sets the error but still returns the last known position, so callers must
  // look at err and not at the value.
  if (!HasZoom(h) || h->server.GetPos3Tp == nullptr) {
    NotImplemented(err);
    return Load(s.tubBeamSplitterPos);
  }
  const std::int32_t position = h->server.GetPos3Tp(kTypeTube, err, ErrorRec());
  Store(s.tubBeamSplitterPos, position);
  return position;
}

// The tube's description as the server gives it (up to 260 characters);
// false with the error set when it cannot be had.
bool ServerDescription(TubHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  if (h->server.GetTubDescription == nullptr) {
    NotImplemented(err);
    return false;
  }
  // Terminated before the call in case the server writes nothing, and again at the last byte
  // afterwards in case it fills the whole buffer. The size must therefore be at least 1.
  buf[0] = '\0';
  h->server.GetTubDescription(buf, size, kTypeTube, err, ErrorRec());
  buf[size - 1] = '\0';
  return !kyr::Failed(err);
}

// Whether port 2 or 4 of prism 1 exists on a motorized GYV tube.
std::int32_t GyvUpperPortValid(TubHandle* h, std::int32_t port, std::uint32_t* err) {
  char description[kyr::kPathSize] = {};
  if (GetNamedString(h->globalSection, "Description", description, sizeof(description), h->dataFile) == nullptr) {
    description[0] = '\0';
  }
  // Without "UJO2" in the data file's description, port 2 exists and port 4 does not. With it,
  // both depend on the server's own description containing "/3", and without a server to ask both
  // count as present.
  const bool ujo2 = std::strstr(description, "UJO2") != nullptr;
  if (!ujo2) return port == 2 ? 1 : 0;
  if (!Bound(h)) return 1;
  char served[kyr::kPathSize] = {};
  if (!ServerDescription(h, served, sizeof(served), err)) return 0;
  return std::strstr(served, "/3") != nullptr ? 1 : 0;
}

}  // namespace

namespace kyr::tube {

NamedList TubeList(const TubHandle& h, ListKind kind) {
  static const char* const kCountKeys[] = {"ExitNo", "ConAdaNo", "ChipNo"};
  static const char* const kPrefixes[] = {"Exit", "ConAda", "Chip"};
  // Indexes both key arrays above, so their order must stay the same. A kind that is neither
  // adapters nor chips gets the exit list.
  const int i = kind == kConstAdapters ? 1 : kind == kChips ? 2 : 0;
  return {h.operSection, h.dataFile, kCountKeys[i], kPrefixes[i], 10, kTypeTube};
}

}  // namespace kyr::tube

// ==================================================================== open and close

QZ_EXPORT TubHandle* QZAPI TubOpn(const char* name, std::int32_t mode, std::uint32_t* err) {
  // Lets a caller pass no error pointer; everything below can then write through err.
  std::uint32_t scratch = 0;
  if (err == nullptr) err = &scratch;
  kyr::ClearFlag(err);
  auto* h = kyr::NewRecord<TubHandle>(kTypeTube, err);
  if (h == nullptr) return nullptr;
  // Every failure after the record exists must leave through this, so that the record is freed
  // before null is returned.
  const auto fail = [h]() -> TubHandle* {
    kyr::DeleteRecord(h);
    return nullptr;
  };
  // Has to be first: the steps below read the handle's section names and data file. The stereo
  // flag follows, because both the manual factor and the tube type depend on it.
  if (!kyr::ReadComponentFiles(*h, name, mode, kTypeTube, err)) return fail();
  h->stereoStand = StereoStandConfigured() ? 1 : 0;
  h->autoFuncs = GetNamedInt(h->globalSection, "AutoFuncs", h->dataFile);
  // When the key is absent the position defaults to 3, which gives 1.5 on a stereo stand and 1.0
  // elsewhere.
  ApplyManualFactor(plat::GetPrivateProfileInt(h->operSection, "ManMagFactorPos", 3, h->dataFile),
                    h->stereoStand != 0);
  if (!RestoreOpticalPath(*h, err) || !DetectTubeType(*h, err)) return fail();
  // A tube without automatic functions is complete at this point and no server is bound for it.
  if (h->autoFuncs == 0) {
    Store(kyr::Shared().tubBeamSplitterPos, BeamSplitterPosition(h, err));
    return h;
  }
  // The conditions tell the binding which server functions apply to this tube type, so the type
  // must be settled by now.
  const kyr::BindingRules rules{kTypeTube, kyr::CallsForServerModeOne, true, ServerConditions(h)};
  if (!kyr::BindComponentServer(*h, rules, err)) return fail();
  // Brings the server's present positions into the shared state. An error from these reads stays
  // in err but does not fail the open.
  if (Bound(h) && HasZoom(h)) {
    ZoomPosition(h, err);
    BeamSplitterPosition(h, err);
  }
  return h;
}

QZ_EXPORT void QZAPI TubClo(TubHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return;
  // The server is closed through the record, so the record may be deleted only afterwards; the
  // handle is invalid from then on.
  kyr::CloseComponentServer(*h, err);
  kyr::DeleteRecord(h);
}

QZ_EXPORT char* QZAPI TubGetDescription(TubHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  if (!Usable(h, err)) return nullptr;
  if (buf == nullptr || size < 1) {
    BadParameter(err);
    return nullptr;
  }
  if (GetNamedString(h->globalSection, "Description", buf, size, h->dataFile) == nullptr) {
    Fail(err, kTypeTube, kyr::kErrNoEntry, "Description", h->globalSection, h->dataFile);
    return nullptr;
  }
  // Without a server description the text from the data file stands alone and counts as success.
  if (!Bound(h) || h->server.GetTubDescription == nullptr) return buf;
  const std::int32_t length = static_cast<std::int32_t>(std::strlen(buf));
  // Room is needed for the joining space and a terminator. With size 20 a text of 18 characters
  // still passes and leaves the server one byte; 19 characters are refused.
  if (length + 2 > size) {
    BadParameter(err);
    return nullptr;
  }
  buf[length] = ' ';
  buf[length + 1] = '\0';
  // The server's text is appended after the space. A 5-character description in a buffer of 20
  // hands over the address of byte 6 and a size of 14.
  h->server.GetTubDescription(buf + length + 1, size - length - 1, kTypeTube, err, ErrorRec());
  return kyr::Failed(err) ? nullptr : buf;
}

// ==================================================================== magnification factor

QZ_EXPORT std::int32_t QZAPI TubIsOverlayAvailable(TubHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return GetNamedInt(h->globalSection, "OverlayEntry", h->dataFile);
}

QZ_EXPORT double QZAPI TubGetMagFactor(TubHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return -1.0;
  return Load(kyr::Shared().tubMagFactor);
}

QZ_EXPORT std::int32_t QZAPI TubSetMagFactor(TubHandle* h, std::int32_t position, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  // Out-of-range positions return -1 without setting err. Positions 4 to 10 and 0 are accepted and
  // stored, but give the factor 1.0.
  if (position < 0 || position > 10) return -1;
  // Saved first, so a failed write leaves the factor in use unchanged. The next TubOpn reads this
  // key back.
  if (!plat::WritePrivateProfileString(h->operSection, "ManMagFactorPos", std::to_string(position).c_str(),
                                       h->dataFile)) {
    return -1;
  }
  // Returns the factor's code, not the position: 3 without a stereo stand returns 0.
  return ApplyManualFactor(position, h->stereoStand != 0);
}

QZ_EXPORT std::int32_t QZAPI TubExistsAutoFuncs(TubHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return h->autoFuncs;
}

// ==================================================================== zoom

QZ_EXPORT std::int32_t QZAPI TubGetZoomPos(TubHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return ZoomPosition(h, err);
}

QZ_EXPORT std::int32_t QZAPI TubSetZoomPos(TubHandle* h, std::int32_t position, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  SharedState& s = kyr::Shared();
  // Either reason for refusing also resets the stored zoom to the neutral 100.
  if (h->autoFuncs == 0 || (Bound(h) && h->server.SetZoomPos == nullptr)) {
    Store(s.tubZoomPos, 100);
    NotImplemented(err);
    return 0;
  }
  if (Bound(h)) h->server.SetZoomPos(position, kTypeTube, err, ErrorRec());
  // Hundredths of the zoom factor: 150 makes TubGetMag multiply by 1.5. Without a server this
  // store is all that happens, and ZoomPosition later returns it.
  Store(s.tubZoomPos, position);
  return position;
}

QZ_EXPORT std::int32_t QZAPI TubStartZoom(TubHandle* h, std::int32_t direction, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  if (h->autoFuncs == 0) {
    NotImplemented(err);
    return 0;
  }
  // Tested before the direction, so without a server any direction reports success.
  if (!Bound(h)) return 1;
  if (direction != 0 && direction != 1) return 0;
  // The server has one function per direction, each without an argument of its own.
  qz::server::NoArgs* start = direction == 0 ? h->server.StartZoom0 : h->server.StartZoom1;
  if (start == nullptr) {
    NotImplemented(err);
    return 0;
  }
  start(kTypeTube, err, ErrorRec());
  return 1;
}

QZ_EXPORT std::int32_t QZAPI TubStopZoom(TubHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  if (h->autoFuncs == 0) {
    NotImplemented(err);
    return 0;
  }
  if (!Bound(h)) return 1;
  if (h->server.StopZoom == nullptr) {
    NotImplemented(err);
    return 0;
  }
  h->server.StopZoom(kTypeTube, err, ErrorRec());
  return 1;
}

// ==================================================================== optical path

QZ_EXPORT std::int32_t QZAPI TubSetOpticalPath(TubHandle* h, const char* entry, const char* exit,
                                               std::int32_t write, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  // A bad entry undefines just the entry name and the magnification; the old exit name stays.
  // TubGetOpticalPath checks both names, so it still reports the path as undefined.
  if (entry == nullptr || std::strcmp(entry, kStandardEntry) != 0) {
    Fail(err, kTypeTube, kyr::kErrOpticalPath);
    plat::CopyText(h->entryName, sizeof(h->entryName), kUndefined);
    h->exitMagnification = -1.0;
    return 0;
  }
  const kyr::NamedList exits = kyr::tube::TubeList(*h, kyr::tube::kExits);
  // A null exit is treated like one that is not in the list.
  const std::int32_t index = exit != nullptr ? kyr::FindListObject(exits, exit, err) : 0;
  if (index == 0) {
    plat::CopyText(h->exitName, sizeof(h->exitName), kUndefined);
    Fail(err, kTypeTube, kyr::kErrOpticalPath);
    h->exitMagnification = -1.0;
    return 0;
  }
  // The names are kept even if the magnification cannot be read next; in that case the path is
  // named but its magnification is -1.0.
  plat::CopyText(h->entryName, sizeof(h->entryName), entry);
  plat::CopyText(h->exitName, sizeof(h->exitName), exit);
  char text[20] = {};
  if (kyr::ReadListElement(exits, index, kMagnificationElement, text, sizeof(text), err) < 0) {
    h->exitMagnification = -1.0;
    return 0;
  }
  h->exitMagnification = plat::ParseDouble(text);
  // The type elements are optional, so their read errors go to a local flag and cannot turn a
  // valid path into a failure.
  std::uint32_t quiet = 0;
  char exitType[kyr::kPathSize] = {};
  char topType[kyr::kPathSize] = {};
  kyr::ReadListElement(exits, index, kExitTypeElement, exitType, sizeof(exitType), &quiet);
  h->photoExit = 0;
  // The top type is read only for exits that are not visual. The flag becomes 1 just for a
  // "PhotoTVModule" and makes TubGetMag apply the manual factor.
  if (std::strcmp(exitType, "VisualExit") != 0 &&
      kyr::ReadListElement(exits, index, kTopTypeElement, topType, sizeof(topType), &quiet) >= 0) {
    h->photoExit = std::strcmp(topType, "PhotoTVModule") == 0 ? 1 : 0;
  }
  if (write != 0) {
    const std::string path = std::string(entry) + "," + exit;
    // The handle already holds the new path here, so a failed write returns 0 while the path stays
    // in effect for this session.
    if (!plat::WritePrivateProfileString(h->operSection, "OpticalPath", path.c_str(), h->dataFile)) {
      Fail(err, kTypeTube, kyr::kErrWriteFailed, h->dataFile);
      return 0;
    }
  }
  return 1;
}

QZ_EXPORT std::int32_t QZAPI TubGetOpticalPath(TubHandle* h, char* entry, std::int32_t entrySize, char* exit,
                                               std::int32_t exitSize, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  if (entry == nullptr || exit == nullptr || entrySize < 1 || exitSize < 1) {
    BadParameter(err);
    return 0;
  }
  // Copied out before the check, so the caller sees which name is undefined even when the call
  // returns 0.
  plat::CopyText(entry, entrySize, h->entryName);
  plat::CopyText(exit, exitSize, h->exitName);
  if (std::strcmp(h->entryName, kUndefined) == 0 || std::strcmp(h->exitName, kUndefined) == 0) {
    Fail(err, kTypeTube, kyr::kErrOpticalPath);
    return 0;
  }
  return 1;
}

QZ_EXPORT double QZAPI TubGetMag(TubHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return -1.0;
  const double factor = Load(kyr::Shared().tubMagFactor);
  // On a stereo stand the manual factor applies to every exit: factor 1.5 and exit magnification
  // 0.5 give 0.75. No zoom or back-exit correction follows.
  if (h->stereoStand != 0) return factor * h->exitMagnification;
  double magnification = h->exitMagnification;
  // Elsewhere the manual factor counts only for photo exits. A visual path ignores it, though the
  // back exit of a GYVmotorizedWOX gets a fixed 1.25 instead.
  if (h->photoExit != 0) {
    magnification = factor * h->exitMagnification;
  } else if (TypeIs(h, kWox) && std::strcmp(h->exitName, "GYV_BACK_EXIT") == 0) {
    magnification = h->exitMagnification * 1.25;
  }
  // Asks the server for the live zoom when bound, so this call can set err while still returning a
  // number. A photo exit of 0.5 with factor 2.5 is 1.25, and zoom 200 makes it 2.5.
  if (h->autoFuncs != 0 && HasZoom(h)) magnification = magnification * ZoomPosition(h, err) * 0.01;
  return magnification;
}

// ==================================================================== beam splitter

QZ_EXPORT std::int32_t QZAPI TubGetBeamSplitterPos(TubHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return BeamSplitterPosition(h, err);
}

QZ_EXPORT std::int32_t QZAPI TubSetBeamSplitterPos(TubHandle* h, std::int32_t position, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  if (position < 0 || position > 4) {
    BadParameter(err);
    return 0;
  }
  SharedState& s = kyr::Shared();
  // Without a server nothing moves, so the request is not stored and the last known position is
  // returned without an error.
  if (h->autoFuncs == 0 || !Bound(h)) return Load(s.tubBeamSplitterPos);
  if (!HasZoom(h) || h->server.SetPos3Tp == nullptr) {
    NotImplemented(err);
    return Load(s.tubBeamSplitterPos);
  }
  h->server.SetPos3Tp(position, kTypeTube, err, ErrorRec());
  Store(s.tubBeamSplitterPos, position);
  return position;
}

// ==================================================================== prisms and ports

QZ_EXPORT std::int32_t QZAPI TubGetPrismPos(TubHandle* h, std::int32_t prism, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  if (h->autoFuncs == 0) {
    NotImplemented(err);
    return 0;
  }
  // A tube without prisms answers 0 with no error, while a prism number the tube lacks is a bad
  // parameter.
  if (!HasPrisms(h)) return 0;
  if (!HasPrism(h, prism)) {
    BadParameter(err);
    return 0;
  }
  // Without a server this is the port last given to TubSetPrismPos in this process, or 1 at the
  // start.
  if (!Bound(h)) return g_prismPort[prism - 1];
  qz::server::NoArgs* get = prism == 1 ? h->server.GetPosPrism1 : h->server.GetPosPrism2;
  if (get == nullptr) {
    NotImplemented(err);
    return 0;
  }
  return get(kTypeTube, err, ErrorRec());
}

QZ_EXPORT std::int32_t QZAPI TubSetPrismPos(TubHandle* h, std::int32_t prism, std::int32_t port,
                                            std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  if (h->autoFuncs == 0) {
    NotImplemented(err);
    return 0;
  }
  if (!HasPrisms(h)) return 0;
  // The upper limit depends on the tube: port 3 passes on a motorized GYV but is refused on a QZHO
  // or WUK28.
  if (!HasPrism(h, prism) || port < 1 || port > MaxPort(h)) {
    BadParameter(err);
    return 0;
  }
  if (!Bound(h)) {
    g_prismPort[prism - 1] = port;
    return port;
  }
  qz::server::IntArg* set = prism == 1 ? h->server.SetPosPrism1 : h->server.SetPosPrism2;
  if (set == nullptr) {
    NotImplemented(err);
    return 0;
  }
  const std::int32_t result = set(port, kTypeTube, err, ErrorRec());
  // A QZHO returns the prism number in place of the server's result: setting prism 2 to port 1
  // returns 2.
  return TypeIs(h, kQzho) ? prism : result;
}

QZ_EXPORT std::int32_t QZAPI TubIsValidPortNo(TubHandle* h, std::int32_t prism, std::int32_t port,
                                              std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  if (h->autoFuncs == 0) {
    NotImplemented(err);
    return 0;
  }
  const bool twoPorts = port == 1 || port == 2;
  if (prism == 2) {
    if (TypeIs(h, kQzho)) return twoPorts ? 1 : 0;
    // These tubes have one prism, so asking about a second is a plain no. For the remaining types
    // it is a bad parameter.
    if (TypeIs(h, kWuk28) || IsGyvMotorized(h)) return 0;
    BadParameter(err);
    return 0;
  }
  if (prism != 1 || !HasPrisms(h)) {
    BadParameter(err);
    return 0;
  }
  if (!IsGyvMotorized(h)) return twoPorts ? 1 : 0;
  // Ports 1 and 3 need no lookup; 2 and 4 depend on the tube's variant, which GyvUpperPortValid
  // reads from its descriptions.
  if (port == 1 || port == 3) return 1;
  if (port == 2 || port == 4) return GyvUpperPortValid(h, port, err);
  return 0;
}

// ==================================================================== version and sensor

QZ_EXPORT std::int32_t QZAPI TubGetVersion(TubHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  if (buf == nullptr || size < 1) {
    BadParameter(err);
    return 0;
  }
  if (Bound(h)) {
    if (h->server.GetTubVersion == nullptr) {
      NotImplemented(err);
      return 0;
    }
    return h->server.GetTubVersion(buf, size, kTypeTube, err, ErrorRec());
  }
  // The fixed answer "00" needs two characters and a terminator.
  if (size < 3) {
    BadParameter(err);
    return 0;
  }
  plat::CopyText(buf, size, "00");
  return 1;
}

QZ_EXPORT std::int32_t QZAPI TubSetSensorMode(TubHandle* h, std::int32_t mode, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  // Sensor support follows from the tube type alone; autoFuncs is not consulted.
  if (!IsGyvMotorized(h)) {
    NotImplemented(err);
    return 0;
  }
  if (mode != 0 && mode != 1) {
    BadParameter(err);
    return 0;
  }
  if (!Bound(h)) {
    g_sensorMode = mode;
    return 1;
  }
  if (h->server.SetTubSensor == nullptr) {
    NotImplemented(err);
    return 0;
  }
  h->server.SetTubSensor(mode, kTypeTube, err, ErrorRec());
  // The server call's result is not used; success is judged by the error flag.
  return kyr::Failed(err) ? 0 : 1;
}

QZ_EXPORT std::int32_t QZAPI TubGetSensorMode(TubHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  if (!IsGyvMotorized(h)) {
    NotImplemented(err);
    return 0;
  }
  // Mode 0 and a failed call both return 0, so callers have to check err to tell them apart.
  if (!Bound(h)) return g_sensorMode;
  if (h->server.GetTubSensor == nullptr) {
    NotImplemented(err);
    return 0;
  }
  return h->server.GetTubSensor(kTypeTube, err, ErrorRec());
}

// ==================================================================== image-path magnification

double kyr::TubeMagnification(void* tubeHandle, std::uint32_t* err) {
  // The untyped pointer must be a handle from TubOpn. TubGetMag checks it and returns -1.0 when
  // the check fails.
  return TubGetMag(static_cast<TubHandle*>(tubeHandle), err);
}
