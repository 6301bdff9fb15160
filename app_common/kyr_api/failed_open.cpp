/*
 * Builds the message box for a failed open of the stand out of its error record. FailedOpenBox
 * joins the shown text, a sentence on the serial line at fault and the advice. A port that did not
 * open is explained by WithPortDevice and HeldPortAdvice, while the other port-class records get
 * their sentence from LineFaultText, which stays empty for the former, so the port is not
 * explained twice. LinePortOf finds a port that a caller can hand in as linePort. The texts with
 * an id come from the program's string table first and from the English map otherwise.
 */
#include "app_common/kyr_api/failed_open.h"

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "logical_microscope/server_contract.h"
#include "platform/serial/serialport.h"
#include "platform/text.h"

namespace qz {

namespace {

const std::map<std::int32_t, std::string>& EnglishTexts() {
  static const std::map<std::int32_t, std::string> kEnglish{
      {failedopenid::kCaption, "Connection to the stand"},
      {failedopenid::kConnectionAdvice,
       "Check that the stand is switched on and connected to the port the kit names, and that it is the stand the "
       "kit is made for (the configuration editor Calvestr chooses the kit's stand and its port)."},
      {failedopenid::kConfigurationAdvice,
       "Check the kit's configuration: the setup wizard and the configuration editor set it up."},
      {failedopenid::kHeldPortAdvice, "Another program holds the port: %s. Close it, then try again."},
      {failedopenid::kHeldPortUnnamedAdvice, "Another program holds the port. Close it, then try again."},
      {failedopenid::kPortHeldHereAdvice,
       "This program holds the port already: two of the kit's components use it with servers of their own. "
       "Check the kit's configuration (the configuration editor Calvestr sets each component's port)."},
      {failedopenid::kLineReplyLost, "The stand's line %s: %s's reply was lost (no answer in time)."},
      {failedopenid::kLineReplyGarbled, "The stand's line %s: %s's reply came garbled (bytes changed on the line)."},
      {failedopenid::kLinePortError, "The stand's line %s: its port reports an error."},
      {failedopenid::kLineNoConnection, "The stand's line %s: no stand answers on it."},
      {failedopenid::kLineNamed, "The stand's line: %s."},
      {failedopenid::kGarbledAdvice,
       "A reply garbled on the way is a fault of the line: check the cable between the stand and the port and its "
       "plugs, keep it away from what may disturb it (motors, mains cables), then try again."}};
  return kEnglish;
}

// The names the kit's programs go by, by their program files.
std::string ProgramName(const std::string& file) {
  static const std::map<std::string, std::string> kNames{
      {"pelvoran", "Pelvoran"}, {"sundrell", "Sundrell"}, {"calvestr", "Calvestr"},
      {"sarvik", "Sarvik"},     {"jorvekt", "Jorvekt"},   {"fenwoldui", "fenwoldui"}};
  const auto known = kNames.find(file);
  return known != kNames.end() ? known->second : file;
}

// The "COMn" the text of a port that did not open names ("Cannot open port
// COM1."), "" for another record.
std::string RefusedPort(const ErrorRecord& record) {
  // Only this class and number carry the port in their text; any other record gives "", which
  // HeldPortAdvice takes as nothing to say.
  if (record.errClass != kClassPort || record.number != kErrPortOpen) return {};
  const std::string text(record.text, strnlen(record.text, sizeof record.text));
  const std::size_t at = text.find("port COM");
  if (at == std::string::npos) return {};
  // The match "port COM" is 8 characters long, so the digits start at at + 8 and the name at at +
  // 5. In "Cannot open port COM1." the match is at 12, the digits end at 21, and 4 characters from
  // 17 give "COM1". Without a digit the result is "".
  std::size_t end = at + 8;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) ++end;
  return end > at + 8 ? text.substr(at + 5, end - at - 5) : std::string();
}

// An empty text from the table counts as not translated. The map's at() throws for an id it lacks,
// so a new id in failedopenid needs an English entry too.
std::string TextOf(const qzui::StringTable& strings, std::int32_t id) {
  std::string text = strings.Text(id);
  return text.empty() ? EnglishTexts().at(id) : text;
}

// Each "%s" of the text by the next of the inserts.
std::string Inserted(std::string text, std::initializer_list<std::string> inserts) {
  std::size_t at = 0;
  for (const std::string& insert : inserts) {
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    text.replace(at, 2, insert);
    // The search goes on behind the inserted words, so a "%s" inside an insert is not filled by
    // the next one.
    at += insert.size();
  }
  return text;
}

bool IsGarbled(const ErrorRecord& record) {
  return record.errClass == kClassPort && (record.number == kErrBadData || record.number == kErrNoCarriageReturn);
}

// The component a module reports for, as a message names it.
std::string ComponentWords(std::int32_t module) {
  // These words are put in the middle of a sentence, hence the small letters and the article; an
  // unlisted module is spoken of as the stand.
  static const std::map<std::int32_t, std::string> kWords{
      {server::kTypeLamp, "the lamp"},           {server::kTypeFocus, "the focus drive"},
      {server::kTypeTurret, "the nosepiece"},    {server::kTypeLens, "the objective"},
      {server::kTypeStage, "the stage"},         {server::kTypeTube, "the tube"},
      {server::kTypeTubeoptic, "the tube optic"}, {server::kTypeFluomod, "the fluorescence module"},
      {server::kTypeTrdiamod, "the transmitted-light module"}, {server::kTypePhoto, "the photo unit"},
      {server::kTypeICTurret, "the IC turret"}};
  const auto found = kWords.find(module);
  return found != kWords.end() ? found->second : "the stand";
}

// The slots of a module whose port the kit names, in the order looked at.
std::vector<const char*> SlotsOf(std::int32_t module) {
  switch (module) {
    case server::kTypeLamp: return {"Lamp1", "Lamp2"};
    case server::kTypeFocus: return {"Focus"};
    case server::kTypeTurret: return {"Turret", "Turret2"};
    case server::kTypeLens: return {"Lens"};
    case server::kTypeStage: return {"Stage"};
    case server::kTypeTube: return {"Tube"};
    case server::kTypeTubeoptic: return {"Tubeoptic"};
    case server::kTypeFluomod: return {"Fluomod"};
    case server::kTypeTrdiamod: return {"Trdiamod"};
    case server::kTypePhoto: return {"Photo"};
    case server::kTypeICTurret: return {"ICTurret"};
    default: return {};
  }
}

// A port the kit names: "COMn".
std::string NamedPort(const char* text, std::size_t size) {
  const std::string port(text, strnlen(text, size));
  // Four characters are "COM" and at least one more. The prefix may be in either case, and the
  // port is returned as it was written.
  if (port.size() < 4 || !plat::EqualsNoCase(port.substr(0, 3), "COM")) return {};
  return port;
}

}  // namespace

// The first slot that names a COM port wins: for the lamp "Lamp1", then "Lamp2", then the stand's
// port. A module without slots skips the loop and goes straight to the stand.
std::string LinePortOf(KyrApi& kyr, std::int32_t module) {
  char port[64] = {};
  for (const char* slot : SlotsOf(module)) {
    // Emptied before each query, so that a call that writes nothing cannot leave the former slot's
    // text to be read as this one's.
    port[0] = '\0';
    kyr.GetKyrPort(slot, port, sizeof port);
    if (std::string named = NamedPort(port, sizeof port); !named.empty()) return named;
  }
  port[0] = '\0';
  kyr.GetKyrStandPort(port, sizeof port);
  return NamedPort(port, sizeof port);
}

std::string LineFaultText(const ErrorRecord& record, const std::string& port, const qzui::StringTable& strings) {
  // From here on the record is of the port class, so the tests below need only tell its numbers
  // apart. The last return takes the numbers that have no sentence of their own.
  if (record.errClass != kClassPort || record.number == kErrPortOpen || port.empty()) return {};
  const std::string line = PortWithDevice(port);
  const std::string component = ComponentWords(record.module);
  if (record.number == kErrTimeout) return Inserted(TextOf(strings, failedopenid::kLineReplyLost), {line, component});
  if (IsGarbled(record)) return Inserted(TextOf(strings, failedopenid::kLineReplyGarbled), {line, component});
  if (record.number == kErrPortError) return Inserted(TextOf(strings, failedopenid::kLinePortError), {line});
  if (record.number == kErrNotConnected || record.number == kErrNoConnection)
    return Inserted(TextOf(strings, failedopenid::kLineNoConnection), {line});
  return Inserted(TextOf(strings, failedopenid::kLineNamed), {line});
}

std::string FailedOpenCaption(const qzui::StringTable& strings) { return TextOf(strings, failedopenid::kCaption); }

// Every class but the port class, unknown ones included, leads to the configuration advice.
std::string FailedOpenAdvice(std::int32_t errClass, const qzui::StringTable& strings) {
  return TextOf(strings, errClass == kClassPort ? failedopenid::kConnectionAdvice : failedopenid::kConfigurationAdvice);
}

// An empty device path means there is nothing to add, and the port stands alone.
std::string PortWithDevice(const std::string& port) {
  const std::string device = plat::EscapedText(plat::serial::DevicePathOf(port));
  return device.empty() ? port : port + " (" + device + ")";
}

std::string WithPortDevice(const ErrorRecord& record, const std::string& shown) {
  if (record.errClass != kClassPort || record.number != kErrPortOpen) return shown;
  // Looks for the first "COM" followed by a digit; one without digits, as in a word in capitals,
  // is passed over. Only that first port is expanded, since the loop returns there.
  for (std::size_t at = shown.find("COM"); at != std::string::npos; at = shown.find("COM", at + 3)) {
    std::size_t end = at + 3;
    while (end < shown.size() && std::isdigit(static_cast<unsigned char>(shown[end])) != 0) ++end;
    if (end == at + 3) continue;
    const std::string port = shown.substr(at, end - at);
    const std::string device = plat::EscapedText(plat::serial::DevicePathOf(port));
    if (device.empty()) return shown;
    // Why the system refuses it, said beside the written text.
    const std::string reason = plat::EscapedText(plat::serial::OpenFailureReason(port));
    // The device goes right behind the port and the reason behind the whole text, so "Cannot open
    // port COM1." becomes "Cannot open port COM1 (/dev/ttyS0). /dev/ttyS0: No such file or
    // directory." Without a reason the added sentence is left out.
    return shown.substr(0, at) + PortWithDevice(port) + shown.substr(end) +
           (reason.empty() ? std::string() : " " + device + ": " + reason + ".");
  }
  return shown;
}

std::string FailedOpenAdvice(const ErrorRecord& record, const qzui::StringTable& strings) {
  if (IsGarbled(record)) return TextOf(strings, failedopenid::kGarbledAdvice);
  // Asked before the advice by class, because a held port is of the port class too and would
  // otherwise be answered with checking the stand's power and connection.
  const std::string held = HeldPortAdvice(record, strings);
  return held.empty() ? FailedOpenAdvice(record.errClass, strings) : held;
}

std::string HeldPortAdvice(const ErrorRecord& record, const qzui::StringTable& strings) {
  const std::string port = RefusedPort(record);
  // The port is looked up only after the record named one; a port that is not held leaves the
  // advice to the caller.
  if (port.empty() || !plat::serial::IsHeld(port)) return {};
  const std::optional<plat::serial::PortHolder> holder = plat::serial::HolderOf(port);
  // A holder in this very process is told apart first, as asking the user to close another program
  // would mislead. A port held without a known holder gets the text without a name.
  if (holder && holder->self) return TextOf(strings, failedopenid::kPortHeldHereAdvice);
  if (!holder) return TextOf(strings, failedopenid::kHeldPortUnnamedAdvice);
  // The name the system gives the program is the holder's own text.
  std::string holding = holder->program.empty() ? std::string() : plat::EscapedText(ProgramName(holder->program)) + " ";
  // The process number is given even when the program's name is empty: "Pelvoran (process 4242)"
  // or just "(process 4242)".
  holding += "(process " + std::to_string(holder->pid) + ")";
  std::string text = TextOf(strings, failedopenid::kHeldPortAdvice);
  if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, holding);
  return text;
}

qzui::MessageRequest FailedOpenBox(const ErrorRecord& record, const std::string& shown,
                                   const qzui::StringTable& strings, const std::string& linePort) {
  qzui::MessageRequest box;
  box.caption = FailedOpenCaption(strings);
  // Empty without a linePort, which is the default, and the box then goes from the shown text
  // straight to the blank line and the advice.
  const std::string line = LineFaultText(record, linePort, strings);
  box.text = WithPortDevice(record, shown) + (line.empty() ? std::string() : "\n" + line) + "\n\n" +
             FailedOpenAdvice(record, strings);
  box.icon = qzui::MessageIcon::Error;
  return box;
}

}  // namespace qz
