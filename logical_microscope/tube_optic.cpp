// Tube optic: the magnification changer's positions, their magnifications
// and types, and the current position (the server's, or CurrentPos of the
// data file without one). On a stereo stand a position is a zoom
// magnification in thousandths.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"
#include "logical_microscope/tube_magnification.h"
#include "platform/ini.h"

// The tube optic's component handle (base first: the mode is its first field).
struct TopHandle : kyr::Component<qz::server::tube_optic::Functions> {
  // Set once in TopOpn. When nonzero, a position number is itself the magnification and the
  // "Pos<n>" entries are not read for magnification or type.
  std::int32_t stereoStand = 0;
};

namespace {

using kyr::ErrorRec;
using kyr::Fail;
using kyr::kTypeTubeoptic;

bool Bound(const TopHandle* h) { return h->bound == 1; }

bool Usable(const TopHandle* h, std::uint32_t* err) {
  kyr::ClearFlag(err);
  return kyr::CheckHandle(h, kTypeTubeoptic, err);
}

// If the stand cannot be read, the result is false and the optic works from its position entries.
bool StereoStandConfigured() {
  char stand[kyr::kPathSize] = {};
  return GetKyrStand(stand, sizeof(stand)) != 0 && std::strstr(stand, "XJ-SERIES") != nullptr;
}

// Read from the data file on each call, even with a server bound, so the file sets the valid range
// in both modes.
std::int32_t PositionCount(const TopHandle* h) { return GetNamedInt(h->operSection, "NoOfPos", h->dataFile); }

// Positions count from 1, so with four positions 1 to 4 pass and 0 and 5 do not. A count of 0
// refuses every position.
bool InRange(const TopHandle* h, std::int32_t position) {
  return position >= 1 && position <= PositionCount(h);
}

// Element of the entry "Pos<n>"; error 13 when missing.
bool ReadPositionElement(const TopHandle* h, std::int32_t position, std::int32_t element, char* buf,
                         std::int32_t size, std::uint32_t* err) {
  const std::string key = "Pos" + std::to_string(position);
  return GetNamedData(h->operSection, key.c_str(), element, buf, size, h->dataFile, kTypeTubeoptic, err,
                      ErrorRec()) != 0;
}

// Magnification of a position without the range test; 0.0 with error 13
// when its entry is missing.
double PositionMagnification(const TopHandle* h, std::int32_t position, std::uint32_t* err) {
  // On a stereo stand position 1250 means 1.25. Otherwise element 1 of the entry holds hundredths,
  // so the text "125" also gives 1.25.
  if (h->stereoStand != 0) return position * 0.001;
  char text[10] = {};
  if (!ReadPositionElement(h, position, 1, text, sizeof(text), err)) return 0.0;
  return plat::ParseDouble(text) * 0.01;
}

// The current position; -1 when the server failed.
std::int32_t CurrentPosition(TopHandle* h, std::uint32_t* err) {
  // Without a server the position is the one that TopSetCurrentPos last wrote to the same key.
  if (!Bound(h)) return GetNamedInt(h->operSection, "CurrentPos", h->dataFile);
  const std::int32_t position = h->server.GetTopPos(kTypeTubeoptic, err, ErrorRec());
  return kyr::Failed(err) ? -1 : position;
}

}  // namespace

// The record is allocated first because OpenComponent fills it in. If that step fails the record
// is released here, and the caller gets nullptr with the error flag still telling why.
QZ_EXPORT TopHandle* QZAPI TopOpn(const char* name, std::int32_t mode, std::uint32_t* err) {
  kyr::ClearFlag(err);
  auto* h = kyr::NewRecord<TopHandle>(kTypeTubeoptic, err);
  if (h == nullptr) return nullptr;
  h->stereoStand = StereoStandConfigured() ? 1 : 0;
  kyr::BindingRules rules{kTypeTubeoptic};
  rules.checkServerApi = false;
  if (!kyr::OpenComponent(*h, name, mode, rules, err)) {
    kyr::DeleteRecord(h);
    return nullptr;
  }
  return h;
}

// The record is released even when closing the server reports an error, so the handle must not be
// used again after this call. An unusable handle is left alone.
QZ_EXPORT void QZAPI TopClo(TopHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return;
  kyr::CloseComponentServer(*h, err);
  kyr::DeleteRecord(h);
}

QZ_EXPORT char* QZAPI TopGetDescription(TopHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  if (!Usable(h, err)) return nullptr;
  if (buf == nullptr || size < 1) {
    Fail(err, kTypeTubeoptic, kyr::kErrBadParameter);
    return nullptr;
  }
  if (Bound(h)) {
    // This server function is optional, so its pointer is tested before the call and its absence
    // is reported as not implemented.
    if (h->server.GetTopDescription == nullptr) {
      Fail(err, kTypeTubeoptic, kyr::kErrNotImplemented);
      return nullptr;
    }
    h->server.GetTopDescription(buf, size, kTypeTubeoptic, err, ErrorRec());
    // Puts a terminator in the last byte, so a server text that fills the whole buffer still ends
    // inside it.
    buf[size - 1] = '\0';
    return kyr::Failed(err) ? nullptr : buf;
  }
  if (GetNamedString(h->globalSection, "Description", buf, size, h->dataFile) == nullptr) {
    Fail(err, kTypeTubeoptic, kyr::kErrNoEntry, "Description", h->globalSection, h->dataFile);
    return nullptr;
  }
  return buf;
}

QZ_EXPORT std::int32_t QZAPI TopGetNoOfPositions(TopHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  return PositionCount(h);
}

QZ_EXPORT double QZAPI TopGetMag(TopHandle* h, std::int32_t position, std::uint32_t* err) {
  if (!Usable(h, err)) return -1.0;
  if (!InRange(h, position)) return -1.0;
  return PositionMagnification(h, position, err);
}

QZ_EXPORT double QZAPI TopGetCurrentMag(TopHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return -1.0;
  const std::int32_t position = CurrentPosition(h, err);
  // The flag is tested before the position is used, because -1 from a failed read would otherwise
  // be scaled or looked up like a real position.
  if (kyr::Failed(err)) return -1.0;
  return PositionMagnification(h, position, err);
}

QZ_EXPORT std::int32_t QZAPI TopGetCurrentPos(TopHandle* h, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  return CurrentPosition(h, err);
}

// The range test comes before either path, so neither the server nor the data file is given a
// position outside 1 to "NoOfPos". On success the requested position is returned, not one read
// back.
QZ_EXPORT std::int32_t QZAPI TopSetCurrentPos(TopHandle* h, std::int32_t position, std::uint32_t* err) {
  if (!Usable(h, err)) return -1;
  if (!InRange(h, position)) {
    Fail(err, kTypeTubeoptic, kyr::kErrBadParameter);
    return -1;
  }
  if (Bound(h)) {
    h->server.SetTopPos(position, kTypeTubeoptic, err, ErrorRec());
    return kyr::Failed(err) ? -1 : position;
  }
  if (!plat::WritePrivateProfileString(h->operSection, "CurrentPos", std::to_string(position).c_str(),
                                       h->dataFile)) {
    return -1;
  }
  return position;
}

QZ_EXPORT std::int32_t QZAPI TopGetVersion(TopHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  if (buf == nullptr || size < 1) {
    Fail(err, kTypeTubeoptic, kyr::kErrBadParameter);
    return 0;
  }
  if (Bound(h)) {
    if (h->server.GetTopVersion == nullptr) {
      Fail(err, kTypeTubeoptic, kyr::kErrNotImplemented);
      return 0;
    }
    return h->server.GetTopVersion(buf, size, kTypeTubeoptic, err, ErrorRec());
  }
  // The built-in version "00" needs three bytes with its terminator. This limit applies only
  // without a server.
  if (size < 3) {
    Fail(err, kTypeTubeoptic, kyr::kErrBadParameter);
    return 0;
  }
  plat::CopyText(buf, size, "00");
  return 1;
}

QZ_EXPORT std::int32_t QZAPI TopGetPositionType(TopHandle* h, std::int32_t position, std::uint32_t* err) {
  if (!Usable(h, err)) return 0;
  if (!InRange(h, position)) {
    Fail(err, kTypeTubeoptic, kyr::kErrBadParameter);
    return 0;
  }
  // Stereo stands have no per-position type to read, so each position in range reports type 1.
  if (h->stereoStand != 0) return 1;
  char text[20] = {};
  if (!ReadPositionElement(h, position, 2, text, sizeof(text), err)) return 0;
  const long type = std::strtol(text, nullptr, 10);
  // Where long has 64 bits, the text may hold a number too large for the result; 3000000000, for
  // example, gives 0 instead of a wrapped value.
  return type > INT32_MAX || type < INT32_MIN ? 0 : static_cast<std::int32_t>(type);
}

// The cast is unchecked at compile time, so the pointer must come from TopOpn. The handle test
// happens inside TopGetCurrentMag.
double kyr::TubeOpticMagnification(void* tubeOpticHandle, std::uint32_t* err) {
  return TopGetCurrentMag(static_cast<TopHandle*>(tubeOpticHandle), err);
}
