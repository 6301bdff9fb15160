// A named list in a component's data file: a count key and entries keyed by
// a prefix and an index from 1, each a comma-separated value whose first
// element is the object's name. Deleting moves later entries down and
// leaves the old last entry line; creating reuses the entry after the last
// counted one, which must already exist.
#pragma once

#include <cstdint>
#include <string>

namespace kyr {

// Message numbers of the list and data-file operations.
constexpr std::int32_t kErrTooManyObjects = 30;
constexpr std::int32_t kErrObjectExists = 31;
constexpr std::int32_t kErrNoSuchObject = 32;
constexpr std::int32_t kErrWriteFailed = 36;

struct NamedList {
  const char* section;   // data section holding the list
  const char* path;      // data file
  const char* countKey;  // e.g. "ExitNo"
  const char* prefix;    // e.g. "Exit": entries Exit1, Exit2, ...
  std::int32_t maxCount; // most objects the list holds
  std::int32_t module;   // component type id of every error
};

// Entry key of an index: prefix followed by the decimal index.
std::string ListEntryKey(const NamedList& list, std::int32_t index);

// The count key as an integer; 0 when missing or negative.
std::int32_t ListCount(const NamedList& list);

// Writes the count; n outside 0..maxCount is error 17, a failed write error
// 36. 1 on success, else 0.
std::int32_t SetListCount(const NamedList& list, std::int32_t n, std::uint32_t* err);

// Index (from 1) of the first entry whose whole element 1 equals the name
// (case-sensitive); 0 when none. A missing entry within the count is error
// 13 (the error flag tells it from "not found").
std::int32_t FindListObject(const NamedList& list, const char* name, std::uint32_t* err);

// The names, each followed by a comma. The count, 0 for an empty list (the
// buffer empty), -1 with error 4 when a name or its comma does not fit (the
// buffer holds what fitted) or with the reader's error for a missing entry.
std::int32_t GetAllListObjects(const NamedList& list, char* buf, std::int32_t size, std::uint32_t* err);

// Creates an object (1) or reports why not (0): a name that occurs in the
// list text (31), a full list (30), a missing reusable entry (13), a name
// holding CR, LF or a comma (17).
std::int32_t CreateListObject(const NamedList& list, const char* name, std::uint32_t* err);

// Deletes an object (1) or reports why not (0): a name not in the list text
// (32), a name that is only part of another name (17), a failed write (36).
std::int32_t DeleteListObject(const NamedList& list, const char* name, std::uint32_t* err);

// Replaces element `element` of the named object's entry. 1 on success; 0
// when the object is not found (only a search error is reported) or the
// write failed. The caller has checked the field and value.
std::int32_t SetListObjectElement(const NamedList& list, const char* name, std::int32_t element,
                                  const char* value, std::uint32_t* err);

// Reads element `element` of the entry at index into buf (at most size-1
// characters): its length, or -1 with the reader's error 13/18.
std::int32_t ReadListElement(const NamedList& list, std::int32_t index, std::int32_t element, char* buf,
                             std::int32_t size, std::uint32_t* err);

// True when the text may be written as one element of an entry: no CR, LF
// or comma. Otherwise error 17 (module of the list) and false.
bool ElementTextAcceptable(const char* text, std::int32_t module, std::uint32_t* err);

}  // namespace kyr
