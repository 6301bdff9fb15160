// The calling convention every method of the module follows: arguments
// converted from variants, the work, and the result code written to
// pError and returned as the HRESULT.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Fenwold/archive.h"
#include "Fenwold/cl_error.h"
#include "Fenwold/fenwold.h"

namespace fenwold {

// The variant as 8-bit text: a text as is, the empty variant as "", other
// types converted; CLError (code 1) when it cannot be.
std::string TextArgument(const VARIANT* v);
// The variant as a 32-bit integer; the empty variant is 0.
std::int32_t IntegerArgument(const VARIANT* v);
// A handle of the logical microscope passed as an integer: a 32-bit value,
// or a 64-bit one (VT_I8) where pointers are that wide; empty is 0.
std::intptr_t HandleArgument(const VARIANT* v);

// Result variants are cleared before they are written.
void SetTextResult(VARIANT* result, std::string_view text);
void SetIntegerResult(VARIANT* result, std::int32_t value);
void ClearResult(VARIANT* result);

// Writes the code into pError as VT_I4 (clearing what it held) and
// returns it as the HRESULT.
HRESULT ReportCode(VARIANT* pError, std::int32_t code);

// Runs the work: a CLError gives its code, anything else (an archive
// error of a file reader included) 1. With reason, it gets the CLError's
// reason (empty on success and for other failures).
template <class Work>
std::int32_t RunMethod(Work&& work, std::string* reason = nullptr) {
  if (reason != nullptr) reason->clear();
  try {
    work();
    return kResultOk;
  } catch (const CLError& e) {
    if (reason != nullptr) *reason = e.reason();
    return e.code();
  } catch (...) {
    return kResultFailed;
  }
}

}  // namespace fenwold
