// The stand link's port backend over the serial port library's function
// table. In multi-instance mode it holds the per-user named mutex "QZCOM"
// around each exchange, waiting at most kExchangeLockTimeouts port
// time-outs for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZOV/serial_client/qzcom_library.h"
#include "ZOV/stand_link/port_backend.h"
#include "platform/namedmutex.h"

namespace qzclient {

// The exchange lock is waited for at most this many port time-outs (a port
// time-out of 0 or less counts as the default 1000 ms).
inline constexpr std::uint32_t kExchangeLockTimeouts = 10;
inline constexpr std::int32_t kDefaultPortTimeoutMs = 1000;
inline constexpr char kExchangeMutexName[] = "QZCOM";

// Reads take at most this many bytes; probe replies get a buffer this big.
inline constexpr std::int32_t kAnswerBytes = 260;

class QzComPortBackend : public qzlink::PortBackend {
 public:
  // Calls the library through table from now on; with an exchange mutex
  // (multi-instance mode) every exchange holds it.
  void Attach(const QzComFunctionTable* table, std::unique_ptr<plat::NamedMutex> exchangeMutex);
  void DropExchangeMutex() { exchangeMutex_.reset(); }
  bool multiInstance() const { return exchangeMutex_ != nullptr; }
  std::int32_t portId() const { return portId_; }

  bool Open(const std::string& serverPath, const std::string& dataFile, const std::string& portName,
            const std::string& deviceTag, const qzlink::Caller& caller) override;
  // Ends this user's use of the port and drops the exchange mutex.
  void Close() override;
  bool IsOpen() const override { return open_; }
  std::int32_t UsageCount() const override;
  std::int32_t InitialBaud() const override;
  std::int32_t OperationalBaud() const override;
  std::int32_t Handshake() const override;
  bool SetupLine(std::int32_t baud) override;
  void WaitForDsr() override;
  std::int32_t Probe(std::string* reply, const qzlink::Caller& caller) override;
  bool Write(std::string_view bytes, const qzlink::Caller& caller) override;
  bool ReadAnswer(std::string* answer, const qzlink::Caller& caller) override;
  bool ReadByte(char* byte, const qzlink::Caller& caller) override;
  // The library's flush: it reads out and logs what it drops, and cannot
  // hand lines back, so nothing is kept (no caller over the serial library
  // collects answers of commands sent without waiting).
  void DiscardReceived(const LineClaim& claimed) override;
  std::int32_t SetAckMode(std::int32_t mode) override;
  std::int32_t AckMode() const override;
  std::int32_t SetTimeout(std::int32_t milliseconds) override;
  std::int32_t Timeout() const override;
  bool TrafficLogOn() const override;
  void LogText(std::string_view text) override;
  // Waits for the named mutex (multi-instance mode); error 1/503 with the
  // device tag when it stays taken.
  bool LockExchange(const qzlink::Caller& caller) override;
  void UnlockExchange() override;

 private:
  std::uint32_t LockWaitMs() const;

  const QzComFunctionTable* qz_ = nullptr;
  std::unique_ptr<plat::NamedMutex> exchangeMutex_;
  int lockDepth_ = 0;  // nested exchanges under the link's mutex
  std::int32_t portId_ = -1;
  bool open_ = false;
  std::string tag_;
};

}  // namespace qzclient
