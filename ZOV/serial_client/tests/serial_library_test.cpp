// Where the serial-client module finds the serial library: beside the
// server library's own file, never elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ZOV/serial_client/qzcom_library.h"
#include "platform/dynload.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using qzclient::SerialLibraryPath;

TEST(SerialLibraryPathTest, TheServersOwnDirectoryWithTheInstanceModesLibrary) {
  struct Case {
    const char* serverPath;
    bool multiInstance;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\Orvia\\servers\\kem.dll", false, "C:\\Orvia\\servers\\QZCOMSNG.DLL"},
      {"C:\\Orvia\\servers\\kem.dll", true, "C:\\Orvia\\servers\\QZCOMMUL.DLL"},
      {"/opt/qz/bin/Kem.so", false, "/opt/qz/bin/QZCOMSNG.DLL"},
      {"/Kem.so", false, "/QZCOMSNG.DLL"},
      {"kem.dll", false, ""},  // no directory: no library at all, never a search by name
      {"", true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SerialLibraryPath(c.serverPath, c.multiInstance), c.expected) << c.serverPath;
  }
}

TEST(SerialLibraryPathTest, LoadsOnlyFromTheNamedDirectory) {
  qztest::TempDir dir;
  const std::string kitLibraries = plat::ModuleDirectoryOf(reinterpret_cast<const void*>(&plat::LoadLibrary));
  ASSERT_TRUE(std::filesystem::exists(kitLibraries + "/Qzcomsng.so"));
  // The kit's library directory has one, the named directory has none.
  EXPECT_EQ(qzclient::LoadSerialLibrary(dir.path() + "/QZCOMSNG.DLL"), nullptr);

  std::filesystem::copy_file(kitLibraries + "/Qzcomsng.so", dir.path() + "/Qzcomsng.so");
  plat::HModule library = qzclient::LoadSerialLibrary(dir.path() + "/QZCOMSNG.DLL");
  ASSERT_NE(library, nullptr) << plat::LastLoadError();
  qzclient::QzComFunctionTable table;
  EXPECT_TRUE(qzclient::BindSerialLibrary(library, &table));
  EXPECT_EQ(plat::ModulePathOf(reinterpret_cast<const void*>(table.initPort)),
            std::filesystem::canonical(dir.path() + "/Qzcomsng.so").string());
  plat::FreeLibrary(library);
}

}  // namespace
