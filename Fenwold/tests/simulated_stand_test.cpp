// The microscope part on the simulated current stands (the simulator's
// unit models, reached line by line): every module's command lines, and a
// whole stand saved, changed and restored to the state that was saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "Fenwold/archive.h"
#include "Fenwold/modules.h"
#include "Fenwold/parts.h"
#include "Fenwold/tests/device_stand.h"
#include "Fenwold/tests/raised_error.h"

namespace {

using namespace fenwold;
using device_stand::DeviceStand;
using device_stand::kHandle;

std::string Stored(CQZMicrosope& stand) {
  MemorySink sink;
  Archive ar(sink);
  stand.Serialize(ar);
  ar.Flush();
  return sink.bytes();
}

std::unique_ptr<CQZMicrosope> Read(DeviceStand& link) {
  auto stand = std::make_unique<CQZMicrosope>(kHandle, link);
  EXPECT_EQ(stand->ReadFromSystem(), 1);
  return stand;
}

const CModulBase* Module(const CQZMicrosope& stand, std::int32_t number) {
  for (const auto& module : stand.modules)
    if (module->GetModulNumber() == number) return module.get();
  return nullptr;
}

class SimulatedStandTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SimulatedStandTest, EveryModuleReadsItsUnit) {
  DeviceStand link(GetParam());
  ASSERT_TRUE(link.ready());
  std::unique_ptr<CQZMicrosope> stand = Read(link);
  ASSERT_FALSE(stand->modules.empty());
  for (const auto& module : stand->modules) {
    SCOPED_TRACE(module->GetRuntimeClass().name);
    if (module->GetModulNumber() != 82) {
      EXPECT_EQ(module->description().find("@ERROR"), std::string::npos) << module->description();
      EXPECT_FALSE(module->version().empty());
    }
    EXPECT_EQ(module->WriteModuleData(), 1) << "the write test passes";
  }
  if (const auto* master = dynamic_cast<const CModulMaster*>(Module(*stand, 70))) {
    EXPECT_EQ(master->items[0], " NONE");
    EXPECT_FALSE(master->GetSerialNumber().empty());
    EXPECT_TRUE(stand->VerifySerialNumber(kHandle));
  }
  if (const auto* turret = dynamic_cast<const CModulTurret*>(Module(*stand, 76))) {
    ASSERT_EQ(turret->sets.size(), 2u);
    EXPECT_FALSE(turret->sets[0]->records.empty());
    EXPECT_EQ(turret->sets[0]->records.size(), turret->sets[1]->records.size());
  }
}

INSTANTIATE_TEST_SUITE_P(CurrentStands, SimulatedStandTest,
                         ::testing::Values("qzkev2", "revar2", "qzpgyv", "qzpe", "qzhu2", "qz4000", "qz5000",
                                           "qz6000"));

TEST(SimulatedStand, ModuleCommandLines) {
  DeviceStand link("qzkev2");
  ASSERT_TRUE(link.ready());
  std::unique_ptr<CQZMicrosope> stand = Read(link);
  const std::vector<std::string>& lines = link.lines();
  auto sent = [&lines](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
  EXPECT_EQ(lines.front(), "70001");
  EXPECT_EQ(sent("70024 0"), 1);
  EXPECT_EQ(sent("70024 6"), 1);
  for (const char* query : {"71028", "71029", "71031", "71033", "76033 a 8", "72028", "73033", "76026", "86021",
                            "86023", "86025 4", "85024 4", "78030 8", "78027 39"})
    EXPECT_EQ(sent(query), 1) << query;
  // Six objectives of twelve fields for each of both identifiers, and the
  // failing seventh position of each.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("76033 ", 0) == 0; }),
            2 * 6 * 12 + 2 + 1);

  const auto* focus = dynamic_cast<const CModulZ*>(Module(*stand, 71));
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->lowerLimit, 100000);
  EXPECT_EQ(focus->upperLimit, 600000 - 45000);  // without hole 1's parfocality
  const auto* fluo = dynamic_cast<const CModulFluo*>(Module(*stand, 78));
  ASSERT_NE(fluo, nullptr);
  EXPECT_EQ(fluo->filters.size(), 40u);
  EXPECT_EQ(fluo->cubes.size(), 8u);
  const auto* wheel = dynamic_cast<const CModulStativHandRad*>(Module(*stand, 86));
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->valueA, 0);
  EXPECT_EQ(wheel->steps.size(), 5u);
}

TEST(SimulatedStand, SavedStandIsRestoredAfterChanges) {
  DeviceStand link("qzkev2");
  ASSERT_TRUE(link.ready());
  // An objective with a parfocality value, so the focus limit is kept
  // without it.
  link.Poke("76032 1 1 8 250");
  std::unique_ptr<CQZMicrosope> saved = Read(link);
  const std::string bytes = Stored(*saved);

  // Changes at the stand, of every kind the part restores.
  for (const char* change : {"71027 500000", "71032 3000", "72026 1000", "73030 9", "76032 1 2 5 77",
                             "76032 2 3 1 63", "76032 1 4 3 I", "76025 1", "76027 I", "78028 3 XY0", "78029 2 7",
                             "85025 1 A", "86020 1", "86022 1", "86024 2 99"})
    link.Poke(change);
  ASSERT_NE(Stored(*Read(link)), bytes);

  // Restored from the file's bytes: the stand reads as it was saved.
  CQZMicrosope loaded;
  MemorySource source(bytes);
  Archive in(source, ArchiveClasses());
  loaded.Serialize(in);
  loaded.SetLink(link);
  loaded.SetHandle(kHandle);
  link.ClearLines();
  EXPECT_EQ(loaded.WriteToSystem(), 1);
  EXPECT_EQ(link.lines().front(), "70001");
  EXPECT_EQ(Stored(*Read(link)), bytes);
  EXPECT_EQ(link.device().Value(71, "upper"), 600000);
  EXPECT_EQ(link.device().Value(76, "imm"), 1) << "the immersion mode of the objective in the light path";
}

using raised_error::Reason;

// A save reads every table to its end: the stand's own "no such entry"
// (an error line refusing the row) ends a table, and a reply lost or
// garbled on the line fails the save, naming the row; every table-row kind,
// and the values and identities around them.
TEST(SimulatedStand, ASaveTellsTheEndOfATableFromALineFault) {
  enum Fault { kLost, kGarbled, kRefused };
  struct Case {
    std::string line;
    Fault fault;
    std::string reason;  // "" when the save succeeds
  };
  const Case cases[] = {
      {"78027 2", kLost, "module 78: filter-name entry 2 could not be read (78027 2): No reply to 78027 2"},
      {"78027 2", kGarbled,
       "module 78: filter-name entry 2 could not be read (78027 2): the stand's answer to 78027 2 is \"Z9 2 R030\", "
       "not the table's last index, the entry's index and its name"},
      // The table's last index (39) says entry 5 is there.
      {"78027 5", kRefused, "module 78: filter-name entry 5 could not be read (78027 5): Error line 78127"},
      {"78030 3", kLost, "module 78: cube position 3 could not be read (78030 3): No reply to 78030 3"},
      {"78030 3", kGarbled,
       "module 78: cube position 3 could not be read (78030 3): the stand's answer to 78030 3 is \"Z 3 R040\", not "
       "the cube position and its filter-name entry"},
      {"85024 2", kLost, "module 85: IC prism position 2 could not be read (85024 2): No reply to 85024 2"},
      {"85024 2", kGarbled,
       "module 85: IC prism position 2 could not be read (85024 2): the stand's answer to 85024 2 is \"Z H\", not "
       "the prism position and its setting"},
      {"86025 1", kLost, "module 86: handwheel step 1 could not be read (86025 1): No reply to 86025 1"},
      {"86025 1", kGarbled,
       "module 86: handwheel step 1 could not be read (86025 1): the stand's answer to 86025 1 is \"Z 2\", not the "
       "step and its speed"},
      {"86021", kLost, "module 86: the handwheel's first setting could not be read (86021): No reply to 86021"},
      {"86023", kGarbled,
       "module 86: the handwheel's second setting could not be read (86023): the stand's answer to 86023 is \"Z\", "
       "not a whole number"},
      {"76033 1 2 5", kLost,
       "module 76: the objective record of nosepiece 1, position 2, field 5 could not be read (76033 1 2 5): No "
       "reply to 76033 1 2 5"},
      {"76033 2 3 6", kGarbled,
       "module 76: the objective record of nosepiece 2, position 3, field 6 could not be read (76033 2 3 6): the "
       "stand's answer to 76033 2 3 6 is \"Z 3 6 60\", not the record's address and its field"},
      {"76033 1 4 1", kGarbled,
       "module 76: the objective record of nosepiece 1, position 4, field 1 could not be read (76033 1 4 1): the "
       "stand's answer to 76033 1 4 1 is \"Z 4 1 40\", not the record's address and its field"},
      {"73033", kGarbled,
       "module 73: the stage's Y axis's speed could not be read (73033): the stand's answer to 73033 is "
       "\"Z00000\", not a whole number"},
      {"71029", kLost, "module 71: the focus drive's upper limit could not be read (71029): No reply to 71029"},
      {"72002", kLost, "module 72: the unit's name and version could not be read (72002): No reply to 72002"},
      // The stand's own end of a table, or a unit that refuses its identity.
      {"78030 5", kRefused, ""},
      {"85024 3", kRefused, ""},
      {"86025 2", kRefused, ""},
      {"86023", kRefused, ""},
      {"76033 1 4 1", kRefused, ""},
      {"79001", kRefused, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + (c.fault == kLost ? " lost" : c.fault == kGarbled ? " garbled" : " refused"));
    DeviceStand link("qzkev2");
    ASSERT_TRUE(link.ready());
    if (c.fault == kLost) link.Lose(c.line);
    if (c.fault == kGarbled) link.Garble(c.line);
    if (c.fault == kRefused) link.Refuse(c.line);
    CQZMicrosope stand(kHandle, link);
    EXPECT_EQ(Reason([&] { stand.ReadFromSystem(); }), c.reason);
    if (!c.reason.empty()) continue;
    const auto* fluo = dynamic_cast<const CModulFluo*>(Module(stand, 78));
    const auto* prism = dynamic_cast<const CModulICPris*>(Module(stand, 85));
    const auto* wheel = dynamic_cast<const CModulStativHandRad*>(Module(stand, 86));
    const auto* turret = dynamic_cast<const CModulTurret*>(Module(stand, 76));
    ASSERT_TRUE(fluo && prism && wheel && turret);
    EXPECT_EQ(fluo->filters.size(), 40u);
    EXPECT_EQ(fluo->cubes.size(), c.line == "78030 5" ? 4u : 8u);
    EXPECT_EQ(prism->prisms.size(), c.line == "85024 3" ? 2u : 4u);
    EXPECT_EQ(wheel->steps.size(), c.line == "86025 2" ? 2u : 5u);
    EXPECT_EQ(wheel->valueB, c.line == "86023" ? -1 : 0);
    EXPECT_EQ(turret->sets[0]->records.size(), c.line == "76033 1 4 1" ? 3u : 6u);
    EXPECT_EQ(turret->sets[1]->records.size(), 6u);
    EXPECT_EQ(Module(stand, 79)->description().rfind("@ERROR", 0) == 0, c.line == "79001");
  }
}

// One reply of each kind a save reads, with one byte changed as a line
// error changes it (its high bit set), at every position: the save fails
// naming the row's command, or it equals a clean save; on every current
// stand. A reply changed in its code is no reply to the command.
TEST_P(SimulatedStandTest, AByteChangedInOneReplyFailsTheSaveNamingItsRow) {
  DeviceStand clean(GetParam());
  ASSERT_TRUE(clean.ready());
  const std::string saved = Stored(*Read(clean));
  struct Kind {
    std::string line;
    std::size_t skip;  // replies to the line that pass unchanged first
  };
  const Kind kinds[] = {
      {"70001", 0},       {"70001", 1},       {"70002", 0},       {"70024 2", 0},     {"71001", 0},
      {"71002", 0},       {"71028", 0},       {"71029", 0},       {"71031", 0},       {"71033", 0},
      {"76033 a 8", 0},   {"72028", 0},       {"73033", 0},       {"76033 1 2 1", 0}, {"76033 1 2 2", 0},
      {"76033 1 2 3", 0}, {"76033 1 2 4", 0}, {"76033 2 3 5", 0}, {"76033 2 3 12", 0}, {"76026", 0},
      {"78027 0", 0},     {"78027 4", 0},     {"78030 3", 0},     {"85024 2", 0},     {"86021", 0},
      {"86023", 0},       {"86025 1", 0},     {"86002", 0},
  };
  std::size_t swept = 0;
  for (const Kind& kind : kinds) {
    const std::string reply = clean.LastReply(kind.line);
    if (reply.empty()) continue;  // a unit this stand does not have
    ++swept;
    for (std::size_t at = 0; at < reply.size(); ++at) {
      SCOPED_TRACE(kind.line + " byte " + std::to_string(at) + " of " + ::testing::PrintToString(reply));
      DeviceStand link(GetParam());
      link.Inject(kind.line, qzsim::Fault::HighBit(at).Skipping(kind.skip));
      CQZMicrosope stand(kHandle, link);
      const std::string reason = Reason([&] { stand.ReadFromSystem(); });
      if (reason.empty())
        EXPECT_EQ(Stored(stand), saved);
      else
        EXPECT_NE(reason.find(kind.line), std::string::npos) << reason;
    }
  }
  EXPECT_GE(swept, 15u);
}

// A reply is taken only whole, as the stand servers take them: its echo of
// the command's parameters, every field where it belongs, numbers strictly,
// texts printable and within their field's width. Anything else fails the
// save naming the row; nothing of it is a value.
TEST(SimulatedStand, AReplyNotReadWholeFailsTheSaveNamingTheRow) {
  struct Case {
    std::string line;
    std::string reply;   // in place of the stand's
    std::string reason;  // after "module NN: ", NN the line's unit or given ("71|...")
  };
  const std::string record = "the record's address and its field";
  const Case cases[] = {
      {"76033 2 1 1", "76033 2 1 1\x9a" "5\r",
       "the objective record of nosepiece 2, position 1, field 1 could not be read (76033 2 1 1): the stand's answer "
       "to 76033 2 1 1 is \"2 1 1<0x9A>5\", not " + record},
      {"76033 2 1 1", "76033 2 1 2 5\r",
       "the objective record of nosepiece 2, position 1, field 1 could not be read (76033 2 1 1): the stand's answer "
       "to 76033 2 1 1 is \"2 1 2 5\", not " + record},
      {"76033 1 3 5", "76033 1 3 5 45 1\r",
       "the objective record of nosepiece 1, position 3, field 5 could not be read (76033 1 3 5): the stand's answer "
       "to 76033 1 3 5 is \"1 3 5 45 1\", not " + record},
      {"76033 1 3 5", "76033 1 3 5 4x\r",
       "the objective record of nosepiece 1, position 3, field 5 could not be read (76033 1 3 5): the stand's answer "
       "to 76033 1 3 5 is \"1 3 5 4x\", not " + record},
      {"76033 1 3 1", "76033 1 3 1 1.250\r",
       "the objective record of nosepiece 1, position 3, field 1 could not be read (76033 1 3 1): the stand's answer "
       "to 76033 1 3 1 is \"1 3 1 1.250\", not " + record},
      {"76033 1 3 3", "76033 1 3 3 DI\r",
       "the objective record of nosepiece 1, position 3, field 3 could not be read (76033 1 3 3): the stand's answer "
       "to 76033 1 3 3 is \"1 3 3 DI\", not " + record},
      {"76033 1 3 3", "76033 1 3 3\r",
       "the objective record of nosepiece 1, position 3, field 3 could not be read (76033 1 3 3): the stand's answer "
       "to 76033 1 3 3 is \"1 3 3\", not " + record},
      {"76033 a 8", "76033 1 1 9 45000\r",
       "71|the nosepiece gave no value of the objective in the light path (its answer to 76033 a 8 is \"1 1 9 "
       "45000\", not four numbers)"},
      {"78027 4", "78027 39 4 R\xb5" "50\r",
       "filter-name entry 4 could not be read (78027 4): the stand's answer to 78027 4 is \"39 4 R<0xB5>50\", not "
       "the table's last index, the entry's index and its name"},
      {"78027 4", "78027 39 5 R050\r",
       "filter-name entry 4 could not be read (78027 4): the stand's answer to 78027 4 is \"39 5 R050\", not the "
       "table's last index, the entry's index and its name"},
      {"78027 4", "78027 39 4 R0500\r",
       "filter-name entry 4 could not be read (78027 4): the stand's answer to 78027 4 is \"39 4 R0500\", not the "
       "table's last index, the entry's index and its name"},
      {"78027 4", "78027 39 4 R05\r",
       "filter-name entry 4 could not be read (78027 4): the stand's answer to 78027 4 is \"39 4 R05\", not the "
       "table's last index, the entry's index and its name"},
      {"78030 3", "78030 3 2\r",
       "cube position 3 could not be read (78030 3): the stand's answer to 78030 3 is \"3 2\", not the cube "
       "position and its filter-name entry"},
      {"78030 3", "78030 4 2 R030\r",
       "cube position 3 could not be read (78030 3): the stand's answer to 78030 3 is \"4 2 R030\", not the cube "
       "position and its filter-name entry"},
      {"85024 2", "85024 2 \xc8\r",
       "IC prism position 2 could not be read (85024 2): the stand's answer to 85024 2 is \"2 <0xC8>\", not the "
       "prism position and its setting"},
      {"85024 2", "85024 2 H extra\r",
       "IC prism position 2 could not be read (85024 2): the stand's answer to 85024 2 is \"2 H extra\", not the "
       "prism position and its setting"},
      {"85024 2", "85024 2 HA\r",
       "IC prism position 2 could not be read (85024 2): the stand's answer to 85024 2 is \"2 HA\", not the prism "
       "position and its setting"},
      {"86025 1", "86025 2 2\r",
       "handwheel step 1 could not be read (86025 1): the stand's answer to 86025 1 is \"2 2\", not the step and "
       "its speed"},
      {"71029", "71029 600000 1\r",
       "the focus drive's upper limit could not be read (71029): the stand's answer to 71029 is \"600000 1\", not "
       "a whole number"},
      {"76026", "76026 1\t\r",
       "the nosepiece's mode could not be read (76026): the stand's answer to 76026 is \"1<U+0009>\", not a whole "
       "number"},
      {"70024 2", "70024 QZKEV2/ST\xc1ND\r",
       "the stand's identity item 2 could not be read (70024 2): the stand's answer to 70024 2 is "
       "\"QZKEV2/ST<0xC1>ND\", not a printable text"},
      {"86002", "86002 HANDWHEEL V1\xae" "0\r",
       "the unit's name and version could not be read (86002): the stand's answer to 86002 is \"HANDWHEEL "
       "V1<0xAE>0\", not a printable text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " " + ::testing::PrintToString(c.reply));
    DeviceStand link("qzkev2");
    ASSERT_TRUE(link.ready());
    link.Inject(c.line, qzsim::Fault::Replace(c.reply));
    CQZMicrosope stand(kHandle, link);
    // The module that reads the row, when it is not the row's unit: "71|".
    const bool other = c.reason[2] == '|';
    EXPECT_EQ(Reason([&] { stand.ReadFromSystem(); }),
              "module " + (other ? c.reason.substr(0, 2) : c.line.substr(0, 2)) + ": " +
                  (other ? c.reason.substr(3) : c.reason));
  }
}

// A restore stops at the first row or value the stand does not take, and
// fails naming it, the line with its value and the stand's answer: every
// table, record, value and setting the module writes.
TEST(SimulatedStand, ARestoreFailsAtTheFirstRowTheStandDoesNotTake) {
  struct Case {
    std::string line;
    bool lost;  // no answer; else the stand refuses the row
    std::string reason;
    const char* change = nullptr;  // at the stand before the restore, so that the value is written
  };
  const Case cases[] = {
      {"78028 3 R040", true, "module 78: filter-name entry 3 was not written (78028 3 R040): No reply to 78028 3 R040"},
      {"78028 3 R040", false, "module 78: filter-name entry 3 was not written (78028 3 R040): Error line 78128"},
      {"78029 2 2", true, "module 78: cube position 2 was not written (78029 2 2): No reply to 78029 2 2"},
      {"85025 2 H", false, "module 85: IC prism position 2 was not written (85025 2 H): Error line 85125"},
      {"86020 0", true, "module 86: the handwheel's first setting was not written (86020 0): No reply to 86020 0"},
      {"86022 0", false, "module 86: the handwheel's second setting was not written (86022 0): Error line 86122"},
      {"86024 1 2", true, "module 86: handwheel step 1 was not written (86024 1 2): No reply to 86024 1 2"},
      {"76032 1 2 5 30", true,
       "module 76: the objective record of nosepiece 1, position 2, field 5 was not written (76032 1 2 5 30): No "
       "reply to 76032 1 2 5 30"},
      {"76025 1", false, "module 76: the nosepiece's mode was not written (76025 1): Error line 76125"},
      {"76032 2 6 1 100", false,
       "module 76: the objective record of nosepiece 2, position 6, field 1 was not written (76032 2 6 1 100): Error "
       "line 76132"},
      {"76027 D", false, "module 76: the nosepiece's immersion mode was not written (76027 D): Error line 76127",
       "76027 I"},
      {"71030 5", false, "module 71: the focus drive's ramp was not written (71030 5): Error line 71130", "71030 9"},
      {"71026 100000", true,
       "module 71: the focus drive's lower limit was not written (71026 100000): No reply to 71026 100000",
       "71026 5"},
      {"72021", false, "module 72: the stop of the stage's X axis was not sent (72021): Error line 72121"},
      {"73027 1000000", false,
       "module 73: the stage's Y axis's upper limit was not written (73027 1000000): Error line 73127"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DeviceStand link("qzkev2");
    ASSERT_TRUE(link.ready());
    std::unique_ptr<CQZMicrosope> saved = Read(link);
    if (c.change != nullptr) link.Poke(c.change);
    if (c.lost)
      link.Lose(c.line);
    else
      link.Refuse(c.line);
    link.ClearLines();
    EXPECT_EQ(saved->WriteToSystem(), 0);
    EXPECT_EQ(saved->writeFailure, c.reason);
    ASSERT_FALSE(link.lines().empty());
    EXPECT_EQ(link.lines().back(), c.line) << "nothing is sent after the row";
    EXPECT_EQ(saved->stoppedInModule, std::stoi(c.line.substr(0, 2)));
  }
}

// A profile with one unit's key changed.
std::function<void(qzsim::Profile&)> WithKey(int unit, const char* key, const char* value) {
  return [=](qzsim::Profile& profile) { profile.Unit(unit)->keys.Set(key, value); };
}

template <class T>
T& ModuleOf(CQZMicrosope& stand) {
  for (const auto& module : stand.modules)
    if (auto* found = dynamic_cast<T*>(module.get())) return *found;
  throw std::runtime_error("no such module");
}

// A state the stand cannot take whole, edited into its file or saved on a
// stand with more rows than the one it goes back to (of the same name), is
// refused before the first write, naming what it holds: texts that are no
// field of their width (a control character, a byte that is no character,
// too long, no type digit), rows of a table the stand does not have. The
// stand is untouched.
TEST(SimulatedStand, AStateTheStandCannotTakeIsRefusedBeforeTheFirstWrite) {
  using Edit = std::function<void(CQZMicrosope&)>;
  struct Case {
    const char* what;
    std::function<void(qzsim::Profile&)> savedOn;       // the stand saved, changed from its profile
    std::function<void(qzsim::Profile&)> restoredOnto;  // the stand restored onto
    Edit edit;
    std::string reason;
  };
  const auto filter = [](std::size_t entry, std::string text) {
    return [=](CQZMicrosope& stand) { ModuleOf<CModulFluo>(stand).filters[entry]->text = text; };
  };
  const auto objective = [](std::size_t position, std::size_t field, std::string text) {
    return [=](CQZMicrosope& stand) {
      ModuleOf<CModulTurret>(stand).sets[0]->records[position - 1]->texts[field - 1] = text;
    };
  };
  const std::string notAFilter = ", which is not a name of at most three printable characters followed by its type "
                                 "digit, 0 or 1";
  const Case cases[] = {
      {"a filter name with a control character", {}, {}, filter(3, "R\t0"),
       "the saved state holds filter-name entry 3 \"R<U+0009>0\"" + notAFilter},
      {"a filter name with a byte that is no character", {}, {}, filter(4, "R\xb5" "50"),
       "the saved state holds filter-name entry 4 \"R<0xB5>50\"" + notAFilter},
      {"a filter name longer than its field", {}, {}, filter(5, "R0500"),
       "the saved state holds filter-name entry 5 \"R0500\"" + notAFilter},
      {"a filter name without its type digit", {}, {}, filter(6, "R05"),
       "the saved state holds filter-name entry 6 \"R05\"" + notAFilter},
      {"a magnification longer than its field", {}, {}, objective(2, 1, "1.250"),
       "the saved state holds the objective record of nosepiece 1, position 2, field 1 \"1.250\", which is not a "
       "text of 1 to 4 printable characters without a blank"},
      {"a phase ring with a blank", {}, {}, objective(3, 2, "P 1"),
       "the saved state holds the objective record of nosepiece 1, position 3, field 2 \"P 1\", which is not a text "
       "of 1 to 3 printable characters without a blank"},
      {"an empty immersion code", {}, {}, objective(4, 3, ""),
       "the saved state holds the objective record of nosepiece 1, position 4, field 3 \"\", which is not a text of "
       "1 to 1 printable characters without a blank"},
      {"an IC prism setting of two letters", {}, {},
       [](CQZMicrosope& stand) { ModuleOf<CModulICPris>(stand).prisms[1]->text = "HA"; },
       "the saved state holds IC prism position 2 \"HA\", which is not one printable character"},
      {"seven nosepiece positions onto six", WithKey(76, "Positions", "7"), {}, {},
       "the saved state holds the objective record of nosepiece 1, position 7, which the stand does not have "
       "(76033 1 7 1: Error line 76133)"},
      {"40 filter names onto a table of 12", {}, WithKey(78, "Filters", "12"), {},
       "the saved state holds filter-name entry 12, and the stand's table of filter names ends at entry 11 (78027 "
       "0)"},
      {"a cube holding an entry beyond the table", {}, {},
       [](CQZMicrosope& stand) { ModuleOf<CModulFluo>(stand).cubes[1]->second = 45; },
       "the saved state holds filter-name entry 45 in cube position 2, and the stand's table of filter names ends at "
       "entry 39 (78027 0)"},
      {"eight cube positions onto four", {}, WithKey(78, "Cubes", "4"), {},
       "the saved state holds cube position 8, which the stand does not have (78030 8: Error line 78130)"},
      {"an IC prism position the stand has not", {}, {},
       [](CQZMicrosope& stand) { ModuleOf<CModulICPris>(stand).prisms.push_back(std::make_unique<CICPrismItem>(5, "H")); },
       "the saved state holds IC prism position 5, which the stand does not have (85024 5: Error line 85124)"},
      {"a handwheel step the stand has not", {}, {},
       [](CQZMicrosope& stand) {
         ModuleOf<CModulStativHandRad>(stand).steps.push_back(std::make_unique<CHdrStepSpeedItem>(5, 9));
       },
       "the saved state holds handwheel step 5, which the stand does not have (86025 5: Error line 86125)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceStand source("qzkev2", c.savedOn);
    ASSERT_TRUE(source.ready());
    const std::string bytes = Stored(*Read(source));
    CQZMicrosope state;
    MemorySource from(bytes);
    Archive in(from, ArchiveClasses());
    state.Serialize(in);
    if (c.edit) c.edit(state);

    DeviceStand target("qzkev2", c.restoredOnto);
    ASSERT_TRUE(target.ready());
    state.SetLink(target);
    state.SetHandle(kHandle);
    const std::string before = target.device().StateText();
    EXPECT_EQ(Reason([&] { state.CheckBeforeWriting(); }), c.reason);
    EXPECT_EQ(target.device().StateText(), before) << "the stand is untouched";
  }
}

// The stand's limits set from a range that takes every value on the way.
void SetLimits(DeviceStand& link, int unit, std::int64_t lower, std::int64_t upper) {
  const std::string u = std::to_string(unit);
  link.Poke(u + "026 0");
  link.Poke(u + "027 " + std::to_string(upper));
  link.Poke(u + "026 " + std::to_string(lower));
}

// Saved limits go back to an axis that keeps its limits in order, whatever
// limits it holds: below, above, across or around the saved ones; each
// axis of every stand that saves, read back from the simulated unit.
TEST_P(SimulatedStandTest, SavedLimitsGoBackInAnOrderTheStandTakes) {
  struct Case {
    const char* what;
    std::int64_t lower, upper;  // what the stand holds at the restore
  };
  const Case cases[] = {
      {"below", 50000, 100000},        {"above", 600000, 700000},  {"across the lower", 100000, 300000},
      {"across the upper", 300000, 700000}, {"around", 50000, 780000}, {"inside", 200000, 300000},
      {"as saved", 120000, 550000},
  };
  const auto inOrder = [](qzsim::Profile& profile) {
    for (const int axis : {71, 72, 73})
      if (qzsim::UnitProfile* unit = profile.Unit(axis)) unit->keys.Set("LimitOrder", "1");
  };
  int axes = 0;
  for (const int unit : {71, 72, 73}) {
    if (DeviceStand(GetParam()).device().FindUnit(unit) == nullptr) continue;
    ++axes;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(unit) + " " + c.what);
      DeviceStand link(GetParam(), inOrder);
      ASSERT_TRUE(link.ready());
      SetLimits(link, unit, 120000, 550000);
      std::unique_ptr<CQZMicrosope> saved = Read(link);
      SetLimits(link, unit, c.lower, c.upper);
      ASSERT_EQ(link.device().Value(unit, "lower"), c.lower);
      ASSERT_EQ(link.device().Value(unit, "upper"), c.upper);
      EXPECT_EQ(saved->WriteToSystem(), 1) << saved->writeFailure;
      EXPECT_EQ(link.device().Value(unit, "lower"), 120000);
      EXPECT_EQ(link.device().Value(unit, "upper"), 550000);
    }
  }
  EXPECT_GT(axes, 0) << "every stand that saves has a focus drive";
}

// A focus drive without limits (-1, no limit) saves and goes back onto
// the same stand, whatever limits it holds at the restore, with its limits
// kept in order or not; so do one limit of a number and the other none.
TEST_P(SimulatedStandTest, AFocusDriveWithoutLimitsGoesBackAsSaved) {
  struct Case {
    std::int64_t lower, upper;  // saved
  };
  const Case cases[] = {{-1, -1}, {-1, 500000}, {100000, -1}};
  for (const char* order : {"0", "1"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("LimitOrder=") + order + " " + std::to_string(c.lower) + " " +
                   std::to_string(c.upper));
      DeviceStand link(GetParam(), WithKey(71, "LimitOrder", order));
      ASSERT_TRUE(link.ready());
      ASSERT_TRUE(link.device().SetValue(71, "lower", c.lower));
      ASSERT_TRUE(link.device().SetValue(71, "upper", c.upper));
      std::unique_ptr<CQZMicrosope> saved = Read(link);
      for (const auto& [lower, upper] : {std::pair{200000, 300000}, std::pair{-1, -1}}) {
        ASSERT_TRUE(link.device().SetValue(71, "lower", lower));
        ASSERT_TRUE(link.device().SetValue(71, "upper", upper));
        EXPECT_EQ(Reason([&] { saved->CheckBeforeWriting(); }), "");
        EXPECT_EQ(saved->WriteToSystem(), 1) << saved->writeFailure;
        EXPECT_EQ(link.device().Value(71, "lower"), c.lower);
        EXPECT_EQ(link.device().Value(71, "upper"), c.upper);
      }
    }
  }
}

}  // namespace
