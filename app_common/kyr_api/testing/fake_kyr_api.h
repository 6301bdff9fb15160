// FakeKyrApi: a scriptable KyrApi for page-model tests.
//
// Every call is logged (function, parameter names and values as text; the
// error flag is not logged). Its outcome comes from the function's script:
// the queued outcomes first (consumed in order), then a handler, then the
// default outcome. An outcome gives the result, texts and numbers for the
// caller's out-parameters (by parameter name), and whether the call fails:
// a failing call sets every error flag argument to 1, copies its error record
// into an ErrorRecord parameter and keeps it for KyrGetLastError, which
// hands it out once and clears it. Unscripted functions return 0 (a text
// function its buffer, a handle function null) and succeed.
//
//   FakeKyrApi kyr;
//   kyr.On("KyrGetStandName").Default(Result(1).Text("buf", "UJO2"));
//   kyr.On("TurGetPos").Then(Result(3)).Then(Failure(3, 3, 16));
//   kyr.PassThrough(production, kTokenizerFunctions);
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app_common/kyr_api/kyr_api.h"

namespace qz::testing {

// A scripted result: an integer, a floating value or a pointer.
class FakeValue {
 public:
  enum class Kind { Integer, Floating, Pointer };
  template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
  FakeValue(T value) : kind_(Kind::Integer), integer_(static_cast<std::int64_t>(value)) {}
  FakeValue(double value) : kind_(Kind::Floating), floating_(value) {}
  FakeValue(const void* value) : kind_(Kind::Pointer), pointer_(value) {}
  FakeValue(std::nullptr_t) : kind_(Kind::Pointer) {}

  Kind kind() const { return kind_; }
  std::int64_t AsInteger() const;
  double AsFloating() const;
  const void* AsPointer() const;

 private:
  Kind kind_;
  std::int64_t integer_ = 0;
  double floating_ = 0.0;
  const void* pointer_ = nullptr;
};

struct FakeArg {
  std::string name;
  std::string text;  // numbers in decimal, texts as given, "<out>" for out-parameters, pointers in hex or "null"
};

struct FakeCall {
  std::string function;
  std::vector<FakeArg> args;  // every parameter but the error flag

  // The text of a parameter; throws for a name the function does not have.
  const std::string& Arg(std::string_view name) const;
  std::int64_t IntArg(std::string_view name) const;
};

struct FakeOutcome {
  std::optional<FakeValue> result;
  bool fails = false;
  ErrorRecord record{};
  std::map<std::string, std::string, std::less<>> texts;      // char* out-parameters
  std::map<std::string, std::int64_t, std::less<>> numbers;   // integer out-parameters
  std::map<std::string, const void*, std::less<>> pointers;   // void** out-parameters

  FakeOutcome& Returns(FakeValue value);
  FakeOutcome& Text(std::string param, std::string value);
  FakeOutcome& Out(std::string param, std::int64_t value);
  FakeOutcome& OutPointer(std::string param, const void* value);
  // Fails with this record (the text cut to the record's room).
  FakeOutcome& Fails(std::int32_t module, std::int32_t errClass, std::int32_t number, std::string_view text = "");
};

// Shorthands for building outcomes.
FakeOutcome Result(FakeValue value);
FakeOutcome Failure(std::int32_t module, std::int32_t errClass, std::int32_t number, std::string_view text = "");

class FakeScript {
 public:
  FakeScript& Then(FakeOutcome outcome);  // queued, used once
  FakeScript& Default(FakeOutcome outcome);
  FakeScript& Returns(FakeValue value) { return Default(Result(value)); }
  // Computes the outcome of every call not served by the queue.
  FakeScript& Handle(std::function<FakeOutcome(const FakeCall&)> handler);
  std::size_t queued() const { return queue_.size(); }

 private:
  friend class FakeKyrApi;
  std::deque<FakeOutcome> queue_;
  std::function<FakeOutcome(const FakeCall&)> handler_;
  FakeOutcome default_;
  KyrApi* passThrough_ = nullptr;
};

// The pure helpers of QZ_UTILS and QZ_KYR that tests usually let the real
// library answer.
inline constexpr std::array<std::string_view, 5> kPureHelperFunctions{
    "CreateStrTokEx", "GetStrTokEx", "CloseStrTokEx", "LcvToDouble", "LcvFromDouble"};

class FakeKyrApi : public KyrApi {
 public:
  FakeKyrApi() = default;
  FakeKyrApi(const FakeKyrApi&) = delete;
  FakeKyrApi& operator=(const FakeKyrApi&) = delete;

  // The script of one function; throws for a name that is no export.
  FakeScript& On(std::string_view function);
  // Calls of these functions go to real (still logged).
  void PassThrough(KyrApi& real, std::span<const std::string_view> functions);
  void PassThrough(KyrApi& real, std::initializer_list<std::string_view> functions) {
    PassThrough(real, std::span<const std::string_view>(functions.begin(), functions.size()));
  }

  const std::vector<FakeCall>& calls() const { return calls_; }
  std::vector<FakeCall> CallsTo(std::string_view function) const;
  int CallCount(std::string_view function) const;
  std::vector<std::string> CallNames() const;  // in call order
  void ClearCalls() { calls_.clear(); }

  // The record KyrGetLastError hands out next.
  const ErrorRecord& pendingError() const { return pending_; }
  void SetPendingError(const ErrorRecord& record) { pending_ = record; }

  // A distinct, never dereferenced handle value for tests.
  template <class T = void>
  static T* Handle(int n) {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(0x10000 + 0x100 * n));
  }
  static std::string Describe(const void* pointer);
  static const std::vector<std::string_view>& FunctionNames();

  std::int32_t KyrGetLastError(ErrorRecord* record) override;
#include "app_common/kyr_api/testing/fake_kyr_api_overrides.inc"

 private:
  // One argument as the generic call sees it.
  struct ArgRef {
    enum class Kind { Integer, Floating, InText, OutText, OutInt32, OutInt16, ErrorFlag, OutPointer, OutRecord, Other };
    Kind kind = Kind::Other;
    std::int64_t integer = 0;
    double floating = 0.0;
    void* pointer = nullptr;
    std::string text;
  };

  template <class T>
  static ArgRef MakeArgRef(T value);

  template <class R, std::size_t N, class Forward, class... Args>
  R Invoke(const char* function, const std::array<const char*, N>& params, Forward&& forward, Args... args) {
    static_assert(sizeof...(Args) == N, "one name per parameter");
    std::vector<ArgRef> refs{MakeArgRef(args)...};
    KyrApi* real = nullptr;
    FakeOutcome outcome = Begin(function, std::span<const char* const>(params.data(), N), refs, &real);
    if (real != nullptr) return forward(*real);
    Apply(function, std::span<const char* const>(params.data(), N), refs, outcome);
    if constexpr (std::is_void_v<R>) {
      return;
    } else if constexpr (std::is_same_v<R, char*>) {
      if (outcome.result) return static_cast<char*>(const_cast<void*>(outcome.result->AsPointer()));
      return outcome.fails ? nullptr : FirstBuffer(refs);
    } else if constexpr (std::is_pointer_v<R>) {
      return outcome.result ? static_cast<R>(const_cast<void*>(outcome.result->AsPointer())) : nullptr;
    } else if constexpr (std::is_floating_point_v<R>) {
      return outcome.result ? static_cast<R>(outcome.result->AsFloating()) : R{};
    } else {
      return outcome.result ? static_cast<R>(outcome.result->AsInteger()) : R{};
    }
  }

  // Logs the call, clears the error flags and picks the outcome; sets *real
  // for a passed-through function.
  FakeOutcome Begin(const char* function, std::span<const char* const> params, std::vector<ArgRef>& refs,
                    KyrApi** real);
  // Writes the outcome's out-values, error flags and error record.
  void Apply(const char* function, std::span<const char* const> params, std::vector<ArgRef>& refs,
             const FakeOutcome& outcome);
  static char* FirstBuffer(const std::vector<ArgRef>& refs);

  std::map<std::string, FakeScript, std::less<>> scripts_;
  std::vector<FakeCall> calls_;
  ErrorRecord pending_{};
};

template <class T>
FakeKyrApi::ArgRef FakeKyrApi::MakeArgRef(T value) {
  ArgRef ref;
  using Kind = ArgRef::Kind;
  if constexpr (std::is_integral_v<T>) {
    ref.kind = Kind::Integer;
    ref.integer = value;
    ref.text = std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    ref.kind = Kind::Floating;
    ref.floating = value;
    ref.text = std::to_string(value);
  } else if constexpr (std::is_same_v<T, const char*>) {
    ref.kind = Kind::InText;
    ref.text = value != nullptr ? value : "null";
  } else if constexpr (std::is_same_v<T, char*>) {
    ref.kind = Kind::OutText;
    ref.pointer = value;
    ref.text = "<out>";
  } else if constexpr (std::is_same_v<T, std::int32_t*>) {
    ref.kind = Kind::OutInt32;
    ref.pointer = value;
    ref.text = "<out>";
  } else if constexpr (std::is_same_v<T, std::int16_t*>) {
    ref.kind = Kind::OutInt16;
    ref.pointer = value;
    ref.text = "<out>";
  } else if constexpr (std::is_same_v<T, std::uint32_t*>) {
    ref.kind = Kind::ErrorFlag;
    ref.pointer = value;
  } else if constexpr (std::is_same_v<T, void**>) {
    ref.kind = Kind::OutPointer;
    ref.pointer = value;
    ref.text = "<out>";
  } else if constexpr (std::is_same_v<T, ErrorRecord*>) {
    ref.kind = Kind::OutRecord;
    ref.pointer = value;
    ref.text = "<out>";
  } else if constexpr (std::is_same_v<T, const KyrCalPair*>) {
    ref.text = value != nullptr ? "{" + std::to_string(value->first) + "," + std::to_string(value->second) + "}" : "null";
  } else if constexpr (std::is_function_v<std::remove_pointer_t<T>>) {
    ref.text = Describe(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(value)));
  } else {
    static_assert(std::is_pointer_v<T>, "unexpected parameter type");
    ref.text = Describe(static_cast<const void*>(value));
  }
  return ref;
}

}  // namespace qz::testing
