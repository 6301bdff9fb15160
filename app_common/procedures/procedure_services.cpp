/*
 * Provides three helpers over the instrument library: a check whether the configuration file names
 * a given server for a component, a lamp reading in control units, and a move of the focus drive
 * to a low position. They keep no state between calls and take the API object from the caller. The
 * lamp reading puts the previous units back when it could learn them, whereas the focus move ends
 * with microns selected.
 */
#include "procedure_services.h"

#include <cstring>

namespace qzproc {

namespace {

std::string BufferText(const char* buf, std::size_t size) { return std::string(buf, strnlen(buf, size)); }

}  // namespace

bool IsServerConfigured(qz::KyrApi& kyr, const std::string& component, const std::string& server) {
  char root[260] = {};
  kyr.GetOrviaRootDir(root, sizeof(root));
  std::string rootDir = BufferText(root, sizeof(root));
  if (rootDir.empty() || rootDir == "0" || rootDir == "None") return false;
  while (!rootDir.empty() && rootDir.back() == '\\') rootDir.pop_back();
  char file[260] = {};
  kyr.GetOrviaLogConfFile(file, sizeof(file));
  const std::string path = rootDir + "\\" + BufferText(file, sizeof(file));
  char entry[256] = {};
  kyr.GetNamedString("Configuration", component.c_str(), entry, sizeof(entry), path.c_str());
  const std::string text = BufferText(entry, sizeof(entry));
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  const std::size_t end = text.find_first_of(" \t", start);
  // Only the first word counts, ended by a blank or tab: an entry "abc 1" matches the server abc,
  // but not ab.
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start) == server;
}

std::int32_t GetLampBrightnessInControlUnits(qz::KyrApi& kyr, LmpHandle* lamp, std::uint32_t* err) {
  if (lamp == nullptr) {
    if (err != nullptr) *err = 1;
    return -1;
  }
  std::uint32_t failed = 0;
  std::uint32_t callErr = 0;
  char units[128] = {};
  kyr.LmpGetUnits(lamp, units, sizeof(units), &callErr);
  const bool unitsKnown = callErr == 0;
  failed |= callErr;
  kyr.LmpSelectUnits(lamp, "Control", &callErr);
  failed |= callErr;
  std::int32_t brightness = kyr.LmpGetBrightness(lamp, &callErr);
  if (callErr != 0) brightness = -1;
  failed |= callErr;
  // If the units could not be read there is no name to go back to, and the lamp stays in control
  // units.
  if (unitsKnown) {
    kyr.LmpSelectUnits(lamp, units, &callErr);
    failed |= callErr;
  }
  if (err != nullptr) *err = failed != 0 ? 1 : 0;
  return brightness;
}

bool LowerFocusToSafePosition(qz::KyrApi& kyr, ZdrHandle* focus, std::uint32_t* err) {
  if (err != nullptr) *err = 0;
  if (focus == nullptr) return false;
  std::uint32_t callErr = 0;
  const std::int32_t low = kyr.ZdrGetLowThreshold(focus, &callErr);
  if (callErr != 0) {
    if (err != nullptr) *err = 1;
    return false;
  }
  std::uint32_t moveErr = 0;
  if (low > 0) {
    kyr.ZdrSelectUnits(focus, "Control", &callErr);
    kyr.ZdrSetPos(focus, low, 2, &moveErr);
    kyr.ZdrSelectUnits(focus, "Microns", &callErr);
  } else {
    kyr.ZdrSelectUnits(focus, "Microns", &callErr);
    const std::int64_t cal = kyr.ZdrGetCal(focus, &callErr);
    const KyrCalPair pair{qz::ValuePairFirst(cal), qz::ValuePairSecond(cal)};
    const std::int32_t distance = kyr.LcvFromDouble(-4000.0, &pair);
    kyr.ZdrSetOffs(focus, distance, 0, &moveErr);
  }
  // The return value speaks for the move alone, so err can be 1 although true is returned.
  if (err != nullptr) *err = (moveErr != 0 || callErr != 0) ? 1 : 0;
  return moveErr == 0;
}

}  // namespace qzproc
