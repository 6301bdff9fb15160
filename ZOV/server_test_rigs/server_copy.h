// A fresh copy of a server library in the "servers" directory of a kit
// root, with the kit's serial library beside it: loaded from there, the
// copy has a state of its own and finds its serial library where it looks
// for it. Exports are typed as the server declares them:
//
//   qzservertest::ServerCopy server(kit.root(), "Kem.so");
//   auto open = SERVER_EXPORT(server, OpenKem);
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dynload.h"

#define SERVER_EXPORT(copy, name) (copy).Export<decltype(name)>(#name)

namespace qzservertest {

class ServerCopy {
 public:
  ServerCopy(const std::string& root, const std::string& library, bool withSerialLibrary = true) {
    namespace fs = std::filesystem;
    const std::string kitLibraries = plat::ModuleDirectoryOf(reinterpret_cast<const void*>(&plat::LoadLibrary));
    directory_ = root + "/servers";
    fs::create_directories(directory_);
    fs::copy_file(kitLibraries + "/" + library, directory_ + "/" + library);
    if (withSerialLibrary) fs::copy_file(kitLibraries + "/Qzcomsng.so", directory_ + "/Qzcomsng.so");
    module_ = plat::LoadLibrary((directory_ + "/" + library).c_str());
    EXPECT_NE(module_, nullptr) << plat::LastLoadError();
  }
  ~ServerCopy() {
    if (module_ != nullptr) plat::FreeLibrary(module_);
  }
  ServerCopy(const ServerCopy&) = delete;
  ServerCopy& operator=(const ServerCopy&) = delete;

  // An export of the copy, typed as the server declares it (SERVER_EXPORT).
  template <typename Fn>
  Fn* Export(const char* name) const {
    auto* fn = reinterpret_cast<Fn*>(plat::GetProcAddress(module_, name));
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }

  // Where the copy lies (the kit's "servers" directory).
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  plat::HModule module_ = nullptr;
};

}  // namespace qzservertest
