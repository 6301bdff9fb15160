// The serial-client module's side of a reply: its port backend reading the
// serial library's probe answers, answers and step bytes, and the stand
// link over it opening (identity check) and reading replies, as the older
// stand servers and the serial unit servers use it. The serial library is
// a table of functions that hand out the input.
//
// Input: "tag" (a device tag) then the received bytes: the probe answer,
// then answers, separated by '|'. A read takes the next bytes up to and
// including a CR, at most the size asked for; an answer starting with '!'
// is a read that fails. The step handshake reads single bytes of the
// answers.
//
// The backend passes on what the library read (probe answers up to their
// first zero), never more than its answer size; the link gives a known
// result for every exchange and its reply data (empty for an answer without
// any line) follows the command's code in what was received.

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/serial_client/qzcom_backend.h"
#include "ZOV/stand_link/stand_link.h"
#include "fuzz/fuzz_support.h"

namespace {

// ---- the serial library: one port, answers from the input

struct Library {
  std::string probe;
  std::deque<std::string> answers;  // what is left of each answer
  std::string delivered;            // the bytes handed to the backend, in order
  std::string lastRead;             // the bytes of the last read
};
Library* g_library = nullptr;

void Fail(std::uint32_t* flag, std::int32_t module, ErrorRecord* record) {
  SetError(flag, module, qz::kClassPort, qz::kErrTimeout, "FUZZ", nullptr, nullptr, record);
}

std::int32_t InitPort(const char*, const char*, const char*, const char*, std::int32_t, std::uint32_t*,
                      ErrorRecord*) {
  return 1;
}
std::int32_t SetupConnection(std::int32_t, std::int32_t) { return 1; }
std::int32_t CloseConnection(std::int32_t) { return 1; }
std::int32_t UsageCount(std::int32_t) { return 1; }
std::int32_t Baudrate(std::int32_t) { return 9600; }
std::int32_t Handshake(std::int32_t) { return 0; }
std::int32_t g_ack = 1;
std::int32_t SetAck(std::int32_t, std::int32_t mode) { return mode >= 0 && mode <= 2 ? g_ack = mode : -1; }
std::int32_t GetAck(std::int32_t) { return g_ack; }
std::int32_t SetDtr(std::int32_t) { return 1; }
std::int32_t IsDsrOn(std::int32_t) { return 1; }
std::int32_t SetTimeout(std::int32_t, std::int32_t ms) { return ms; }
std::int32_t GetTimeout(std::int32_t) { return 1000; }
std::int32_t IsProtocolOn(std::int32_t) { return 1; }
std::int32_t WriteMsg(std::int32_t, const char* text, std::int32_t) {
  FUZZ_CHECK(text != nullptr);
  return 1;
}
void FlushReceiveQueue(std::int32_t) {}

std::int32_t TryConnection(std::int32_t, char* reply, std::int32_t size, std::int32_t module, std::uint32_t* flag,
                           ErrorRecord* record) {
  FUZZ_CHECK(reply != nullptr && size > 0);
  if (!g_library->probe.empty() && g_library->probe.front() == '!') {
    Fail(flag, module, record);
    return qz::kErrTimeout;
  }
  // Like the library: what was read, a zero behind it when there is room.
  const std::size_t n = std::min(g_library->probe.size(), static_cast<std::size_t>(size));
  std::memcpy(reply, g_library->probe.data(), n);
  if (n < static_cast<std::size_t>(size)) reply[n] = '\0';
  g_library->lastRead.assign(g_library->probe, 0, n);
  return 0;
}

std::int32_t WritePort(std::int32_t, const char* bytes, std::int32_t count, std::int32_t, std::uint32_t*,
                       ErrorRecord*) {
  FUZZ_CHECK(bytes != nullptr && count >= 0);
  return 1;
}

std::int32_t ReadPort(std::int32_t, char* buffer, std::int32_t size, char terminator, std::int32_t module,
                      std::uint32_t* flag, ErrorRecord* record) {
  FUZZ_CHECK(buffer != nullptr && size > 0);
  if (g_library->answers.empty() || (!g_library->answers.front().empty() && g_library->answers.front()[0] == '!')) {
    if (!g_library->answers.empty()) g_library->answers.pop_front();
    Fail(flag, module, record);
    return -1;
  }
  std::string& answer = g_library->answers.front();
  std::size_t n = std::min(answer.size(), static_cast<std::size_t>(size));
  const std::size_t end = answer.find(terminator);
  if (end != std::string::npos) n = std::min(n, end + 1);
  std::memcpy(buffer, answer.data(), n);
  g_library->lastRead.assign(answer, 0, n);
  g_library->delivered.append(answer, 0, std::min<std::size_t>(n, qzclient::kAnswerBytes));
  answer.erase(0, n);
  if (answer.empty()) g_library->answers.pop_front();
  return static_cast<std::int32_t>(n);
}

std::int32_t ReadPortOneByte(std::int32_t, char* byte, std::int32_t module, std::uint32_t* flag,
                             ErrorRecord* record) {
  if (g_library->answers.empty() || g_library->answers.front().empty()) {
    if (!g_library->answers.empty()) g_library->answers.pop_front();
    Fail(flag, module, record);
    return 0;
  }
  std::string& answer = g_library->answers.front();
  *byte = answer[0];
  answer.erase(0, 1);
  if (answer.empty()) g_library->answers.pop_front();
  return 1;
}

qzclient::QzComFunctionTable MakeTable() {
  qzclient::QzComFunctionTable t;
  t.initPort = InitPort;
  t.setupConnection = SetupConnection;
  t.closeConnection = CloseConnection;
  t.getPortUsageCount = UsageCount;
  t.getInitialBaudrate = Baudrate;
  t.getHandshake = Handshake;
  t.getOperationalBaudrate = Baudrate;
  t.setAck = SetAck;
  t.getAck = GetAck;
  t.setDtr = SetDtr;
  t.tryConnection = TryConnection;
  t.writePort = WritePort;
  t.readPort = ReadPort;
  t.readPortOneByte = ReadPortOneByte;
  t.isProtocolOn = IsProtocolOn;
  t.writeMsg = WriteMsg;
  t.flushReceiveQueue = FlushReceiveQueue;
  t.setTimeout = SetTimeout;
  t.getTimeout = GetTimeout;
  t.isDsrOn = IsDsrOn;
  return t;
}

constexpr const char* kTags[] = {"KEM", "OSKA", "KEV", "QZHO", "WUK28", "QZVUD", "QZWU"};
// Codes of queries the servers send.
constexpr const char* kCodes[] = {"50025", "50012", "50013", "50027", "11023", "10018", "51063", "53052"};

// The reply data of a code follows the code and ends at a CR in what was
// received (cut lines are joined, so the delivered bytes hold it whole).
bool Received(const std::string& code, const std::string& data) {
  return g_library->delivered.find(code + data + "\r") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const qzfuzz::Fields params(qzfuzz::TakeLine(input));
  std::string tag = params.Text(0);
  if (qzlink::FindDeviceTag(tag) == nullptr) tag = kTags[tag.size() % std::size(kTags)];

  Library library;
  g_library = &library;
  g_ack = 1;
  for (std::size_t start = 0;;) {
    const std::size_t bar = input.find('|', start);
    const std::string_view part = input.substr(start, bar == std::string_view::npos ? input.npos : bar - start);
    if (start == 0)
      library.probe = part;
    else
      library.answers.emplace_back(part);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  const std::deque<std::string> all = library.answers;

  const qzclient::QzComFunctionTable table = MakeTable();
  qzclient::QzComPortBackend backend;
  backend.Attach(&table, nullptr);
  std::uint32_t flag = 0;
  ErrorRecord record{};
  const qzlink::Caller caller(8, &flag, &record);

  // The backend on its own: a probe answer is what was read up to its
  // first zero, within the answer size.
  FUZZ_CHECK(backend.Open("/kit/Server.so", "mic\\server.dat", "COM1", tag, caller));
  std::string probe;
  if (backend.Probe(&probe, caller) == 0) {
    const std::string& read = library.lastRead;
    FUZZ_CHECK(probe == read.substr(0, std::min(read.find('\0'), std::size_t{qzclient::kAnswerBytes})));
  }
  backend.Close();

  // The link over it: the identity check, then queries and a step
  // handshake until the answers run out.
  qzlink::StandLink link(backend);
  if (link.Open("/kit/Server.so", "mic\\server.dat", "COM1", tag, caller) == 1) {
    for (std::size_t round = 0; !library.answers.empty() && round < 64; ++round) {
      flag = 0;
      const std::string code = kCodes[round % std::size(kCodes)];
      std::string reply;
      if (round % 5 == 4) {
        char character = '2';
        const std::int32_t stepped = link.Step(&character, 3, caller);
        FUZZ_CHECK(stepped == 0 || stepped == 1);
        continue;
      }
      const std::int32_t result = link.Send(code, round % 2 == 0 ? nullptr : "1", &reply, caller);
      FUZZ_CHECK(result == 1 || result == -1);
      FUZZ_CHECK((result == -1) == (flag != 0));
      // An answer without any line gives empty data.
      if (result == 1 && !reply.empty()) FUZZ_CHECK(Received(code, reply));
    }
    link.Close(caller);
  }

  // Every answer read by the backend is what the library read, cut to the
  // answer size.
  library.answers = all;
  backend.Attach(&table, nullptr);
  FUZZ_CHECK(backend.Open("/kit/Server.so", "mic\\server.dat", "COM1", tag, caller));
  while (!library.answers.empty()) {
    std::string answer;
    const bool failing = !library.answers.front().empty() && library.answers.front()[0] == '!';
    const bool read = backend.ReadAnswer(&answer, caller);
    FUZZ_CHECK(read == !failing);
    if (read) {
      FUZZ_CHECK(answer.size() <= static_cast<std::size_t>(qzclient::kAnswerBytes));
      FUZZ_CHECK(answer == library.lastRead.substr(0, qzclient::kAnswerBytes));
    }
  }
  backend.Close();
  g_library = nullptr;
  return 0;
}
