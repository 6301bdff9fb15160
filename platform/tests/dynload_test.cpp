/*
 * Runs the loader against real shared libraries: the kit's QZ_UTILS and the fixtures in
 * QZ_FIXTURE_DIR. Most tests load through Loaded, look exports up by name or ordinal, then call
 * them or compare their addresses. Loads of one file share a counted instance, so a module that
 * one test left loaded would carry its globals into the next; the counter test depends on every
 * earlier load having been released.
 */
#include "platform/dynload.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testsupport/qz_testsupport.h"

namespace {

using AddFn = int (*)(int, int);
using BumpFn = int (*)();

// The address of LoadLibrary itself picks the module, so this is the directory of whichever binary
// contains the loader.
std::string LibraryDir() { return plat::ModuleDirectoryOf(reinterpret_cast<const void*>(&plat::LoadLibrary)); }

// Frees the module when the test ends, whatever happened.
struct Loaded {
  plat::HModule module;
  explicit Loaded(const std::string& path) : module(plat::LoadLibrary(path.c_str())) {}
  // Runs also when an ASSERT leaves the test early. A failed load leaves module null and there is
  // nothing to release.
  ~Loaded() {
    if (module) plat::FreeLibrary(module);
  }
};

// The test libraries live in a directory of their own, never searched by name.
const std::string kFixture = std::string(QZ_FIXTURE_DIR) + "/QzFixture.dll";

TEST(DynLoad, FindsKitLibraryByConfiguredName) {
  const std::string dir = LibraryDir();
  const std::string kitCases[] = {
      "QZ_UTILS.dll",                             // bare name: the kit's library directory
      "qz_utils.DLL",                             // any letter case
      "Qz_Utils.Dll",
      "QZ_UTILS.so",
      dir + "/QZ_UTILS.so",                       // a full path
      "C:\\Program Files\\Kit\\Bin\\QZ_UTILS.dll",  // a path that does not exist falls back to the name
  };
  // The same library has to be found from each spelling; looking up SetError shows that the module
  // is the kit's.
  for (const std::string& path : kitCases) {
    SCOPED_TRACE(path);
    Loaded lib(path);
    ASSERT_NE(lib.module, nullptr) << plat::LastLoadError();
    EXPECT_NE(plat::GetProcAddress(lib.module, "SetError"), nullptr);
  }
  // The file is QzFixture.so, so the loader has to bridge both the extension and the letter case
  // within the given directory.
  const std::string fixtureCases[] = {
      std::string(QZ_FIXTURE_DIR) + "/QzFixture.so",
      std::string(QZ_FIXTURE_DIR) + "/QzFixture.DLL",
      std::string(QZ_FIXTURE_DIR) + "/qzfixture.dll",
  };
  for (const std::string& path : fixtureCases) {
    SCOPED_TRACE(path);
    Loaded lib(path);
    ASSERT_NE(lib.module, nullptr) << plat::LastLoadError();
    auto add = reinterpret_cast<AddFn>(plat::GetProcAddress(lib.module, "QzFixtureAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, -5), -3);
  }
  // A test library is no kit library: its bare name finds nothing.
  EXPECT_EQ(plat::LoadLibrary("QzFixture.dll"), nullptr);
}

TEST(DynLoad, MissingLibraryOrSymbolFails) {
  for (const char* path : {"NoSuchServer.dll", "", "0"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(plat::LoadLibrary(path), nullptr);
    EXPECT_FALSE(plat::LastLoadError().empty());
  }
  // dlopen answers a null name with the main program, so null has to be refused as a case of its
  // own.
  EXPECT_EQ(plat::LoadLibrary(nullptr), nullptr);

  Loaded lib(kFixture);
  ASSERT_NE(lib.module, nullptr);
  EXPECT_EQ(plat::GetProcAddress(lib.module, "NoSuchExport"), nullptr);
  EXPECT_EQ(plat::GetProcAddress(nullptr, "QzFixtureAdd"), nullptr);
  EXPECT_FALSE(plat::FreeLibrary(nullptr));
}

TEST(DynLoad, NotALibraryFailsWithMessage) {
  qztest::TempDir tmp;
  qztest::TempKit kit(tmp.path());
  // The file exists and has a library's extension, so the failure comes from its content and not
  // from the search.
  const std::string file = kit.WriteFile("Bad.so", "not an ELF file");
  EXPECT_EQ(plat::LoadLibrary(file.c_str()), nullptr);
  EXPECT_NE(plat::LastLoadError().find("Bad.so"), std::string::npos) << plat::LastLoadError();
}

TEST(DynLoad, ResolvesExportsByOrdinal) {
  Loaded lib(kFixture);
  ASSERT_NE(lib.module, nullptr);
  EXPECT_EQ(plat::GetProcAddressByOrdinal(lib.module, 7), plat::GetProcAddress(lib.module, "QzFixtureAdd"));
  EXPECT_EQ(plat::GetProcAddressByOrdinal(lib.module, 12), plat::GetProcAddress(lib.module, "QzFixtureBump"));
  // 8 lies in the gap between the ordinals 7 and 12 and must not yield a neighbour; 0, 1 and -7
  // lie below both.
  for (int missing : {0, 1, 8, -7}) EXPECT_EQ(plat::GetProcAddressByOrdinal(lib.module, missing), nullptr) << missing;
  EXPECT_EQ(plat::GetProcAddressByOrdinal(nullptr, 7), nullptr);
}

// Lookups see the library's own exports only, not those of the libraries
// it links, by name or through an ordinal table.
TEST(DynLoad, DependencyExportsAreNotTheLibrarys) {
  Loaded client(std::string(QZ_FIXTURE_DIR) + "/QzFixtureClient.dll");
  ASSERT_NE(client.module, nullptr) << plat::LastLoadError();
  auto add = reinterpret_cast<AddFn>(plat::GetProcAddress(client.module, "QzFixtureClientAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(4, 5), 9);  // its dependency is loaded and bound
  // dlsym on a library's handle also searches its dependencies, so a plain lookup would find these
  // names in QzFixture.
  for (const char* name : {"QzFixtureAdd", "QzFixtureCounter", "QzOrdinalTable"}) {
    EXPECT_EQ(plat::GetProcAddress(client.module, name), nullptr) << name;
    EXPECT_FALSE(plat::LastLoadError().empty());
  }
  // These ordinals are valid in QzFixture, so an answer here would mean its table was used for the
  // client.
  for (int ordinal : {7, 12}) EXPECT_EQ(plat::GetProcAddressByOrdinal(client.module, ordinal), nullptr) << ordinal;
}

TEST(DynLoad, SameFileSharesOneCountedInstance) {
  plat::HModule first = plat::LoadLibrary(kFixture.c_str());
  // The other spelling names the same file, so it must add to the count and return the same
  // handle.
  plat::HModule second = plat::LoadLibrary((std::string(QZ_FIXTURE_DIR) + "/qzfixture.DLL").c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first, second);
  auto bump = reinterpret_cast<BumpFn>(plat::GetProcAddress(first, "QzFixtureBump"));
  // Bumping through the first handle and reading through the second shows that both see one set of
  // globals.
  auto* counter = static_cast<int*>(plat::GetProcAddress(second, "QzFixtureCounter"));
  ASSERT_NE(bump, nullptr);
  ASSERT_NE(counter, nullptr);
  const int before = *counter;
  bump();
  EXPECT_EQ(*counter, before + 1);

  // One release leaves it loaded; the last one unloads, so a new load
  // starts with fresh globals.
  ASSERT_TRUE(plat::FreeLibrary(first));
  // The function is still callable because the second load holds the library. After the next
  // release bump and counter point into unmapped memory and must not be used.
  EXPECT_EQ(bump(), before + 2);
  ASSERT_TRUE(plat::FreeLibrary(second));
  Loaded again(kFixture);
  ASSERT_NE(again.module, nullptr);
  EXPECT_EQ(*static_cast<int*>(plat::GetProcAddress(again.module, "QzFixtureCounter")), 0);
}

TEST(DynLoad, CopyUnderOtherNameIsAnotherInstance) {
  qztest::TempDir tmp;
  const std::string copy = tmp.Path("Other.so");
  // The content is identical, so only the file itself can set the two modules apart; each then has
  // a counter at its own address.
  std::filesystem::copy_file(std::string(QZ_FIXTURE_DIR) + "/QzFixture.so", copy);
  Loaded original(kFixture);
  Loaded other(copy);
  ASSERT_NE(original.module, nullptr);
  ASSERT_NE(other.module, nullptr);
  EXPECT_NE(original.module, other.module);
  EXPECT_NE(plat::GetProcAddress(original.module, "QzFixtureCounter"),
            plat::GetProcAddress(other.module, "QzFixtureCounter"));
}

TEST(DynLoad, ModuleDirectoryOfProgramAndLibrary) {
  // LibraryDir is compiled into this program, so its address leads to the program's directory. The
  // canonical path resolves the /proc link to the real file.
  EXPECT_EQ(plat::ModuleDirectoryOf(reinterpret_cast<const void*>(&LibraryDir)),
            std::filesystem::canonical("/proc/self/exe").parent_path().string());
  EXPECT_TRUE(std::filesystem::exists(LibraryDir() + "/QZ_UTILS.so")) << LibraryDir();
  // With the fixture absent from here, its bare name has nothing to match, as the first test
  // expects.
  EXPECT_FALSE(std::filesystem::exists(LibraryDir() + "/QzFixture.so")) << LibraryDir();
}

}  // namespace
