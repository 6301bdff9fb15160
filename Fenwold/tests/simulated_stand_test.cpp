// The microscope part on the simulated current stands (the simulator's
// unit models, reached line by line): every module's command lines, and a
// whole stand saved, changed and restored to the state that was saved.
#include <gtest/gtest.h>

#include <algorithm>

#include "Fenwold/archive.h"
#include "Fenwold/modules.h"
#include "Fenwold/parts.h"
#include "Fenwold/tests/device_stand.h"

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

}  // namespace
