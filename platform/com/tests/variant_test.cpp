/*
 * Checks the value types of the COM layer: class id text, length-prefixed strings, the
 * Windows-1252 conversion and variants. Most tests run a table of inputs through one conversion
 * and compare both the result code and the value. The variant tests also watch ownership, through
 * a reference-counting stub and through strings that a wrong free would expose under the
 * sanitizers. They need no registry or loaded library.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/com/com.h"

namespace {

using namespace plat::com;

// An interface that counts its references.
struct CountedUnknown final : IUnknown {
  // Answers no interface at all, so a variant holding it can be copied and released but not
  // queried.
  HRESULT QueryInterface(const IID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  // Never deletes: the object lives on the test's stack and its count is merely read.
  ULONG Release() override { return --references; }
  // Starts at 1 for the test's own reference.
  ULONG references = 1;
};

// The caller owns the string inside and must clear the variant or convert it in place.
VARIANT Text(std::string_view text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = BstrFromAnsi(text);
  return v;
}

TEST(ClassIds, UpperCaseBracedTextBothWays) {
  // Parsed at compile time from lower case; the text form comes back in upper case.
  constexpr Guid id = MakeGuid("{5a1bcf44-4a93-4bad-b994-e197ae2bb0da}");
  static_assert(id.data1 == 0x5A1BCF44u && id.data2 == 0x4A93 && id.data4[0] == 0xB9 && id.data4[7] == 0xDA);
  EXPECT_EQ(GuidToString(id), "{5A1BCF44-4A93-4BAD-B994-E197AE2BB0DA}");
  Guid parsed{};
  ASSERT_TRUE(GuidFromString("{5A1BCF44-4A93-4BAD-B994-E197AE2BB0DA}", &parsed));
  EXPECT_TRUE(parsed == id);
  // In turn: no braces, one digit short, a non-hex digit, a wrong separator, and nothing at all.
  for (const char* bad : {"5A1BCF44-4A93-4BAD-B994-E197AE2BB0DA", "{5A1BCF44-4A93-4BAD-B994-E197AE2BB0D}",
                          "{5A1BCF44-4A93-4BAD-B994-E197AE2BB0DG}", "{5A1BCF44+4A93-4BAD-B994-E197AE2BB0DA}", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(GuidFromString(bad, &parsed));
  }
}

TEST(Strings, LengthPrefixAndEmbeddedZeros) {
  const char16_t text[] = u"ab\0cd";
  // The explicit length carries the zero in the middle; scanning for the end would stop after
  // "ab".
  BSTR s = SysAllocStringLen(text, 5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 5u);
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<const char*>(s) - 4, 4);
  // The prefix counts bytes, not characters: 5 characters of 2 bytes each.
  EXPECT_EQ(bytes, 10u);
  // The terminator lies beyond the counted length.
  EXPECT_EQ(s[5], u'\0');
  SysFreeString(s);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);
}

TEST(CodePage, ConvertsWindows1252BothWays) {
  struct Case {
    std::string ansi;
    std::u16string wide;
  };
  const Case cases[] = {
      {"plain", u"plain"},
      {"\x80", u"\u20AC"},        // euro sign
      {"\x9F", u"\u0178"},        // Y with diaeresis
      {"\xE9t\xE9", u"\u00E9t\u00E9"},
      {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},  // open in the code page
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ansi);
    EXPECT_EQ(WideFromAnsi(c.ansi), c.wide);
    EXPECT_EQ(AnsiFromWide(c.wide), c.ansi);
  }
  // Characters the code page lacks; a surrogate pair is one character.
  EXPECT_EQ(AnsiFromWide(u"\u0100\u0080x\U0001F600y\xD800"), "??x?y?");
  // Goes through an allocated string, where the one-byte euro sign becomes one 16-bit unit and
  // returns unchanged.
  BSTR s = BstrFromAnsi("\x80 5");
  EXPECT_EQ(AnsiFromBstr(s), "\x80 5");
  SysFreeString(s);
}

TEST(Variants, ChangeToText) {
  struct Case {
    VARIANT source;
    HRESULT result;
    std::string text;
  };
  VARIANT empty, null, i2, i4, i8, r8, yes, no;
  for (VARIANT* v : {&empty, &null, &i2, &i4, &i8, &r8, &yes, &no}) VariantInit(v);
  null.vt = VT_NULL;
  i2.vt = VT_I2, i2.iVal = -7;
  i4.vt = VT_I4, i4.lVal = 2147483647;
  // Minus 2 to the 32nd, which would come out as 0 if cut to 32 bits.
  i8.vt = VT_I8, i8.llVal = -4294967296LL;
  r8.vt = VT_R8, r8.dblVal = 1.5;
  yes.vt = VT_BOOL, yes.boolVal = VARIANT_TRUE;
  no.vt = VT_BOOL, no.boolVal = VARIANT_FALSE;
  const Case cases[] = {
      {empty, S_OK, ""},       {null, DISP_E_TYPEMISMATCH, ""}, {i2, S_OK, "-7"}, {i4, S_OK, "2147483647"},
      {i8, S_OK, "-4294967296"}, {r8, S_OK, "1.5"},             {yes, S_OK, "-1"}, {no, S_OK, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.vt);
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &c.source, 0, VT_BSTR), c.result);
    if (c.result == S_OK) {
      ASSERT_EQ(out.vt, VT_BSTR);
      EXPECT_EQ(AnsiFromBstr(out.bstrVal), c.text);
    } else {
      // A failed conversion leaves the target as it was, here empty.
      EXPECT_EQ(out.vt, VT_EMPTY);
    }
    VariantClear(&out);
  }
}

TEST(Variants, ChangeToInt32) {
  struct Case {
    const char* text;
    HRESULT result;
    std::int32_t value;
  };
  // The limits appear with their next neighbours outside: 2147483647 converts and 2147483648
  // overflows. Text that is no number is a type mismatch, not an overflow.
  const Case cases[] = {
      {"42", S_OK, 42},           {"  -17 ", S_OK, -17},   {"+3", S_OK, 3},
      {"2.5", S_OK, 2},           {"3.5", S_OK, 4},        {"-2.5", S_OK, -2},  // half to even
      {"1e3", S_OK, 1000},        {"2147483647", S_OK, 2147483647},
      {"2147483648", DISP_E_OVERFLOW, 0}, {"-2147483649", DISP_E_OVERFLOW, 0},
      {"", DISP_E_TYPEMISMATCH, 0}, {"12x", DISP_E_TYPEMISMATCH, 0}, {"x", DISP_E_TYPEMISMATCH, 0},
      {"-", DISP_E_TYPEMISMATCH, 0}, {"1e", DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VARIANT in = Text(c.text);
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_I4), c.result);
    if (c.result == S_OK) {
      EXPECT_EQ(out.vt, VT_I4);
      EXPECT_EQ(out.lVal, c.value);
    }
    // Only the input holds a string; out is either empty or an integer.
    VariantClear(&in);
  }
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  // Above 2147483647, though it fits 64 bits.
  v.dblVal = 3e9;
  EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_I4), DISP_E_OVERFLOW);
  EXPECT_EQ(v.vt, VT_R8);  // unchanged on failure
  // Rounds to even, which is zero.
  v.dblVal = -0.5;
  EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 0);
  v.vt = VT_I8;
  // One more than the largest 32-bit value.
  v.llVal = 1LL << 31;
  EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_I4), DISP_E_OVERFLOW);
}

TEST(Variants, InterfacesHoldAReferenceAndConvertToNothing) {
  CountedUnknown object;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = &object;
  // Storing the raw pointer does not count by itself, while VariantClear will release it.
  object.AddRef();  // the variant's reference
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  // One each for the test, v and copy; the failing conversions below must add none.
  EXPECT_EQ(object.references, 3u);
  VARIANT text;
  VariantInit(&text);
  EXPECT_EQ(VariantChangeType(&text, &v, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&text, &v, 0, VT_I4), DISP_E_TYPEMISMATCH);
  VariantClear(&copy);
  VariantClear(&v);
  EXPECT_EQ(object.references, 1u);
  EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(Variants, ChangeInPlaceFreesTheOldText) {
  // Source and target are the same variant, so the number must be read before the text is freed.
  VARIANT v = Text(" 12 ");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);  // the sanitizers see a lost or doubly freed text
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 12);
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BOOL), S_OK);
  EXPECT_EQ(v.boolVal, VARIANT_TRUE);
  // 77 is no type this layer knows, which gives a different error from a known type without a
  // conversion.
  EXPECT_EQ(VariantChangeType(&v, &v, 0, 77), DISP_E_BADVARTYPE);
}

TEST(Variants, OwningWrapper) {
  Variant text(std::string_view("\xE9t\xE9"));
  EXPECT_EQ(text.type(), VT_BSTR);
  EXPECT_EQ(text.AsText(), "\xE9t\xE9");
  Variant copy = text;
  EXPECT_EQ(copy.AsText(), "\xE9t\xE9");
  // Equal text in separate allocations, since each wrapper frees its own.
  EXPECT_NE(copy.value().bstrVal, text.value().bstrVal);
  Variant number(-1);
  EXPECT_EQ(number.AsText(), "-1");
  EXPECT_EQ(Variant(std::string_view("77")).AsInt32(), 77);
  EXPECT_THROW(Variant(std::string_view("seven")).AsInt32(), ComError);
  try {
    ThrowIfFailed(E_NOINTERFACE);
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.result(), E_NOINTERFACE);
  }
  // Success codes other than S_OK pass through to the caller.
  EXPECT_EQ(ThrowIfFailed(S_FALSE), S_FALSE);
}

}  // namespace
