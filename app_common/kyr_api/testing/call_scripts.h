// Steps that prepare a FakeKyrApi before a handler runs, for tests that
// compare the calls a handler makes with a list. The rig holds the fake as
// rig.kyr; the other parts are whatever the test hands its steps.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app_common/kyr_api/testing/fake_kyr_api.h"

namespace qz::testing {

template <typename Rig, typename... Parts>
struct CallScripts {
  using Script = std::function<void(Rig&, Parts&...)>;

  // The next call of each function fails with failure.
  static Script Failing(std::initializer_list<const char*> functions, FakeOutcome failure) {
    return [names = std::vector<const char*>(functions), failure](Rig& rig, Parts&...) {
      for (const char* f : names) rig.kyr.On(f).Then(failure);
    };
  }

  // first, then second.
  static Script Both(Script first, Script second) {
    return [first = std::move(first), second = std::move(second)](Rig& rig, Parts&... parts) {
      first(rig, parts...);
      second(rig, parts...);
    };
  }
};

// The lines as a C++ list, all of them (gtest shortens long lists).
inline std::string QuotedLines(const std::vector<std::string>& lines) {
  std::string text = "{";
  for (const std::string& line : lines) text += (text.size() > 1 ? ", \"" : "\"") + line + "\"";
  return text + "}";
}

}  // namespace qz::testing
