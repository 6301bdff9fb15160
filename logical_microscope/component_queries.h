// Queries that several families answer the same way: description, version,
// manual control and hardware error, from the bound server or without one. The caller has
// cleared the error flag and checked the handle; errors name rec.typeId.
#pragma once

#include <cstdint>

#include "logical_microscope/kyr_internal.h"

namespace kyr {

// The shapes of the server functions these queries call.
using ServerGetIntFn = qz::server::NoArgs*;
using ServerSetIntFn = qz::server::IntArg*;
using ServerTextFn = qz::server::BufferArg*;

// "Description" of the global data section; error 13 and false when missing.
inline bool ReadDescriptionFromFile(const ComponentBase& rec, char* buf, std::int32_t size, std::uint32_t* err) {
  if (GetNamedString(rec.globalSection, "Description", buf, size, rec.dataFile) == nullptr) {
    Fail(err, rec.typeId, kErrNoEntry, "Description", rec.globalSection, rec.dataFile);
    return false;
  }
  return true;
}

// The bound server's description when it has the (optional) function, else
// the data file's. A missing buffer is error 17.
inline char* DescriptionOf(const ComponentBase& rec, ServerTextFn serverDescription, char* buf, std::int32_t size,
                           std::uint32_t* err) {
  if (buf == nullptr || size < 1) {
    Fail(err, rec.typeId, kErrBadParameter);
    return nullptr;
  }
  if (rec.bound == 1 && serverDescription != nullptr) {
    serverDescription(buf, size, rec.typeId, err, ErrorRec());
    return Failed(err) ? nullptr : buf;
  }
  return ReadDescriptionFromFile(rec, buf, size, err) ? buf : nullptr;
}

// Version text: the bound server's (error 28 when it lacks the function),
// else "00" (error 17 for a buffer of fewer than 3 characters).
inline void VersionOf(const ComponentBase& rec, ServerTextFn serverVersion, char* buf, std::int32_t size,
                      std::uint32_t* err) {
  if (rec.bound == 1) {
    if (serverVersion == nullptr) {
      Fail(err, rec.typeId, kErrNotImplemented);
      return;
    }
    serverVersion(buf, size, rec.typeId, err, ErrorRec());
    return;
  }
  if (buf == nullptr || size < 3) {
    Fail(err, rec.typeId, kErrBadParameter);
    return;
  }
  plat::CopyText(buf, size, "00");
}

// on must be 0 or 1 (error 17, -1); 0 without a server; error 28 and -1 when
// the bound server lacks the function.
inline std::int32_t SetManualControl(const ComponentBase& rec, ServerSetIntFn serverSet, std::int32_t on,
                                     std::uint32_t* err) {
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

// 0 without a server; error 28 and -1 when the bound server lacks the function.
inline std::int32_t GetManualControl(const ComponentBase& rec, ServerGetIntFn serverGet, std::uint32_t* err) {
  if (rec.bound != 1) return 0;
  if (serverGet == nullptr) {
    Fail(err, rec.typeId, kErrNotImplemented);
    return -1;
  }
  return serverGet(rec.typeId, err, ErrorRec());
}

// The stand hardware error number (class 2) that the bound server reports;
// 0 without a server, in mode 0 or for any other error.
inline std::int32_t HardwareErrorOf(const ComponentBase& rec, ServerGetIntFn serverError, std::uint32_t* err) {
  if (rec.mode == 0 || rec.bound != 1) return 0;
  serverError(rec.typeId, err, ErrorRec());
  if (Failed(err) && ErrorRec()->errClass == kClassStand) return ErrorRec()->number;
  return 0;
}

}  // namespace kyr
