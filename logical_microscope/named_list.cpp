// Named lists in component data files (stage dynamics curves, tube exits,
// constant adapters and camera chips).
#include "logical_microscope/named_list.h"

#include <cstring>
#include <string>

#include "logical_microscope/kyr_internal.h"
#include "platform/ini.h"

namespace kyr {

namespace {

// Keeps small numbered lists in an ini-style data file, with the file as their only state: no
// count or entry is cached between calls. Names are found by reading element 1 of entries 1 up to
// the count. Adding or deleting changes the entry lines first and the count last, so the count
// does not run ahead of the entries. The functions set the error flag but do not clear it, so the
// caller clears it beforehand and reads it to tell a failed search from an absent name.
constexpr std::int32_t kValueRead = 261;  // a value read: 260 characters and terminator

bool HasLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

}  // namespace

std::string ListEntryKey(const NamedList& list, std::int32_t index) {
  return std::string(list.prefix) + std::to_string(index);
}

std::int32_t ListCount(const NamedList& list) {
  const std::int32_t n = GetNamedInt(list.section, list.countKey, list.path);
  return n < 0 ? 0 : n;
}

std::int32_t SetListCount(const NamedList& list, std::int32_t n, std::uint32_t* err) {
  if (n < 0 || n > list.maxCount) {
    Fail(err, list.module, kErrBadParameter);
    return 0;
  }
  if (!plat::WritePrivateProfileString(list.section, list.countKey, std::to_string(n).c_str(), list.path)) {
    Fail(err, list.module, kErrWriteFailed, list.path);
    return 0;
  }
  return 1;
}

std::int32_t ReadListElement(const NamedList& list, std::int32_t index, std::int32_t element, char* buf,
                             std::int32_t size, std::uint32_t* err) {
  const std::string key = ListEntryKey(list, index);
  if (GetNamedData(list.section, key.c_str(), element, buf, size, list.path, list.module, err, ErrorRec()) == 0) {
    return -1;
  }
  return static_cast<std::int32_t>(std::strlen(buf));
}

std::int32_t FindListObject(const NamedList& list, const char* name, std::uint32_t* err) {
  // A null name counts as not found and leaves the error flag alone.
  if (name == nullptr) return 0;
  const std::int32_t count = ListCount(list);
  for (std::int32_t i = 1; i <= count; ++i) {
    char element[kValueRead] = {};
    if (ReadListElement(list, i, 1, element, sizeof(element), err) < 0) return 0;
    if (std::strcmp(element, name) == 0) return i;
  }
  return 0;
}

std::int32_t GetAllListObjects(const NamedList& list, char* buf, std::int32_t size, std::uint32_t* err) {
  if (buf == nullptr || size < 1) {
    Fail(err, list.module, kErrBadParameter);
    return -1;
  }
  buf[0] = '\0';
  const std::int32_t count = ListCount(list);
  std::size_t used = 0;
  // One byte is kept for the terminator. With size 8, room is 7: "Cam," uses 4, "Eye" brings it to
  // 7, and its comma then fails since 8 exceeds 7. Size 9 takes both names.
  const std::size_t room = static_cast<std::size_t>(size) - 1;
  for (std::int32_t i = 1; i <= count; ++i) {
    char name[kValueRead] = {};
    if (ReadListElement(list, i, 1, name, sizeof(name), err) < 0) return -1;
    const std::size_t length = std::strlen(name);
    if (used + length > room) {
      Fail(err, list.module, kErrBufferTooSmall);
      return -1;
    }
    std::memcpy(buf + used, name, length);
    used += length;
    // Terminating after each piece keeps the buffer a valid string if a later entry fails.
    buf[used] = '\0';
    if (used + 1 > room) {
      Fail(err, list.module, kErrBufferTooSmall);
      return -1;
    }
    buf[used++] = ',';
    buf[used] = '\0';
  }
  return count;
}

std::int32_t CreateListObject(const NamedList& list, const char* name, std::uint32_t* err) {
  if (name == nullptr) {
    Fail(err, list.module, kErrBadParameter);
    return 0;
  }
  if (!ElementTextAcceptable(name, list.module, err)) return 0;
  const std::int32_t count = ListCount(list);
  if (count > 0) {
    // The joined names and commas must fit in 260 characters; a longer list ends the call here
    // with the buffer error.
    char names[kValueRead] = {};
    if (GetAllListObjects(list, names, sizeof(names), err) < 0) return 0;
    // The search runs over the joined text, so a stored "Camera1" also blocks the new name
    // "Camera".
    if (std::strstr(names, name) != nullptr) {
      Fail(err, list.module, kErrObjectExists, name);
      return 0;
    }
  }
  if (count >= list.maxCount) {
    Fail(err, list.module, kErrTooManyObjects);
    return 0;
  }
  const std::string key = ListEntryKey(list, count + 1);
  // The count is raised only after this write succeeds, so a failure here leaves the list as it
  // was counted.
  if (RplNamedData(list.section, key.c_str(), 1, name, list.path, list.module, err, ErrorRec()) == 0) return 0;
  return SetListCount(list, count + 1, err);
}

std::int32_t DeleteListObject(const NamedList& list, const char* name, std::uint32_t* err) {
  if (name == nullptr) {
    Fail(err, list.module, kErrBadParameter);
    return 0;
  }
  const std::int32_t count = ListCount(list);
  if (count == 0) {
    Fail(err, list.module, kErrNoSuchObject, name);
    return 0;
  }
  char names[kValueRead] = {};
  if (GetAllListObjects(list, names, sizeof(names), err) < 0) return 0;
  if (std::strstr(names, name) == nullptr) {
    Fail(err, list.module, kErrNoSuchObject, name);
    return 0;
  }
  // The text search above also accepts fragments: with only "Camera1" stored, "Camera" gets this
  // far, and the whole-name search then returns 0.
  const std::int32_t index = FindListObject(list, name, err);
  // Index 0 may also come from an unreadable entry; leaving here keeps that error instead of
  // replacing it with the bad-parameter one.
  if (Failed(err)) return 0;
  if (index == 0) {
    Fail(err, list.module, kErrBadParameter);
    return 0;
  }
  // Copies upwards from the gap so that each entry is read before it is overwritten. With count 4
  // and index 2, entry 3 goes to 2 and 4 to 3; for the last entry the loop does not run and only
  // the count drops.
  for (std::int32_t j = index; j < count; ++j) {
    char value[kValueRead] = {};
    plat::GetPrivateProfileString(list.section, ListEntryKey(list, j + 1).c_str(), "", value, sizeof(value),
                                  list.path);
    if (!plat::WritePrivateProfileString(list.section, ListEntryKey(list, j).c_str(), value, list.path)) {
      Fail(err, list.module, kErrWriteFailed, list.path);
      return 0;
    }
  }
  return SetListCount(list, count - 1, err);
}

std::int32_t SetListObjectElement(const NamedList& list, const char* name, std::int32_t element,
                                  const char* value, std::uint32_t* err) {
  const std::int32_t index = FindListObject(list, name, err);
  if (index == 0) return 0;
  const std::string key = ListEntryKey(list, index);
  const std::int32_t written =
      RplNamedData(list.section, key.c_str(), element, value, list.path, list.module, err, ErrorRec());
  return written != 0 ? 1 : 0;
}

// A comma would split the text into two elements and a line break would end the entry's line in
// the file. An empty text passes.
bool ElementTextAcceptable(const char* text, std::int32_t module, std::uint32_t* err) {
  if (text == nullptr || HasLineBreak(text) || std::strchr(text, ',') != nullptr) {
    Fail(err, module, kErrBadParameter);
    return false;
  }
  return true;
}

}  // namespace kyr
