// Saving the whole procedure table to a procedure file: into a new file and
// over the file of the previous save with changed values. The files go to $QZ_BENCH_DIR, else the current
// directory; give a directory on disk, since a tmpfs hides what writing to
// disk costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app_common/procedures/procedure_engine.h"

namespace {

std::string BenchDirectory() {
  const char* dir = std::getenv("QZ_BENCH_DIR");
  std::string base = dir != nullptr && *dir != '\0' ? dir : std::filesystem::current_path().string();
  base += "/qz-procedure-save-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(base);
  return base;
}

class BenchFiles {
 public:
  BenchFiles() : dir_(BenchDirectory()) {}
  ~BenchFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string Path(const char* name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

const BenchFiles& Files() {
  static BenchFiles files;
  return files;
}

void Fill(qz::CUJO2VerfahrensUmschaltung& e) {
  for (int ob = 1; ob <= 6; ++ob)
    for (int m = 1; m <= 4; ++m) {
      const int k = ob * 10 + m;
      e.SetLampValue(ob, m, k * 9);
      e.SetCondensorData(ob, m, "PH" + std::to_string(m), 1 + k % 6, k % 100, k % 2);
      e.SetICDisc(ob, m, 1 + k % 4, "IC " + std::to_string(k), k % 40);
      e.SetFilterCube(ob, m, 1 + k % 4, "Cube" + std::to_string(k));
    }
}

void BM_SaveNewFile(benchmark::State& state) {
  qz::CUJO2VerfahrensUmschaltung engine;
  Fill(engine);
  const std::string path = Files().Path("new.ver");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
    engine.SaveProcedureToFile(path);
  }
}
BENCHMARK(BM_SaveNewFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Over the file of the previous save, with every lamp value changed.
void BM_SaveChangedTable(benchmark::State& state) {
  qz::CUJO2VerfahrensUmschaltung engine;
  Fill(engine);
  const std::string path = Files().Path("existing.ver");
  engine.SaveProcedureToFile(path);
  int lamp = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++lamp;
    for (int ob = 1; ob <= 6; ++ob)
      for (int m = 1; m <= 4; ++m) engine.SetLampValue(ob, m, 3000 + lamp % 5000);
    state.ResumeTiming();
    engine.SaveProcedureToFile(path);
  }
}
BENCHMARK(BM_SaveChangedTable)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
