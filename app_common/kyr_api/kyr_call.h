// KyrCaller: calls of the facade without the error-flag bookkeeping around
// each. Every call gets an error flag of its own, cleared (as a fresh
// `std::uint32_t err = 0` was), and a call that failed is reported right
// after it through the program's reporter (CMicSession::ReportKyrError,
// CStand::ReportKyrError), which fetches the error record then:
//
//   const auto z = s.call()(&qz::KyrApi::ZdrGetPos, s.focus, ZDR_POS_ABSOLUTE);
//   if (z) Show(z.value);
//
// Quiet calls leave a failure unreported (where the caller ignored it), and
// the acknowledge bracket is made over the same facade and reporter.
#pragma once

#include <cstdint>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app_common/kyr_api/ack_mode_bracket.h"
#include "app_common/kyr_api/kyr_api.h"

namespace qz {

// The outcome of one call: its result and whether it failed; true when it
// succeeded.
template <class R>
struct Called {
  R value{};
  bool failed = false;
  explicit operator bool() const { return !failed; }
};

template <>
struct Called<void> {
  bool failed = false;
  explicit operator bool() const { return !failed; }
};

class KyrCaller {
 public:
  // report runs right after each call that failed.
  KyrCaller(KyrApi& kyr, std::function<void()> report) : kyr_(kyr), report_(std::move(report)) {}

  // Calls fn with args and a cleared flag of its own (fn's last parameter);
  // a failure is reported. call(&KyrApi::ZdrGetPos, zdr, ZDR_POS_ABSOLUTE)
  template <class R, class... P, class... A>
  Called<R> operator()(R (KyrApi::*fn)(P...), A&&... args) const {
    Called<R> called = Quiet(fn, std::forward<A>(args)...);
    if (called.failed) report_();
    return called;
  }

  // The same without the report.
  template <class R, class... P, class... A>
  Called<R> Quiet(R (KyrApi::*fn)(P...), A&&... args) const {
    static_assert(sizeof...(P) == sizeof...(A) + 1, "every argument but the error flag");
    static_assert(std::is_same_v<std::tuple_element_t<sizeof...(P) - 1, std::tuple<P...>>, std::uint32_t*>,
                  "the function's last parameter is the error flag");
    std::uint32_t err = 0;
    Called<R> called;
    if constexpr (std::is_void_v<R>) {
      (kyr_.*fn)(std::forward<A>(args)..., &err);
    } else {
      called.value = (kyr_.*fn)(std::forward<A>(args)..., &err);
    }
    called.failed = err != 0;
    return called;
  }

  // The acknowledge bracket on the stand, its failures reported by this
  // caller's reporter; it ends with the returned object's scope.
  [[nodiscard]] AckModeBracket Acknowledged(
      KyrHandle* stand, std::int32_t mode = 1,
      AckModeBracket::ReadFailure readFailure = AckModeBracket::ReadFailure::Ignored) const {
    return AckModeBracket(kyr_, stand, report_, mode, readFailure);
  }

  // One call in a bracket of its own: the bracket is set, the call made (and
  // a failure reported), then the mode restored.
  template <class R, class... P, class... A>
  Called<R> InBracket(KyrHandle* stand, R (KyrApi::*fn)(P...), A&&... args) const {
    const AckModeBracket bracket = Acknowledged(stand);
    return (*this)(fn, std::forward<A>(args)...);
  }

  KyrApi& kyr() const { return kyr_; }

 private:
  KyrApi& kyr_;
  std::function<void()> report_;
};

}  // namespace qz
