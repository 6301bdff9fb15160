/*
 * Runs the serial ports of the current stand, each with a reader thread that turns incoming bytes
 * into queued answers and delivered messages. The stand link calls Qzh2PortBackend, which finds
 * its port by id and passes the call to PortLayer or to the serial library. Received bytes go from
 * RunReader through ReadChunks to ReceiveChunk, and ReadAnswer takes the answers out at the other
 * end. A reader starts paused and touches the port only after EnableReader, which SetupLine and
 * Probe call around their work. readerMutex covers the pause and stop flags, receiveMutex the
 * splitter and the message queue, and a write to wakeFd makes the reader look at them again.
 */
#include "ZOV/current_stand/qzh2_port.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "platform/text.h"

namespace qzh2 {

namespace {

constexpr std::size_t kChunkSize = 512;
constexpr int kHangUpRetryMs = 200;  // a port whose far end hung up is tried again this often
constexpr std::int32_t kProbeReplySize = 261;

// Adds one to the event counter, which stays readable until it is drained. A wake-up sent while
// the reader is busy is therefore not lost: its next poll returns at once.
void Wake(Qzh2PortRecord& port) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(port.wakeFd, &one, sizeof one);
}

// One read takes the whole count and sets it to zero, so three wake-ups sent in a row cost the
// reader one pass.
void DrainWakeUps(Qzh2PortRecord& port) {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = ::read(port.wakeFd, &count, sizeof count);
}

// The mutex is recursive so that a callback can register another handler from within its own call.
// The bytes belong to the caller's local string and are valid only during the call; without a
// callback the message is dropped.
void CallMessageHandler(Qzh2PortRecord& port, const std::string& message) {
  std::lock_guard<std::recursive_mutex> lock(port.handlerMutex);
  if (port.messageCallback != nullptr) {
    port.messageCallback(port.messageUser, message.data(), static_cast<std::int32_t>(message.size()));
  }
}

// Under the receive lock: reads one chunk of what the port holds, logs it,
// splits it and queues its answer and its messages. The count read, 0 when
// nothing waits, -1 on a failed read.
long ReceiveChunk(Qzh2PortRecord& port) {
  char chunk[kChunkSize];
  const long n = port.com.port->ReadQueued(chunk, sizeof chunk);
  if (n <= 0) return n;
  const std::string_view bytes(chunk, static_cast<std::size_t>(n));
  qzcom::LogTransfer(port.com, "R: ", bytes, "\n", nullptr, nullptr);
  ReceiveSplitter::Split split = port.splitter.Feed(bytes);
  // An empty answer is not queued, or ReadAnswer would return it in place of the real one.
  if (!split.answer.empty()) port.answers.Put(std::move(split.answer));
  port.messagesReceived += split.messages.size();
  for (std::string& message : split.messages) port.messages.push_back(std::move(message));
  return n;
}

// The reader's part: hands the queued messages over, oldest first, outside
// the receive lock (a handler may call the server).
void DeliverMessages(Qzh2PortRecord& port) {
  // Takes one message per turn and releases the lock before the call, so messages queued while a
  // handler runs are delivered by the same loop, in order.
  for (;;) {
    std::string message;
    {
      std::lock_guard<std::mutex> lock(port.receiveMutex);
      if (port.messages.empty()) return;
      message = std::move(port.messages.front());
      port.messages.pop_front();
    }
    CallMessageHandler(port, message);
  }
}

// Reads what the port holds, chunk by chunk; false when its far end is gone.
bool ReadChunks(Qzh2PortRecord& port, short events) {
  for (;;) {
    long n;
    bool messages;
    {
      std::lock_guard<std::mutex> lock(port.receiveMutex);
      n = ReceiveChunk(port);
      messages = !port.messages.empty();
    }
    // Comes before the tests of n, so that messages already queued are handed over even when this
    // read failed or found nothing.
    if (messages) DeliverMessages(port);
    if (n < 0) return false;
    // Nothing to read is normal when DiscardAnswers took the bytes first; only together with a
    // hang-up or error event does it mean that the far end is gone.
    if (n == 0) return (events & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    // A chunk that is not full has emptied the port. 1100 bytes are read as 512, 512 and 76, and
    // the third read ends the loop.
    if (static_cast<std::size_t>(n) < kChunkSize) return true;
  }
}

// The reader thread: waits for input or a wake-up, never in a polling loop
// (a port whose far end hung up is looked at again every kHangUpRetryMs).
void RunReader(Qzh2PortRecord& port) {
  bool hungUp = false;
  for (;;) {
    bool enabled;
    {
      std::lock_guard<std::mutex> lock(port.readerMutex);
      if (port.stopRequested) break;
      enabled = port.readingEnabled;
      // The two flags are equal only when the reader's state differs from the one asked for. It is
      // changed here, between two reads of the port, so a thread waiting in EnableReader knows
      // that the reading has stopped.
      if (port.readerPaused == enabled) {
        port.readerPaused = !enabled;
        port.readerChanged.notify_all();
      }
    }
    const bool watchPort = enabled && !hungUp;
    // poll skips a negative descriptor. A paused reader must not watch the port, and a port that
    // hung up would report it at once each time and keep the loop spinning.
    pollfd fds[2] = {{port.wakeFd, POLLIN, 0}, {watchPort ? port.com.port->fd() : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 2, enabled && hungUp ? kHangUpRetryMs : -1);
    if (ready < 0) continue;  // EINTR: look again
    if (fds[0].revents & POLLIN) {
      // Drained before the delivery: a message queued after the drain brings its own wake-up and
      // another pass. The loop then goes back to the flags before it reads the port.
      DrainWakeUps(port);
      DeliverMessages(port);
      continue;
    }
    // The retry time is over, so the next pass watches the port again; if it is still hung up,
    // ReadChunks says so and the wait starts anew.
    if (ready == 0) {
      hungUp = false;
      continue;
    }
    if (fds[1].revents != 0) hungUp = !ReadChunks(port, fds[1].revents);
  }
  std::lock_guard<std::mutex> lock(port.readerMutex);
  // Also releases a thread that is waiting in EnableReader for the pause, since no later pass
  // would tell it.
  port.readerPaused = true;
  port.readerChanged.notify_all();
}

void StopReader(Qzh2PortRecord& port) {
  {
    std::lock_guard<std::mutex> lock(port.readerMutex);
    port.stopRequested = true;
  }
  Wake(port);
  if (port.reader.joinable()) port.reader.join();
}

// The reader is stopped first, because it polls both the wake-up descriptor and the port until it
// has been joined. After that nothing else uses the record and it can be destroyed.
void ClosePort(Qzh2PortRecord& port) {
  StopReader(port);
  ::close(port.wakeFd);
  port.wakeFd = -1;
  port.answers.Clear();
  qzcom::ClosePortRecord(port.com);
}

}  // namespace

// Each reader has to be joined before its record goes: destroying a std::thread that is still
// joinable ends the program.
PortLayer::~PortLayer() {
  for (const auto& port : ports_) ClosePort(*port);
}

std::int32_t PortLayer::Open(const std::string& serverPath, const std::string& dataFile, const std::string& portName,
                             const std::string& deviceTag, const qzlink::Caller& caller) {
  const std::string keptName = portName.substr(0, qzcom::kPortNameKept);
  if (ports_.size() >= static_cast<std::size_t>(qzcom::kMaxPorts)) {
    caller.Fail(qz::kClassPort, qz::kErrPortOpen, keptName.c_str());
    return -1;
  }
  // Allocated on its own so that its address stays the same when ports_ grows or loses an entry;
  // the reader thread and current_ refer to it directly.
  auto port = std::make_unique<Qzh2PortRecord>();
  const std::int32_t id = qzcom::OpenPortRecord(port->com, serverPath.c_str(), dataFile.c_str(), portName.c_str(),
                                                deviceTag.c_str(), caller.module(), caller.flag(), caller.record());
  if (id == -1) return -1;
  // Non-blocking, so that draining an empty counter returns at once.
  port->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (port->wakeFd >= 0) {
    try {
      port->reader = std::thread(RunReader, std::ref(*port));
    } catch (const std::system_error&) {
      ::close(port->wakeFd);
      // Marks the start as failed, so that the test below handles a missing descriptor and a
      // thread that did not start in the same way.
      port->wakeFd = -1;
    }
  }
  if (port->wakeFd < 0) {
    qzcom::ClosePortRecord(port->com);
    caller.Fail(qz::kClassPort, qz::kErrPortOpen, keptName.c_str());
    return -1;
  }
  current_ = port.get();
  ports_.push_back(std::move(port));
  return id;
}

std::int32_t PortLayer::Close(std::int32_t portId) {
  const auto found = std::find_if(ports_.begin(), ports_.end(),
                                  [portId](const auto& port) { return port->com.id() == portId; });
  // Id 0 is what the backend keeps while it has no port, so it never names one here.
  if (portId == 0 || found == ports_.end()) return 0;
  ClosePort(**found);
  ports_.erase(found);
  current_ = nullptr;
  return 1;
}

// The pointer is valid until the port is closed, which destroys the record. Callers look it up by
// id for each operation and do not keep it.
Qzh2PortRecord* PortLayer::Find(std::int32_t portId) const {
  if (portId == 0) return nullptr;
  for (const auto& port : ports_) {
    if (port->com.id() == portId) return port.get();
  }
  return nullptr;
}

// Compares addresses without following the pointer, so a record that has been closed can be asked
// about too.
bool PortLayer::Holds(const void* record) const {
  return record != nullptr &&
         std::any_of(ports_.begin(), ports_.end(), [record](const auto& port) { return port.get() == record; });
}

// The wait gives up readerMutex, which the reader needs to see the new flag and report the pause.
// Once this returns after a pause, the caller has the port's input to itself until it enables the
// reader again.
void PortLayer::EnableReader(Qzh2PortRecord& port, bool on) {
  std::unique_lock<std::mutex> lock(port.readerMutex);
  port.readingEnabled = on;
  Wake(port);
  if (!on) port.readerChanged.wait(lock, [&port] { return port.readerPaused; });
}

std::int32_t PortLayer::SetupLine(std::int32_t portId, std::int32_t baud) {
  Qzh2PortRecord* port = Find(portId);
  if (port == nullptr) return 0;
  EnableReader(*port, false);
  qzcom::SetupPortLine(port->com, baud);
  // What arrived before the line was set must not be taken for an answer after it, neither whole
  // lines nor the start of one in the splitter. Messages already queued are kept.
  port->answers.Clear();
  {
    std::lock_guard<std::mutex> lock(port->receiveMutex);
    port->splitter.Reset();
  }
  EnableReader(*port, true);
  return 1;
}

std::int32_t PortLayer::Probe(std::int32_t portId, char* reply, std::int32_t size, const qzlink::Caller& caller) {
  Qzh2PortRecord* port = Find(portId);
  if (port == nullptr) return -1;
  // The probe's steps fit the reader around the library's own sequence: paused and emptied before
  // the CTS test, reading again once the probe is written, so that the reply comes through the
  // answer queue like any other.
  qzcom::ProbeSteps steps;
  steps.beforeCtsTest = [port] {
    EnableReader(*port, false);
    port->answers.Clear();
    std::lock_guard<std::mutex> lock(port->receiveMutex);
    port->splitter.Reset();
  };
  steps.afterWrite = [port] { EnableReader(*port, true); };
  steps.read = [this, port, &caller](char* buffer, std::int32_t bufferSize) {
    std::string answer;
    if (ReadAnswer(*port, &answer, caller) < 0) return -1;
    return plat::CopyText(buffer, bufferSize, answer);
  };
  const std::int32_t result =
      qzcom::ProbePort(port->com, reply, size, caller.module(), caller.flag(), caller.record(), steps);
  // Needed when the probe ends before its write step, which would leave the reader paused;
  // otherwise it changes nothing.
  EnableReader(*port, true);
  return result;
}

std::int32_t PortLayer::ReadAnswer(Qzh2PortRecord& port, std::string* answer, const qzlink::Caller& caller) {
  // A negative time-out counts as zero, so -1 takes an answer already waiting or fails at once.
  const std::chrono::milliseconds timeout(std::max<std::int32_t>(port.com.timeout, 0));
  if (!port.answers.Take(answer, timeout)) {
    qzcom::ReportTimeout(port.com, caller.module(), caller.flag(), caller.record());
    qzcom::LogTransfer(port.com, {}, {}, {}, caller.flag(), caller.record());
    return -1;
  }
  return static_cast<std::int32_t>(answer->size());
}

std::int32_t PortLayer::ReadOneByte(Qzh2PortRecord& port, char* byte, const qzlink::Caller& caller) {
  // Without the pause the reader could take the byte first and put it into the splitter.
  EnableReader(port, false);
  const std::int32_t result = qzcom::ReadPortByte(port.com, byte, caller.module(), caller.flag(), caller.record());
  EnableReader(port, true);
  return result;
}

void PortLayer::DiscardAnswers(Qzh2PortRecord& port, const qzlink::PortBackend::LineClaim& claimed) {
  std::string dropped;
  std::string kept;
  bool messages;
  {
    // Held to the end, so the reader cannot queue a new chunk between the emptying of the queue
    // and the return of the claimed lines.
    std::lock_guard<std::mutex> lock(port.receiveMutex);
    // What the system holds and the reader has not read yet, up to the
    // port's queue size; a device that never stops talking loses the rest.
    long taken = 0;
    for (;;) {
      const long n = ReceiveChunk(port);
      if (n <= 0 || static_cast<std::size_t>(n) < kChunkSize) break;
      // Only full chunks are counted, as a shorter one ends the loop. With an inQueueSize of 1024,
      // the second chunk of 512 reaches the limit.
      taken += n;
      if (taken >= port.com.inQueueSize) {
        port.com.port->Purge(true, false);
        break;
      }
    }
    messages = !port.messages.empty();
    std::string answer;
    while (port.answers.Take(&answer, std::chrono::milliseconds(0))) {
      std::string_view rest = answer;
      while (!rest.empty()) {
        const std::size_t end = rest.find('\r');
        // A line keeps its closing '\r'. From "12\r\r7" come "12\r", a bare "\r" that is skipped,
        // and "7", which has no end.
        const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
        const std::string_view line = rest.substr(0, length);
        rest.remove_prefix(length);
        if (line == "\r") continue;
        // The claim sees the line without its '\r', while the text kept or dropped still has it.
        // With an empty claim function every line is dropped.
        const bool claim = claimed && claimed(line.substr(0, line.size() - (line.back() == '\r' ? 1 : 0)));
        (claim ? kept : dropped).append(line);
      }
    }
    const std::string& unended = port.splitter.pending();
    if (!unended.empty() && unended.front() != '$') {
      // Copied before the reset, which may clear the text that unended refers to.
      dropped.append(unended);
      port.splitter.Reset();
    }
    // Claimed lines go back as one answer even if they came from several: "a\r" and "b\r" return
    // as "a\rb\r".
    if (!kept.empty()) port.answers.Put(std::move(kept));
    qzcom::LogDiscarded(port.com, dropped);
  }
  // The messages found here are left to the reader, since the callback runs on its thread.
  if (messages) Wake(port);
}

// Waits for a callback running on another thread, so once this returns the old handler and its
// user pointer are no longer in use there. A null callback turns the delivery off.
std::int32_t PortLayer::SetMessageHandler(Qzh2PortRecord* port, void* user, MessageCallback callback) {
  if (port == nullptr) return -1;
  std::lock_guard<std::recursive_mutex> lock(port->handlerMutex);
  port->messageUser = user;
  port->messageCallback = callback;
  return 1;
}

// ---- the stand link's backend

bool Qzh2PortBackend::Open(const std::string& serverPath, const std::string& dataFile, const std::string& portName,
                           const std::string& deviceTag, const qzlink::Caller& caller) {
  const std::int32_t id = ports_.Open(serverPath, dataFile, portName, deviceTag, caller);
  // The id is 0 whenever no port is open; record() then gives nullptr, and the methods below
  // return their value for no port.
  portId_ = id == -1 ? 0 : id;
  return id != -1;
}

void Qzh2PortBackend::Close() {
  ports_.Close(portId_);
  portId_ = 0;
}

std::int32_t Qzh2PortBackend::InitialBaud() const {
  const Qzh2PortRecord* port = record();
  return port != nullptr ? port->com.initialBaud : 0;
}

std::int32_t Qzh2PortBackend::OperationalBaud() const {
  const Qzh2PortRecord* port = record();
  return port != nullptr ? port->com.operationalBaud : 0;
}

std::int32_t Qzh2PortBackend::Handshake() const {
  const Qzh2PortRecord* port = record();
  return port != nullptr ? port->com.handshake : 0;
}

void Qzh2PortBackend::WaitForDsr() {
  if (const Qzh2PortRecord* port = record()) qzcom::WaitForDsr(port->com);
}

std::int32_t Qzh2PortBackend::Probe(std::string* reply, const qzlink::Caller& caller) {
  char buffer[kProbeReplySize] = {};
  // One less than the buffer, so its last byte stays zero and the text taken from it has an end.
  const std::int32_t result = ports_.Probe(portId_, buffer, kProbeReplySize - 1, caller);
  reply->assign(buffer);
  return result;
}

bool Qzh2PortBackend::Write(std::string_view bytes, const qzlink::Caller& caller) {
  Qzh2PortRecord* port = record();
  return port != nullptr && qzcom::WritePortBytes(port->com, bytes.data(), static_cast<std::int32_t>(bytes.size()),
                                                  caller.module(), caller.flag(), caller.record()) == 1;
}

bool Qzh2PortBackend::ReadAnswer(std::string* answer, const qzlink::Caller& caller) {
  Qzh2PortRecord* port = record();
  return port != nullptr && ports_.ReadAnswer(*port, answer, caller) >= 0;
}

bool Qzh2PortBackend::ReadByte(char* byte, const qzlink::Caller& caller) {
  Qzh2PortRecord* port = record();
  return port != nullptr && ports_.ReadOneByte(*port, byte, caller) == 1;
}

void Qzh2PortBackend::DiscardReceived(const LineClaim& claimed) {
  if (Qzh2PortRecord* port = record()) PortLayer::DiscardAnswers(*port, claimed);
}

std::int32_t Qzh2PortBackend::SetAckMode(std::int32_t mode) {
  Qzh2PortRecord* port = record();
  return port != nullptr ? qzcom::SetAckMode(port->com, mode) : -1;
}

std::int32_t Qzh2PortBackend::AckMode() const {
  const Qzh2PortRecord* port = record();
  return port != nullptr ? qzcom::AckMode(port->com) : -1;
}

std::int32_t Qzh2PortBackend::SetTimeout(std::int32_t milliseconds) {
  Qzh2PortRecord* port = record();
  if (port == nullptr) return -1;
  // Stored as given, a negative value too; ReadAnswer applies it from its next call on.
  port->com.timeout = milliseconds;
  return milliseconds;
}

std::int32_t Qzh2PortBackend::Timeout() const {
  const Qzh2PortRecord* port = record();
  return port != nullptr ? port->com.timeout : -1;
}

std::uint64_t Qzh2PortBackend::MessagesReceived() const {
  const Qzh2PortRecord* port = record();
  // Read without receiveMutex while the reader may be adding to it, which is why the count is
  // atomic.
  return port != nullptr ? port->messagesReceived.load() : 0;
}

bool Qzh2PortBackend::TrafficLogOn() const {
  const Qzh2PortRecord* port = record();
  return port != nullptr && port->com.trafficLogOn != 0;
}

void Qzh2PortBackend::LogText(std::string_view text) {
  if (const Qzh2PortRecord* port = record()) qzcom::WriteLog(port->com, text);
}

}  // namespace qzh2
