/*
 * Copies the tokens into strings of their own until the tokenizer returns null, so the result does
 * not depend on the tokenizer closed afterwards.
 */
#include "app_common/kyr_api/kyr_tokens.h"

namespace qz {

std::vector<std::string> TokensOf(KyrApi& kyr, const std::string& text, const char* delimiters) {
  std::vector<std::string> tokens;
  StrTokExHandle* tokenizer = kyr.CreateStrTokEx(text.c_str(), delimiters);
  if (tokenizer == nullptr) return tokens;
  while (const char* token = kyr.GetStrTokEx(tokenizer, nullptr)) tokens.emplace_back(token);
  kyr.CloseStrTokEx(tokenizer);
  return tokens;
}

}  // namespace qz
