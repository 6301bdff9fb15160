// Profiles: every file in simulator/profiles loads, builds its device and
// answers its identity queries with texts that hold no digit pair a reader
// could take for a unit number; faulty profiles are refused.
#include "simulator/profile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "simulator/tests/device_harness.h"

namespace {

using qzsim::Dialect;

// Unit numbers a reader of the dialect's identity texts looks for.
std::set<int> UnitNumbersOf(Dialect dialect) {
  // The sets differ because a digit pair is harmful just where the dialect has a unit of that
  // number; 60 names a unit in the older and stereo dialects but none in the current one.
  std::set<int> units;
  if (dialect == Dialect::kCurrent) {
    units.insert(20);
    for (int unit = 70; unit <= 98; ++unit) units.insert(unit);
  } else if (dialect == Dialect::kOlder) {
    units = {10, 11, 12, 50, 51, 53, 60, 61, 62, 63, 64, 65, 66, 67, 68};
  } else {
    units = {60, 61, 70, 71};
  }
  return units;
}

std::string WithoutTag(std::string text, const std::string& tag) {
  // An empty tag is excluded because find would report it at position 0 each time and erase
  // nothing, without end. The search starts again from the front after each cut, so a tag formed
  // by the joined ends goes too.
  for (std::size_t at; !tag.empty() && (at = text.find(tag)) != std::string::npos;) text.erase(at, tag.size());
  return text;
}

// The first digit pair of the text that names a unit, or "".
std::string UnitLikePair(const std::string& text, const std::set<int>& units) {
  // Pairs overlap, so "170" is tried as 17 and then as 70. Comparing i + 1 with the size keeps an
  // empty text out of the loop.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i])) && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      if (units.count((text[i] - '0') * 10 + (text[i + 1] - '0'))) return text.substr(i, 2);
    }
  }
  return {};
}

// The identity queries of a profile's units and the reply data they give.
std::vector<std::pair<std::string, std::string>> IdentityTexts(qzsimtest::DeviceHarness& harness) {
  const qzsim::Profile& profile = harness.device().profile();
  std::vector<std::pair<std::string, std::string>> texts;
  const auto ask = [&](const std::string& line, std::size_t headLength) {
    const std::string reply = harness.Send(line);
    EXPECT_FALSE(reply.empty()) << profile.name << ": " << line;
    // Takes off the head and the final carriage return: "70002 QZKEV2 V3.2\r" has 18 characters,
    // of which 18 - 5 - 1 = 12 are kept, the leading blank among them. A reply of head and
    // carriage return alone gives an empty text.
    if (reply.size() > headLength) texts.emplace_back(line, reply.substr(headLength, reply.size() - headLength - 1));
  };
  for (const qzsim::UnitProfile& unit : profile.units) {
    const std::string code = std::to_string(unit.number);
    if (profile.dialect == Dialect::kCurrent) {
      ask(code + "001", 5);
      ask(code + "002", 5);
    } else if (profile.dialect == Dialect::kStereo) {
      ask(code + " 01", 5);
      // The second identity query goes to units 70 and 60 alone in this dialect.
      if (unit.number == 70 || unit.number == 60) ask(code + " 02", 5);
    } else {
      // The older units have no common identity query, so each query is sent if its first two
      // digits are the unit's number. A unit that matches none adds no text.
      for (const char* query : {"50025", "50026", "10001", "10043", "11063", "51062", "53054"}) {
        if (code == std::string(query).substr(0, 2)) ask(query, 5);
      }
    }
  }
  return texts;
}

TEST(ProfileTest, EveryProfileBuildsItsDeviceAndAnswersItsIdentity) {
  const std::vector<std::string> names = qzsim::ProfileNames();
  // These names must be present, but the loop below runs over the names found, so a further
  // profile is checked without being listed here.
  const std::set<std::string> expected = {"qzkev2", "revar2", "qzpgyv", "qzpe", "qzhu2",
                                          "qz4000", "qz5000", "qz6000", "qzgyk"};
  for (const std::string& name : expected) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  for (const std::string& name : names) {
    qzsimtest::DeviceHarness harness(name);
    const qzsim::Profile& profile = harness.device().profile();
    const std::set<int> units = UnitNumbersOf(profile.dialect);
    // The stand's own name may hold digits, so it is taken out before the text is searched.
    const std::string tag = profile.stand.Text("Name");
    const auto texts = IdentityTexts(harness);
    EXPECT_FALSE(texts.empty()) << name;
    // The pair is copied because the text may be shortened below.
    for (auto [line, text] : texts) {
      // The text begins with a blank, so the search starts at 1 and finds the one after the name:
      // " QZKEV2 70 71" becomes " QZKEV2".
      if (line == "70001") text = text.substr(0, text.find(' ', 1));  // the unit list is meant to be read
      EXPECT_EQ(UnitLikePair(WithoutTag(text, tag), units), "") << name << ": " << line << " answers " << text;
    }
  }
}

TEST(ProfileTest, CurrentStandTypesListTheirUnits) {
  struct Case {
    const char* name;
    const char* units;
  };
  // Transmitted light by stand type: 1 and 5 field and aperture diaphragm
  // and top lens, 2 aperture and condenser disk, 4 aperture only.
  const Case kCases[] = {
      {"qzkev2", " QZKEV2 70 71 72 73 75 76 77 78 79 80 81 83 84 85 86"},
      {"revar2", " REVAR2 70 71 72 73 76 77 78 79 80 82 84 85 86 98"},
      {"qzpgyv", " QZPGYV 70 71 76 77 78"},
      {"qzpe", " QZPE 70 71 76 77 78 84"},
      {"qzhu2", " QZHU2 70 71 72 73 76 77 78 79 80 81 83 84 85 86"},
  };
  for (const Case& c : kCases) {
    qzsimtest::DeviceHarness harness(c.name);
    EXPECT_EQ(harness.Send("70001"), std::string("70001") + c.units + "\r") << c.name;
  }
  // No motorised filter block on stand types 3 and 4.
  qzsimtest::DeviceHarness pe("qzpe");
  EXPECT_EQ(pe.Send("78023"), "78923\r");
  // The block's query is still answered, although 78023 is refused as unknown.
  EXPECT_EQ(pe.Send("78026"), "78026 0 2 5\r");
}

TEST(ProfileTest, FaultyProfilesAreRefusedWithAMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each text has one fault, and the message is searched for a part of its wording, so the rest of
  // it may change.
  const Case kCases[] = {
      {"[Unit70]\nModel=stand\n", "no [Stand]"},
      {"[Stand]\nDialect=martian\nUnits=70\n", "unknown dialect"},
      {"[Stand]\nUnits=70 x\n", "bad unit number"},
      {"[Stand]\nUnits=70 70\n", "listed twice"},
      {"[Stand]\nUnits=\n", "no units"},
      {"[Stand]\nUnits=74\n", "no model"},
      {"[Stand]\nUnits=70\nWrongRate=sometimes\n", "WrongRate"},
      {"[Stand]\nUnits=70\nHoldReply=70002 7102\n", "bad HoldReply 7102"},
      {"[Stand]\nUnits=70\nGarbleReply=70002,0\n", "bad GarbleReply 70002,0"},
  };
  for (const Case& c : kCases) {
    std::string error;
    EXPECT_FALSE(qzsim::ParseProfile(c.text, "bad", &error).has_value()) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  std::string error;
  const std::optional<qzsim::Profile> profile =
      qzsim::ParseProfile("[Stand]\nUnits=70 71\nBaud=19200\n[unit71]\nmodel=Focus\nMin=5\n", "ok", &error);
  ASSERT_TRUE(profile) << error;
  EXPECT_EQ(profile->baud, 19200u);
  EXPECT_EQ(profile->Unit(71)->model, "focus");
  EXPECT_EQ(profile->Unit(71)->keys.Int("min", 0), 5);
  EXPECT_EQ(profile->Unit(70)->model, "stand");
  EXPECT_TRUE(profile->faults.empty());
  const std::optional<qzsim::Profile> holding =
      qzsim::ParseProfile("[Stand]\nUnits=70\nHoldReply=70002 70001,3\n", "held", &error);
  ASSERT_TRUE(holding) << error;
  ASSERT_EQ(holding->faults.size(), 2u);
  EXPECT_EQ(holding->faults[1].code, "70001");
  // The number after the comma counts replies from 1 while skip counts those let through first, so
  // 3 becomes 2. This is also why the 0 in 70002,0 is refused above.
  EXPECT_EQ(holding->faults[1].skip, 2u);
  EXPECT_TRUE(holding->faults[1].holdUntilNextCommand);
  const std::optional<qzsim::Profile> garbling =
      qzsim::ParseProfile("[Stand]\nUnits=70\nGarbleReply=73033,2\n", "garbled", &error);
  ASSERT_TRUE(garbling) << error;
  ASSERT_EQ(garbling->faults.size(), 1u);
  EXPECT_EQ(garbling->faults[0].code, "73033");
  // The second reply is the one garbled, so one is let through.
  EXPECT_EQ(garbling->faults[0].skip, 1u);
  EXPECT_TRUE(garbling->faults[0].garbleDigit);
}

}  // namespace
