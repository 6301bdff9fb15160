// The current stand server's port layer: the serial library's port record
// (comport.h: settings, traffic log, line set-up, probe, writes) with one
// reader thread per open port. The reader waits on the port and on a
// wake-up descriptor (stop, pause, resume, messages to hand over), splits
// what it receives into whole lines (receive_split.h), hands "$" lines to
// the registered message callback and queues every other line, grouped per
// chunk, as one answer (answer_ring.h) for the stand link. Right before a
// command is written, the link's thread takes what the system still holds
// for the port the same way, so that none of it can pass for the answer;
// the "$" lines it finds go to the reader, which alone calls the callback.
//
// The port operations are called under the stand link's lock (through
// Qzh2PortBackend, which is the link's port backend); the message handler
// and the reader's state have locks of their own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZOV/comport/comport.h"
#include "ZOV/current_stand/answer_ring.h"
#include "ZOV/current_stand/message_callback.h"
#include "ZOV/current_stand/receive_split.h"
#include "ZOV/stand_link/port_backend.h"

namespace qzh2 {

struct Qzh2PortRecord {
  qzcom::QzComPortRecord com;  // the serial library's record
  AnswerRing answers;

  // The reader thread and what it is told.
  std::thread reader;
  int wakeFd = -1;
  std::mutex readerMutex;
  std::condition_variable readerChanged;
  bool readingEnabled = false;
  bool readerPaused = true;  // the reader reads the port only while this is false
  bool stopRequested = false;
  // Held from a chunk's read until its answer and messages are queued, and
  // around the splitter: whoever drops the answers waiting sees a chunk
  // whole, and what the system holds is read by one thread at a time.
  std::mutex receiveMutex;
  ReceiveSplitter splitter;
  // "$" lines received and not yet handed to the callback, oldest first
  // (under receiveMutex); only the reader takes them out.
  std::deque<std::string> messages;
  std::atomic<std::uint64_t> messagesReceived{0};  // every "$" line since the port opened

  // The message callback; held while it runs, so it is never replaced
  // during a call.
  std::recursive_mutex handlerMutex;
  void* messageUser = nullptr;
  MessageCallback messageCallback = nullptr;
};

// The ports of one loaded server, at most 10, and the port opened last.
class PortLayer {
 public:
  PortLayer() = default;
  ~PortLayer();  // closes the ports still open
  PortLayer(const PortLayer&) = delete;
  PortLayer& operator=(const PortLayer&) = delete;

  // Opens the port with its reader (paused until the first line set-up);
  // the port id, or -1 with error 1/501.
  std::int32_t Open(const std::string& serverPath, const std::string& dataFile, const std::string& portName,
                    const std::string& deviceTag, const qzlink::Caller& caller);
  // Stops the reader and closes the port; 1, or 0 for an unknown id.
  std::int32_t Close(std::int32_t portId);
  Qzh2PortRecord* Find(std::int32_t portId) const;
  // Whether the record is one of the open ports.
  bool Holds(const void* record) const;
  // The port opened last; none after any close.
  Qzh2PortRecord* current() const { return current_; }

  // Pauses the reader, sets the line, empties the answers, reads again; 1,
  // or 0 for an unknown id.
  std::int32_t SetupLine(std::int32_t portId, std::int32_t baud);
  // The probe with the reader paused until it is written; as
  // qzcom::ProbePort.
  std::int32_t Probe(std::int32_t portId, char* reply, std::int32_t size, const qzlink::Caller& caller);
  // The next answer within the record's time-out: its length, or -1 with
  // error 1/503.
  std::int32_t ReadAnswer(Qzh2PortRecord& port, std::string* answer, const qzlink::Caller& caller);
  // One byte with the reader paused: 1, or -1 with the error set.
  std::int32_t ReadOneByte(Qzh2PortRecord& port, char* byte, const qzlink::Caller& caller);
  // Takes in what the system holds for the port and has not been read, then
  // drops the answers waiting and the start of an answer line not ended
  // yet, each line logged as discarded, except the whole lines `claimed`
  // accepts, which stay queued in order. The start of a "$" line stays too;
  // whole "$" lines go to the reader to be handed over.
  static void DiscardAnswers(Qzh2PortRecord& port, const qzlink::PortBackend::LineClaim& claimed);

  // Lets the reader read (true) or pauses it (false: returns once the
  // reader no longer reads the port).
  static void EnableReader(Qzh2PortRecord& port, bool on);
  // Registers the message callback; 1, or -1 without a record.
  static std::int32_t SetMessageHandler(Qzh2PortRecord* port, void* user, MessageCallback callback);

 private:
  std::vector<std::unique_ptr<Qzh2PortRecord>> ports_;
  Qzh2PortRecord* current_ = nullptr;
};

// The port layer as the stand link's port backend: one port of the layer.
class Qzh2PortBackend : public qzlink::PortBackend {
 public:
  explicit Qzh2PortBackend(PortLayer& ports) : ports_(ports) {}

  // The record of the open port, or nullptr.
  Qzh2PortRecord* record() const { return ports_.Find(portId_); }

  bool Open(const std::string& serverPath, const std::string& dataFile, const std::string& portName,
            const std::string& deviceTag, const qzlink::Caller& caller) override;
  void Close() override;
  bool IsOpen() const override { return record() != nullptr; }
  std::int32_t UsageCount() const override { return IsOpen() ? 1 : -1; }
  std::int32_t InitialBaud() const override;
  std::int32_t OperationalBaud() const override;
  std::int32_t Handshake() const override;
  bool SetupLine(std::int32_t baud) override { return ports_.SetupLine(portId_, baud) == 1; }
  void WaitForDsr() override;
  std::int32_t Probe(std::string* reply, const qzlink::Caller& caller) override;
  bool Write(std::string_view bytes, const qzlink::Caller& caller) override;
  bool ReadAnswer(std::string* answer, const qzlink::Caller& caller) override;
  bool ReadByte(char* byte, const qzlink::Caller& caller) override;
  void DiscardReceived(const LineClaim& claimed) override;
  std::int32_t SetAckMode(std::int32_t mode) override;
  std::int32_t AckMode() const override;
  std::int32_t SetTimeout(std::int32_t milliseconds) override;
  std::int32_t Timeout() const override;
  std::uint64_t MessagesReceived() const override;
  bool TrafficLogOn() const override;
  void LogText(std::string_view text) override;

 private:
  PortLayer& ports_;
  std::int32_t portId_ = 0;
};

}  // namespace qzh2
