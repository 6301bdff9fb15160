// How long the control program takes to start on a serial line: the
// program's start-up as main() runs it (the application object, the main
// dialog with its real sheets), on the kit of a simulated stand
// (simulator/simulated_kit.sh), from the start until the main window is
// shown. Per stand it runs once on a line that takes no time and once per
// rate on a line whose bytes take their time (the simulator's line time,
// QZ_SIM_LINE_TIME=1), and prints the seconds to the main window, the
// commands sent, how many of them are an identical repeat (a question
// asked again that gets the answer it got before) and the line's seconds
// (both ways, 10 bits a byte, at the rate each byte went at).
//
//   startup_line_bench [--baud RATE]... [--lines] [stand ...]
//
// Stands default to qzkev2 and qz5000, rates to 19200 and 9600 (each
// --baud adds one: the kit's operating rate, ServerOprBaudrate, the stand
// being switched to it when the program opens it). --lines lists every
// command of each start-up with the facade call that sent it and its bytes
// both ways, its repeats marked. Each start-up runs in a process of its own, offscreen unless
// QT_QPA_PLATFORM says otherwise; kit, registry and shared state are
// private to it.
#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "app_common/kyr_api/forwarding_kyr_api.h"
#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/qt/bench/kit_line.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "ZOV/stand_link/commands/older_stand_commands.h"
#include "ZOV/stand_link/commands/photo_tv_commands.h"
#include "ZOV/stand_link/commands/zoom_unit_commands.h"

namespace {

using pelvoran::bench::SetOperatingRate;
using Direction = qzsim::TranscriptEntry::Direction;

constexpr double kStartRate = 9600;  // every stand starts at it

// One command line and what the stand answered to it.
struct Exchange {
  std::string line;
  std::vector<std::string> replies;
  std::string call;  // the facade call that sent it
  bool repeat = false;
};

// The lines of each way out of the transcript, a command with the replies
// that followed it; the stand's own messages ("$...") are no reply.
class ExchangeReader {
 public:
  explicit ExchangeReader(const std::string& path) : reader_(path) {}

  // Takes what came since the last look; new commands get `call`.
  void Take(const std::string& call) {
    if (stopped_) return;
    for (const qzsim::TranscriptEntry& entry : reader_.Take()) {
      const std::size_t before = split_.exchanges.size();
      split_.Feed(entry);
      for (std::size_t i = before; i < split_.exchanges.size(); ++i) {
        qzsim::TranscriptExchange& e = split_.exchanges[i];
        exchanges.push_back({std::move(e.command), {}, call, false});
      }
      if (!split_.exchanges.empty() && !exchanges.empty()) exchanges.back().replies = split_.exchanges.back().replies;
      // Bytes after the stand took a new rate go at that rate.
      (switched_ ? fastBytes_ : slowBytes_) += entry.bytes.size();
      if (!switched_ && entry.direction == Direction::kFromDevice && !exchanges.empty() &&
          RateOfSwitch(exchanges.back().line) > 0 && !exchanges.back().replies.empty()) {
        switched_ = true;
        rate_ = RateOfSwitch(exchanges.back().line);
      }
    }
  }

  // What comes after is not counted.
  void Stop() { stopped_ = true; }
  // Forgets what came before (the kit script's probe).
  void Forget() {
    Take("");
    exchanges.clear();
    split_.exchanges.clear();
  }

  double LineSeconds() const { return slowBytes_ * 10.0 / kStartRate + fastBytes_ * 10.0 / rate_; }

  // Marks each command that asks again what was asked before and gets the
  // same answer: nothing it reads changed in between. Only questions count
  // (a reply that carries data); a write is no repeat.
  int MarkRepeats() {
    std::set<std::string> asked;  // line and replies
    int repeats = 0;
    for (Exchange& e : exchanges) {
      if (!CarriesData(e)) continue;
      std::string key = e.line;
      for (const std::string& reply : e.replies) key += "\n" + reply;
      e.repeat = !asked.insert(key).second;
      if (e.repeat) ++repeats;
    }
    return repeats;
  }

  std::vector<Exchange> exchanges;

 private:
  // The rate a baud switch sets, 0 for another line: a current stand's
  // "70022 192 0" (QZGYK "20022 192 0"), an older stand's "50007192", the
  // photo-TV unit's "51051192" and the zoom unit's "53051192".
  static double RateOfSwitch(const std::string& line) {
    for (const char* code : {qzcmd::stand::kSetBaudRate, qzcmd::qzgyk::kSetBaudRate, qzcmd::older::stand::kSetBaudRate,
                             qzcmd::photo_tv::kBaudrate, qzcmd::zoom_unit::kBaudrate}) {
      const std::string_view prefix(code);
      if (line.size() <= prefix.size() || line.compare(0, prefix.size(), prefix) != 0) continue;
      const double hundreds = std::atof(line.c_str() + prefix.size());
      return hundreds > 0 ? hundreds * 100 : 0;
    }
    return 0;
  }
  static bool CarriesData(const Exchange& e) {
    for (const std::string& reply : e.replies)
      if (reply.size() > 5) return true;
    return false;
  }

  qzsim::TranscriptFileReader reader_;
  qzsim::ExchangeSplitter split_;
  std::size_t slowBytes_ = 0;
  std::size_t fastBytes_ = 0;
  bool switched_ = false;
  bool stopped_ = false;
  double rate_ = kStartRate;
};

// The facade that names the call each command came from.
class NamingKyrApi : public qz::ForwardingKyrApi {
 public:
  NamingKyrApi(qz::KyrApi& next, ExchangeReader* reader) : ForwardingKyrApi(next), reader_(reader) {}
  KyrHandle* KyrOpn(std::uint32_t* err) override {
    KyrHandle* handle = ForwardingKyrApi::KyrOpn(err);
    if (reader_ != nullptr) reader_->Take("KyrOpn");
    return handle;
  }

 private:
  void Returned(const void*, const char* function, const std::uint32_t*) override {
    if (reader_ != nullptr) reader_->Take(function);
  }
  ExchangeReader* reader_;
};

struct Options {
  std::vector<std::uint32_t> rates;
  bool lines = false;
  std::vector<std::string> stands;
};

struct Run {
  double seconds = 0;
  std::size_t commands = 0;
  int repeats = 0;
  double lineSeconds = 0;
  std::size_t boxes = 0;
  bool ok = false;
  std::vector<Exchange> exchanges;
};

// One start-up on a fresh kit and stand; rate 0 on a line that takes no time.
Run StartUp(const std::string& stand, std::uint32_t rate, bool listLines) {
  Run run;
  qztest::TestEnv env;
  const std::string kit = env.dir().Path("kit");
  qztest::ScopedEnv lineTime("QZ_SIM_LINE_TIME", rate == 0 ? "0" : "1");
  qztest::ScriptedKit simulated(std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh", QZ_BIN_PARENT, kit,
                                stand);
  if (!simulated.ok()) {
    std::fprintf(stderr, "%s: %s\n", stand.c_str(), simulated.error().c_str());
    return run;
  }
  SetOperatingRate(kit, rate == 0 ? 9600 : rate);
  ExchangeReader reader(kit + "/LOG/qzstandsim.transcript");
  reader.Forget();  // the kit script's own probe

  qz::ProductionKyrApi production;
  NamingKyrApi kyr(production, listLines ? &reader : nullptr);
  pelvoran::ControlStringTable strings;
  qzui::QtServices services(strings);
  qzui::testing::RecordingMessageBoxes boxes;
  qzui::Services ui = services.view();
  qzui::Services recorded{boxes, ui.beeper, ui.help, ui.waitCursor, ui.processes, ui.clock, ui.strings, ui.timers};
  pelvoran::PelvoranSheetFactory sheets;
  pelvoran::InvertedStand invertedStand(kyr);

  QElapsedTimer clock;
  clock.start();
  pelvoran::CTest1App app(kyr, services.processes, boxes);
  app.InitInstance([&] {
    pelvoran::MainDialogWindow window(kyr, recorded, services.windows, app, sheets, invertedStand.Objects(),
                                      env.dir().Path("micini.dat"));
    pelvoran::CTest1Dlg& model = window.model();
    if (model.OnInitDialog() != 1) {
      std::fprintf(stderr, "%s: the main dialog did not start\n", stand.c_str());
      return;
    }
    window.show();
    QCoreApplication::processEvents();
    run.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    run.ok = true;
    // The stand records its last reply a moment after the program read it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    reader.Take("");
    reader.Stop();
    model.OnCancel();
  });
  run.commands = reader.exchanges.size();
  run.repeats = reader.MarkRepeats();
  run.lineSeconds = reader.LineSeconds();
  run.boxes = boxes.shown.size();
  for (const qzui::MessageRequest& box : boxes.shown)
    std::printf("  box: %s: %s\n", box.caption.c_str(), box.text.c_str());
  if (listLines) run.exchanges = reader.exchanges;
  return run;
}

// One start-up in a process of its own, as the program starts: what the
// libraries keep from one open to the next is not carried over.
bool RunInOwnProcess(int argc, char** argv, const std::string& stand, std::uint32_t rate, bool listLines) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    QApplication application(argc, argv);
    qzres::InitToolkitResources();
    const Run run = StartUp(stand, rate, listLines);
    const std::string line = rate == 0 ? "untimed (9600)" : "timed " + std::to_string(rate);
    if (!run.ok) {
      std::printf("  %-22s did not start\n", line.c_str());
    } else {
      std::printf("  %-22s %10.2f %10zu %10d %10.2f %6zu\n", line.c_str(), run.seconds, run.commands, run.repeats,
                  run.lineSeconds, run.boxes);
    }
    for (const Exchange& e : run.exchanges) {
      std::size_t bytes = e.line.size() + 1;
      for (const std::string& reply : e.replies) bytes += reply.size() + 1;
      std::printf("    %-28s %-24s %4zu %s\n", e.call.c_str(), e.line.c_str(), bytes, e.repeat ? "repeat" : "");
    }
    std::fflush(stdout);
    std::_Exit(run.ok ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunStand(int argc, char** argv, const std::string& stand, const Options& options) {
  std::printf("\n%s: start-up to the main window\n", stand.c_str());
  std::printf("  %-22s %10s %10s %10s %10s %6s\n", "line", "seconds", "commands", "repeats", "line s", "boxes");
  bool ok = true;
  std::vector<std::uint32_t> rates{0};
  rates.insert(rates.end(), options.rates.begin(), options.rates.end());
  for (std::uint32_t rate : rates) ok = RunInOwnProcess(argc, argv, stand, rate, options.lines) && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--baud" && i + 1 < argc) {
      options.rates.push_back(static_cast<std::uint32_t>(std::atol(argv[++i])));
    } else if (arg == "--lines") {
      options.lines = true;
    } else if (!arg.empty() && arg[0] != '-') {
      options.stands.push_back(arg);
    } else {
      std::fprintf(stderr, "usage: startup_line_bench [--baud RATE]... [--lines] [stand ...]\n");
      return 2;
    }
  }
  if (options.stands.empty()) options.stands = {"qzkev2", "qz5000"};
  if (options.rates.empty()) options.rates = {19200, 9600};
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  bool ok = true;
  for (const std::string& stand : options.stands) ok = RunStand(argc, argv, stand, options) && ok;
  return ok ? 0 : 1;
}
