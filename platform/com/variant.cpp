// Class id texts, wide strings, the code-page conversion and variants.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <strings.h>

#include "platform/com/com.h"

namespace plat::com {

// ---- class ids ------------------------------------------------------------------

std::string GuidToString(const Guid& g) {
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters, plus the zero.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2, g.data3,
                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

// Parses into a local first, so the caller's value stays untouched when the text is bad. A null
// guid turns the call into a plain check of the text.
bool GuidFromString(std::string_view text, Guid* guid) {
  Guid parsed{};
  if (!detail::ParseGuid(text, parsed)) return false;
  if (guid) *guid = parsed;
  return true;
}

// ---- the code page --------------------------------------------------------------

namespace {

// Windows-1252 bytes 0x80..0x9F; the five the code page leaves open map to
// the control characters of the same value, as the system does.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Takes an unsigned byte because a negative char would miss the table range. 0x80 gives 0x20AC;
// bytes outside 0x80..0x9F equal their Unicode value.
char16_t WideOf(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

// The inverse of WideOf, searching the table backwards. U+20AC gives 0x80, and U+0081 gives 0x81
// because the table holds it; U+0080 is in neither range nor table and becomes '?'.
char AnsiOf(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// Yields at most one byte per unit. For a pair the index moves to the low half, which then gives
// the single '?'; a lone surrogate gives its own.
std::string AnsiFromWide(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    // A surrogate pair is one character the code page lacks.
    if (IsHighSurrogate(wide[i]) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) ++i;
    out.push_back(AnsiOf(wide[i]));
  }
  return out;
}

// Each byte gives exactly one 16-bit unit, zeros included, so lengths agree.
std::u16string WideFromAnsi(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  for (const char c : ansi) out.push_back(WideOf(static_cast<unsigned char>(c)));
  return out;
}

// ---- length-prefixed strings -------------------------------------------------------
// A 32-bit byte count, then the characters and a terminating zero; the
// pointer handed out points at the first character.

BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length) {
  // Keeps the byte count within the 32-bit prefix, with room for prefix and terminator.
  if (length > (std::numeric_limits<std::uint32_t>::max() - 8) / sizeof(OLECHAR)) return nullptr;
  // Five characters need 4 + 6 * 2 = 16 bytes. Widening length first keeps the sum from wrapping
  // at 32 bits.
  const std::size_t bytes = sizeof(std::uint32_t) + (std::size_t{length} + 1) * sizeof(OLECHAR);
  auto* block = static_cast<unsigned char*>(std::malloc(bytes));
  if (block == nullptr) return nullptr;
  // The terminator is not counted: five characters store 10.
  const std::uint32_t byteLength = length * sizeof(OLECHAR);
  std::memcpy(block, &byteLength, sizeof byteLength);
  auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(std::uint32_t));
  // A null text asks for a zero-filled buffer of that length, for the caller to fill.
  if (text != nullptr)
    std::memcpy(chars, text, std::size_t{length} * sizeof(OLECHAR));
  else
    std::memset(chars, 0, std::size_t{length} * sizeof(OLECHAR));
  chars[length] = 0;
  return chars;
}

// Length ends at the first zero; text with embedded zeros needs SysAllocStringLen.
BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  std::uint32_t length = 0;
  while (text[length] != 0) ++length;
  return SysAllocStringLen(text, length);
}

// The allocation starts 4 bytes before the characters, so only pointers handed out by the
// allocating functions here may be passed.
void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t));
}

// Reads the stored count instead of scanning, so embedded zeros are included: 10 bytes give 5.
// Null counts as length 0.
std::uint32_t SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  std::uint32_t byteLength = 0;
  std::memcpy(&byteLength, reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t), sizeof byteLength);
  return byteLength / sizeof(OLECHAR);
}

// Empty input gives an allocated string of length 0; null means that allocation failed.
BSTR BstrFromAnsi(std::string_view ansi) {
  const std::u16string wide = WideFromAnsi(ansi);
  return SysAllocStringLen(wide.data(), static_cast<std::uint32_t>(wide.size()));
}

// A null string reads as empty text.
std::string AnsiFromBstr(BSTR text) { return AnsiFromWide(std::u16string_view(text ? text : u"", SysStringLen(text))); }

// ---- variants --------------------------------------------------------------------

void VariantInit(VARIANT* v) {
  if (v == nullptr) return;
  // Frees nothing. It is for variants without contents yet; one that owns a string or reference
  // needs VariantClear.
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  switch (v->vt) {
    case VT_BSTR:
      SysFreeString(v->bstrVal);
      break;
    // Both interface types are released through the same IUnknown pointer.
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (v->punkVal != nullptr) v->punkVal->Release();
      break;
    default:
      break;
  }
  // Leaves the variant empty, so clearing it twice frees nothing twice.
  VariantInit(v);
  return S_OK;
}

namespace {

// The types the copy and conversion functions accept as a source. A new type that owns something
// also needs handling in Duplicate and VariantClear.
bool IsKnownType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R8:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_I8:
      return true;
    default:
      return false;
  }
}

// A copy that owns its own text and reference.
HRESULT Duplicate(const VARIANT& src, VARIANT* out) {
  *out = src;
  // The plain assignment shared the pointer; here the copy gets its own allocation, keeping
  // embedded zeros by passing the length.
  if (src.vt == VT_BSTR && src.bstrVal != nullptr) {
    out->bstrVal = SysAllocStringLen(src.bstrVal, SysStringLen(src.bstrVal));
    if (out->bstrVal == nullptr) {
      // Resets the half-made copy, so it claims no string.
      VariantInit(out);
      return E_OUTOFMEMORY;
    }
  } else if ((src.vt == VT_UNKNOWN || src.vt == VT_DISPATCH) && src.punkVal != nullptr) {
    src.punkVal->AddRef();
  }
  return S_OK;
}

// Rounds half to even, as the system's conversions do.
HRESULT Int64FromDouble(double d, std::int64_t* out) {
  if (std::isnan(d)) return DISP_E_OVERFLOW;
  // 2.5 becomes 2 and 3.5 becomes 4.
  const double r = std::nearbyint(d);  // default rounding mode: to nearest even
  // The bounds are uneven because minus 2 to the 63rd fits 64 bits while plus 2 to the 63rd does
  // not. The test must precede the cast, which is undefined out of range.
  if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return DISP_E_OVERFLOW;
  *out = static_cast<std::int64_t>(r);
  return S_OK;
}

// Blanks, an optional sign, digits with an optional fraction and exponent,
// blanks.
std::optional<double> NumberFromText(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  std::size_t last = text.find_last_not_of(" \t");
  // Blank or empty text is no number. Past this point t has at least one character, so t[0] can be
  // read.
  if (first == std::string_view::npos) return std::nullopt;
  const std::string t(text.substr(first, last - first + 1));
  std::size_t i = 0;
  if (t[i] == '+' || t[i] == '-') ++i;
  // One digit on either side of the point is enough: ".5" and "5." pass, "." and "-" do not.
  bool digits = false;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digits = true;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digits = true;
  }
  if (!digits) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    const std::size_t expDigits = j;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
    // An exponent mark needs digits, so "1e" is refused rather than read as 1.
    if (j == expDigits) return std::nullopt;
    i = j;
  }
  if (i != t.size()) return std::nullopt;
  // The scan has already settled the form. strtod alone would also accept such texts as "inf",
  // "nan" or hexadecimal.
  return std::strtod(t.c_str(), nullptr);
}

// The shared step for the integer targets, for integers as text, and for most sources of ToBool.
HRESULT ToInt64(const VARIANT& src, std::int64_t* out) {
  switch (src.vt) {
    case VT_EMPTY:
      *out = 0;
      return S_OK;
    case VT_I2:
      *out = src.iVal;
      return S_OK;
    case VT_I4:
      *out = src.lVal;
      return S_OK;
    case VT_I8:
      *out = src.llVal;
      return S_OK;
    // Any nonzero boolean counts as -1, not as its stored value.
    case VT_BOOL:
      *out = src.boolVal != 0 ? -1 : 0;
      return S_OK;
    case VT_R8:
      return Int64FromDouble(src.dblVal, out);
    case VT_BSTR: {
      const std::string text = AnsiFromBstr(src.bstrVal);
      // Whole numbers exactly, beyond what a double holds.
      const std::size_t first = text.find_first_not_of(" \t");
      const std::size_t last = text.find_last_not_of(" \t");
      if (first != std::string::npos) {
        const std::string t = text.substr(first, last - first + 1);
        char* end = nullptr;
        // strtoll sets errno on overflow but never clears it, so an old ERANGE would look like a
        // new one.
        errno = 0;
        const long long value = std::strtoll(t.c_str(), &end, 10);
        // The whole text must be consumed: "2.5" stops at the point and goes on to NumberFromText.
        // The test on the first character excludes other white space that strtoll would skip.
        if (end != t.c_str() && *end == '\0' && (t[0] == '-' || t[0] == '+' || (t[0] >= '0' && t[0] <= '9'))) {
          // Returns here instead of trying the double path, so a whole number too large for 64
          // bits is an overflow and is not rounded.
          if (errno == ERANGE) return DISP_E_OVERFLOW;
          *out = value;
          return S_OK;
        }
      }
      // Fractions and exponents: "2.5" rounds to 2, "1e3" gives 1000.
      const std::optional<double> number = NumberFromText(text);
      if (!number) return DISP_E_TYPEMISMATCH;
      return Int64FromDouble(*number, out);
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// Converts at 64 bits and then checks the range, so 2147483648 is reported as overflow instead of
// wrapping to a negative value.
HRESULT ToInt32(const VARIANT& src, std::int32_t* out) {
  std::int64_t value = 0;
  const HRESULT hr = ToInt64(src, &value);
  if (Failed(hr)) return hr;
  if (value < INT32_MIN || value > INT32_MAX) return DISP_E_OVERFLOW;
  *out = static_cast<std::int32_t>(value);
  return S_OK;
}

// Text sources do not come here: VariantChangeType duplicates a variant whose type already
// matches.
HRESULT ToText(const VARIANT& src, std::string* out) {
  switch (src.vt) {
    case VT_EMPTY:
      out->clear();
      return S_OK;
    case VT_R8: {
      char buffer[64];
      // At most 15 significant digits without trailing zeros: 1.5 gives "1.5", and 0.1 shows no
      // binary remainder.
      std::snprintf(buffer, sizeof buffer, "%.15G", src.dblVal);
      *out = buffer;
      return S_OK;
    }
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_BOOL: {  // a boolean as -1 or 0
      std::int64_t value = 0;
      const HRESULT hr = ToInt64(src, &value);
      if (Succeeded(hr)) *out = std::to_string(value);
      return hr;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

HRESULT ToBool(const VARIANT& src, VARIANT_BOOL* out) {
  if (src.vt == VT_BSTR) {
    const std::string text = AnsiFromBstr(src.bstrVal);
    // The words match in any case but without surrounding blanks; numbers in text may have them.
    if (strcasecmp(text.c_str(), "True") == 0) {
      *out = VARIANT_TRUE;
      return S_OK;
    }
    if (strcasecmp(text.c_str(), "False") == 0) {
      *out = VARIANT_FALSE;
      return S_OK;
    }
    const std::optional<double> number = NumberFromText(text);
    if (!number) return DISP_E_TYPEMISMATCH;
    *out = *number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // Compared as a double, because going through ToInt64 would round 0.5 to 0 and make it false,
  // and would reject large values.
  if (src.vt == VT_R8) {
    *out = src.dblVal != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  std::int64_t value = 0;
  const HRESULT hr = ToInt64(src, &value);
  if (Failed(hr)) return hr;
  *out = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

}  // namespace

// The copy is complete before dest is cleared, so dest may be src, and a failed allocation leaves
// dest as it was.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if (!IsKnownType(src->vt)) return DISP_E_BADVARTYPE;
  VARIANT copy;
  const HRESULT hr = Duplicate(*src, &copy);
  if (Failed(hr)) return hr;
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

// Builds the answer in a local variant and replaces dest only at the end, so every error return
// leaves dest unchanged.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, std::uint16_t flags, VARTYPE vt) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if (!IsKnownType(src->vt)) return DISP_E_BADVARTYPE;
  VARIANT result;
  VariantInit(&result);
  // Comes before the VT_NULL test, so null to null succeeds while null to anything else is a
  // mismatch.
  if (vt == src->vt) {
    const HRESULT hr = Duplicate(*src, &result);
    if (Failed(hr)) return hr;
  } else if (src->vt == VT_NULL) {
    return DISP_E_TYPEMISMATCH;
  } else if (vt == VT_I4) {
    const HRESULT hr = ToInt32(*src, &result.lVal);
    if (Failed(hr)) return hr;
    // The type is set after the value, so result never claims a value that was not converted.
    result.vt = VT_I4;
  } else if (vt == VT_I8) {
    const HRESULT hr = ToInt64(*src, &result.llVal);
    if (Failed(hr)) return hr;
    result.vt = VT_I8;
  } else if (vt == VT_BOOL) {
    const HRESULT hr = ToBool(*src, &result.boolVal);
    if (Failed(hr)) return hr;
    result.vt = VT_BOOL;
  } else if (vt == VT_BSTR) {
    std::string text;
    const HRESULT hr = ToText(*src, &text);
    if (Failed(hr)) return hr;
    result.bstrVal = BstrFromAnsi(text);
    if (result.bstrVal == nullptr) return E_OUTOFMEMORY;
    result.vt = VT_BSTR;
  } else {
    // Separates a known target without a conversion, such as VT_R8 from text, from an unknown type
    // number.
    return IsKnownType(vt) ? DISP_E_TYPEMISMATCH : DISP_E_BADVARTYPE;
  }
  VariantClear(dest);  // dest may be src: the result is complete by now
  *dest = result;
  return S_OK;
}

// ---- client helpers ------------------------------------------------------------------

namespace {
std::string ResultText(HRESULT hr) {
  char text[48];
  // The longest text takes 34 bytes with its zero.
  std::snprintf(text, sizeof text, "component call failed: 0x%08X", static_cast<std::uint32_t>(hr));
  return text;
}
}  // namespace

ComError::ComError(HRESULT hr) : std::runtime_error(ResultText(hr)), result_(hr) {}

// Hands success codes back, so a caller can still tell S_FALSE from S_OK.
HRESULT ThrowIfFailed(HRESULT hr) {
  if (Failed(hr)) throw ComError(hr);
  return hr;
}

Variant::Variant(std::int32_t value) {
  VariantInit(&v_);
  v_.vt = VT_I4;
  v_.lVal = value;
}

Variant::Variant(std::string_view ansiText) {
  VariantInit(&v_);
  v_.bstrVal = BstrFromAnsi(ansiText);
  // When this throws, the destructor does not run; v_ owns nothing yet, so nothing is lost.
  if (v_.bstrVal == nullptr) throw ComError(E_OUTOFMEMORY);
  v_.vt = VT_BSTR;
}

Variant::Variant(const Variant& o) {
  // Needed before the copy, because VariantCopy clears its target and would otherwise free through
  // an uninitialised pointer.
  VariantInit(&v_);
  ThrowIfFailed(VariantCopy(&v_, &o.v_));
}

Variant& Variant::operator=(const Variant& o) {
  // When the copy fails, the exception leaves the old value in place.
  if (this != &o) ThrowIfFailed(VariantCopy(&v_, &o.v_));
  return *this;
}

std::int32_t Variant::AsInt32() const {
  VARIANT converted;
  VariantInit(&converted);
  // Throws on text that is no number or a value out of range. The integer result owns nothing, so
  // converted needs no clearing.
  ThrowIfFailed(VariantChangeType(&converted, &v_, 0, VT_I4));
  return converted.lVal;
}

std::string Variant::AsText() const {
  // Text is read directly, without duplicating the string first.
  if (v_.vt == VT_BSTR) return AnsiFromBstr(v_.bstrVal);
  VARIANT converted;
  VariantInit(&converted);
  ThrowIfFailed(VariantChangeType(&converted, &v_, 0, VT_BSTR));
  std::string text = AnsiFromBstr(converted.bstrVal);
  // The characters are already copied into text, so the temporary string can go.
  VariantClear(&converted);
  return text;
}

}  // namespace plat::com
