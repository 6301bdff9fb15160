// Objective value helpers shared by the control program and the setup
// wizard: the lens description as shown, and the dip depth of an objective
// ("FocDip") against the index of its choice list.
#pragma once

#include <cstdint>
#include <string>

namespace qzsetup {

// Replaces every character 0x15 and '#' of a lens description by a blank.
void BlankLensDescriptionMarks(std::string& text);

// The choice index of a dip depth value: 0 for 0; 1 for 50001..99999, 2 for
// 100001..159999, 3 for 160001..209999; -1 for any other value.
int FocDipToIndex(std::int32_t value);
// The dip depth value of a choice index 0..3 (0, 54819, 109637, 164456);
// -1 for any other index.
std::int32_t IndexToFocDip(int index);

}  // namespace qzsetup
