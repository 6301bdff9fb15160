// Two kit libraries in one program, each with its own ordinal table under
// the same symbol: the program is linked to the fixture library first, so
// the fixture's table comes first in the global symbol scope. QZ_UTILS must
// still keep and hand out its own table (a sanitized build also checks
// that no module registers the other's copy).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/ordinals.h"

extern "C" int QzFixtureAdd(int a, int b);

namespace {

const QzOrdinalEntry* TableOf(const void* member) {
  Dl_info info{};
  if (dladdr(member, &info) == 0) return nullptr;
  void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return nullptr;
  const auto* table = static_cast<const QzOrdinalEntry*>(dlsym(library, QZ_ORDINAL_TABLE_SYMBOL));
  dlclose(library);
  return table;
}

const QzOrdinalEntry* Find(const QzOrdinalEntry* table, int ordinal) {
  for (; table != nullptr && table->ordinal != 0; ++table)
    if (table->ordinal == ordinal) return table;
  return nullptr;
}

TEST(OrdinalInterposition, EachLibraryKeepsItsOwnTable) {
  ASSERT_EQ(QzFixtureAdd(2, 3), 5);
  const QzOrdinalEntry* utils = TableOf(reinterpret_cast<const void*>(&SetError));
  const QzOrdinalEntry* fixture = TableOf(reinterpret_cast<const void*>(&QzFixtureAdd));
  ASSERT_NE(utils, nullptr);
  ASSERT_NE(fixture, nullptr);
  EXPECT_NE(utils, fixture);
  const QzOrdinalEntry* setError = Find(utils, 37);
  ASSERT_NE(setError, nullptr);
  EXPECT_EQ(std::string(setError->name), "SetError");
  EXPECT_EQ(setError->address, reinterpret_cast<void*>(&SetError));
  const QzOrdinalEntry* add = Find(fixture, 7);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->address, reinterpret_cast<void*>(&QzFixtureAdd));
}

}  // namespace
