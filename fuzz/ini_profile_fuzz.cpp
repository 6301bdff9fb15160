// The INI profile functions on a random file: listings and reads into exact
// buffers, then one write (set key, delete key or delete section) and its
// effect read back.
//
// Input: "op|section|key|value|size" then the file. op 0 sets, 1 deletes the
// key, 2 deletes the section; size is the read buffer's size.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/fuzz_support.h"
#include "platform/ini.h"
#include "platform/ini_file.h"

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

std::string Fold(std::string_view s) {
  std::string out(Trim(s));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// What a reader sees of a written value: trimmed, one pair of quotes removed.
std::string ReadForm(std::string_view value) {
  std::string_view v = Trim(value);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

using Pairs = std::map<std::pair<std::string, std::string>, std::string>;

// Every (section, key) a reader can reach, with its value: the first
// section of each name and the first entry of each key in it.
Pairs Reachable(std::string_view text) {
  const plat::ini::Document doc = plat::ini::Parse(text);
  Pairs pairs;
  for (const plat::ini::Section& s : doc.sections) {
    if (doc.FindSection(s.name) != &s) continue;
    for (const plat::ini::Entry& e : s.entries) pairs.emplace(std::make_pair(s.folded, e.folded), e.value);
  }
  return pairs;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A key the writer must refuse: it could not be read back (a line break or
// "="), or its line would read as a section header or a comment.
bool ForbiddenKey(std::string_view key) {
  key = Trim(key);
  return HasLineBreak(key) || key.find('=') != std::string_view::npos ||
         (!key.empty() && (key.front() == '[' || key.front() == ';'));
}

// A name list: names each ending in NUL, then one more NUL, all within size.
void CheckNameList(const qzfuzz::ExactBuffer& buf, std::uint32_t length) {
  const std::uint32_t size = static_cast<std::uint32_t>(buf.size());
  FUZZ_CHECK(length < size);
  FUZZ_CHECK(buf.data()[length] == '\0');
  if (size >= 2) {
    const bool endsAfterName = length > 0 && buf.data()[length - 1] == '\0';
    const bool endsWithPair = length + 1 < size && buf.data()[length + 1] == '\0';
    FUZZ_CHECK(endsAfterName || endsWithPair);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const qzfuzz::Fields params(qzfuzz::TakeLine(input));
  const std::int64_t op = params.Number(0, 0, 2, 0);
  const std::string section = qzfuzz::Unescape(params.Text(1));
  const std::string key = qzfuzz::Unescape(params.Text(2));
  const std::string value = qzfuzz::Unescape(params.Text(3));
  const std::int64_t bufferSize = params.Number(4, 1, 4096, 64);

  // The file is on disk in lower case; the kit path names it otherwise.
  const std::string file = qzfuzz::ScratchPath("profile.ini");
  const std::string kitPath = qzfuzz::ScratchDir() + "\\Profile.INI";
  qzfuzz::WriteFile(file, input);
  const std::string before(input);

  {
    qzfuzz::ExactBuffer buf(bufferSize);
    CheckNameList(buf, plat::GetPrivateProfileString(nullptr, nullptr, "", buf.data(), buf.size(), kitPath.c_str()));
  }
  {
    qzfuzz::ExactBuffer buf(bufferSize);
    CheckNameList(buf,
                  plat::GetPrivateProfileString(section.c_str(), nullptr, "", buf.data(), buf.size(), kitPath.c_str()));
  }
  {
    qzfuzz::ExactBuffer buf(bufferSize);
    const std::uint32_t n =
        plat::GetPrivateProfileString(section.c_str(), key.c_str(), "def", buf.data(), buf.size(), kitPath.c_str());
    FUZZ_CHECK(n < static_cast<std::uint32_t>(buf.size()) && buf.data()[n] == '\0');
  }
  plat::GetPrivateProfileInt(section.c_str(), key.c_str(), -7, kitPath.c_str());

  bool accepted = false;
  bool forbidden = HasLineBreak(section) || section.find(']') != std::string::npos;
  if (op == 0) {
    forbidden = forbidden || ForbiddenKey(key) || HasLineBreak(value);
    accepted = plat::WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), kitPath.c_str());
  } else if (op == 1) {
    forbidden = forbidden || ForbiddenKey(key);
    accepted = plat::WritePrivateProfileString(section.c_str(), key.c_str(), nullptr, kitPath.c_str());
  } else {
    accepted = plat::WritePrivateProfileString(section.c_str(), nullptr, nullptr, kitPath.c_str());
  }
  const std::string after = qzfuzz::ReadFile(file);

  // The file is writable: only a forbidden text is refused, and a refusal
  // leaves every byte as it was.
  FUZZ_CHECK(accepted != forbidden);
  if (!accepted) {
    FUZZ_CHECK(after == before);
    return 0;
  }

  // A key line whose key starts with ';' is a comment, one starting with
  // '[' a section header: the profile format cannot hold such keys.
  const std::string_view trimmedKey = Trim(key);
  const bool keyExpressible = trimmedKey.empty() || (trimmedKey.front() != ';' && trimmedKey.front() != '[');
  if (op != 2 && !keyExpressible) return 0;

  const auto target = std::make_pair(Fold(section), Fold(key));
  Pairs old = Reachable(before);
  Pairs now = Reachable(after);
  if (op == 2) {
    FUZZ_CHECK(plat::ini::Parse(after).FindSection(section) == nullptr);
    std::erase_if(old, [&](const auto& p) { return p.first.first == target.first; });
  } else {
    old.erase(target);
  }

  if (op == 0 && keyExpressible) {
    const std::string expected = ReadForm(value);
    const auto it = now.find(target);
    FUZZ_CHECK(it != now.end() && it->second == expected);
    now.erase(it);
    // Through the profile function too, into a buffer of exactly the size needed.
    qzfuzz::ExactBuffer buf(static_cast<std::int64_t>(expected.size()) + 1);
    const std::uint32_t n =
        plat::GetPrivateProfileString(section.c_str(), key.c_str(), "", buf.data(), buf.size(), kitPath.c_str());
    FUZZ_CHECK(std::string_view(buf.data(), n) == expected);
  }
  if (op == 1) {
    FUZZ_CHECK(now.count(target) == 0);
    qzfuzz::ExactBuffer buf(8);
    plat::GetPrivateProfileString(section.c_str(), key.c_str(), "gone", buf.data(), buf.size(), kitPath.c_str());
    FUZZ_CHECK(std::string_view(buf.data()) == "gone");
  }
  // Every other value a reader could reach is untouched.
  FUZZ_CHECK(old == now);
  return 0;
}
