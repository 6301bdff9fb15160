// Reading one key of a 200-line INI file: through the profile reader (its
// per-file cache) and parsing the file afresh; and writing one key.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ini.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

namespace {

// A 200-line file of 10 sections with 19 keys each; the key read is in the
// last section.
class SampleFile {
 public:
  SampleFile() {
    char pattern[] = "/tmp/qz-ini-bench-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    path_ = dir_ + "/bench.ini";
    std::ofstream out(path_);
    for (int s = 0; s < 10; ++s) {
      out << "[Section" << s << "]\n";
      for (int k = 0; k < 19; ++k) out << "Key" << k << " = value " << s << "-" << k << "   ; note\n";
    }
    out.close();
    // An unchanged file: times in the past, as for a file the kit has not
    // just written.
    const timespec past[2] = {{1'000'000'000, 0}, {1'000'000'000, 1}};
    ::utimensat(AT_FDCWD, path_.c_str(), past, 0);
  }
  ~SampleFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

const SampleFile& Sample() {
  static SampleFile file;
  return file;
}

void BM_ReadKeyCached(benchmark::State& state) {
  const char* path = Sample().path().c_str();
  char buf[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(plat::GetPrivateProfileString("Section9", "Key18", "", buf, sizeof buf, path));
  }
}
BENCHMARK(BM_ReadKeyCached);

// The same read without the cache: map the path, read and parse the file,
// look the key up and copy its value.
void BM_ReadKeyParsedAfresh(benchmark::State& state) {
  const char* path = Sample().path().c_str();
  char buf[64];
  for (auto _ : state) {
    const auto doc = plat::ini::LoadUncached(plat::MapPath(path));
    const plat::ini::Section* section = doc->FindSection("Section9");
    const plat::ini::Entry* entry = plat::ini::Document::FindEntry(*section, "Key18");
    benchmark::DoNotOptimize(entry->value.copy(buf, sizeof buf - 1));
  }
}
BENCHMARK(BM_ReadKeyParsedAfresh);

void BM_WriteKey(benchmark::State& state) {
  const std::string& path = Sample().path();
  int i = 0;
  for (auto _ : state) {
    const std::string value = "value " + std::to_string(i++ % 1000);
    if (!plat::WritePrivateProfileString("Section5", "Key7", value.c_str(), path.c_str()))
      state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WriteKey);

}  // namespace

BENCHMARK_MAIN();
