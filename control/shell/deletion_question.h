// The question a page asks before it deletes an entry of a list.
#pragma once

#include <string>
#include <vector>

#include "app_common/ui/services.h"

namespace pelvoran {

// A Yes/No question box, No the default; true when the user answered Yes.
bool AskBeforeDeleting(qzui::MessageBoxes& messages, const std::string& question, const std::string& caption);

// "a", "a and b", "a, b and c".
std::string NamesInProse(const std::vector<std::string>& names);

}  // namespace pelvoran
