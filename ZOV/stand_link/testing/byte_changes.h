// Replies with one byte changed as a line fault changes them, and the check
// that a reply's reader takes each of them whole or not at all: it gives
// what it gives for the clean reply, or nothing, never another value.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qzlinktest {

struct ChangedReply {
  std::string data;
  std::string change;  // which byte, and how
};

// Every change of one byte of data: each byte with its high bit set, each
// digit turned into a letter, each blank dropped, a blank added at each
// place. Inside `text` (a free text of the reply, where any printable
// character or blank is as good as the one sent) only the high bit is
// set.
inline std::vector<ChangedReply> OneByteChanged(std::string_view data, std::string_view text = {}) {
  const std::size_t textFrom = text.empty() ? std::string_view::npos : data.find(text);
  // A byte of the text; for a blank added, also the places around it.
  const auto inText = [&](std::size_t at, std::size_t around) {
    return textFrom != std::string_view::npos && at >= textFrom && at < textFrom + text.size() + around;
  };
  std::vector<ChangedReply> changed;
  const std::string clean(data);
  for (std::size_t at = 0; at < clean.size(); ++at) {
    const std::string where = " at " + std::to_string(at);
    std::string high = clean;
    high[at] = static_cast<char>(static_cast<unsigned char>(high[at]) | 0x80);
    changed.push_back({high, "high bit" + where});
    if (inText(at, 0)) continue;
    if (std::isdigit(static_cast<unsigned char>(clean[at])) != 0) {
      std::string letter = clean;
      letter[at] = 'A';
      changed.push_back({letter, "letter" + where});
    }
    if (clean[at] == ' ') changed.push_back({clean.substr(0, at) + clean.substr(at + 1), "blank dropped" + where});
  }
  // A blank added next to a blank is the same wherever it goes: beside the
  // text, as in it.
  const auto added = [&clean](std::size_t at) { return clean.substr(0, at) + " " + clean.substr(at); };
  std::vector<std::string> inTextAdded;
  for (std::size_t at = 0; at <= clean.size(); ++at) {
    if (inText(at, 1)) inTextAdded.push_back(added(at));
  }
  for (std::size_t at = 0; at <= clean.size(); ++at) {
    const std::string data = added(at);
    if (std::find(inTextAdded.begin(), inTextAdded.end(), data) != inTextAdded.end()) continue;
    changed.push_back({data, "blank added at " + std::to_string(at)});
  }
  return changed;
}

// read(data) gives an optional value. The clean data gives one; every
// changed reply gives that one or none. The number of changed replies
// read.
template <typename Read>
std::size_t ExpectWholeOrNothing(std::string_view data, Read read, std::string_view text = {}) {
  const auto clean = read(std::string(data));
  EXPECT_TRUE(clean.has_value()) << "the clean reply \"" << data << "\" gives no value";
  if (!clean) return 0;
  const std::vector<ChangedReply> changed = OneByteChanged(data, text);
  for (const ChangedReply& c : changed) {
    const auto got = read(c.data);
    if (got) {
      EXPECT_EQ(*got, *clean) << "\"" << data << "\", " << c.change << ": " << ::testing::PrintToString(c.data);
    }
  }
  return changed.size();
}

}  // namespace qzlinktest
