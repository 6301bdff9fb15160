// Qzwu's link and its open and close.
#include "ZOV/devices/Qzwu/qzwu.h"
#include "ZOV/older_server_scaffold/older_stand.h"

namespace {

constexpr char kDeviceTag[] = "QZWU";

// The function-local static is built on first use and kept from then on, so the open, the close
// and the photo unit all work on one client.
qzclient::SerialClient& Client() {
  static qzclient::SerialClient client;
  return client;
}

}  // namespace

// Bound to the link of the same client that QzwuOpen opens, so a command goes out on that port.
qzphoto::PhotoUnit& qzphoto::ServerPhotoUnit() {
  static PhotoUnit unit(Client().link());
  return unit;
}

std::int32_t QzwuOpen(const char* component, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzolder::OpenComponentLink(Client(), component, kDeviceTag, qzlink::Caller(typeId, err, rec));
}

std::int32_t QzwuClose(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  Client().Close(qzlink::Caller(typeId, err, rec));
  return Client().link().PortUsers();
}
