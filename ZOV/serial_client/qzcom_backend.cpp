/*
 * Adapts the stand link's port interface to the function table of a loaded serial library. Attach
 * supplies the table and, for several instances, the named mutex; Open then obtains the port id
 * that the other calls pass on. Queries and settings check open_ and give a fixed value on a
 * closed port, whereas Probe, Write, ReadAnswer and ReadByte go straight to the table and need a
 * successful Open first. LockExchange and UnlockExchange share a depth count, so nested exchanges
 * take the mutex once.
 */
#include "ZOV/serial_client/qzcom_backend.h"

#include <algorithm>
#include <cstring>

#include "UTILS/QZ_UTILS/error_catalogue.h"

namespace qzclient {

// The table is borrowed and must stay valid as long as the backend uses it; the mutex is owned.
// The depth restarts at 0 because the new mutex is not yet held here.
void QzComPortBackend::Attach(const QzComFunctionTable* table, std::unique_ptr<plat::NamedMutex> exchangeMutex) {
  qz_ = table;
  exchangeMutex_ = std::move(exchangeMutex);
  lockDepth_ = 0;
}

bool QzComPortBackend::Open(const std::string& serverPath, const std::string& dataFile, const std::string& portName,
                            const std::string& deviceTag, const qzlink::Caller& caller) {
  if (qz_ == nullptr) {
    caller.Fail(qz::kClassConfig, qz::kErrLogical);
    return false;
  }
  tag_ = deviceTag;
  portId_ = qz_->initPort(serverPath.c_str(), dataFile.c_str(), portName.c_str(), deviceTag.c_str(), caller.module(),
                          caller.flag(), caller.record());
  // Only -1 means failure, so a port id of 0 is an open port.
  open_ = portId_ != -1;
  return open_;
}

// A repeated call reaches no library function because open_ is already false. lockDepth_ is left
// alone: without a mutex UnlockExchange ignores it, and Attach zeroes it.
void QzComPortBackend::Close() {
  if (open_) qz_->closeConnection(portId_);
  open_ = false;
  portId_ = -1;
  DropExchangeMutex();
}

std::int32_t QzComPortBackend::UsageCount() const { return open_ ? qz_->getPortUsageCount(portId_) : -1; }
std::int32_t QzComPortBackend::InitialBaud() const { return open_ ? qz_->getInitialBaudrate(portId_) : 0; }
std::int32_t QzComPortBackend::OperationalBaud() const { return open_ ? qz_->getOperationalBaudrate(portId_) : 0; }
std::int32_t QzComPortBackend::Handshake() const { return open_ ? qz_->getHandshake(portId_) : 0; }
bool QzComPortBackend::SetupLine(std::int32_t baud) { return open_ && qz_->setupConnection(portId_, baud) == 1; }

void QzComPortBackend::WaitForDsr() {
  if (open_) qz_->isDsrOn(portId_);
}

std::int32_t QzComPortBackend::Probe(std::string* reply, const qzlink::Caller& caller) {
  char buffer[kAnswerBytes + 1] = {};
  const std::int32_t result =
      qz_->tryConnection(portId_, buffer, kAnswerBytes, caller.module(), caller.flag(), caller.record());
  // The library leaves a zero behind what it read; never more than it has.
  reply->assign(buffer, ::strnlen(buffer, kAnswerBytes));
  return result;
}

bool QzComPortBackend::Write(std::string_view bytes, const qzlink::Caller& caller) {
  return qz_->writePort(portId_, bytes.data(), static_cast<std::int32_t>(bytes.size()), caller.module(),
                        caller.flag(), caller.record()) == 1;
}

bool QzComPortBackend::ReadAnswer(std::string* answer, const qzlink::Caller& caller) {
  char buffer[kAnswerBytes + 1] = {};
  const std::int32_t count =
      qz_->readPort(portId_, buffer, kAnswerBytes + 1, '\r', caller.module(), caller.flag(), caller.record());
  if (count < 0) return false;
  // A negative count leaves the caller's answer untouched, and 0 gives an empty answer with
  // success. The library is offered 261 bytes here, so a count of 261 is cut to 260.
  answer->assign(buffer, static_cast<std::size_t>(std::min(count, kAnswerBytes)));
  return true;
}

bool QzComPortBackend::ReadByte(char* byte, const qzlink::Caller& caller) {
  return qz_->readPortOneByte(portId_, byte, caller.module(), caller.flag(), caller.record()) == 1;
}

void QzComPortBackend::DiscardReceived(const LineClaim& /*claimed*/) {
  if (open_) qz_->flushReceiveQueue(portId_);
}

std::int32_t QzComPortBackend::SetAckMode(std::int32_t mode) { return open_ ? qz_->setAck(portId_, mode) : -1; }
std::int32_t QzComPortBackend::AckMode() const { return open_ ? qz_->getAck(portId_) : -1; }

std::int32_t QzComPortBackend::SetTimeout(std::int32_t milliseconds) {
  return open_ ? qz_->setTimeout(portId_, milliseconds) : -1;
}

std::int32_t QzComPortBackend::Timeout() const { return open_ ? qz_->getTimeout(portId_) : -1; }
bool QzComPortBackend::TrafficLogOn() const { return open_ && qz_->isProtocolOn(portId_) != 0; }

void QzComPortBackend::LogText(std::string_view text) {
  if (open_) qz_->writeMsg(portId_, std::string(text).c_str(), 0);
}

std::uint32_t QzComPortBackend::LockWaitMs() const {
  // A closed port reports -1 and so gets the default: 1000 ms times 10 is a wait of 10000 ms.
  std::int32_t timeout = Timeout();
  if (timeout <= 0) timeout = kDefaultPortTimeoutMs;
  // Multiplied in 64 bits, since 2147483647 times 10 does not fit in 32. The cap then keeps the
  // wait below the mutex's infinite value.
  const std::uint64_t wait = static_cast<std::uint64_t>(timeout) * kExchangeLockTimeouts;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(wait, plat::NamedMutex::kInfinite - 1));
}

bool QzComPortBackend::LockExchange(const qzlink::Caller& caller) {
  if (exchangeMutex_ == nullptr) return true;
  // The depth is tested first, so a nested exchange neither waits nor locks again. A failed wait
  // leaves the depth unchanged and no unlock is owed.
  if (lockDepth_ > 0 || exchangeMutex_->Lock(LockWaitMs())) {
    ++lockDepth_;
    return true;
  }
  caller.Fail(qz::kClassPort, qz::kErrTimeout, tag_.c_str());
  return false;
}

void QzComPortBackend::UnlockExchange() {
  if (exchangeMutex_ == nullptr || lockDepth_ == 0) return;
  if (--lockDepth_ == 0) exchangeMutex_->Unlock();
}

}  // namespace qzclient
