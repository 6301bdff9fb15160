/*
 * Runs one device on a pseudo-terminal from a single thread, which sleeps in ppoll() until input,
 * a wake-up or the next deadline. Host bytes go from ReadInput() to Deliver(), by way of arrivals_
 * if the line's time is simulated, and on into the device. Its output passes through Schedule(),
 * where faults apply, into writes_, and FlushDue() moves what is due to unwritten_ and then to the
 * terminal. Other threads call the public methods under mutex_, which is not recursive; where
 * lineMutex_ is needed too, it is taken second.
 */
#include "simulator/simulator.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qzsim {

namespace {

// Bounds the text that WaitHandled() searches; older bytes are dropped from the front.
constexpr std::size_t kHandledKept = 64 * 1024;
constexpr std::int64_t kBitsPerByte = 10;

}  // namespace

// Rounds up, so a byte never counts as arrived too early: one byte at 9600 baud is 10 bits,
// 1041.67 us, and gives 1042. A rate of 0 takes no time and also avoids the division by zero.
SimTime LineTime(std::uint32_t baud, std::size_t bytes) {
  if (baud == 0) return SimTime::zero();
  const std::int64_t bits = static_cast<std::int64_t>(bytes) * kBitsPerByte;
  return SimTime((bits * 1'000'000 + baud - 1) / baud);
}

std::unique_ptr<Simulator> Simulator::Start(Profile profile, SimulatorOptions options, std::string* error) {
  auto pty = plat::serial::PseudoTerminal::Open();
  if (!pty) {
    if (error) *error = "cannot open a pseudo-terminal";
    return nullptr;
  }
  std::unique_ptr<Simulator> simulator;
  try {
    // The options are copied, not moved, because the transcript path is read again below.
    simulator.reset(new Simulator(std::move(profile), options, std::move(pty)));
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  if (!options.transcriptPath.empty() && !simulator->transcript_.fileOpen()) {
    if (error) *error = "cannot write the transcript " + options.transcriptPath;
    return nullptr;
  }
  // Non-blocking, so neither Wake() nor the read in Run() can hang on it.
  simulator->wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (simulator->wakeFd_ < 0) {
    if (error) *error = "cannot create an event descriptor";
    return nullptr;
  }
  // The slave starts at the device's rate, so a host that sets no rate
  // talks to the device.
  simulator->pty_->SetLineBaud(simulator->device_.baud());
  // The lambdas hold the plain address, which stays the same when the unique_ptr is moved. The
  // destructor joins the thread and removes the waker before the object goes.
  Simulator* raw = simulator.get();
  simulator->wakerId_ = simulator->clock_.AddWaker([raw] { raw->Wake(); });
  // Started last, because Run() uses the descriptor and the device set up above.
  simulator->thread_ = std::thread([raw] { raw->Run(); });
  return simulator;
}

std::unique_ptr<Simulator> Simulator::Start(std::string_view profileName, SimulatorOptions options,
                                            std::string* error) {
  std::optional<Profile> profile = LoadProfile(profileName, error);
  if (!profile) return nullptr;
  return Start(std::move(*profile), std::move(options), error);
}

Simulator::Simulator(Profile profile, SimulatorOptions options, std::unique_ptr<plat::serial::PseudoTerminal> pty)
    : profile_(std::move(profile)),
      lineTime_(options.lineTime || profile_.lineTime),
      ownClock_(options.clock ? nullptr : std::make_unique<SteadyClock>()),
      clock_(options.clock ? *options.clock : *ownClock_),
      pty_(std::move(pty)),
      transcript_(options.transcriptPath, options.keepTranscript),
      device_(profile_, clock_, DeviceOptions{options.motionScale}),
      faultRate_(std::clamp(options.faultRate, 0.0, 1.0)),
      faultRandom_(options.faultSeed) {
  // A clock passed in the options is only referred to, so it must outlive the simulator.
  device_.SetLoaderMode(options.loader);
  // The profile's faults come before those of the options, and TakeFault() takes the first that
  // matches.
  for (const Fault& fault : profile_.faults) faults_.push_back(fault);
  for (Fault& fault : options.faults) faults_.push_back(std::move(fault));
  // Neither call locks mutex_, so the code that feeds the device must hold it, as Deliver() does.
  // Late replies are released before values change.
  device_.SetCommandObserver([this](std::string_view code) {
    ReleaseHeld(code);
    MakeHandChanges(code);
  });
}

Simulator::~Simulator() {
  // The order matters: the thread must have ended and the waker be gone before the descriptor is
  // closed, or one of them could still use it.
  Stop();
  if (wakerId_) clock_.RemoveWaker(wakerId_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void Simulator::Stop() {
  // Makes a second call, such as the destructor's after an explicit Stop(), do nothing; the same
  // holds for a simulator whose thread was never started.
  if (!thread_.joinable()) return;
  // Set before the wake-up, so that the woken thread finds it.
  stop_ = true;
  Wake();
  thread_.join();
}

std::string Simulator::ComPortSetting(int n) const { return "QZ_COMPORT_" + std::to_string(n) + "=" + slavePath(); }

void Simulator::Wake() const {
  if (wakeFd_ < 0) return;
  const std::uint64_t one = 1;
  // The result can be ignored: the write would block only with the counter at its limit, and then
  // the descriptor is readable already and the thread wakes anyway.
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void Simulator::Run() {
  while (!stop_) {
    timespec timeout{};
    // Stays null, an unlimited sleep, when there is no deadline or when the clock says that only a
    // wake-up can bring it nearer.
    const timespec* wait = nullptr;
    if (const std::optional<SimTime> next = NextDeadline()) {
      if (const auto left = clock_.RealWaitUntil(*next)) {
        timeout.tv_sec = static_cast<time_t>(left->count() / 1'000'000);
        timeout.tv_nsec = static_cast<long>(left->count() % 1'000'000) * 1000;
        wait = &timeout;
      }
    }
    // POLLOUT is asked for only while bytes are left over; a terminal with room is always
    // writable, and the loop would spin.
    pollfd fds[2] = {{pty_->master(), static_cast<short>(POLLIN | (unwritten_.empty() ? 0 : POLLOUT)), 0},
                     {wakeFd_, POLLIN, 0}};
    if (::ppoll(fds, 2, wait, nullptr) < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      // Resets the counter, so several wake-ups are served by one pass.
      [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
    }
    if (stop_) break;
    if (fds[0].revents & POLLIN) ReadInput();
    // Stays outside the lock below, because Deliver() takes mutex_ itself.
    DeliverDue();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      device_.Advance();
      Schedule(device_.TakeOutput());
    }
    FlushDue();
  }
}

// Reads until nothing is left, which needs a non-blocking master descriptor.
void Simulator::ReadInput() {
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(pty_->master(), chunk, sizeof chunk);
    if (n <= 0) return;
    // Read after the bytes: a host sets its rate before it writes.
    const std::uint32_t lineBaud = pty_->LineBaud();
    const std::string_view bytes(chunk, static_cast<std::size_t>(n));
    if (!lineTime_) {
      Deliver(bytes, lineBaud);
      continue;
    }
    // The bytes follow those still on the line, at the host's rate.
    const std::uint32_t rate = lineBaud != 0 ? lineBaud : deviceBaud();
    // At 9600 baud 10 bytes read at time 0 occupy the line until 10417 us, so a chunk read at 5000
    // us starts at 10417.
    const SimTime start = std::max(clock_.Now(), inputFree_);
    inputFree_ = start + LineTime(rate, bytes.size());
    arrivals_.push_back(Arrival{start, std::string(bytes), lineBaud});
  }
}

// Hands over as many bytes as the line could have carried by now. Of 5 bytes started at 0 at 9600
// baud, 3 have arrived at 3200 us, since the third is due at 3125 and the fourth at 4167.
void Simulator::DeliverDue() {
  const SimTime now = clock_.Now();
  while (!arrivals_.empty()) {
    Arrival& arrival = arrivals_.front();
    const std::uint32_t rate = arrival.baud != 0 ? arrival.baud : deviceBaud();
    // Bytes that have arrived: a command is complete only with its last.
    std::size_t arrived = arrival.delivered;
    while (arrived < arrival.bytes.size() && arrival.start + LineTime(rate, arrived + 1) <= now) ++arrived;
    if (arrived > arrival.delivered) {
      Deliver(std::string_view(arrival.bytes).substr(arrival.delivered, arrived - arrival.delivered), arrival.baud);
      arrival.delivered = arrived;
    }
    // Later arrivals start only after this one ends, so none of them can be due.
    if (arrival.delivered < arrival.bytes.size()) return;
    arrivals_.pop_front();
  }
}

// When the next line of the host's bytes (or the last of them) arrives.
std::optional<SimTime> Simulator::NextArrival() const {
  if (arrivals_.empty()) return std::nullopt;
  const Arrival& arrival = arrivals_.front();
  // Reads the device directly, because NextDeadline() holds mutex_ and deviceBaud() would lock it
  // again.
  const std::uint32_t rate = arrival.baud != 0 ? arrival.baud : device_.baud();
  // Waking at each carriage return rather than at each byte is enough: "71023\r" at 9600 baud
  // gives one deadline, 6250 us after its start.
  std::size_t end = arrival.bytes.find('\r', arrival.delivered);
  end = end == std::string::npos ? arrival.bytes.size() : end + 1;
  return arrival.start + LineTime(rate, end);
}

void Simulator::Deliver(std::string_view bytes, std::uint32_t lineBaud) {
  // Recorded before the device sees the bytes, so the transcript shows a command ahead of its
  // reply.
  transcript_.Record(TranscriptEntry::Direction::kFromHost, bytes);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    device_.Receive(bytes, lineBaud);
    Schedule(device_.TakeOutput());
  }
  // The replies to this input are written before a waiter looks.
  FlushDue();
  {
    std::lock_guard<std::mutex> lock(handledMutex_);
    // Appended to what came before, so a text split over two reads is still found.
    handled_.append(bytes);
    if (handled_.size() > kHandledKept) handled_.erase(0, handled_.size() - kHandledKept);
  }
  handledChanged_.notify_all();
}

// Takes the first fault in list order that fits, and removes it, so each strikes once. A condition
// that is not set fits anything. Needs mutex_ held.
std::optional<Fault> Simulator::TakeFault(const Output& output) {
  if (output.kind == Output::Kind::kRaw) return std::nullopt;
  const bool event = output.kind == Output::Kind::kEvent;
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->event == event && (!it->code || *it->code == output.code) &&
        (!it->replyStart || output.bytes.rfind(*it->replyStart, 0) == 0)) {
      // Counts down the matches to let pass: with skip 1 the first match goes by and the second is
      // hit. The search goes on, so a later fault may still strike this same output.
      if (it->skip > 0) {
        --it->skip;
        continue;
      }
      Fault fault = std::move(*it);
      faults_.erase(it);
      return fault;
    }
  }
  return std::nullopt;
}

std::optional<Fault> Simulator::RandomFault(const Output& output) {
  // With the rate at 0 no random number is drawn, so the sequence of a seed begins with the first
  // reply after the rate is raised.
  if (faultRate_ <= 0 || output.kind != Output::Kind::kReply || output.bytes.empty()) return std::nullopt;
  // The draw lies in [0, 1), so a rate of 1 strikes every reply.
  if (std::uniform_real_distribution<double>(0, 1)(faultRandom_) >= faultRate_) return std::nullopt;
  if (std::bernoulli_distribution(0.5)(faultRandom_)) {
    ++randomFaults_.lost;
    return Fault::Swallow();
  }
  ++randomFaults_.garbled;
  std::string bytes = output.bytes;
  const std::size_t at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(faultRandom_);
  // The new byte always has its high bit set, so it cannot equal the plain ASCII byte it replaces.
  bytes[at] = static_cast<char>(std::uniform_int_distribution<int>(0x80, 0xFF)(faultRandom_));
  return Fault::Replace(std::move(bytes));
}

// Needs mutex_ held. Applies at most one fault per output and queues the result.
void Simulator::Schedule(std::vector<Output> outputs) {
  const SimTime now = clock_.Now();
  for (Output& output : outputs) {
    std::optional<Fault> fault = TakeFault(output);
    // A scripted fault goes first; a reply it strikes is neither drawn for nor counted as a random
    // fault.
    if (!fault) fault = RandomFault(output);
    std::string bytes = std::move(output.bytes);
    SimTime due = now;
    if (fault) {
      if (fault->swallow) continue;
      bytes = FaultedBytes(*fault, std::move(bytes));
      if (fault->holdUntilNextCommand) {
        // Waits for ReleaseHeld(), with the rate it was sent at.
        heldReplies_.push_back(HeldReply{output.code, std::move(bytes), output.baud});
        continue;
      }
      if (fault->mergeWithNext) {
        // Kept as a prefix for the next output that is queued, so both go out in one write.
        held_ += bytes;
        continue;
      }
      due += fault->delay;
    }
    bytes = held_ + bytes;
    held_.clear();
    // The split point counts from the start of the joined bytes: 3 in "71023\r" gives "710" and,
    // after the gap, "23\r". At or past the end there is no split.
    if (fault && fault->splitAt && *fault->splitAt < bytes.size()) {
      QueueWrite(due, bytes.substr(0, *fault->splitAt), output.baud);
      QueueWrite(due + fault->gap, bytes.substr(*fault->splitAt), output.baud);
    } else {
      QueueWrite(due, std::move(bytes), output.baud);
    }
  }
}

// Runs from the command observer with mutex_ held. A reply held without a code is released by any
// command.
void Simulator::ReleaseHeld(std::string_view code) {
  const auto releases = [code](const HeldReply& held) { return held.code.empty() || held.code == code; };
  if (std::none_of(heldReplies_.begin(), heldReplies_.end(), releases)) return;
  // What the device sent before this command goes first.
  Schedule(device_.TakeOutput());
  const SimTime now = clock_.Now();
  for (auto it = heldReplies_.begin(); it != heldReplies_.end();) {
    if (releases(*it)) {
      // Goes straight to the queue and not through Schedule(), so no second fault can strike it.
      QueueWrite(now, std::move(it->bytes), it->baud);
      it = heldReplies_.erase(it);
    } else {
      ++it;
    }
  }
}

// Writes go out in order; taking the line's time, a write is due when its
// last byte has reached the host.
void Simulator::QueueWrite(SimTime due, std::string bytes, std::uint32_t baud) {
  // Keeps writes_ sorted by time, so only its front need be looked at; it also means that a
  // delayed reply holds up all those after it.
  if (!writes_.empty()) due = std::max(due, writes_.back().due);
  if (lineTime_) {
    // With the line busy until 10000 us, 3 bytes at 9600 baud wanted at 8000 are due at 13125.
    due = std::max(due, outputFree_) + LineTime(baud, bytes.size());
    outputFree_ = due;
  }
  writes_.push_back(Write{due, std::move(bytes), baud});
}

// Works in two steps: due writes pass the rate check under mutex_, then go to the terminal under
// lineMutex_ alone. Returns false while bytes are left over.
bool Simulator::FlushDue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The host waits for what is due before it changes its rate again.
    const std::uint32_t lineBaud = writes_.empty() ? 0 : pty_->LineBaud();
    const SimTime now = clock_.Now();
    while (!writes_.empty() && writes_.front().due <= now) {
      Write write = std::move(writes_.front());
      writes_.pop_front();
      // A line rate of 0 counts as no mismatch.
      if (lineBaud != 0 && write.baud != lineBaud) {
        if (profile_.wrongRate == WrongRate::kIgnore) continue;  // the host cannot read it
        for (char& c : write.bytes) c = Garbled(c);
      }
      if (!write.bytes.empty()) {
        std::lock_guard<std::mutex> line(lineMutex_);
        unwritten_.push_back(std::move(write.bytes));
      }
    }
  }
  std::lock_guard<std::mutex> line(lineMutex_);
  while (!unwritten_.empty()) {
    std::string& bytes = unwritten_.front();
    const int master = pty_->master();
    const long n = transcript_.RecordTransfer(TranscriptEntry::Direction::kFromDevice, bytes, [&] {
      return static_cast<long>(::write(master, bytes.data(), bytes.size()));
    });
    if (n <= 0) return false;  // the line is full: wait for it
    if (static_cast<std::size_t>(n) < bytes.size()) {
      // The rest stays at the front, so order is kept, and Run() polls for room to write it.
      bytes.erase(0, static_cast<std::size_t>(n));
      return false;
    }
    unwritten_.pop_front();
  }
  return true;
}

// The earliest of the device's own deadline, the first queued write and the next arrival; nullopt
// when there is none of them.
std::optional<SimTime> Simulator::NextDeadline() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<SimTime> next = device_.NextDeadline();
  if (!writes_.empty() && (!next || writes_.front().due < *next)) next = writes_.front().due;
  if (const std::optional<SimTime> arrival = NextArrival(); arrival && (!next || *arrival < *next)) next = arrival;
  return next;
}

// Also succeeds at once for text handled before the call, so ClearTranscript() is needed first to
// wait for a repeat.
bool Simulator::WaitHandled(std::string_view text, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(handledMutex_);
  return handledChanged_.wait_for(lock, timeout, [&] { return handled_.find(text) != std::string::npos; });
}

void Simulator::ClearTranscript() {
  transcript_.Clear();
  std::lock_guard<std::mutex> lock(handledMutex_);
  handled_.clear();
}

void Simulator::Inject(Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(std::move(fault));
}

// Bytes held back for merging or for a later command are dropped and will not be sent; writes
// already queued still go out, and the random fault rate stays.
void Simulator::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
  held_.clear();
  heldReplies_.clear();
}

void Simulator::SetFaultRate(double rate) {
  std::lock_guard<std::mutex> lock(mutex_);
  faultRate_ = std::clamp(rate, 0.0, 1.0);
}

RandomFaultCount Simulator::RandomFaults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return randomFaults_;
}

std::size_t Simulator::PendingFaults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_.size();
}

std::size_t Simulator::HeldReplies() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return heldReplies_.size();
}

// Skips the faults but keeps its place behind queued writes and takes the line's time if that is
// on.
void Simulator::EmitRaw(std::string bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    QueueWrite(clock_.Now(), std::move(bytes), device_.baud());
  }
  // The thread may be asleep without a limit, and has to look at the queue again.
  Wake();
}

// Writes on the caller's thread, with no fault, line time or rate check. It refuses while earlier
// output is waiting, which it would otherwise overtake.
bool Simulator::EmitNow(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!writes_.empty() || !held_.empty()) return false;
  std::lock_guard<std::mutex> line(lineMutex_);
  if (!unwritten_.empty()) return false;
  const int master = pty_->master();
  while (!bytes.empty()) {
    const long n = transcript_.RecordTransfer(TranscriptEntry::Direction::kFromDevice, bytes, [&] {
      return static_cast<long>(::write(master, bytes.data(), bytes.size()));
    });
    if (n < 0 && errno == EINTR) continue;
    // Part of the bytes may have gone out by now, so false does not mean that nothing was sent.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool Simulator::WaitHostUnread(std::size_t bytes, std::chrono::milliseconds timeout) const {
  // Real time and not clock_, so the wait also ends when a test never moves its manual clock.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int queued = 0;
    // Asks the slave side how many bytes lie there unread by the host. The look comes before the
    // time check, so a timeout of 0 still looks once.
    if (::ioctl(pty_->slaveFd(), FIONREAD, &queued) == 0 && queued >= 0 &&
        static_cast<std::size_t>(queued) >= bytes) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool Simulator::SetValueAt(std::string code, int unit, std::string key, std::int64_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Refuses an unknown unit or key now, since the later change has no caller to report to.
  if (!device_.Value(unit, key)) return false;
  handChanges_.push_back(HandChange{std::move(code), unit, std::move(key), value});
  return true;
}

// Makes every change stored for this command, in the order given, and forgets it. It calls the
// device directly, because SetValue() would lock mutex_ a second time.
void Simulator::MakeHandChanges(std::string_view code) {
  for (auto it = handChanges_.begin(); it != handChanges_.end();) {
    if (it->code == code) {
      device_.SetValue(it->unit, it->key, it->value);
      it = handChanges_.erase(it);
    } else {
      ++it;
    }
  }
}

bool Simulator::SetValue(int unit, std::string_view key, std::int64_t value) {
  bool done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done = device_.SetValue(unit, key, value);
  }
  // The new value may bring a deadline nearer, so the thread must work out its sleep again; the
  // lock is released first so that it can.
  Wake();
  return done;
}

std::optional<std::int64_t> Simulator::Value(int unit, std::string_view key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return device_.Value(unit, key);
}

std::string Simulator::StateText() const {
  // One lock for the whole text, so it shows all units at the same moment.
  std::lock_guard<std::mutex> lock(mutex_);
  return device_.StateText();
}

// Locks mutex_, so code that already holds it must ask device_ instead.
std::uint32_t Simulator::deviceBaud() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return device_.baud();
}

void Simulator::SetLoaderMode(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  device_.SetLoaderMode(on);
}

bool Simulator::loaderMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return device_.loaderMode();
}

void Simulator::SetSilent(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  device_.SetSilent(on);
}

std::optional<ModuleFirmware> Simulator::Firmware(int unit) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const ModuleFirmware* module = device_.firmware().Find(unit);
  if (module == nullptr) return std::nullopt;
  // A copy, since the device's own entry may change once the lock is released.
  return *module;
}

}  // namespace qzsim
