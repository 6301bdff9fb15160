/*
 * Names, opens and writes the log of a port's data traffic, which lies in the LOG directory under
 * the kit root. OpenTrafficLog gives null when there is no root or the directory cannot be made,
 * and the writing functions then do nothing, so a port works without a log. Each writer builds its
 * whole text first and hands it over in one Append.
 */
#include <cstring>
#include <ctime>

#include "ZOV/comport/comport.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace qzcom {

namespace {

constexpr int kMaxLogVariants = 100;  // programs whose first logged open of one tag falls into one second

// The kit root without trailing separators, or "" when it is not set.
std::string KitRoot() {
  char root[1024] = {};
  GetOrviaRootDir(root, sizeof root);
  std::string text = root;
  // A root of "0" counts as not set, like an empty one.
  if (text == "0") return {};
  while (!text.empty() && (text.back() == '\\' || text.back() == '/')) text.pop_back();
  return text;
}

}  // namespace

std::string TrafficLogName(const std::string& deviceTag, std::int64_t unixTime, int variant) {
  const std::time_t t = static_cast<std::time_t>(unixTime);
  std::tm local{};
  ::localtime_r(&t, &local);
  char stamp[64];
  // With a four-digit year the stamp has 23 characters; strftime would return 0 if it did not fit,
  // leaving the name without a stamp.
  const std::size_t n = std::strftime(stamp, sizeof stamp, " %Y.%m.%d (%H.%M.%S) ", &local);
  std::string name = deviceTag + std::string(stamp, n);
  // Variant 1 adds nothing; variant 2 puts "(2) " between the stamp and ".LOG".
  if (variant > 1) name += "(" + std::to_string(variant) + ") ";
  return name + ".LOG";
}

std::shared_ptr<plat::LimitedLog> OpenTrafficLog(const std::string& deviceTag) {
  const std::string root = KitRoot();
  if (root.empty()) return nullptr;
  const std::string dir = root + "\\LOG";
  if (!plat::MakeDirectory(dir)) return nullptr;
  // Read once, so that all variant names carry the same stamp and differ only in their number.
  const std::int64_t now = std::time(nullptr);
  // One log per device and program run; a log another program wrote is
  // never written to.
  const std::string key = "traffic\n" + plat::MapPath(dir) + "\n" + deviceTag;
  return plat::OpenRunLog(
      key, [&](int variant) { return plat::MapPath(dir + "\\" + TrafficLogName(deviceTag, now, variant)); },
      kMaxLogVariants, plat::kSharedFileMode, plat::kTrafficLogLimit,
      plat::LogLimitText(plat::kTrafficLogLimit) + "\r\n");
}

void WriteLog(const QzComPortRecord& rec, std::string_view text) {
  if (rec.trafficLog) rec.trafficLog->Append(text);
}

void LogTransfer(const QzComPortRecord& rec, std::string_view prefix, std::string_view bytes,
                 std::string_view lineEnd, const std::uint32_t* errFlag, const ErrorRecord* errRec) {
  if (!rec.trafficLog) return;
  std::string line;
  line.reserve(prefix.size() + bytes.size() + lineEnd.size());
  line.append(prefix).append(bytes).append(lineEnd);
  // The error text follows the line end and gets its own; strnlen keeps the read inside the array
  // when the text fills it.
  if (errFlag && *errFlag && errRec) line.append(errRec->text, ::strnlen(errRec->text, sizeof errRec->text)).append("\r\n");
  WriteLog(rec, line);
}

void LogDiscarded(const QzComPortRecord& rec, std::string_view bytes) {
  if (!rec.trafficLog) return;
  std::string lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\r');
    // Each piece keeps its '\r': "ab\rcd" is logged as "D: ab\r\n" and "D: cd\n".
    const std::size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
    lines.append("D: ").append(bytes.substr(0, length)).append("\n");
    bytes.remove_prefix(length);
  }
  WriteLog(rec, lines);
}

void CloseTrafficLog(QzComPortRecord& rec) { rec.trafficLog.reset(); }

}  // namespace qzcom
