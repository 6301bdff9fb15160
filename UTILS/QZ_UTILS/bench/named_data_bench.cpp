// GetNamedString on a 200-line data file.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

// Ten sections of twenty keys each; the key read sits in the last section.
std::string DataFile(const qztest::TempDir& dir) {
  std::string path = dir.Path("bench.dat");
  std::ofstream out(path, std::ios::binary);
  for (int section = 0; section < 10; ++section) {
    out << "[Section" << section << "]\n";
    for (int key = 0; key < 19; ++key) out << "Pos" << key << "=   " << section * 100 + key << " 17 42\n";
  }
  return path;
}

void BM_GetNamedString(benchmark::State& state) {
  qztest::TempDir dir;
  const std::string path = DataFile(dir);
  char value[261];
  for (auto _ : state) {
    char* result = GetNamedString("Section9", "Pos18", value, sizeof value, path.c_str());
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_GetNamedString);

}  // namespace

BENCHMARK_MAIN();
