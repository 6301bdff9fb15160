// The stereo unit server's (Boq) settings file "mic\boq.i&i" under the kit
// root, section InputOutputOperData, as the server reads it at each open.
//
// Input: "relative" (a kit path put under a root, as the server builds its
// paths) then the settings file.
//
// The kit root is the scratch directory. A setting the file gives as a
// plain decimal number in the first section of that name is what the
// server reads; one the file lacks keeps its default (9600 baud, 500 ms,
// no log).

#include <cstdint>
#include <string>
#include <string_view>

#include "ZOV/devices/boq/boq_settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/ini_file.h"

namespace {

// The value of a key in the first section of that name when it is a plain
// decimal number (an optional minus sign and at most nine digits); -1 when
// the key is missing, -2 when its value is anything else.
std::int64_t PlainNumber(const plat::ini::Document& doc, std::string_view key) {
  const plat::ini::Section* section = doc.FindSection("InputOutputOperData");
  const plat::ini::Entry* entry = section != nullptr ? plat::ini::Document::FindEntry(*section, key) : nullptr;
  if (entry == nullptr) return -1;
  std::string_view v = entry->value;
  const bool negative = !v.empty() && v.front() == '-';
  if (negative) v.remove_prefix(1);
  if (v.empty() || v.size() > 9) return -2;
  std::int64_t n = 0;
  for (const char c : v) {
    if (c < '0' || c > '9') return -2;
    n = n * 10 + (c - '0');
  }
  return negative ? (n == 0 ? 0 : -2) : n;
}

void CheckSetting(std::int64_t plain, std::int32_t read, std::int32_t fallback) {
  if (plain == -1) FUZZ_CHECK(read == fallback);
  if (plain >= 0) FUZZ_CHECK(read == plain);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qzfuzz::UseScratchKit();
  ::mkdir(qzfuzz::ScratchPath("mic").c_str(), 0700);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const qzfuzz::Fields params(qzfuzz::TakeLine(input));
  qzfuzz::WriteFile(qzfuzz::ScratchPath("mic/boq.i&i"), input);

  const std::optional<std::string> root = boq::KitRoot();
  FUZZ_CHECK(root.has_value());
  const std::string path = boq::UnderRoot(*root, boq::kSettingsFile);
  const boq::BoqSettings settings = boq::ReadSettings(path);

  const plat::ini::Document doc = plat::ini::Parse(input);
  CheckSetting(PlainNumber(doc, "ServerIniBaudRate"), settings.baud, 9600);
  CheckSetting(PlainNumber(doc, "Timeout"), settings.timeoutMs, 500);
  const std::int64_t log = PlainNumber(doc, "LogDataTraffic");
  if (log == -1) FUZZ_CHECK(!settings.logTraffic);
  if (log >= 0) FUZZ_CHECK(settings.logTraffic == (log != 0));

  // Paths under a root of any length: one separator between root and name.
  const std::string& relative = params.Text(0);
  const std::string joined = boq::UnderRoot(*root + relative, boq::kLogDirectory);
  FUZZ_CHECK(joined.compare(0, root->size() + relative.size(), *root + relative) == 0);
  const std::string_view tail = std::string_view(joined).substr(root->size() + relative.size());
  const char last = (*root + relative).back();
  FUZZ_CHECK(tail == (last == '\\' || last == '/' ? std::string("LOG") : std::string("\\LOG")));
  return 0;
}
