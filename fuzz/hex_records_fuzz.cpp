// The firmware updater's Intel HEX reader on a random file: the record
// lines one by one with the read position, the decoding of each record, the
// whole-file check and the version text of a module's HEX file.
//
// Input: the HEX file.
//
// The reader and the line check agree on every record line: it decodes
// exactly the lines the check accepts, and a decoded record's data is as
// long as its count field says and sums with the checksum to 0. Record lines
// begin with ":" and end in no blank or line end; the progress never goes
// back and ends at 100. The file is valid as a whole when it has a record
// and every record is valid; a file that can be sent to a stand is such a
// file, and a file that cannot names a line of the file and a reason; a
// version text found is the data of a valid record.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "firmware_update/hex_reader.h"
#include "firmware_update/package_language.h"
#include "fuzz/fuzz_support.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string path = qzfuzz::ScratchPath("firmware.hex");
  qzfuzz::WriteFile(path, input);

  const std::unique_ptr<jorvekt::HexReader> reader = jorvekt::OpenHexFile(path);
  FUZZ_CHECK(reader != nullptr);
  std::vector<int> progress;
  reader->SetHexProgress([&](int percent) { progress.push_back(percent); });
  std::size_t records = 0;
  bool allValid = true;
  std::string validData;  // the data of every valid record, one after another
  std::int32_t lastLine = 1;
  while (reader->NextHexRecord()) {
    ++records;
    FUZZ_CHECK(reader->lineNumber() >= lastLine);  // a cut line's rest is of the same line
    lastLine = reader->lineNumber();
    const std::string& line = reader->line();
    FUZZ_CHECK(!line.empty() && line.front() == ':' && line.size() < jorvekt::kHexLineSize);
    const char last = line.back();
    FUZZ_CHECK(last != ' ' && last != '\t' && last != '\r' && last != '\n');

    const bool valid = jorvekt::IsValidHexRecordLine(line);
    const std::int32_t address = reader->GetHexAddress();
    const std::uint8_t* bytes = nullptr;
    const std::int32_t count = reader->GetHexData(bytes);
    FUZZ_CHECK((address >= 0) == valid);
    FUZZ_CHECK((count >= 0) == valid);
    allValid = allValid && valid;
    if (valid) {
      // ":" count(2) address(4) type(2) data(2 * count) checksum(2), nothing more.
      FUZZ_CHECK(line.size() == 11 + 2 * static_cast<std::size_t>(count));
      FUZZ_CHECK(count == HexValue(line[1]) * 16 + HexValue(line[2]));
      FUZZ_CHECK(address == (HexValue(line[3]) << 12 | HexValue(line[4]) << 8 | HexValue(line[5]) << 4 |
                             HexValue(line[6])));
      unsigned sum = 0;
      for (std::size_t i = 1; i < line.size(); i += 2) sum += HexValue(line[i]) * 16 + HexValue(line[i + 1]);
      FUZZ_CHECK((sum & 0xFF) == 0);
      for (std::int32_t i = 0; i < count; ++i)
        FUZZ_CHECK(bytes[i] == HexValue(line[9 + 2 * i]) * 16 + HexValue(line[10 + 2 * i]));
      validData.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
    }

    char copy[16];
    const std::size_t copied = reader->ReadHexFileLine(copy, sizeof copy);
    FUZZ_CHECK(copied == std::min(line.size(), sizeof copy - 1) && copy[copied] == '\0');
    FUZZ_CHECK(line.compare(0, copied, copy) == 0);
  }
  FUZZ_CHECK(reader->line().empty());
  for (std::size_t i = 1; i < progress.size(); ++i) FUZZ_CHECK(progress[i] > progress[i - 1]);
  // An empty file reports nothing; any other ends at 100 %.
  FUZZ_CHECK(progress.empty() == input.empty());
  if (!input.empty()) FUZZ_CHECK(progress.front() >= 0 && progress.back() == 100);

  FUZZ_CHECK(jorvekt::ValidateHexFile(path) == (records > 0 && allValid));
  const std::optional<jorvekt::HexFileFault> fault = jorvekt::CheckHexFileForSending(path, 256);
  if (!fault) FUZZ_CHECK(records > 0 && allValid);
  const auto lines = static_cast<std::int32_t>(std::count(input.begin(), input.end(), '\n')) + 1;
  if (fault) FUZZ_CHECK(!fault->reason.empty() && fault->line >= 0 && fault->line <= lines);

  std::string version;
  if (jorvekt::GetHexFileVersion(path, version)) {
    FUZZ_CHECK(!version.empty() && version.front() == 'V' && version.size() <= 127);
    FUZZ_CHECK(validData.find(version) != std::string::npos);
  }
  return 0;
}
