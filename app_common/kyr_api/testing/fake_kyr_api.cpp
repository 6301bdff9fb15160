/*
 * Carries out a faked call in two steps: Begin logs it, clears the error flags and picks an
 * outcome, and Apply writes that outcome into the caller's out-parameters. Both see the arguments
 * as the ArgRef list that Invoke builds, matched to parameter names by position. A failing outcome
 * also leaves its record in pending_, which KyrGetLastError reads and clears without going through
 * Begin or Apply. Mistakes in a test's script, such as an unknown function or parameter name or a
 * value of the wrong kind, throw, so they surface in the test instead of being ignored.
 */
#include "app_common/kyr_api/testing/fake_kyr_api.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace qz::testing {

// A floating result is cut toward zero, so 2.9 gives 2 and -2.9 gives -2. A pointer result throws,
// even a null one.
std::int64_t FakeValue::AsInteger() const {
  switch (kind_) {
    case Kind::Integer:
      return integer_;
    case Kind::Floating:
      return static_cast<std::int64_t>(floating_);
    case Kind::Pointer:
      break;
  }
  throw std::logic_error("fake result: a pointer where a number is returned");
}

double FakeValue::AsFloating() const {
  if (kind_ == Kind::Pointer) throw std::logic_error("fake result: a pointer where a number is returned");
  return kind_ == Kind::Floating ? floating_ : static_cast<double>(integer_);
}

const void* FakeValue::AsPointer() const {
  if (kind_ == Kind::Pointer) return pointer_;
  // Integer 0 counts as null so that Result(0) also works for a function returning a handle; any
  // other integer throws.
  if (kind_ == Kind::Integer && integer_ == 0) return nullptr;
  throw std::logic_error("fake result: a number where a pointer is returned");
}

// The error flag is not among args, so asking for it throws as well. The reference points into
// this call and lives no longer than its args.
const std::string& FakeCall::Arg(std::string_view name) const {
  for (const FakeArg& arg : args)
    if (arg.name == name) return arg.text;
  throw std::logic_error(function + " has no parameter " + std::string(name));
}

// Works on the logged text: a floating argument logged as "12.500000" gives 12, while "<out>" or
// "null" makes std::stoll throw.
std::int64_t FakeCall::IntArg(std::string_view name) const { return std::stoll(Arg(name)); }

FakeOutcome& FakeOutcome::Returns(FakeValue value) {
  result = value;
  return *this;
}

FakeOutcome& FakeOutcome::Text(std::string param, std::string value) {
  texts[std::move(param)] = std::move(value);
  return *this;
}

FakeOutcome& FakeOutcome::Out(std::string param, std::int64_t value) {
  numbers[std::move(param)] = value;
  return *this;
}

FakeOutcome& FakeOutcome::OutPointer(std::string param, const void* value) {
  pointers[std::move(param)] = value;
  return *this;
}

FakeOutcome& FakeOutcome::Fails(std::int32_t module, std::int32_t errClass, std::int32_t number,
                                std::string_view text) {
  fails = true;
  // Starts from an empty record so that nothing of an earlier Fails on the same outcome remains.
  record = ErrorRecord{};
  record.module = module;
  record.errClass = errClass;
  record.number = number;
  // One byte is kept for the terminator: with room for 8 bytes, a text of 10 characters keeps its
  // first 7.
  const std::size_t n = std::min(text.size(), sizeof(record.text) - 1);
  std::memcpy(record.text, text.data(), n);
  record.text[n] = '\0';
  return *this;
}

FakeOutcome Result(FakeValue value) { return FakeOutcome().Returns(value); }

FakeOutcome Failure(std::int32_t module, std::int32_t errClass, std::int32_t number, std::string_view text) {
  return FakeOutcome().Fails(module, errClass, number, text);
}

FakeScript& FakeScript::Then(FakeOutcome outcome) {
  queue_.push_back(std::move(outcome));
  return *this;
}

FakeScript& FakeScript::Default(FakeOutcome outcome) {
  default_ = std::move(outcome);
  return *this;
}

FakeScript& FakeScript::Handle(std::function<FakeOutcome(const FakeCall&)> handler) {
  handler_ = std::move(handler);
  return *this;
}

FakeScript& FakeKyrApi::On(std::string_view function) {
  const auto& names = FunctionNames();
  // Checked before a script is created, so a misspelled name fails where the test sets it up
  // rather than leaving a script that no call reaches.
  if (std::find(names.begin(), names.end(), function) == names.end())
    throw std::invalid_argument("no export named " + std::string(function));
  auto it = scripts_.find(function);
  // Map elements stay where they are when others are added, so a reference returned earlier
  // remains usable after further calls of On.
  if (it == scripts_.end()) it = scripts_.emplace(std::string(function), FakeScript{}).first;
  return it->second;
}

void FakeKyrApi::PassThrough(KyrApi& real, std::span<const std::string_view> functions) {
  // Only the address of real is kept, so it must outlive the calls. Begin looks at passThrough_
  // first, which means outcomes queued for such a function stay unused.
  for (std::string_view function : functions) On(function).passThrough_ = &real;
}

std::vector<FakeCall> FakeKyrApi::CallsTo(std::string_view function) const {
  std::vector<FakeCall> found;
  for (const FakeCall& call : calls_)
    if (call.function == function) found.push_back(call);
  return found;
}

int FakeKyrApi::CallCount(std::string_view function) const {
  return static_cast<int>(
      std::count_if(calls_.begin(), calls_.end(), [&](const FakeCall& c) { return c.function == function; }));
}

std::vector<std::string> FakeKyrApi::CallNames() const {
  std::vector<std::string> names;
  names.reserve(calls_.size());
  for (const FakeCall& call : calls_) names.push_back(call.function);
  return names;
}

// MakeArgRef logs handles in this same form, so a test can compare a handle it holds with the text
// in the log.
std::string FakeKyrApi::Describe(const void* pointer) {
  if (pointer == nullptr) return "null";
  char text[32];
  std::snprintf(text, sizeof(text), "%p", pointer);
  return text;
}

std::int32_t FakeKyrApi::KyrGetLastError(ErrorRecord* record) {
  // Logged by hand because this override does not go through Begin, and before the pass-through
  // test so that both ways appear in the log.
  calls_.push_back(FakeCall{"KyrGetLastError", {{"record", "<out>"}}});
  // Passed through, the record is the real library's (its errors came from there).
  if (const auto it = scripts_.find("KyrGetLastError"); it != scripts_.end() && it->second.passThrough_ != nullptr)
    return it->second.passThrough_->KyrGetLastError(record);
  // A null record still uses up the pending error: the clearing below happens either way, and the
  // next call hands out an empty record.
  if (record != nullptr) *record = pending_;
  pending_ = ErrorRecord{};
  return 0;
}

FakeOutcome FakeKyrApi::Begin(const char* function, std::span<const char* const> params, std::vector<ArgRef>& refs,
                              KyrApi** real) {
  FakeCall call{function, {}};
  for (std::size_t i = 0; i < refs.size(); ++i) {
    if (refs[i].kind == ArgRef::Kind::ErrorFlag) {
      // Cleared before the outcome is known, for passed-through and unscripted calls too; Apply
      // then only has to write the 1 of a failure.
      if (refs[i].pointer != nullptr) *static_cast<std::uint32_t*>(refs[i].pointer) = 0;
      continue;
    }
    call.args.push_back(FakeArg{params[i], refs[i].text});
  }
  // Logged before an outcome is chosen, so the call is in the log even if its handler throws.
  calls_.push_back(call);
  auto it = scripts_.find(std::string_view(function));
  if (it == scripts_.end()) return FakeOutcome{};
  FakeScript& script = it->second;
  if (script.passThrough_ != nullptr) {
    *real = script.passThrough_;
    return FakeOutcome{};
  }
  if (!script.queue_.empty()) {
    // Taken out before pop_front, which destroys the element.
    FakeOutcome next = std::move(script.queue_.front());
    script.queue_.pop_front();
    return next;
  }
  // The handler gets a reference into calls_, valid only until another call is logged; a handler
  // that calls the fake itself must copy what it needs first.
  if (script.handler_) return script.handler_(calls_.back());
  return script.default_;
}

namespace {

std::size_t ParamIndex(const char* function, std::span<const char* const> params, std::string_view name) {
  for (std::size_t i = 0; i < params.size(); ++i)
    if (name == params[i]) return i;
  throw std::logic_error(std::string(function) + " has no parameter " + std::string(name));
}

}  // namespace

// Out-values are written for failing outcomes too, before the flags and the record. A null
// out-pointer is skipped, as a caller may pass null for a value it does not want.
void FakeKyrApi::Apply(const char* function, std::span<const char* const> params, std::vector<ArgRef>& refs,
                       const FakeOutcome& outcome) {
  using Kind = ArgRef::Kind;
  for (const auto& [name, text] : outcome.texts) {
    const std::size_t i = ParamIndex(function, params, name);
    if (refs[i].kind != Kind::OutText) throw std::logic_error(std::string(function) + ": " + name + " is no text out");
    if (refs[i].pointer == nullptr) continue;
    // A buffer followed by an integer parameter is bounded by it.
    std::size_t room = text.size() + 1;
    // With "ABCDEFG" and a size of 5, room is 5 and the buffer gets "ABCD" and the terminator. A
    // size of 0 or less leaves the buffer untouched, without even a terminator. If no integer
    // follows, the whole text is written and the caller's buffer must hold it.
    if (i + 1 < refs.size() && refs[i + 1].kind == Kind::Integer) {
      if (refs[i + 1].integer <= 0) continue;
      room = static_cast<std::size_t>(refs[i + 1].integer);
    }
    const std::size_t n = std::min(text.size(), room - 1);
    std::memcpy(refs[i].pointer, text.data(), n);
    static_cast<char*>(refs[i].pointer)[n] = '\0';
  }
  for (const auto& [name, value] : outcome.numbers) {
    const std::size_t i = ParamIndex(function, params, name);
    if (refs[i].pointer == nullptr) continue;
    // The value is narrowed to the parameter's width: 70000 arrives in a 16-bit parameter as 4464.
    if (refs[i].kind == Kind::OutInt32)
      *static_cast<std::int32_t*>(refs[i].pointer) = static_cast<std::int32_t>(value);
    else if (refs[i].kind == Kind::OutInt16)
      *static_cast<std::int16_t*>(refs[i].pointer) = static_cast<std::int16_t>(value);
    else
      throw std::logic_error(std::string(function) + ": " + name + " is no number out");
  }
  for (const auto& [name, value] : outcome.pointers) {
    const std::size_t i = ParamIndex(function, params, name);
    if (refs[i].kind != Kind::OutPointer) throw std::logic_error(std::string(function) + ": " + name + " is no pointer out");
    if (refs[i].pointer != nullptr) *static_cast<void**>(refs[i].pointer) = const_cast<void*>(value);
  }
  // Success leaves pending_ alone, so the record of an earlier failure can still be fetched after
  // later calls that succeed.
  if (!outcome.fails) return;
  for (ArgRef& ref : refs) {
    if (ref.pointer == nullptr) continue;
    if (ref.kind == Kind::ErrorFlag) *static_cast<std::uint32_t*>(ref.pointer) = 1;
    if (ref.kind == Kind::OutRecord) *static_cast<ErrorRecord*>(ref.pointer) = outcome.record;
  }
  // Kept even if the function has no record parameter; a second failure before KyrGetLastError
  // replaces the first.
  pending_ = outcome.record;
}

// Gives a text function its usual result, the caller's own buffer that Apply has just filled.
// Invoke uses it only when the outcome succeeds and sets no result.
char* FakeKyrApi::FirstBuffer(const std::vector<ArgRef>& refs) {
  for (const ArgRef& ref : refs)
    if (ref.kind == ArgRef::Kind::OutText) return static_cast<char*>(ref.pointer);
  return nullptr;
}

}  // namespace qz::testing
