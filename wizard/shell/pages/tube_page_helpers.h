// What the tube pages share: the camera exits of the tube and the texts of
// magnifications.
#pragma once

#include <string>
#include <vector>

namespace sundrell {

class CTube;

// The indexes (exit slots) of the camera exits: in use, "StandardTvExit",
// no "PORT" in the name.
std::vector<int> CameraExitIndexes(const CTube& tube);
// The camera label of an eyepiece magnification: 8 -> "8", 12.5 -> "12.5".
std::string EyepieceText(double magnification);
// The value with that many decimals.
std::string Fixed(double value, int decimals);

}  // namespace sundrell
