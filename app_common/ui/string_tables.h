// String tables: resource texts by id. Each program builds its English table
// in; a language table, when one is loaded, is asked first.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "app_common/ui/services.h"

namespace qzui {

class BuiltInStringTable : public StringTable {
 public:
  BuiltInStringTable(std::initializer_list<std::pair<const std::int32_t, std::string>> english) : english_(english) {}
  // Texts of another language; ids it lacks keep their English text.
  void SetLanguage(std::map<std::int32_t, std::string> texts) { language_ = std::move(texts); }
  std::string Text(std::int32_t id) const override;

 private:
  std::map<std::int32_t, std::string> english_;
  std::map<std::int32_t, std::string> language_;
};

}  // namespace qzui
