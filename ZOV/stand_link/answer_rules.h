// What a stand family's commands do, as far as a stand link needs to know
// to answer a question again from the answer it kept (answer_memo.h):
// which questions have answers that change by a command or by hand alone,
// which commands are settings (with the question that reads each), which
// reads are change words, and which units a command may move.
#pragma once

#include <span>
#include <string_view>

namespace qzlink {

struct AnswerRules {
  enum class Kind {
    kQuestion,    // its answer may be kept
    kSetting,     // changes only what its read gives (Setting)
    kChangeRead,  // a change word: the stand may have changed anything
    kRead,        // a question whose answer is never kept (a state word) and that changes nothing
    kCommand,     // a motion, or any command not known: it may change what its unit answers
  };
  // A setting: the write "<code><key><value>" changes what "<read><key>"
  // answers, which gives "<key><value>" back (the answer's data). The key
  // is the first keyFields blank-separated fields of the parameters.
  struct Setting {
    std::string_view code;  // "76032"; "**003": that command of every unit
    std::string_view read;  // "76033"; empty: no question reads it
    int keyFields = 0;
  };
  // Units whose commands may change what other units answer.
  struct Reach {
    int unit;
    std::span<const int> units;  // empty: every unit
  };

  std::span<const std::string_view> questions;        // codes; "**001": that command of every unit
  std::span<const Setting> settings;
  std::span<const std::string_view> changeReads;
  std::span<const std::string_view> reads;
  std::span<const Reach> reach;
  bool commandsReachEveryUnit = false;  // the older stands: one master for all

  Kind KindOf(std::string_view code) const;
  // The setting a code writes, or null.
  const Setting* SettingOf(std::string_view code) const;
  // Whether a command to `unit` may change what `other` answers.
  bool Reaches(int unit, int other) const;
};

// The rules of a device tag's family (current stands, older stands), or
// null for a device whose answers are never kept.
const AnswerRules* AnswerRulesFor(std::string_view deviceTag);

// The parameters' first `fields` blank-separated fields, with the blanks
// before them ("  1 1 9 4", 3: " 1 1 9").
std::string_view LeadingFields(std::string_view params, int fields);

}  // namespace qzlink
