// Named data: readers and writers of INI-style data files.
//
// Values are read through the platform's profile functions. The in-place
// writers find the key's line with an exact line scanner and overwrite only
// the value's bytes, so the file's length and layout stay as they were.

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/qz_utils.h"
#include "UTILS/QZ_UTILS/qz_utils_internal.h"
#include "platform/ini.h"
#include "platform/lineio.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

// Also bounds how far TestNoneString scans its argument.
constexpr std::int32_t kReadSize = 261;       // 260 characters and a terminator
// Token readers see at most 199 characters, while RplNamedSubstringString works on the whole line
// and can reach tokens beyond that.
constexpr std::int32_t kShortReadSize = 200;  // token readers and GetNamedInt
constexpr std::int32_t kIndirectReadSize = 256;
// Limits only the name after "%"; the index digits are added on top.
constexpr std::size_t kArrayKeyRoom = 40;
constexpr std::size_t kLcvArrayKeyRoom = 30;
// A comma doesn't separate tokens: "10,20 30" holds two, "10,20" and "30". Comma lists belong to
// GetNamedData.
constexpr std::string_view kTokenSeparators = " \r\n\t";

// A line break in a replacement text would split the key's line in two, so the writers refuse it.
bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The result is a view into the caller's text, which must outlive it.
std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view blanks = " \t\r";
  std::size_t first = text.find_first_not_of(blanks);
  // For an all-blank text the substr below would start at npos and throw.
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// A section header: the line's first non-blank character is "[".
bool IsHeaderLine(std::string_view text) {
  std::string_view trimmed = TrimBlanks(text);
  return !trimmed.empty() && trimmed.front() == '[';
}

// The header names exactly section: "[" section "]", case-sensitive.
bool IsHeaderOf(std::string_view text, std::string_view section) {
  // Expects a line that IsHeaderLine accepted, since the first character is skipped unchecked.
  // "[Lens] note" names "Lens"; "[ Lens ]" doesn't, because blanks inside the brackets count.
  std::string_view trimmed = TrimBlanks(text);
  std::size_t close = trimmed.find(']');
  if (close == std::string_view::npos) return false;
  return trimmed.substr(1, close - 1) == section;
}

// Holds its own copy of the line, so it stays valid after the vector of lines is gone.
struct KeyLine {
  plat::FileLine line;
  std::size_t equals;  // index of the first "=" in line.text
};

// The line of key in the first section named exactly section (file order)
// that holds it. Keys compare exactly (text before "=", trimmed) and
// case-sensitively; lines are read whole whatever their length.
std::optional<KeyLine> FindKeyLine(const char* section, const char* key, const std::vector<plat::FileLine>& lines) {
  // Keys above the first header belong to no section and are never found.
  bool inSection = false;
  for (const plat::FileLine& line : lines) {
    // Tested before looking for "=", so a line like "[a=b]" is a header and not a key.
    if (IsHeaderLine(line.text)) {
      // Any other header ends the section, even one without "]". A later header with the same name
      // opens it again, so a key missing from the first copy can be found in the second.
      inSection = IsHeaderOf(line.text, section);
      continue;
    }
    if (!inSection) continue;
    // The first "=" splits the line, so "Name=a=b" has the value "a=b". A line ";Pos=1" has the
    // key ";Pos" and doesn't match "Pos".
    std::size_t equals = line.text.find('=');
    if (equals == std::string::npos) continue;
    if (TrimBlanks(std::string_view(line.text).substr(0, equals)) == key) {
      return KeyLine{line, equals};
    }
  }
  return std::nullopt;
}

// A null path counts as missing too, because ExistFile returns 0 for it.
bool FileMissing(const char* path) { return ExistFile(path) == 0; }

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Key of an array element: "%Pos" with index 3 is "Pos3"; the rest after
// "%" is limited to room characters. Other keys stay unchanged.
std::string ArrayElementKey(const char* key, std::int32_t index, std::size_t room) {
  // Without the "%" the index is ignored and every index reads the same key.
  if (key[0] != '%') return key;
  std::string name(key + 1, strnlen(key + 1, room));
  return name + std::to_string(index);
}

// The index picks the key and n, counted from 1, picks the token. With key "%Pos", index 3 and n
// 2, the line "Pos3=10 0x1F 7" gives 31. A missing file, key or token gives 0, the same as a
// stored 0.
std::int32_t ReadArrayElement(const char* section, const char* key, std::int32_t index, std::int32_t n,
                              const char* path, std::size_t keyRoom, std::int32_t readSize) {
  if (key == nullptr) return 0;
  std::string fullKey = ArrayElementKey(key, index, keyRoom);
  std::vector<char> value(readSize, '\0');
  if (GetNamedString(section, fullKey.c_str(), value.data(), readSize, path) == nullptr) return 0;
  std::string_view text(value.data());
  const std::optional<std::string_view> token = plat::NthToken(text, n, kTokenSeparators);
  if (!token) return 0;
  // The C conversion "%i": hexadecimal after "0x", octal after "0".
  return plat::ParseInt32(std::string(*token).c_str(), nullptr, 0);
}

// The bytes that rewrite the value field of a key line from byte column
// start on, or nullopt to leave the file.
struct FieldWrite {
  // Counted from the character after "=", not from the line's start.
  std::size_t start = 0;
  // Overwrites exactly this many bytes, so start plus its length must stay within the value or the
  // next line is damaged.
  std::string bytes;
};
using FieldEdit = std::optional<FieldWrite> (*)(std::string_view value, const void* context);

// Finds the key's line and writes the field edit gives, holding the file's
// lock from the read to the write so that no other writer comes between.
bool RewriteKeyLine(const char* section, const char* key, const char* path, FieldEdit edit, const void* context) {
  // The search and the edit both run inside the callback, so the offset belongs to the very lines
  // read under the lock.
  return plat::RewriteLines(path, [&](const std::vector<plat::FileLine>& lines, std::uint64_t* offset,
                                      std::string* bytes) {
    const std::optional<KeyLine> found = FindKeyLine(section, key, lines);
    if (!found) return false;
    // The value is passed untrimmed, so that columns in it match bytes in the file. With the line
    // at offset 100 and text "Pos=  12", a start of 0 means byte 104.
    std::optional<FieldWrite> field = edit(std::string_view(found->line.text).substr(found->equals + 1), context);
    if (!field) return false;
    *offset = found->line.offset + found->equals + 1 + field->start;
    *bytes = std::move(field->bytes);
    return true;
  });
}

// The text must not be longer than width, or the unsigned subtraction wraps round; both callers
// check this first. "7" in width 4 gives three blanks and "7".
std::string RightAligned(std::string_view text, std::size_t width) {
  std::string field(width - text.size(), ' ');
  field.append(text);
  return field;
}

}  // namespace

QZ_EXPORT std::int32_t QZAPI ExistFile(const char* path) {
  if (path == nullptr) return 0;
  return plat::FileReadable(path) ? 1 : 0;
}

// Returns nullptr for a missing file, a missing key or an empty value, but an empty string for a
// value starting with ";". Callers that test only for nullptr go on with the empty text.
QZ_EXPORT char* QZAPI GetNamedString(const char* section, const char* key, char* buf, std::int32_t size,
                                     const char* path) {
  if (buf == nullptr || size < 1 || FileMissing(path)) return nullptr;
  // The empty default makes a missing key and an empty value look alike: both give length 0.
  std::uint32_t length =
      plat::GetPrivateProfileString(section, key, "", buf, static_cast<std::uint32_t>(size), path);
  buf[length] = '\0';
  if (length == 0) return nullptr;
  if (buf[0] == ';') {
    buf[0] = '\0';
    return buf;
  }
  while (length > 1 && std::isspace(static_cast<unsigned char>(buf[length - 1]))) buf[--length] = '\0';
  // The trimming above stops at length 1, so the first character is always kept.
  return buf;
}

// A result of 0 can mean a stored 0 or a failed read.
QZ_EXPORT std::int32_t QZAPI GetNamedInt(const char* section, const char* key, const char* path) {
  char value[kShortReadSize];
  if (GetNamedString(section, key, value, sizeof value, path) == nullptr) return 0;
  return plat::ParseInt32(value);
}

QZ_EXPORT std::int32_t QZAPI LcvGetNamedInt(const char* section, const char* key, const char* path) {
  char value[kReadSize];
  if (GetNamedString(section, key, value, sizeof value, path) == nullptr) return 0;
  return plat::ParseInt32(value);
}

QZ_EXPORT char* QZAPI GetNamedSubstringString(const char* section, const char* key, std::int32_t n, char* buf,
                                              std::int32_t size, const char* path) {
  // GetNamedString is given the local array, so it wouldn't catch a null buf.
  if (buf == nullptr) return nullptr;
  char value[kShortReadSize];
  if (GetNamedString(section, key, value, sizeof value, path) == nullptr) return nullptr;
  std::string_view text(value);
  const std::optional<std::string_view> token = plat::NthToken(text, n, kTokenSeparators);
  if (!token) return nullptr;
  plat::CopyText(buf, size, *token);
  return buf;
}

QZ_EXPORT std::int32_t QZAPI GetNamedSubstringIndex(const char* section, const char* key, const char* word,
                                                    const char* path) {
  if (word == nullptr) return 0;
  char value[kShortReadSize];
  if (GetNamedString(section, key, value, sizeof value, path) == nullptr) return 0;
  std::string_view text(value);
  // Ends at the first match or once the tokens run out. For "PH1 PH2 PH3" the word "PH2" gives 2;
  // a repeated word gives its first position.
  for (std::int32_t n = 1;; ++n) {
    const std::optional<std::string_view> token = plat::NthToken(text, n, kTokenSeparators);
    if (!token) return 0;
    if (*token == word) return n;
  }
}

QZ_EXPORT std::int32_t QZAPI GetNamedArrayElement(const char* section, const char* key, std::int32_t index,
                                                  std::int32_t n, const char* path) {
  return ReadArrayElement(section, key, index, n, path, kArrayKeyRoom, kShortReadSize);
}

// Differs from GetNamedArrayElement only in its limits: a name of 35 characters after "%" is cut
// to 30 here but kept whole there, so the two can look up different keys.
QZ_EXPORT std::int32_t QZAPI LcvGetNamedArrayElement(const char* section, const char* key, std::int32_t index,
                                                     std::int32_t n, const char* path) {
  return ReadArrayElement(section, key, index, n, path, kLcvArrayKeyRoom, kReadSize);
}

// The first value names a section and key to look up in path2. If path holds "Halogen Max" and
// path2 has "Max=12 V" under [Halogen], buf1 gets "Halogen" and buf2 gets "12".
QZ_EXPORT std::int32_t QZAPI GetNamedStringIndirect(const char* section, const char* key, const char* path,
                                                    const char* path2, char* buf1, std::int32_t size1, char* buf2,
                                                    std::int32_t size2) {
  if (path == nullptr || buf1 == nullptr || buf2 == nullptr) return 0;
  char value[kIndirectReadSize];
  if (GetNamedString(section, key, value, sizeof value, path) == nullptr) return 0;
  std::string_view text(value);
  const std::optional<std::string_view> first = plat::NthToken(text, 1, kTokenSeparators);
  const std::optional<std::string_view> second = plat::NthToken(text, 2, kTokenSeparators);
  // A token must leave room for its terminator and one spare character.
  if (!first || !second) return 0;
  // With size1 10, a token of 8 characters passes and one of 9 is refused. The signed comparison
  // also refuses every token when the size is zero or negative.
  if (static_cast<std::int64_t>(first->size()) >= static_cast<std::int64_t>(size1) - 1) return 0;
  if (static_cast<std::int64_t>(second->size()) >= static_cast<std::int64_t>(size2) - 1) return 0;
  // The tokens are views without a terminator, so the second lookup needs them as strings.
  const std::string sectionA(*first);
  const std::string keyB(*second);
  // Both buffers are filled before the second lookup; if that fails, the call returns 0 with the
  // section and key names left in them.
  plat::CopyText(buf1, size1, sectionA);
  plat::CopyText(buf2, size2, keyB);
  if (path2 == nullptr) return 1;

  char value2[kIndirectReadSize];
  if (GetNamedString(sectionA.c_str(), keyB.c_str(), value2, sizeof value2, path2) == nullptr) return 0;
  std::string_view text2(value2);
  const std::optional<std::string_view> third = plat::NthToken(text2, 1, kTokenSeparators);
  if (!third || static_cast<std::int64_t>(third->size()) >= static_cast<std::int64_t>(size2) - 1) return 0;
  plat::CopyText(buf2, size2, *third);
  return 1;
}

// Reads the profile value directly, so the comment and trailing-blank handling of GetNamedString
// doesn't apply here.
QZ_EXPORT std::int32_t QZAPI GetNamedData(const char* section, const char* key, std::int32_t n, char* buf,
                                          std::int32_t size, const char* path, std::int32_t module,
                                          std::uint32_t* errFlag, ErrorRecord* rec) {
  if (FileMissing(path)) {
    SetError(errFlag, module, qz::kClassConfig, qz::kErrFileNotFound, path, nullptr, nullptr, rec);
    return 0;
  }
  char value[kReadSize] = "";
  std::uint32_t length = 0;
  if (section != nullptr && key != nullptr) {
    length = plat::GetPrivateProfileString(section, key, "", value, sizeof value, path);
  }
  std::string_view text(value, length);

  // Element 1 ends at a comma, later ones at a comma or an apostrophe.
  std::size_t begin = 0;
  // The first element may contain an apostrophe, since only a comma ends it.
  std::size_t end = text.find(',');
  bool found = length > 0 && n >= 1;
  // Each round moves past one separator. In "12,34'note,56", element 2 is "34" and element 3 is
  // "note", because the apostrophe separates as well.
  for (std::int32_t i = 2; found && i <= n; ++i) {
    if (end == std::string_view::npos) {
      found = false;
      break;
    }
    begin = end + 1;
    end = text.find_first_of(",'", begin);
  }
  if (!found) {
    SetError(errFlag, module, qz::kClassConfig, qz::kErrNoEntry, OrEmpty(key), OrEmpty(section), path, rec);
    return 0;
  }
  // The last element runs to the value's end. An empty element, as the second in "a,,c", counts as
  // found.
  std::string_view element = text.substr(begin, end == std::string_view::npos ? text.npos : end - begin);
  plat::CopyText(buf, size, element);
  return 1;
}

QZ_EXPORT std::int32_t QZAPI TestNoneString(const char* text) {
  if (text == nullptr) return 0;
  return plat::EqualsNoCase(std::string_view(text, strnlen(text, kReadSize)), "none") ? 1 : 0;
}

// Gives the offset of the line's start, not of the value. A found key can't be at 0 because its
// section header comes before it, so 0 clearly means failure.
QZ_EXPORT std::int32_t QZAPI GetNamedStringPos(const char* section, const char* key, const char* path) {
  if (section == nullptr || key == nullptr || FileMissing(path)) return 0;
  std::vector<plat::FileLine> lines;
  if (!plat::ReadLines(path, lines)) return 0;
  std::optional<KeyLine> found = FindKeyLine(section, key, lines);
  // A larger offset wouldn't fit the 32-bit result.
  if (!found || found->line.offset > static_cast<std::uint64_t>(INT32_MAX)) return 0;
  return static_cast<std::int32_t>(found->line.offset);
}

QZ_EXPORT std::int32_t QZAPI RplNamedString(const char* section, const char* key, const char* value,
                                            const char* path) {
  if (section == nullptr || key == nullptr || value == nullptr || HasLineBreak(value)) return 0;
  if (FileMissing(path)) return 0;
  // The lambda captures nothing, so it converts to the plain function pointer FieldEdit; the new
  // value therefore travels through context.
  const FieldEdit edit = [](std::string_view field, const void* context) -> std::optional<FieldWrite> {
    // The room runs from after "=" to the line end (or the end of the file).
    const std::string_view text(static_cast<const char*>(context));
    // A longer text would overwrite what follows the line, so the file is left alone.
    if (text.size() > field.size()) return std::nullopt;
    return FieldWrite{0, RightAligned(text, field.size())};
  };
  return RewriteKeyLine(section, key, path, edit, value) ? 1 : 0;
}

// The digits must fit the existing room: 1000 can't replace the value in "Pos= 12", which has
// three bytes.
QZ_EXPORT std::int32_t QZAPI RplNamedInt(const char* section, const char* key, std::int32_t value,
                                         const char* path) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return RplNamedString(section, key, text, path);
}

QZ_EXPORT std::int32_t QZAPI LcvRplNamedInt(const char* section, const char* key, std::int32_t value,
                                            const char* path) {
  char text[16];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  return RplNamedString(section, key, text, path);
}

namespace {

// Carries the arguments through RewriteKeyLine's untyped context; the token text is only borrowed
// for the call.
struct TokenWrite {
  std::int32_t n;
  const char* token;
};

// The field of token n: the token and the blanks before it, less one
// separator, the new token right-aligned in it.
std::optional<FieldWrite> TokenField(std::string_view value, const void* context) {
  const auto& write = *static_cast<const TokenWrite*>(context);
  std::string_view trimmed = TrimBlanks(value);
  // Matches GetNamedString, which reads such a value as empty.
  if (!trimmed.empty() && trimmed.front() == ';') return std::nullopt;  // a comment value has no tokens
  const std::optional<std::string_view> target = plat::NthToken(value, write.n, kTokenSeparators);
  if (!target) return std::nullopt;
  // Works by pointer distance, so the tokens must be views into value itself and not into a copy.
  const auto endOf = [&](std::string_view token) {
    return static_cast<std::size_t>(token.data() - value.data()) + token.size();
  };
  // In " 10   20", token 1 ends at column 3, which stays as the separator, so the field of token 2
  // is columns 4 to 7. Writing "7" there gives three blanks and "7"; a five-character token is
  // refused.
  const std::size_t fieldStart = write.n > 1 ? endOf(*plat::NthToken(value, write.n - 1, kTokenSeparators)) + 1 : 0;
  const std::size_t fieldWidth = endOf(*target) - fieldStart;
  if (std::strlen(write.token) > fieldWidth) return std::nullopt;
  return FieldWrite{fieldStart, RightAligned(write.token, fieldWidth)};
}

}  // namespace

QZ_EXPORT std::int32_t QZAPI RplNamedSubstringString(const char* section, const char* key, std::int32_t n,
                                                     const char* token, const char* path) {
  if (section == nullptr || key == nullptr || token == nullptr || HasLineBreak(token)) return 0;
  if (FileMissing(path)) return 0;
  const TokenWrite write{n, token};
  return RewriteKeyLine(section, key, path, TokenField, &write) ? 1 : 0;
}

QZ_EXPORT std::int32_t QZAPI RplNamedData(const char* section, const char* key, std::int32_t n, const char* element,
                                          const char* path, std::int32_t module, std::uint32_t* errFlag,
                                          ErrorRecord* rec) {
  if (FileMissing(path)) {
    SetError(errFlag, module, qz::kClassConfig, qz::kErrFileNotFound, path, nullptr, nullptr, rec);
    return 0;
  }
  // The value is read and written under one lock: writers of other
  // elements of the same key lose nothing.
  plat::ElementWrite written = plat::ElementWrite::kNoElement;
  // A null section or key, or n below 1, leaves kNoElement in place and is reported as a missing
  // entry. A null element is written as an empty one.
  if (section != nullptr && key != nullptr && n >= 1)
    written = plat::WritePrivateProfileElement(section, key, n, element != nullptr ? element : "", path);
  switch (written) {
    case plat::ElementWrite::kWritten:
      return 1;
    case plat::ElementWrite::kNoElement:
      SetError(errFlag, module, qz::kClassConfig, qz::kErrNoEntry, OrEmpty(key), OrEmpty(section), path, rec);
      return 0;
    // Leaves the switch for the write error below, keeping it distinct from a missing entry.
    case plat::ElementWrite::kFailed:
      break;
  }
  SetError(errFlag, module, qz::kClassConfig, qz::kErrWriteFailed, path, nullptr, nullptr, rec);
  return 0;
}
