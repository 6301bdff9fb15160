// Queries that the fluorescence and transmitted-light modules answer the
// same way: description, version, manual control and hardware error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kyr_internal.h"

namespace kyr::optics {

// Server function shapes shared by both modules: own args, then type id,
// error flag, error record.
using GetIntFn = std::int32_t (*)(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using SetIntFn = std::int32_t (*)(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using TextFn = std::int32_t (*)(char* buf, std::int32_t size, std::int32_t typeId, std::uint32_t* err,
                                ErrorRecord* rec);

inline bool HasBuffer(const char* buf, std::int32_t size) { return buf != nullptr && size >= 1; }

// Ends a server-filled buffer in its last character.
inline void TerminateLast(char* buf, std::int32_t size) {
  if (HasBuffer(buf, size)) buf[size - 1] = '\0';
}

// "Description" of the global data section; error 13 and false when missing.
inline bool ReadDescriptionFromFile(const ComponentBase& rec, char* buf, std::int32_t size, std::uint32_t* err) {
  if (GetNamedString(rec.globalSection, "Description", buf, size, rec.dataFile) == nullptr) {
    Fail(err, rec.typeId, kErrNoEntry, "Description", rec.globalSection, rec.dataFile);
    return false;
  }
  return true;
}

// The server's description when it has one, else the data file's.
inline char* Description(const ComponentBase& rec, TextFn serverDescription, char* buf, std::int32_t size,
                         std::uint32_t* err) {
  ClearFlag(err);
  if (!HasBuffer(buf, size)) {
    Fail(err, rec.typeId, kErrBadParameter);
    return nullptr;
  }
  if (rec.bound == 1 && serverDescription != nullptr) {
    serverDescription(buf, size, rec.typeId, err, ErrorRec());
    TerminateLast(buf, size);
    return Failed(err) ? nullptr : buf;
  }
  return ReadDescriptionFromFile(rec, buf, size, err) ? buf : nullptr;
}

// The stand hardware error number (class 2) the server reports, else 0.
inline std::int32_t HardwareError(const ComponentBase& rec, GetIntFn serverError, std::uint32_t* err) {
  ClearFlag(err);
  if (rec.bound != 1 || serverError == nullptr) return 0;
  serverError(rec.typeId, err, ErrorRec());
  if (Failed(err) && ErrorRec()->errClass == 2) return ErrorRec()->number;
  return 0;
}

// Version text: the server's, else "00".
inline void Version(const ComponentBase& rec, TextFn serverVersion, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (rec.bound == 1) {
    if (serverVersion == nullptr) {
      Fail(err, rec.typeId, kErrNotImplemented);
      return;
    }
    serverVersion(buf, size, rec.typeId, err, ErrorRec());
    TerminateLast(buf, size);
    return;
  }
  if (buf == nullptr || size < 3) {
    Fail(err, rec.typeId, kErrBadParameter);
    return;
  }
  CopyText(buf, size, "00");
}

inline std::int32_t SetManualControl(const ComponentBase& rec, SetIntFn serverSet, std::int32_t on,
                                     std::uint32_t* err) {
  ClearFlag(err);
  if (on < 0 || on > 1) {
    Fail(err, rec.typeId, kErrBadParameter);
    return -1;
  }
  if (rec.bound != 1) return 0;
  if (serverSet == nullptr) {
    Fail(err, rec.typeId, kErrNotImplemented);
    return -1;
  }
  return serverSet(on, rec.typeId, err, ErrorRec());
}

inline std::int32_t GetManualControl(const ComponentBase& rec, GetIntFn serverGet, std::uint32_t* err) {
  ClearFlag(err);
  if (rec.bound != 1) return 0;
  if (serverGet == nullptr) {
    Fail(err, rec.typeId, kErrNotImplemented);
    return -1;
  }
  return serverGet(rec.typeId, err, ErrorRec());
}

inline bool Contains(const char* text, const char* word) {
  return text != nullptr && word != nullptr && std::strstr(text, word) != nullptr;
}

// "Pos" followed by n.
inline void PositionKey(std::int32_t n, char* key, std::size_t size) {
  std::snprintf(key, size, "Pos%d", static_cast<int>(n));
}

}  // namespace kyr::optics
