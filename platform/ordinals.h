// Export ordinals. Every kit library whose exports are bound by ordinal
// carries one table {ordinal, name, address} under the symbol
// "QzOrdinalTable", ended by an entry with ordinal 0. The dynamic loader
// (dynload.h) reads it to resolve an export by number.
#pragma once

#include <cstdint>

struct QzOrdinalEntry {
  std::int32_t ordinal;
  const char* name;
  void* address;
};

#define QZ_ORDINAL_TABLE_SYMBOL "QzOrdinalTable"

// Defines the library's table: QZ_ORDINAL_TABLE = {QZ_ORDINAL(1, Fn), ...,
// {0, nullptr, nullptr}}. Every kit library exports a table of this name.
// Protected visibility keeps it exported for the loader while the library's
// own references (the sanitizer's registration among them) bind to its own
// copy, whichever library comes first in the program's symbol search order.
#define QZ_ORDINAL_TABLE                                                                          \
  extern "C" __attribute__((visibility("protected"))) const QzOrdinalEntry QzOrdinalTable[]; \
  const QzOrdinalEntry QzOrdinalTable[]

// One line of a table: QZ_ORDINAL(37, SetError)
#define QZ_ORDINAL(n, fn) {n, #fn, reinterpret_cast<void*>(&fn)}
