#include "app_common/kyr_api/failed_open.h"

#include <cctype>
#include <map>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "platform/serial/serialport.h"

namespace qz {

namespace {

const std::map<std::int32_t, std::string>& EnglishTexts() {
  static const std::map<std::int32_t, std::string> kEnglish{
      {failedopenid::kCaption, "Connection to the stand"},
      {failedopenid::kConnectionAdvice,
       "Check that the stand is switched on and connected to the port the kit names, and that it is the stand the "
       "kit is made for (the configuration editor Calvestr chooses the kit's stand and its port)."},
      {failedopenid::kConfigurationAdvice,
       "Check the kit's configuration: the setup wizard and the configuration editor set it up."}};
  return kEnglish;
}

std::string TextOf(const qzui::StringTable& strings, std::int32_t id) {
  std::string text = strings.Text(id);
  return text.empty() ? EnglishTexts().at(id) : text;
}

}  // namespace

std::string FailedOpenCaption(const qzui::StringTable& strings) { return TextOf(strings, failedopenid::kCaption); }

std::string FailedOpenAdvice(std::int32_t errClass, const qzui::StringTable& strings) {
  return TextOf(strings, errClass == kClassPort ? failedopenid::kConnectionAdvice : failedopenid::kConfigurationAdvice);
}

std::string PortWithDevice(const std::string& port) {
  const std::string device = plat::serial::DevicePathOf(port);
  return device.empty() ? port : port + " (" + device + ")";
}

std::string WithPortDevice(const ErrorRecord& record, const std::string& shown) {
  if (record.errClass != kClassPort || record.number != kErrPortOpen) return shown;
  for (std::size_t at = shown.find("COM"); at != std::string::npos; at = shown.find("COM", at + 3)) {
    std::size_t end = at + 3;
    while (end < shown.size() && std::isdigit(static_cast<unsigned char>(shown[end])) != 0) ++end;
    if (end == at + 3) continue;
    const std::string port = shown.substr(at, end - at);
    const std::string device = plat::serial::DevicePathOf(port);
    if (device.empty()) return shown;
    // Why the system refuses it, said beside the written text.
    const std::string reason = plat::serial::OpenFailureReason(port);
    return shown.substr(0, at) + PortWithDevice(port) + shown.substr(end) +
           (reason.empty() ? std::string() : " " + device + ": " + reason + ".");
  }
  return shown;
}

qzui::MessageRequest FailedOpenBox(const ErrorRecord& record, const std::string& shown,
                                   const qzui::StringTable& strings) {
  qzui::MessageRequest box;
  box.caption = FailedOpenCaption(strings);
  box.text = WithPortDevice(record, shown) + "\n\n" + FailedOpenAdvice(record.errClass, strings);
  box.icon = qzui::MessageIcon::Error;
  return box;
}

}  // namespace qz
