// Qzvud's link and its open and close.
#include "ZOV/devices/Qzvud/qzvud.h"
#include "ZOV/older_server_scaffold/older_stand.h"

namespace {

constexpr char kDeviceTag[] = "QZVUD";

qzclient::SerialClient& Client() {
  static qzclient::SerialClient client;
  return client;
}

}  // namespace

// Built over Client()'s link, so the client is constructed first and, as statics go in reverse
// order, destroyed last.
qzstage::StageController& qzstage::ServerStageController() {
  static StageController controller(Client().link());
  return controller;
}

std::int32_t OpenQzvudStage(const char* component, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // Kept until the return, so the open, the first-open test and Attach all run under one hold.
  auto hold = Client().link().Hold();
  if (qzolder::OpenComponentLink(Client(), component, kDeviceTag, caller) == 0) return 0;
  if (qzolder::FirstOpenOnPrivatePort(Client().link()) && qzstage::ServerStageController().Attach(caller) == 0) {
    Client().Close(caller);  // the component is not open: neither is its use of the link
    return 0;
  }
  return 1;
}

std::int32_t CloseQzvudStage(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  auto hold = Client().link().Hold();
  Client().Close(qzlink::Caller(typeId, err, rec));
  // Asked after Close: while another component still uses the port the link stays open and the
  // controller's remembered state must survive.
  if (!Client().link().IsOpen()) qzstage::ServerStageController().Forget();
  return Client().link().PortUsers();
}
