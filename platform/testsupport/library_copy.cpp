/*
 * Copies a kit library and its companions out of the directory of the module that holds
 * plat::LoadLibrary, then loads the copy by its new path. The handle is freed with the object, so
 * pointers got through Export must not outlive it.
 */
#include "platform/testsupport/library_copy.h"

#include <filesystem>
#include <system_error>

namespace qztest {

std::string KitLibraryDirectory() { return plat::ModuleDirectoryOf(reinterpret_cast<const void*>(&plat::LoadLibrary)); }

LibraryCopy::LibraryCopy(const std::string& directory, const std::string& name,
                         const std::vector<std::string>& companions) {
  namespace fs = std::filesystem;
  const fs::path from(KitLibraryDirectory());
  std::error_code ec;
  fs::create_directories(directory, ec);
  // Companions go first, so they already lie beside the library when it is loaded.
  for (const std::string& file : companions) {
    fs::copy_file(from / file, fs::path(directory) / file, fs::copy_options::overwrite_existing, ec);
    if (ec) error_ = "cannot copy " + file + ": " + ec.message();
  }
  path_ = (fs::path(directory) / name).string();
  fs::copy_file(from / name, path_, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error_ = "cannot copy " + name + ": " + ec.message();
    return;
  }
  module_ = plat::LoadLibrary(path_.c_str());
  if (module_ == nullptr) error_ = plat::LastLoadError();
}

LibraryCopy::~LibraryCopy() {
  if (module_ != nullptr) plat::FreeLibrary(module_);
}

}  // namespace qztest
