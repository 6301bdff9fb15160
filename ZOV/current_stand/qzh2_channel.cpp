// The event channel's way to the port: the block that
// Qzh2EvtSetupPhysChannel fills, the message handler registration and the
// channel's commands, which go through the stand link like any exchange.
#include <string_view>

#include "ZOV/current_stand/qzh2.h"
#include "ZOV/current_stand/qzh2_server.h"

namespace qzh2 {

namespace {

// Whether the record is the stand link's open port.
bool IsLinkPort(ServerState& server, const void* port) {
  return port != nullptr && server.ports.Holds(port) && port == server.backend.record();
}

std::int32_t ChannelCommand(void* port, const char* commandLine) {
  if (port == nullptr || commandLine == nullptr) return -1;
  ServerState& server = Server();
  const auto hold = server.link.Hold();
  if (!IsLinkPort(server, port)) return -1;
  std::string_view line(commandLine);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::uint32_t flag = 0;
  ErrorRecord record{};
  std::string reply;
  const qzlink::Caller own(qz::server::kTypeStand, &flag, &record);
  return server.link.Send(line, nullptr, &reply, own) >= 0 ? 1 : 0;
}

std::int32_t ChannelSetHandler(void* port, void* user, MessageCallback callback) {
  ServerState& server = Server();
  const auto hold = server.link.Hold();
  if (!server.ports.Holds(port)) return -1;
  return PortLayer::SetMessageHandler(static_cast<Qzh2PortRecord*>(port), user, callback);
}

}  // namespace

}  // namespace qzh2

std::int32_t Qzh2EvtSetupPhysChannel(KyrEvtServerOps* block) {
  if (block == nullptr || block->marker != kKyrEvtServerMarker) return -1;
  qzh2::ServerState& server = qzh2::Server();
  const auto hold = server.link.Hold();
  block->port = server.ports.current();
  block->channelCommand = reinterpret_cast<void*>(static_cast<Qzh2ChannelCommandFn>(&qzh2::ChannelCommand));
  block->channelSetHandler = reinterpret_cast<void*>(static_cast<Qzh2ChannelSetHandlerFn>(&qzh2::ChannelSetHandler));
  return 1;
}
