// The ordinal table of QZ_UTILS against the ordinals written beside each
// export in qz_utils.h and against the library's dynamic symbols.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/dynload.h"
#include "platform/ordinals.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

// Holds three views of the export ordinals against each other: the header text, the table inside
// the loaded library and the kit's own module loader. HeaderOrdinals supplies the number-to-name
// map to each test and fails the test if a number appears twice. The tests first pin the range,
// then walk the table up to its zero ordinal, and last resolve each header entry by name and by
// number.
std::map<int, std::string> HeaderOrdinals() {
  std::vector<int> duplicates;
  const std::map<int, std::string> ordinals = qztest::HeaderOrdinals(QZ_UTILS_HEADER, &duplicates);
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(duplicates.empty()) << "ordinal " << duplicates.front() << " twice in the header";
  return ordinals;
}

TEST(OrdinalsTest, HeaderDeclaresOrdinalsOneToSeventySeven) {
  const std::map<int, std::string> header = HeaderOrdinals();
  // Map keys are unique, so 77 keys with lowest 1 and highest 77 leave no gap.
  ASSERT_EQ(header.size(), 77u);
  EXPECT_EQ(header.begin()->first, 1);
  EXPECT_EQ(header.rbegin()->first, 77);
}

TEST(OrdinalsTest, TableMatchesHeaderAndExports) {
  const std::map<int, std::string> header = HeaderOrdinals();
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<const void*>(&SetError), &info), 0);
  // RTLD_NOLOAD yields a handle to the copy already in the process; it still takes a reference,
  // which dlclose gives back.
  void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  const auto* table = static_cast<const QzOrdinalEntry*>(dlsym(library, QZ_ORDINAL_TABLE_SYMBOL));
  ASSERT_NE(table, nullptr);

  std::set<int> seen;
  int count = 0;
  for (const QzOrdinalEntry* e = table; e->ordinal != 0; ++e, ++count) {
    SCOPED_TRACE(e->ordinal);
    EXPECT_TRUE(seen.insert(e->ordinal).second) << "ordinal listed twice";
    ASSERT_NE(e->name, nullptr);
    const auto expected = header.find(e->ordinal);
    ASSERT_NE(expected, header.end()) << "ordinal not in the header";
    EXPECT_EQ(std::string(e->name), expected->second);
    EXPECT_NE(e->address, nullptr);
    EXPECT_EQ(e->address, dlsym(library, e->name)) << e->name;
  }
  // With no ordinal repeated and each one found in the header map, 77 entries cover the header
  // completely.
  EXPECT_EQ(count, 77);
  EXPECT_EQ(seen.size(), 77u);
  dlclose(library);
}

TEST(OrdinalsTest, LoaderResolvesEveryOrdinal) {
  const std::map<int, std::string> header = HeaderOrdinals();
  plat::HModule module = plat::LoadLibrary("QZ_UTILS.DLL");
  ASSERT_NE(module, nullptr) << plat::LastLoadError();
  for (const auto& [ordinal, name] : header) {
    SCOPED_TRACE(name);
    void* byName = plat::GetProcAddress(module, name.c_str());
    EXPECT_NE(byName, nullptr);
    EXPECT_EQ(plat::GetProcAddressByOrdinal(module, ordinal), byName);
  }
  EXPECT_EQ(plat::GetProcAddressByOrdinal(module, 78), nullptr);
  plat::FreeLibrary(module);
}

}  // namespace
