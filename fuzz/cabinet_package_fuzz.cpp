// The firmware updater's cabinet packages: a random cabinet file unpacked
// into a fresh private folder, with the member-name check before anything
// is written, then removed again.
//
// Input: the cabinet file.
//
// Everything the unpacking makes lies below its folder, under names the
// check accepts, and is listed: the folder holds exactly the listed files
// and directories (and its owner mark). Removing the list leaves nothing behind. The package
// found is a listed file at the top of the folder.

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "firmware_update/app/cabinet.h"
#include "fuzz/fuzz_support.h"

namespace {

std::set<std::string>* g_entries = nullptr;

int CollectEntry(const char* path, const struct stat*, int, struct FTW*) {
  g_entries->insert(path);
  return 0;
}

// Every file and directory below folder (the folder itself not).
std::set<std::string> EntriesBelow(const std::string& folder) {
  std::set<std::string> entries;
  g_entries = &entries;
  ::nftw(folder.c_str(), CollectEntry, 16, FTW_PHYS);
  g_entries = nullptr;
  entries.erase(folder);
  return entries;
}

// path is folder + "/" + parts, none of them empty, "." or "..".
bool StrictlyBelow(const std::string& path, const std::string& folder) {
  if (path.compare(0, folder.size() + 1, folder + "/") != 0) return false;
  std::string_view rest = std::string_view(path).substr(folder.size() + 1);
  for (;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The unpacking folders are made in the temporary folder: this process's
  // scratch directory.
  ::setenv("TMPDIR", qzfuzz::ScratchDir().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string cabinet = qzfuzz::ScratchPath("package.cab");
  qzfuzz::WriteFile(cabinet, input);
  FUZZ_CHECK(jorvekt::IsCabinetFile(cabinet) == (input.substr(0, 4) == "MSCF"));

  jorvekt::TemporaryFiles temporary;
  FUZZ_CHECK(jorvekt::MakeExtractionFolder(cabinet, temporary));
  FUZZ_CHECK(!temporary.folder.empty());
  const std::string folder = temporary.folder;
  FUZZ_CHECK(StrictlyBelow(folder, qzfuzz::ScratchDir()));

  std::string error;
  const bool ok = jorvekt::ExtractCabinet(cabinet, temporary, error);
  FUZZ_CHECK(ok == error.empty());
  FUZZ_CHECK(temporary.folder == folder);

  std::set<std::string> listed;
  for (const std::string& path : temporary.directories) {
    FUZZ_CHECK(StrictlyBelow(path, folder));
    FUZZ_CHECK(listed.insert(path).second);
  }
  for (const std::string& path : temporary.files) {
    FUZZ_CHECK(StrictlyBelow(path, folder));
    FUZZ_CHECK(jorvekt::IsSafeMemberName(path.substr(folder.size() + 1)));
    FUZZ_CHECK(listed.insert(path).second);
  }
  // Besides the listed entries, only the folder's owner mark.
  listed.insert(folder + "/" + jorvekt::kExtractionOwnerMark);
  FUZZ_CHECK(EntriesBelow(folder) == listed);
  listed.erase(folder + "/" + jorvekt::kExtractionOwnerMark);

  const std::string package = jorvekt::FindUnpackedPackage(temporary);
  if (!package.empty()) {
    FUZZ_CHECK(listed.count(package) == 1);
    FUZZ_CHECK(package.find('/', folder.size() + 1) == std::string::npos);
  }

  jorvekt::RemoveTemporaryFiles(temporary);
  FUZZ_CHECK(temporary.folder.empty() && temporary.files.empty() && temporary.directories.empty());
  struct stat st {};
  FUZZ_CHECK(::lstat(folder.c_str(), &st) != 0 && errno == ENOENT);
  return 0;
}
