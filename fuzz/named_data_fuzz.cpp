// The named-data readers and in-place writers of QZ_UTILS on a random file.
//
// Input: "section|key|value|n|size|number" then the file. The readers get
// caller buffers of exactly size bytes; the in-place writers must keep the
// file's length and change no byte outside the value field of the key's
// line.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "fuzz/fuzz_support.h"

namespace {

// The byte range [begin, end) of the value field of the line that starts
// at offset: from after its first '=' to the line end (before a CR of a
// CRLF end).
struct Field {
  std::size_t begin = 0;
  std::size_t end = 0;
};

Field ValueField(const std::string& text, std::size_t offset) {
  std::size_t lineEnd = text.find('\n', offset);
  if (lineEnd == std::string::npos) lineEnd = text.size();
  else if (lineEnd > offset && text[lineEnd - 1] == '\r') --lineEnd;
  const std::size_t equals = text.find('=', offset);
  FUZZ_CHECK(equals != std::string::npos && equals < lineEnd);
  return {equals + 1, lineEnd};
}

constexpr std::string_view kSeparators = " \t\r\n";

// Token n (from 1) of text; empty when there is none.
std::string_view Token(std::string_view text, std::int32_t n) {
  std::size_t pos = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    pos = text.find_first_not_of(kSeparators, pos);
    if (pos == std::string_view::npos) return {};
    std::size_t end = text.find_first_of(kSeparators, pos);
    if (end == std::string_view::npos) end = text.size();
    if (i == n) return text.substr(pos, end - pos);
    pos = end;
  }
  return {};
}

// After an in-place rewrite: same length, and bytes outside the field as
// they were. A refused rewrite changes nothing.
void CheckInPlace(const std::string& before, const std::string& after, bool done, std::int32_t linePos) {
  FUZZ_CHECK(after.size() == before.size());
  if (!done) {
    FUZZ_CHECK(after == before);
    return;
  }
  const Field field = ValueField(before, static_cast<std::size_t>(linePos));
  FUZZ_CHECK(std::memcmp(after.data(), before.data(), field.begin) == 0);
  FUZZ_CHECK(after.compare(field.end, std::string::npos, before, field.end, std::string::npos) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const qzfuzz::Fields params(qzfuzz::TakeLine(input));
  const std::string& section = params.Text(0);
  const std::string& key = params.Text(1);
  const std::string value = qzfuzz::Unescape(params.Text(2));
  const auto n = static_cast<std::int32_t>(params.Number(3, -2, 40, 1));
  const std::int64_t bufferSize = params.Number(4, -1, 600, 64);
  const auto number = static_cast<std::int32_t>(params.Number(5, INT32_MIN, INT32_MAX, 0));

  const std::string file = qzfuzz::ScratchPath("data.ini");
  qzfuzz::WriteFile(file, input);
  const char* path = file.c_str();
  const char* s = section.c_str();
  const char* k = key.c_str();

  // Readers.
  {
    qzfuzz::ExactBuffer buf(bufferSize);
    if (GetNamedString(s, k, buf.data(), buf.size(), path) != nullptr) FUZZ_CHECK(buf.Terminated());
  }
  GetNamedInt(s, k, path);
  LcvGetNamedInt(s, k, path);
  {
    qzfuzz::ExactBuffer buf(bufferSize);
    if (GetNamedSubstringString(s, k, n, buf.data(), buf.size(), path) != nullptr && buf.size() > 0) {
      FUZZ_CHECK(buf.Terminated());
    }
  }
  GetNamedSubstringIndex(s, k, value.c_str(), path);
  GetNamedArrayElement(s, k, number, n, path);
  LcvGetNamedArrayElement(s, k, number, n, path);
  {
    qzfuzz::ExactBuffer buf1(bufferSize);
    qzfuzz::ExactBuffer buf2(bufferSize / 2);
    if (GetNamedStringIndirect(s, k, path, (n & 1) ? path : nullptr, buf1.data(), buf1.size(), buf2.data(),
                               buf2.size()) == 1) {
      FUZZ_CHECK(buf1.Terminated() && buf2.Terminated());
    }
  }
  {
    qzfuzz::ExactBuffer buf(bufferSize);
    std::uint32_t errFlag = 0;
    ErrorRecord rec{};
    if (GetNamedData(s, k, n, buf.data(), buf.size(), path, 7, &errFlag, &rec) == 1 && buf.size() > 0) {
      FUZZ_CHECK(buf.Terminated());
    }
    FUZZ_CHECK(std::memchr(rec.text, '\0', sizeof rec.text) != nullptr);
  }
  TestNoneString(value.c_str());

  // In-place writers.
  const std::int32_t linePos = GetNamedStringPos(s, k, path);
  std::string before = qzfuzz::ReadFile(file);
  const bool stringDone = RplNamedString(s, k, value.c_str(), path) == 1;
  std::string after = qzfuzz::ReadFile(file);
  CheckInPlace(before, after, stringDone, linePos);
  if (stringDone) {
    // Right-aligned in the field: blanks, then the value.
    const Field field = ValueField(after, static_cast<std::size_t>(linePos));
    const std::string_view text(after.data() + field.begin, field.end - field.begin);
    FUZZ_CHECK(text.size() >= value.size() && text.substr(text.size() - value.size()) == value);
    FUZZ_CHECK(text.find_first_not_of(' ') >= text.size() - value.size());
  }

  before = std::move(after);
  const bool intDone = ((n & 1) ? RplNamedInt(s, k, number, path) : LcvRplNamedInt(s, k, number, path)) == 1;
  after = qzfuzz::ReadFile(file);
  CheckInPlace(before, after, intDone, linePos);

  before = std::move(after);
  const bool tokenDone = RplNamedSubstringString(s, k, n, value.c_str(), path) == 1;
  after = qzfuzz::ReadFile(file);
  CheckInPlace(before, after, tokenDone, linePos);
  if (tokenDone && !value.empty() && value.find_first_of(kSeparators) == std::string::npos) {
    // A one-token value now is token n of the field.
    const Field field = ValueField(after, static_cast<std::size_t>(linePos));
    FUZZ_CHECK(Token(std::string_view(after).substr(field.begin, field.end - field.begin), n) == value);
  }

  // The element writer goes through the profile writer and may change the
  // file's length.
  std::uint32_t errFlag = 0;
  ErrorRecord rec{};
  RplNamedData(s, k, n, value.c_str(), path, 7, &errFlag, &rec);
  FUZZ_CHECK(std::memchr(rec.text, '\0', sizeof rec.text) != nullptr);
  return 0;
}
