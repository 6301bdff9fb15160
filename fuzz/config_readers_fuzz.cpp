// The configuration readers on random logical and physical configuration
// files, found through the process overrides of root and file names.
//
// Input: "comp|section|n|size" then the logical file, a line "%%" and the
// physical file. Besides comp and section, every component named in the
// logical file's [Configuration] and every section of the physical file is
// looked up; results go into caller buffers of exactly size bytes.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "fuzz/fuzz_support.h"
#include "platform/ini.h"

namespace {

constexpr std::size_t kMaxNames = 12;

// The names of a listing (sections or keys), at most kMaxNames.
std::vector<std::string> Names(const char* section, const std::string& path) {
  std::vector<char> list(4096);
  const std::uint32_t n =
      plat::GetPrivateProfileString(section, nullptr, "", list.data(), static_cast<std::uint32_t>(list.size()),
                                    path.c_str());
  std::vector<std::string> names;
  for (std::size_t pos = 0; pos < n && list[pos] != '\0' && names.size() < kMaxNames;) {
    names.emplace_back(list.data() + pos);
    pos += names.back().size() + 1;
  }
  return names;
}

using TextReader = std::int32_t (*)(const char*, char*, std::int32_t);

void Read(TextReader reader, const std::string& name, std::int64_t size) {
  qzfuzz::ExactBuffer buf(size);
  if (reader(name.c_str(), buf.data(), buf.size()) == 1 && size > 0) FUZZ_CHECK(buf.Terminated());
}

void ReadComponent(const std::string& comp, std::int64_t size) {
  GetKyrStandComp(comp.c_str());
  GetKyrServerEnabled(comp.c_str());
  GetKyrMode(comp.c_str());
  for (TextReader reader : {GetKyrPort, GetZovServer, GetZovServerApi, GetZovServerData, GetZovGlobalData,
                            GetZovOperData, GetZovNextLayer, GetZovGlobalDataSection, GetZovOperationalDataSection}) {
    Read(reader, comp, size);
  }
}

void ReadSection(const std::string& section, std::int64_t size) {
  for (TextReader reader : {GetKyrServer, GetKyrServerApi, GetZovNextLayerServer, GetZovNextLayerServerApi,
                            GetZovNextLayerServerData, GetZovNextLayerGlobalDataSection,
                            GetZovNextLayerOperationalDataSection}) {
    Read(reader, section, size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qzfuzz::UseScratchKit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const qzfuzz::Fields params(qzfuzz::TakeLine(input));
  const std::string& comp = params.Text(0);
  const std::string& section = params.Text(1);
  const auto n = static_cast<std::int32_t>(params.Number(2, -2, 20, 0));
  const std::int64_t bufferSize = params.Number(3, 0, 400, 80);

  const std::vector<std::string_view> files = qzfuzz::SplitFiles(input);
  const std::string logical = qzfuzz::ScratchPath("LOGICAL.INI");
  const std::string physical = qzfuzz::ScratchPath("PHYSICAL.INI");
  qzfuzz::WriteFile(logical, files[0]);
  qzfuzz::WriteFile(physical, files.size() > 1 ? files[1] : std::string_view());

  {
    qzfuzz::ExactBuffer buf(bufferSize);
    if (GetKyrStand(buf.data(), buf.size()) == 1 && bufferSize > 0) FUZZ_CHECK(buf.Terminated());
  }
  {
    qzfuzz::ExactBuffer buf(bufferSize);
    if (GetKyrStandPort(buf.data(), buf.size()) == 1 && bufferSize > 0) FUZZ_CHECK(buf.Terminated());
  }
  {
    qzfuzz::ExactBuffer buf(bufferSize);
    if (GetKyrOpticalPath(n, buf.data(), buf.size()) == 1 && bufferSize > 0) FUZZ_CHECK(buf.Terminated());
  }
  GetKyrImagePathCount();
  GetKyrImagePathDeviceCount();
  GetKyrMultiInstances();

  ReadComponent(comp, bufferSize);
  for (const std::string& c : Names("Configuration", logical)) ReadComponent(c, bufferSize);
  ReadSection(section, bufferSize);
  for (const std::string& s : Names(nullptr, logical)) ReadSection(s, bufferSize);
  for (const std::string& s : Names(nullptr, physical)) ReadSection(s, bufferSize);
  return 0;
}
