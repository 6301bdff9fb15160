// Boq's open and close: the component's configuration, the settings file,
// the port with its traffic log, and who answers on the line.
#include <ctime>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/qz_utils.h"
#include "ZOV/devices/boq/boq.h"
#include "ZOV/devices/boq/boq_server.h"
#include "ZOV/devices/boq/boq_settings.h"
#include "ZOV/older_server_scaffold/older_stand.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace {

using boq::Caller;
using boq::Serial;

constexpr char kFocusComponent[] = "Focus";
constexpr char kZoomComponent[] = "Tubeoptic";
constexpr char kFocusIdentity[] = "ORVIA BOQ";
constexpr char kZoomIdentity[] = "ORVIA XJ";

constexpr int kMaxLogVariants = 100;  // processes whose first logged open falls into one second

// The log's file name, chosen at the first open with logging in this
// process and kept for later ones: the first name of that second that no
// file in the directory has (the file is made, so that no other process
// takes it); "" when none could be made (a link is never followed).
const std::string& LogName(const std::string& directory) {
  static const std::string name = [&directory] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    for (int variant = 1; variant <= kMaxLogVariants; ++variant) {
      const std::string candidate = boq::TrafficLogName(local, variant);
      const std::string file = plat::MapPath(boq::UnderRoot(directory, candidate));
      if (file.empty()) break;
      const int fd = plat::CreateNewFile(file, plat::kSharedFileMode);
      if (fd >= 0) {
        ::close(fd);
        return candidate;
      }
      struct stat seen {};
      if (::lstat(file.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode)) break;
    }
    return std::string();
  }();
  return name;
}

// "<root>\LOG\BOQ ....LOG", the directory made when missing; the port goes
// on without a log when it cannot be created.
void OpenTrafficLog(const std::string& root) {
  const std::string directory = boq::UnderRoot(root, boq::kLogDirectory);
  if (!plat::MakeDirectory(directory)) return;
  const std::string& name = LogName(directory);
  if (name.empty()) return;
  const std::string file = plat::MapPath(boq::UnderRoot(directory, name));
  if (!file.empty()) Serial().OpenLog(file);
}

// Whether the unit answers its identity query with a text that holds who.
// Nothing is reported: a unit that does not answer is just not there.
bool Present(std::int32_t unit, const char* who) {
  if (!Serial().Send(unit, qzcmd::stereo::motor_unit::kIdentity, {})) return false;
  const boq::ParsedReply reply = boq::ParseReply(
      boq::ReceiveAnswer(boq::AskedCommand{unit, qzcmd::stereo::motor_unit::kIdentity}, boq::kReplySize));
  return reply.result == boq::kReplyOk && reply.data.find(who) != std::string::npos;
}

}  // namespace

std::int32_t OpenBOQ(const char* component, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  const std::optional<qzolder::LinkSettings> link = qzolder::ReadLinkSettings(component, caller);
  if (!link) return 0;

  const std::optional<std::string> root = boq::KitRoot();
  const boq::BoqSettings settings =
      root ? boq::ReadSettings(boq::UnderRoot(*root, boq::kSettingsFile)) : boq::BoqSettings{};
  Serial().Close();
  const bool opened = Serial().Open(link->portName, static_cast<std::uint32_t>(settings.baud), settings.timeoutMs);
  boq::State().timeoutMs = settings.timeoutMs;
  boq::State().owed.Clear();
  Serial().SetDropObserver([](std::string_view line) { boq::PayOwed(line); });
  if (!opened) {
    caller.Fail(qz::kClassPort, qz::kErrPortOpen, link->portName.c_str());
    return 0;
  }
  if (settings.logTraffic && root) OpenTrafficLog(*root);

  const bool focusConfigured = GetKyrServerEnabled(kFocusComponent) != 0;
  const bool zoomConfigured = GetKyrServerEnabled(kZoomComponent) != 0;
  const bool focusPresent = Present(boq::kFocusUnit, kFocusIdentity);
  const bool zoomPresent = Present(boq::kZoomUnit, kZoomIdentity);

  std::int32_t result = 0;
  const std::string name = component;
  if (name == kFocusComponent) {
    if (focusConfigured && focusPresent) result = 1;
    if (focusConfigured && !focusPresent) caller.Fail(qz::kClassPort, qz::kErrNotConnected, boq::kFocusName);
  } else if (name == kZoomComponent) {
    if (zoomConfigured && zoomPresent) result = 1;
    if (zoomConfigured && !zoomPresent) caller.Fail(qz::kClassPort, qz::kErrNotConnected, boq::kZoomName);
  } else {
    caller.Fail(qz::kClassPort, qz::kErrNotConnected, component);
  }
  if (focusConfigured && zoomConfigured && !focusPresent && !zoomPresent) {
    caller.Fail(qz::kClassPort, qz::kErrNotConnected, boq::kStandName);
  }
  return result;
}

std::int32_t CloseBOQ(std::int32_t, std::uint32_t*, ErrorRecord*) {
  if (Serial().IsOpen()) Serial().Send(boq::kFocusUnit, qzcmd::stereo::focus::kStop, {});
  Serial().Close();
  return 0;
}

std::int32_t GetBOQOpenCount(std::int32_t, std::uint32_t*, ErrorRecord*) { return 0; }
