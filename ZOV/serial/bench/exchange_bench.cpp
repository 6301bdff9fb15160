// One command/reply exchange over a pseudo-terminal: through Qzcomsng, and
// with plain write/read on the same kind of line and the same peer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "ZOV/serial/qzcomsng.h"
#include "platform/testsupport/pty_peer.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

constexpr char kCommand[] = "70001\r";
constexpr char kReply[] = "70001 12345\r";

// Baseline for the comparison: the same command and scripted reply as in BM_QzcomsngExchange, but
// on a bare file descriptor, so the difference between the two results is the cost of the library.
void BM_RawExchange(benchmark::State& state) {
  qztest::PtyPair pair;
  qztest::PtyPeer peer(pair, {qztest::PeerStep::Every(kReply)});
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the benchmark
  // process.
  const int fd = ::open(pair.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  char buffer[261];
  for (auto _ : state) {
    if (!qztest::RawExchange(fd, kCommand, buffer, sizeof buffer)) state.SkipWithError("no reply");
    benchmark::DoNotOptimize(buffer);
  }
  ::close(fd);
}

void BM_QzcomsngExchange(benchmark::State& state) {
  qztest::TestEnv env;
  qztest::TempKit kit(env.dir().path());
  qztest::TempKit::SetRegistry(kit.root().c_str(), nullptr, nullptr, "ENG", nullptr);
  const std::string dataFile =
      kit.WriteFile("mic/bench.i&i", "[InputOutputOperData]\nServerIniBaudrate=9600\nTimeout=1000\n");
  qztest::PtyPair pair;
  qztest::PtyPeer peer(pair, {qztest::PeerStep::Every(kReply)});
  ::setenv("QZ_COMPORT_5", pair.slavePath().c_str(), 1);
  std::uint32_t errFlag = 0;
  ErrorRecord rec{};
  // QZ_COMPORT_5, set above, ties COM5 to the slave side of the pair, so it has to be in the
  // environment before this call.
  const std::int32_t id = QzComInitPort("bench.so", dataFile.c_str(), "COM5", "QZVUD", 10, &errFlag, &rec);
  if (id == -1) {
    state.SkipWithError("port not opened");
    return;
  }
  QzComSetupConnection(id, 9600);
  char buffer[261];
  for (auto _ : state) {
    // The count leaves out the terminating NUL: sizeof kCommand is 7, so the 6 bytes of "70001"
    // and CR go out.
    QzComWritePort(id, kCommand, sizeof kCommand - 1, 10, &errFlag, &rec);
    if (QzComReadPort(id, buffer, sizeof buffer, '\r', 10, &errFlag, &rec) <= 0) state.SkipWithError("read");
    benchmark::DoNotOptimize(buffer);
  }
  QzComCloseConnection(id);
}

}  // namespace

// Wall-clock time is measured because an exchange consists largely of waiting for the peer, which
// CPU time would leave out.
BENCHMARK(BM_RawExchange)->UseRealTime();
BENCHMARK(BM_QzcomsngExchange)->UseRealTime();
BENCHMARK_MAIN();
