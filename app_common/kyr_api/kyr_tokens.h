// A text split into its tokens by the utility library's tokenizer
// (CreateStrTokEx, GetStrTokEx, CloseStrTokEx) through the facade.
#pragma once

#include <string>
#include <vector>

#include "app_common/kyr_api/kyr_api.h"

namespace qz {

// The tokens of text at any of the delimiters; none when the tokenizer
// cannot be made.
std::vector<std::string> TokensOf(KyrApi& kyr, const std::string& text, const char* delimiters);

}  // namespace qz
