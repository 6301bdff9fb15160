// The registry stand-in on a random registry file: opening keys, reading
// values into caller buffers, and writing, reading back and deleting a key.
//
// Input: "key|name|size|value" then the registry file.
//
// Key and name are looked up as given, then every value of the file's
// first sections by its own key and name. A query never writes past the
// caller's buffer of exactly size bytes, copies nothing when the buffer is
// too small and tells the size needed; a string value reads back as the
// text behind "sz:", terminated. A value written (when key, name and value
// are plain texts) reads back as written; a key tree is deleted whole (it
// cannot be opened afterwards) or not at all.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

namespace reg = plat::reg;

constexpr std::size_t kMaxSections = 8;
constexpr std::size_t kMaxEntries = 8;

bool IsResult(std::int32_t rc) {
  return rc == reg::kOk || rc == reg::kNotFound || rc == reg::kAccessDenied || rc == reg::kMoreData ||
         rc == reg::kInvalid;
}

// Letters, digits, '.', '_', '-' and inner blanks (and '\' between parts
// of a key): texts the file keeps as they are.
bool Plain(std::string_view text, bool key) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
  if (key && (text.front() == '\\' || text.back() == '\\' || text.find("\\\\") != std::string_view::npos))
    return false;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-' || c == ' ' || (key && c == '\\');
    if (!ok) return false;
  }
  return true;
}

// Queries name in key with a buffer of exactly size bytes; the result.
std::int32_t Query(reg::HKey key, const std::string& name, std::int64_t size, std::uint32_t* type,
                   std::string* value) {
  qzfuzz::ExactBuffer buffer(size);
  std::uint32_t room = static_cast<std::uint32_t>(size);
  *type = 0;
  const std::int32_t rc = reg::QueryValue(key, name.c_str(), type, size > 0 ? buffer.data() : nullptr, &room);
  FUZZ_CHECK(IsResult(rc));
  if (size <= 0) {
    // Size only: the needed size is told, nothing is copied.
    FUZZ_CHECK(rc != reg::kMoreData);
    return rc;
  }
  if (rc == reg::kMoreData) {
    FUZZ_CHECK(room > static_cast<std::uint32_t>(size));
    for (std::int64_t i = 0; i < size; ++i) FUZZ_CHECK(buffer.data()[i] == 'x');
  }
  if (rc == reg::kOk) {
    FUZZ_CHECK(room <= static_cast<std::uint32_t>(size));
    FUZZ_CHECK(*type == reg::kTypeString || *type == reg::kTypeDword);
    if (*type == reg::kTypeDword) FUZZ_CHECK(room == 4);
    if (*type == reg::kTypeString) FUZZ_CHECK(room >= 1 && buffer.data()[room - 1] == '\0');
    value->assign(buffer.data(), room);
  }
  return rc;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("QZ_REGISTRY", qzfuzz::ScratchPath("registry.ini").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const qzfuzz::Fields params(qzfuzz::TakeLine(input));
  const std::string& keyPath = params.Text(0);
  const std::string& name = params.Text(1);
  const std::int64_t bufferSize = params.Number(2, 0, 300, 64);
  const std::string& text = params.Text(3);
  const std::string file = reg::RegistryFilePath();
  qzfuzz::WriteFile(file, input);

  std::uint32_t type = 0;
  std::string value;
  reg::HKey key = nullptr;
  std::int32_t rc = reg::OpenKey(reg::kLocalMachine, keyPath.c_str(), reg::kRead, &key);
  FUZZ_CHECK(IsResult(rc) && (rc == reg::kOk) == (key != nullptr));
  if (key != nullptr) {
    Query(key, name, bufferSize, &type, &value);
    Query(key, name, 0, &type, &value);
    reg::CloseKey(key);
  }

  // Every value of the first sections, by the names the file gives.
  const plat::ini::Document doc = plat::ini::Parse(input);
  std::size_t sections = 0;
  for (const plat::ini::Section& s : doc.sections) {
    if (++sections > kMaxSections) break;
    if (s.name.find('\0') != std::string::npos) continue;
    rc = reg::OpenKey(reg::kLocalMachine, s.name.c_str(), reg::kRead, &key);
    FUZZ_CHECK(IsResult(rc));
    if (rc != reg::kOk) continue;
    const plat::ini::Section* first = doc.FindSection(s.name);
    std::size_t entries = 0;
    for (const plat::ini::Entry& e : s.entries) {
      if (++entries > kMaxEntries) break;
      if (e.key.find('\0') != std::string::npos) continue;
      rc = Query(key, e.key, bufferSize, &type, &value);
      // A string value of a plainly named key is what follows "sz:".
      const plat::ini::Entry* looked = first != nullptr ? plat::ini::Document::FindEntry(*first, e.key) : nullptr;
      if (!Plain(s.name, true) || looked == nullptr || looked->value.find('\0') != std::string::npos) continue;
      const std::string_view stored = looked->value;
      if (stored.size() >= 3 && plat::EqualsNoCase(stored.substr(0, 3), "sz:")) {
        const std::string expected = std::string(stored.substr(3)) + '\0';
        const bool fits = bufferSize == 0 || expected.size() <= static_cast<std::size_t>(bufferSize);
        FUZZ_CHECK(rc == (fits ? reg::kOk : reg::kMoreData));
        if (bufferSize == 0) continue;
        if (rc == reg::kOk) FUZZ_CHECK(type == reg::kTypeString && value == expected);
      }
    }
    reg::CloseKey(key);
  }

  // Write, read back and delete.
  rc = reg::CreateKey(reg::kLocalMachine, keyPath.c_str(), &key);
  FUZZ_CHECK(IsResult(rc) && (rc == reg::kOk) == (key != nullptr));
  if (key == nullptr) return 0;
  rc = reg::SetValue(key, name.c_str(), reg::kTypeString, text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
  FUZZ_CHECK(IsResult(rc));
  // The classes root itself cannot be deleted.
  const bool plain = Plain(keyPath, true) && Plain(name, false) && keyPath != "SOFTWARE\\Classes" &&
                     text.size() < 299 && text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
  if (plain) {
    FUZZ_CHECK(rc == reg::kOk);
    FUZZ_CHECK(Query(key, name, 300, &type, &value) == reg::kOk);
    FUZZ_CHECK(type == reg::kTypeString && value == text + '\0');
    const std::uint32_t dword = static_cast<std::uint32_t>(text.size()) * 2654435761u;
    FUZZ_CHECK(reg::SetValue(key, name.c_str(), reg::kTypeDword, &dword, sizeof dword) == reg::kOk);
    FUZZ_CHECK(Query(key, name, 4, &type, &value) == reg::kOk);
    FUZZ_CHECK(type == reg::kTypeDword && value == std::string(reinterpret_cast<const char*>(&dword), 4));
  }
  reg::CloseKey(key);
  if (plain) {
    // A tree goes whole, or (a damaged key below it) stays as it was.
    const std::string before = qzfuzz::ReadFile(file);
    rc = reg::DeleteKeyTree(reg::kLocalMachine, keyPath.c_str());
    FUZZ_CHECK(rc == reg::kOk || rc == reg::kAccessDenied);
    if (rc == reg::kOk) {
      FUZZ_CHECK(reg::OpenKey(reg::kLocalMachine, keyPath.c_str(), reg::kRead, &key) == reg::kNotFound);
    } else {
      FUZZ_CHECK(qzfuzz::ReadFile(file) == before);
    }
  }
  return 0;
}
