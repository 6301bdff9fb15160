/*
 * Turns the variants of a method call into plain values and writes values back into variants. An
 * absent or empty argument becomes an empty text or 0, and a failed conversion raises CLError,
 * which RunMethod turns into a code. ReportCode puts a code both into pError and into the return
 * value.
 */
#include "Fenwold/method_frame.h"

namespace fenwold {

using namespace plat::com;

namespace {

const char kConversionFailed[] = "Conversion of an argument failed!";

}  // namespace

std::string TextArgument(const VARIANT* v) {
  if (v == nullptr || v->vt == VT_EMPTY) return {};
  if (v->vt == VT_BSTR) return AnsiFromBstr(v->bstrVal);
  VARIANT text;
  VariantInit(&text);
  if (Failed(VariantChangeType(&text, v, 0, VT_BSTR))) throw CLError(kConversionFailed, kResultFailed);
  // The converted BSTR belongs to text, so it is copied out before VariantClear frees it.
  std::string result = AnsiFromBstr(text.bstrVal);
  VariantClear(&text);
  return result;
}

std::int32_t IntegerArgument(const VARIANT* v) {
  if (v == nullptr || v->vt == VT_EMPTY) return 0;
  VARIANT number;
  VariantInit(&number);
  if (Failed(VariantChangeType(&number, v, 0, VT_I4))) throw CLError(kConversionFailed, kResultFailed);
  return number.lVal;
}

std::intptr_t HandleArgument(const VARIANT* v) {
  if (v == nullptr || v->vt == VT_EMPTY) return 0;
  // Taken before IntegerArgument, whose VT_I4 conversion fails for a value beyond 32 bits.
  if (v->vt == VT_I8) return static_cast<std::intptr_t>(v->llVal);
  return IntegerArgument(v);
}

void ClearResult(VARIANT* result) {
  if (result != nullptr) VariantClear(result);
}

void SetTextResult(VARIANT* result, std::string_view text) {
  if (result == nullptr) throw CLError("No result argument!", kResultFailed);
  // Allocated before the clear, so a failed allocation leaves the old result in place.
  BSTR value = BstrFromAnsi(text);
  if (value == nullptr) throw CLError("Not enough memory available !", kResultFailed);
  VariantClear(result);
  result->vt = VT_BSTR;
  result->bstrVal = value;
}

void SetIntegerResult(VARIANT* result, std::int32_t value) {
  if (result == nullptr) throw CLError("No result argument!", kResultFailed);
  VariantClear(result);
  result->vt = VT_I4;
  result->lVal = value;
}

HRESULT ReportCode(VARIANT* pError, std::int32_t code) {
  if (pError != nullptr) {
    VariantClear(pError);
    pError->vt = VT_I4;
    pError->lVal = code;
  }
  return code;
}

}  // namespace fenwold
