// Internal interface of the objective data for the other families of
// QZ_KYR: the objective turret and objective position data, the autofocus
// and the image-path magnification.
//
// The exports (LenOpn ... LenGetAllNamesPerMag, LcvToDouble, LcvFromDouble)
// are declared in qz_kyr.h; this header adds the record and helpers that
// need no error flag of their own.
#pragma once

#include <cstdint>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"

// The objective-data record (slot "Lens", type id 4). Mode is always 0;
// ComponentBase::dataFile holds the lens data file (the component's
// ServerData) and ComponentBase::operSection its operational data section.
// The global data section and the server are never read.
struct LenHandle : kyr::ComponentBase {};

namespace kyr {

// Magnification classes 1 to 21 of the lens data file (also the "Mag" codes
// of the objective position data).
constexpr std::int32_t kMagClassCount = 21;

// Section of magnification class type (1 to 21): "MAG_1x" ... "MAG_2x";
// nullptr for any other type (0 included).
const char* MagClassSection(std::int32_t type);

// The token of an objective's row in column `column` of the lens data
// (LenGetData without the error flag reset): copies at most size-1
// characters and a terminator into buf and returns buf; for the column
// "Description" underscores become blanks. nullptr with error 23 (unknown
// column) or 19 (objective or token missing), module 4, in *err.
char* LensDatum(const LenHandle* lens, const char* objective, const char* column, char* buf, std::int32_t size,
                std::uint32_t* err);

// The objective's "Magnification" column read as a decimal number (for
// example 40 or 1.25); -1.0 with the error of LensDatum, or error 29
// (module 4) when the token is no finite number.
double LensMagnification(const LenHandle* lens, const char* objective, std::uint32_t* err);

// Calibration pair conversions on the value pair that LmpGetCal, ZdrGetCal
// and StgGetCal return (low half: factor = first, high half: divider =
// second). They never divide by zero: a zero factor (ToDouble) or divider
// (FromDouble) gives 0; FromDouble rounds half away from zero and clamps to
// the int32 range (a NaN or infinite value gives 0).
double CalToDouble(std::int32_t value, std::int64_t pair);
std::int32_t CalFromDouble(double value, std::int64_t pair);
double CalToDouble(std::int32_t value, std::int32_t first, std::int32_t second);
std::int32_t CalFromDouble(double value, std::int32_t first, std::int32_t second);

}  // namespace kyr
