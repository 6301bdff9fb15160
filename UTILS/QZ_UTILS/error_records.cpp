// Error records: SetError fills a record with the message text of the
// configured language and up to three inserts.
#include <cstring>
#include <optional>
#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/message_module.h"
#include "UTILS/QZ_UTILS/qz_utils.h"
#include "UTILS/QZ_UTILS/qz_utils_internal.h"
#include "platform/dynload.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kRecordTextRoom = sizeof(ErrorRecord::text) - 1;  // 263 characters
constexpr std::size_t kMessageTextRoom = 260;  // a loaded text is cut to this before formatting

// The table's text of number, else its "no error text" entry.
std::optional<std::string> TextFromTable(const QzMessageEntry* table, std::int32_t number) {
  const char* fallback = nullptr;
  for (const QzMessageEntry* e = table; e->text != nullptr; ++e) {
    if (e->number == number) return std::string(e->text, strnlen(e->text, kMessageTextRoom));
    if (e->number == qz::kErrNoTextFound) fallback = e->text;
  }
  if (fallback != nullptr) return std::string(fallback, strnlen(fallback, kMessageTextRoom));
  return std::nullopt;
}

// Three upper-case letters A-Z.
bool IsLanguageCode(const char* code) {
  if (std::strlen(code) != 3) return false;
  for (const char* c = code; *c != '\0'; ++c) {
    if (*c < 'A' || *c > 'Z') return false;
  }
  return true;
}

// The language module of code, taken only from the directory QZ_UTILS was
// loaded from; nullptr when it is not there or cannot be loaded.
plat::HModule LoadLanguageModule(const char* code) {
  const std::string dir = plat::ModuleDirectoryOf(reinterpret_cast<const void*>(&SetError));
  if (dir.empty()) return nullptr;
  const std::string stem = dir + "/qz_ut" + code;
  // The loader would otherwise go on to search its own directory by name.
  if (!plat::FileReadable(stem + ".so")) return nullptr;
  return plat::LoadLibrary((stem + ".DLL").c_str());
}

// The message text from the language module of the configured language, or
// from the English table when there is no such module. The module is
// loaded and released for every message.
std::optional<std::string> LoadMessageText(std::int32_t number) {
  char code[5] = {};
  GetOrviaLang(code, sizeof code);
  if (IsLanguageCode(code) && std::strcmp(code, "ENG") != 0) {
    if (plat::HModule module = LoadLanguageModule(code)) {
      const auto* table = static_cast<const QzMessageEntry*>(plat::GetProcAddress(module, QZ_MESSAGE_TABLE_SYMBOL));
      std::optional<std::string> text;
      if (table != nullptr) text = TextFromTable(table, number);
      plat::FreeLibrary(module);
      if (table != nullptr) return text;
    }
  }
  return TextFromTable(qzu::kEnglishMessages, number);
}

// Replaces each "%s" by the next insert (a missing one by the empty text)
// and "%%" by "%"; every other character, "%" included, is copied as it
// is. The inserts are text from outside (names, paths, a stand's reply):
// their control and direction characters are escaped. The result holds at
// most room characters.
std::string FormatMessageText(const std::string& text, const char* const (&inserts)[3], std::size_t room) {
  std::string out;
  std::size_t nextInsert = 0;
  for (std::size_t i = 0; i < text.size() && out.size() < room; ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
      const char* insert = nextInsert < 3 ? inserts[nextInsert] : nullptr;
      ++nextInsert;
      if (insert != nullptr) out += plat::EscapedText(std::string_view(insert, strnlen(insert, room - out.size())));
      ++i;
    } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += text[i];
    }
  }
  if (out.size() > room) out.resize(room);
  return out;
}

}  // namespace

QZ_EXPORT std::int32_t QZAPI SetError(std::uint32_t* errFlag, std::int32_t module, std::int32_t errClass,
                                      std::int32_t number, const char* insert1, const char* insert2,
                                      const char* insert3, ErrorRecord* rec) {
  if (errFlag != nullptr) *errFlag = 1;
  if (rec == nullptr) return 0;
  rec->module = module;
  rec->errClass = errClass;
  rec->number = number;

  const std::optional<std::string> text = LoadMessageText(number);
  if (!text) {
    rec->errClass = qz::kClassNone;
    rec->number = qz::kErrNoTextAtAll;
    rec->text[0] = '\0';
    return 0;
  }
  // Without any insert the text is taken as it stands.
  const char* const inserts[3] = {insert1, insert2, insert3};
  const bool anyInsert = insert1 != nullptr || insert2 != nullptr || insert3 != nullptr;
  const std::string formatted = anyInsert ? FormatMessageText(*text, inserts, kRecordTextRoom) : *text;
  plat::CopyText(rec->text, sizeof rec->text, formatted);
  return 1;
}
