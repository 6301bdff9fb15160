// One probe/reply round trip over a pseudo-terminal: answered by a raw echo
// peer, by the simulator in a thread, and by the qzstandsim program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/testsupport/pty_peer.h"
#include "simulator/qz_simulator.h"

namespace {

constexpr char kProbe[] = "  \r";
constexpr char kReply[] = "70999\r";

// Writes the probe to the slave and reads until the reply's CR.
bool RoundTrip(int fd) {
  if (::write(fd, kProbe, sizeof kProbe - 1) != sizeof kProbe - 1) return false;
  char buffer[64];
  std::size_t got = 0;
  while (got == 0 || buffer[got - 1] != '\r') {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) return false;
    const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void Run(benchmark::State& state, const std::string& slavePath) {
  const int fd = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  for (auto _ : state) {
    if (!RoundTrip(fd)) state.SkipWithError("no reply");
  }
  ::close(fd);
}

void BM_RawEcho(benchmark::State& state) {
  qztest::PtyPair pair;
  qztest::PtyPeer peer(pair, {qztest::PeerStep::Every(kReply)});
  Run(state, pair.slavePath());
}

void BM_SimulatorThread(benchmark::State& state) {
  std::string error;
  auto simulator = qzsim::Simulator::Start("qzkev2", {}, &error);
  if (!simulator) {
    state.SkipWithError(error.c_str());
    return;
  }
  Run(state, simulator->slavePath());
}

// The program, as a shell starts it; the slave path is read from its first line.
void BM_QzstandsimProgram(benchmark::State& state) {
  int out[2];
  if (::pipe(out) != 0) return state.SkipWithError("pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::execl(QZ_BIN_DIR "/qzstandsim", "qzstandsim", "--profile", "qzkev2", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  FILE* lines = ::fdopen(out[0], "r");
  char first[512] = {};
  std::string slave;
  if (std::fgets(first, sizeof first, lines)) {
    const std::string line = first;
    const std::size_t at = line.rfind(" on ");
    if (at != std::string::npos) slave = line.substr(at + 4, line.find('\n') - at - 4);
  }
  if (slave.empty()) {
    state.SkipWithError("qzstandsim did not start");
  } else {
    Run(state, slave);
  }
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
  std::fclose(lines);
}

}  // namespace

BENCHMARK(BM_RawEcho)->UseRealTime();
BENCHMARK(BM_SimulatorThread)->UseRealTime();
BENCHMARK(BM_QzstandsimProgram)->UseRealTime();
BENCHMARK_MAIN();
