// qzstandsim: plays one stand or unit on a pseudo-terminal until
// interrupted; with --state, SIGUSR1 writes what every unit holds into FILE.
//
//   qzstandsim --profile <name|path.ini> [--port COMn] [--transcript FILE]
//              [--state FILE] [--loader] [--motion-scale F] [--line-time]
//              [--hold-reply CODE[,N]]... [--garble-reply CODE[,N][@POS]]...
//              [--fault-rate PERCENT[,SEED]] [--faults-after SECONDS]
//   qzstandsim --list
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/usage.h"
#include "simulator/qz_simulator.h"

namespace {

// Goes to stderr for a bad command line, after which main() returns 2; only the help sends it to
// stdout.
void Usage(std::FILE* to = stderr) {
  std::fputs(
      "usage: qzstandsim --profile <name|file.ini> [--port COMn] [--transcript FILE] [--state FILE] [--loader]\n"
      "                  [--motion-scale F] [--line-time] [--hold-reply CODE[,N]]...\n"
      "                  [--garble-reply CODE[,N][@POS]]... [--fault-rate PERCENT[,SEED]] [--faults-after SECONDS]\n"
      "       qzstandsim --list\n",
      to);
}

// "qzstandsim --help": what it is before its usage, and what it uses after.
constexpr const char* kAbout =
    "qzstandsim - plays one stand or unit of the QZ microscope kit on a pseudo-terminal\n"
    "until it is interrupted; it prints QZ_COMPORT_<n>=<device> for the kit's programs.\n\n";
constexpr const char* kFiles =
    "\nThe profiles (simulator/profiles/*.ini, or $QZ_SIM_PROFILES) name the stands and\n"
    "units; --list prints them. --transcript writes the bytes of the line to FILE.\n"
    "--hold-reply CODE[,N] holds back the N-th reply (default the first) to the command\n"
    "CODE (such as 71023) until the next CODE command comes, then sends it right before\n"
    "that command's own reply, as a device that answered late would; it may be given\n"
    "more than once (a profile's [Stand] HoldReply= does the same).\n"
    "--garble-reply CODE[,N] garbles the N-th reply (default the first) to the command CODE:\n"
    "the first digit of its data becomes 'Z' (73033 100000 comes as 73033 Z00000; a reply\n"
    "without data gets the last digit of its code garbled), as a line fault would; with @POS\n"
    "the byte at POS of the reply (0 is its code's first digit) gets its high bit set instead\n"
    "(--garble-reply 85024,2@8: 85024 2 H comes as 85024 2 \\xc8); it may be given more than\n"
    "once (a profile's [Stand] GarbleReply= does the same).\n"
    "--fault-rate PERCENT[,SEED] loses or garbles that share of the replies at random, as a\n"
    "noisy line would (0 to 100, such as 3 or 0.5; the same SEED, default 1, gives the same\n"
    "faults to the same replies); --faults-after SECONDS lets the replies of that many first\n"
    "seconds pass unharmed (a program's start-up, say), and SIGUSR2 begins the faults at once.\n";

// The n of "COMn" (any case) or of a plain number; 0 when neither.
int PortNumber(const std::string& text) {
  std::string digits = text;
  // The size check leaves a bare "COM" as it is, so that it fails as a number below; "com12"
  // becomes "12".
  if (digits.size() > 3 && (digits[0] == 'C' || digits[0] == 'c') && (digits[1] == 'O' || digits[1] == 'o') &&
      (digits[2] == 'M' || digits[2] == 'm')) {
    digits = digits.substr(3);
  }
  // 0 can stand for a refusal because the accepted ports begin at 1; "COM300" gives 0 as well,
  // being over 255.
  const std::optional<std::int64_t> n = qzsim::ParseInt(digits);
  return n && *n >= 1 && *n <= 255 ? static_cast<int>(*n) : 0;
}

// "PERCENT" or "PERCENT,SEED": the rate 0 ... 100 and the seed; false for
// another text.
bool ParseFaultRate(const std::string& text, double* rate, std::uint32_t* seed) {
  // Without a comma find() gives npos, and substr(0, npos) is then the whole text.
  const std::size_t comma = text.find(',');
  const std::string percent = text.substr(0, comma);
  char* end = nullptr;
  const double value = std::strtod(percent.c_str(), &end);
  // The number must take up the whole text, so "3x" is refused. The range is tested as a negated
  // "inside", which also turns away NaN, since every comparison with it is false. The caller gets
  // a share, not a percentage: "3.5,7" gives the rate 0.035 and the seed 7.
  if (percent.empty() || end != percent.c_str() + percent.size() || !(value >= 0 && value <= 100)) return false;
  *rate = value / 100;
  // The seed is left untouched here, so the caller's default stays in force.
  if (comma == std::string::npos) return true;
  const std::optional<std::int64_t> n = qzsim::ParseInt(text.substr(comma + 1));
  // The seed must fit 32 bits, or the cast below would quietly change it.
  if (!n || *n < 0 || *n > 0xFFFFFFFF) return false;
  *seed = static_cast<std::uint32_t>(*n);
  return true;
}

// The reply fault an option names ("--hold-reply"), or null.
const qzsim::ReplyFaultKind* ReplyFaultOption(const std::string& arg) {
  // Iterates by reference because the address of the table's own element is returned; a copy would
  // be gone after the return. main() goes on to use that element's parse function.
  for (const qzsim::ReplyFaultKind& kind : qzsim::kReplyFaultKinds)
    if (arg == kind.option) return &kind;
  return nullptr;
}

const char* DialectName(qzsim::Dialect dialect) {
  switch (dialect) {
    case qzsim::Dialect::kCurrent:
      return "current";
    case qzsim::Dialect::kOlder:
      return "older";
    case qzsim::Dialect::kStereo:
      return "stereo";
  }
  // Reached only by a value that no case names.
  return "";
}

// The units' state into path, whole or not at all: written beside it, then
// renamed over it. With random faults, what they took so far follows
// ("[RandomFaults]", lost= and garbled=).
bool WriteState(const qzsim::Simulator& simulator, const std::string& path, bool withFaults) {
  // Lies in the same directory as path, so the rename stays within one file system and replaces
  // the old file in one step: "s.ini" is first written as "s.ini.part".
  const std::string partial = path + ".part";
  {
    // The inner block closes the stream before the rename.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << simulator.StateText();
    if (withFaults) {
      const qzsim::RandomFaultCount faults = simulator.RandomFaults();
      out << "[RandomFaults]\nlost=" << faults.lost << "\ngarbled=" << faults.garbled << "\n";
    }
    // Fails if the open, a write or the flush itself failed, since the stream keeps its error
    // state. The earlier file at path is then still as it was.
    if (!out.flush()) return false;
  }
  return std::rename(partial.c_str(), path.c_str()) == 0;
}

}  // namespace

// Returns 0 for the help, the list and a run ended by a signal, 1 when the simulator cannot start,
// and 2 for a bad command line.
int main(int argc, char** argv) {
  if (plat::AsksForHelp(argc, argv)) {
    std::fputs(kAbout, stdout);
    Usage(stdout);
    return plat::PrintHelp({kFiles});
  }
  std::string profileName;
  std::string statePath;
  // Used only for the number in the printed QZ_COMPORT_<n> line; the pseudo-terminal does not
  // depend on it.
  int port = 1;
  double faultsAfter = 0;
  qzsim::SimulatorOptions options;
  options.keepTranscript = false;  // the file has it all
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last matches no branch below and so ends in the usage
    // text.
    const bool hasValue = i + 1 < argc;
    // Acts as soon as it is met: arguments after it are not looked at, while a bad one before it
    // has already ended the program.
    if (arg == "--list") {
      for (const std::string& name : qzsim::ProfileNames()) std::printf("%s\n", name.c_str());
      return 0;
    } else if (arg == "--profile" && hasValue) {
      profileName = argv[++i];
    } else if (arg == "--port" && hasValue) {
      port = PortNumber(argv[++i]);
      if (port == 0) {
        std::fprintf(stderr, "qzstandsim: bad port %s\n", argv[i]);
        return 2;
      }
    } else if (arg == "--transcript" && hasValue) {
      options.transcriptPath = argv[++i];
    } else if (arg == "--state" && hasValue) {
      statePath = argv[++i];
    } else if (arg == "--motion-scale" && hasValue) {
      options.motionScale = std::atof(argv[++i]);
    } else if (arg == "--loader") {
      options.loader = true;
    } else if (arg == "--line-time") {
      options.lineTime = true;
    } else if (const qzsim::ReplyFaultKind* kind = ReplyFaultOption(arg); kind != nullptr && hasValue) {
      // The table entry brings its own parser, so a new kind of reply fault needs no branch here.
      // Each use adds one fault, and their order is kept because the simulator tries them in turn.
      std::optional<qzsim::Fault> fault = kind->parse(argv[++i]);
      if (!fault) {
        std::fprintf(stderr, "qzstandsim: bad %s %s (CODE or CODE,N)\n", kind->option, argv[i]);
        return 2;
      }
      options.faults.push_back(std::move(*fault));
    } else if (arg == "--faults-after" && hasValue) {
      char* end = nullptr;
      faultsAfter = std::strtod(argv[++i], &end);
      // The whole text must be a number, and NaN is refused as in ParseFaultRate(). The upper
      // limit keeps the wait small enough for the nanosecond count below: 1e6 seconds are 1e15 ns,
      // which fits 64 bits.
      if (end == argv[i] || *end != '\0' || !(faultsAfter >= 0 && faultsAfter <= 1e6)) {
        std::fprintf(stderr, "qzstandsim: bad --faults-after %s (seconds)\n", argv[i]);
        return 2;
      }
    } else if (arg == "--fault-rate" && hasValue) {
      if (!ParseFaultRate(argv[++i], &options.faultRate, &options.faultSeed)) {
        std::fprintf(stderr, "qzstandsim: bad --fault-rate %s (PERCENT or PERCENT,SEED)\n", argv[i]);
        return 2;
      }
    } else {
      Usage();
      return 2;
    }
  }
  if (profileName.empty()) {
    Usage();
    return 2;
  }

  // Signals are taken by sigwait below; the simulator's thread inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGUSR2);
  // Must come before Start(). A thread created with these signals open could receive one itself,
  // and its default action would end the process without Stop(). One that arrives during the start
  // stays pending until the loop below takes it.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Keeps the wanted rate, since the simulator is started with 0 when the faults are to wait; the
  // loop below sets it later.
  const double faultRate = options.faultRate;
  if (faultsAfter > 0) options.faultRate = 0;
  std::string error;
  std::unique_ptr<qzsim::Simulator> simulator = qzsim::Simulator::Start(profileName, options, &error);
  if (!simulator) {
    std::fprintf(stderr, "qzstandsim: %s\n", error.c_str());
    return 1;
  }
  const qzsim::Profile& profile = simulator->profile();
  char faults[64] = "";
  if (faultRate > 0)
    std::snprintf(faults, sizeof faults, ", %g %% of the replies lost or garbled%s", faultRate * 100,
                  faultsAfter > 0 ? " after a while" : "");
  std::printf("qzstandsim: %s (%s dialect, %u baud%s%s%s) on %s\n", profile.name.c_str(),
              DialectName(profile.dialect), simulator->deviceBaud(), options.loader ? ", loader" : "",
              simulator->takesLineTime() ? ", taking the line's time" : "", faults,
              simulator->slavePath().c_str());
  std::printf("%s\n", simulator->ComPortSetting(port).c_str());
  // When stdout is a pipe it is buffered, and the loop below may sleep for good; without the flush
  // a script waiting for the port setting would not get it.
  std::fflush(stdout);

  // SIGUSR1 writes the state; SIGUSR2 begins the random faults now; any
  // other signal ends the run. The random faults begin once their wait is
  // over.
  bool faultsPending = faultsAfter > 0;
  // Counted from here, after the start, and on the steady clock, so that setting the system's time
  // does not shift it.
  const auto faultsBegin = std::chrono::steady_clock::now() + std::chrono::duration<double>(faultsAfter);
  for (;;) {
    int received = 0;
    if (faultsPending) {
      // Worked out afresh on each pass, so a SIGUSR1 in between does not lengthen the wait.
      const auto left =
          std::chrono::duration_cast<std::chrono::nanoseconds>(faultsBegin - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        // From the next pass on, the loop waits in sigwait() without a time limit.
        simulator->SetFaultRate(faultRate);
        faultsPending = false;
        continue;
      }
      // Whole seconds and the rest in nanoseconds: 2.5 s left give 2 and 500,000,000.
      const timespec wait{static_cast<time_t>(left.count() / 1'000'000'000),
                          static_cast<long>(left.count() % 1'000'000'000)};
      received = sigtimedwait(&signals, nullptr, &wait);
      // Both the end of the wait and an interruption come here; the next pass looks at the clock
      // to tell them apart.
      if (received < 0) continue;
    } else if (sigwait(&signals, &received) != 0) {
      break;
    }
    if (received == SIGUSR2) {
      // Also cancels a wait that is still running. Without --fault-rate the rate is 0, and this
      // changes nothing.
      simulator->SetFaultRate(faultRate);
      faultsPending = false;
      continue;
    }
    // SIGINT, SIGTERM and SIGHUP are what is left, and they end the run.
    if (received != SIGUSR1) break;
    // Without --state the signal has no effect; a failed write is reported, and the run goes on.
    if (!statePath.empty() && !WriteState(*simulator, statePath, faultRate > 0))
      std::fprintf(stderr, "qzstandsim: cannot write the state to %s\n", statePath.c_str());
  }
  // Joins the simulator's thread, so no more bytes are handled once this returns.
  simulator->Stop();
  return 0;
}
