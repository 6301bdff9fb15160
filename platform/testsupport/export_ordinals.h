// The export ordinals of a kit library as its chief header writes them
// beside each export, for the tests of its ordinal table.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qztest {

// Ordinal -> export name of every "QZ_EXPORT ... QZAPI Name(...);  // n"
// declaration of a header (the ordinal comment may also follow the opening
// parenthesis). An ordinal written twice is reported in duplicates.
std::map<int, std::string> HeaderOrdinals(const std::string& headerPath, std::vector<int>* duplicates = nullptr);

// The disagreements between the header's ordinals, the ordinal table
// ("QzOrdinalTable") of the loaded library that holds `member`, the
// library's dynamic symbols and the loader's lookup by ordinal: one line
// each, empty when all agree. Ordinals that the header does not name must
// resolve to nothing.
std::vector<std::string> OrdinalTableFaults(const std::string& headerPath, const void* member);

}  // namespace qztest
