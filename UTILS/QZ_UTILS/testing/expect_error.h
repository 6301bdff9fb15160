// ExpectErrorRecord: the one check of a failed call's error flag and error
// record for the tests of the libraries and servers. A fixture keeps its own
// ExpectError(...) with the arguments its tests pass and forwards to it,
// naming only the fields it checks:
//
//   void ExpectError(std::int32_t errClass, std::int32_t number) {
//     qztest::ExpectErrorRecord(flag, record, {.errClass = errClass, .number = number});
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "UTILS/QZ_UTILS/qz_utils.h"

namespace qztest {

// The fields a failure is expected to have; a field left empty is not
// checked. (Each field has an initializer, so that designated initializers
// may leave out any of them without a warning.)
struct ExpectedError {
  std::optional<std::int32_t> module{};
  std::optional<std::int32_t> errClass{};
  std::optional<std::int32_t> number{};
  std::optional<std::string> text{};      // the whole text
  std::optional<std::string> textPart{};  // a part of the text
  std::string context{};                  // added to every failure message
};

// Expects the flag set (1) and the record as described; pass std::nullopt as
// the flag when the call has none to check. Failures are non-fatal.
inline void ExpectErrorRecord(std::optional<std::uint32_t> flag, const ErrorRecord& record,
                              const ExpectedError& expected) {
  const std::string text(record.text, strnlen(record.text, sizeof record.text));
  const std::string& context = expected.context;
  if (flag) {
    EXPECT_EQ(*flag, 1u) << context;
  }
  if (expected.module) {
    EXPECT_EQ(record.module, *expected.module) << context << " " << text;
  }
  if (expected.errClass) {
    EXPECT_EQ(record.errClass, *expected.errClass) << context << " " << text;
  }
  if (expected.number) {
    EXPECT_EQ(record.number, *expected.number) << context << " " << text;
  }
  if (expected.text) {
    EXPECT_EQ(text, *expected.text) << context;
  }
  if (expected.textPart) {
    EXPECT_NE(text.find(*expected.textPart), std::string::npos) << context << " " << text;
  }
}

}  // namespace qztest
