/*
 * Compares a library's export numbers in four places: header comments, ordinal table, dynamic
 * symbols and lookup by number. HeaderOrdinals scans the header text into a map;
 * OrdinalTableFaults finds the library from an address inside it, walks the table against that map
 * and then asks the plat loader for each number. Disagreements are gathered as lines, so one run
 * shows them together, but a missing header, library or table gives a single line instead.
 */
#include "platform/testsupport/export_ordinals.h"

#include <dlfcn.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/dynload.h"
#include "platform/ordinals.h"

namespace qztest {

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cast is needed because isalnum is undefined for negative values other than EOF, which a
// signed char can hold.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The number after the first "//" in text, -1 when there is none.
int OrdinalComment(std::string_view text) {
  // Only blanks may stand before the number: "//  12 old" gives 12, while "// old 12" gives -1.
  const std::size_t slash = text.find("//");
  if (slash == std::string_view::npos) return -1;
  std::size_t i = slash + 2;
  while (i < text.size() && text[i] == ' ') ++i;
  int ordinal = 0;
  const std::size_t first = i;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i)
    ordinal = ordinal * 10 + (text[i] - '0');
  return i > first ? ordinal : -1;
}

}  // namespace

std::map<int, std::string> HeaderOrdinals(const std::string& headerPath, std::vector<int>* duplicates) {
  const std::string header = ReadText(headerPath);
  std::map<int, std::string> ordinals;
  for (std::size_t at = header.find("QZ_EXPORT"); at != std::string::npos; at = header.find("QZ_EXPORT", at + 1)) {
    const std::size_t api = header.find("QZAPI", at);
    const std::size_t end = header.find(';', at);
    // A QZAPI behind the next ";" belongs to a later declaration, so this QZ_EXPORT is passed
    // over.
    if (api == std::string::npos || end == std::string::npos || api > end) continue;
    // 5 is the length of "QZAPI".
    std::size_t nameBegin = api + 5;
    while (nameBegin < end && header[nameBegin] == ' ') ++nameBegin;
    std::size_t nameEnd = nameBegin;
    while (nameEnd < end && IsNameChar(header[nameEnd])) ++nameEnd;
    // The comment follows the ";" on its line, or the "(" on the first line.
    const std::size_t lineEnd = header.find('\n', end);
    const std::size_t firstLineEnd = header.find('\n', nameEnd);
    // On a last line without a newline lineEnd is npos; the count is then larger than the rest and
    // substr cuts it to the end of the text.
    int ordinal = OrdinalComment(std::string_view(header).substr(end, lineEnd - end));
    // Serves declarations over several lines: "QZAPI Foo(  // 12" gives 12 although the ";" comes
    // further down.
    if (ordinal < 0) ordinal = OrdinalComment(std::string_view(header).substr(nameEnd, firstLineEnd - nameEnd));
    if (ordinal < 0 || nameEnd == nameBegin) continue;
    // The first name of an ordinal is kept; a later one only reports the number as a duplicate.
    const bool added = ordinals.emplace(ordinal, header.substr(nameBegin, nameEnd - nameBegin)).second;
    if (!added && duplicates != nullptr) duplicates->push_back(ordinal);
  }
  return ordinals;
}

std::vector<std::string> OrdinalTableFaults(const std::string& headerPath, const void* member) {
  std::vector<int> duplicates;
  const std::map<int, std::string> header = HeaderOrdinals(headerPath, &duplicates);
  std::vector<std::string> faults;
  for (int ordinal : duplicates) faults.push_back("ordinal " + std::to_string(ordinal) + " twice in the header");
  Dl_info info{};
  if (header.empty() || dladdr(member, &info) == 0) return {"no header ordinals or no library"};
  // RTLD_NOLOAD gives a handle only if the library is already loaded. It still counts as a
  // reference, so each way out from here needs a dlclose.
  void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  const auto* table =
      library != nullptr ? static_cast<const QzOrdinalEntry*>(dlsym(library, QZ_ORDINAL_TABLE_SYMBOL)) : nullptr;
  if (table == nullptr) {
    if (library != nullptr) dlclose(library);
    return {"no ordinal table in " + std::string(info.dli_fname)};
  }

  std::set<int> listed;
  // An entry with ordinal 0 ends the table.
  for (const QzOrdinalEntry* e = table; e->ordinal != 0; ++e) {
    const std::string at = "ordinal " + std::to_string(e->ordinal) + ": ";
    if (!listed.insert(e->ordinal).second) faults.push_back(at + "listed twice in the table");
    // Each entry reports only the first of these mismatches. Comparing the address with dlsym
    // catches a row whose name is right but whose pointer belongs to another function.
    const auto expected = header.find(e->ordinal);
    if (expected == header.end()) {
      faults.push_back(at + "not in the header");
    } else if (e->name == nullptr || expected->second != e->name) {
      faults.push_back(at + "the table names " + (e->name ? e->name : "nothing") + ", the header " + expected->second);
    } else if (e->address == nullptr || e->address != dlsym(library, e->name)) {
      faults.push_back(at + e->name + " is not the library's export of that name");
    }
  }
  // The loop above sees only what the table lists, so this one looks for header ordinals it leaves
  // out.
  for (const auto& [ordinal, name] : header) {
    if (listed.count(ordinal) == 0)
      faults.push_back("ordinal " + std::to_string(ordinal) + ": " + name + " not in the table");
  }

  plat::HModule module = plat::LoadLibrary(info.dli_fname);
  dlclose(library);
  if (module == nullptr) return faults;
  // The map is not empty here, as that case returned above.
  const int last = header.rbegin()->first;
  // Gaps and the number after the last are asked for too: with ordinals 1, 2 and 4 it tries 1 to
  // 5, and 3 and 5 must give null.
  for (int ordinal = 1; ordinal <= last + 1; ++ordinal) {
    void* byOrdinal = plat::GetProcAddressByOrdinal(module, ordinal);
    const auto named = header.find(ordinal);
    void* expected = named != header.end() ? plat::GetProcAddress(module, named->second.c_str()) : nullptr;
    // Two null pointers compare equal, so a named export that resolves to nothing needs the second
    // test.
    if (byOrdinal != expected || (named != header.end() && expected == nullptr))
      faults.push_back("ordinal " + std::to_string(ordinal) + " resolves wrongly");
  }
  plat::FreeLibrary(module);
  return faults;
}

}  // namespace qztest
