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

// One line of a table: QZ_ORDINAL(37, SetError)
#define QZ_ORDINAL(n, fn) {n, #fn, reinterpret_cast<void*>(&fn)}
