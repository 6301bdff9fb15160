// What a piece of work raised as the module's CLError: its message, or the
// reason the user reads; "" when it raised none.
#pragma once

#include <string>

#include "Fenwold/cl_error.h"

namespace raised_error {

template <class Work>
std::string Raised(Work&& work) {
  try {
    work();
  } catch (const fenwold::CLError& e) {
    return e.message();
  }
  return "";
}

template <class Work>
std::string Reason(Work&& work) {
  try {
    work();
  } catch (const fenwold::CLError& e) {
    return e.reason();
  }
  return "";
}

}  // namespace raised_error
