// The firmware download on a current stand: bank selection, record lines,
// acceptance with the new version, the loader that the master leaves once
// its firmware is accepted, and the ways a module refuses a download.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "simulator/firmware.h"
#include "simulator/tests/device_harness.h"

namespace {

using qzsimtest::DeviceHarness;
using qzsimtest::Exchange;

// A data record (type 00) at an address, with its checksum.
std::string Record(unsigned address, const std::string& data) {
  char head[16];
  std::snprintf(head, sizeof head, ":%02X%04X00", static_cast<unsigned>(data.size()), address);
  std::string line = head;
  // The checksum covers the count, both address bytes and the data; the type byte 00 adds nothing
  // and is left out. Seven data bytes at address 16 start the sum at 7 + 0 + 16 = 23.
  unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF);
  for (unsigned char c : data) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", c);
    line += pair;
    sum += c;
  }
  char tail[3];
  // Brings the sum of the record's bytes to 0 modulo 256: 03 00 30 00 02 33 7A sum to E2, so the
  // checksum is 1E. The outer mask matters when the low byte of the sum is 0, since 0x100 would
  // need three digits in a buffer made for two.
  std::snprintf(tail, sizeof tail, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + tail;
}

const std::string kEnd = ":00000001FF";

// The key is set before a device is built from the profile, so the device starts with the changed
// value.
qzsim::Profile KevWith(int unit, const std::string& key, const std::string& value) {
  std::string error;
  std::optional<qzsim::Profile> profile = qzsim::LoadProfile("qzkev2", &error);
  EXPECT_TRUE(profile) << error;
  profile->Unit(unit)->keys.Set(key, value);
  return std::move(*profile);
}

TEST(FirmwareRecords, LinesAndVersions) {
  EXPECT_TRUE(qzsim::IsValidRecordLine(":0300300002337A1E"));
  EXPECT_FALSE(qzsim::IsValidRecordLine(":0300300002337A1F"));  // checksum
  // The count promises four data bytes and three follow; the sum is off by one as well.
  EXPECT_FALSE(qzsim::IsValidRecordLine(":0400300002337A1E"));  // count
  EXPECT_FALSE(qzsim::IsValidRecordLine(":03003000G2337A1E"));
  EXPECT_FALSE(qzsim::IsValidRecordLine("0300300002337A1E"));
  EXPECT_TRUE(qzsim::IsValidRecordLine(kEnd));
  EXPECT_EQ(qzsim::RecordData(":0300300002337A1E"), std::string("\x02\x33\x7A"));

  EXPECT_EQ(qzsim::FirmwareVersionIn({Record(0, "xxV1.23 more")}), "V1.23");
  EXPECT_EQ(qzsim::FirmwareVersionIn({Record(0, "V12.5\r")}), "V12.5") << "the '.' three bytes after the 'V'";
  // Neither 'V' of the first record starts a version, so the search has to go on into the next
  // record.
  EXPECT_EQ(qzsim::FirmwareVersionIn({Record(0, "VAR V"), Record(16, "ab V2.0")}), "V2.0");
  // The '.' stands five bytes after the 'V' here, which is too far for a version.
  EXPECT_EQ(qzsim::FirmwareVersionIn({Record(0, "V1234.5"), kEnd}), std::nullopt);
}

TEST(FirmwareDownload, AModuleTakesItsBanksAndReportsTheNewVersion) {
  DeviceHarness stand("qzkev2");
  // Two settings are changed first, so that the end of the test can show module 71 back at its
  // profile value while module 77 keeps its 40.
  EXPECT_EQ(stand.Send("71027 500000"), "71027\r");
  EXPECT_EQ(stand.Send("77020 40"), "77020\r");
  EXPECT_EQ(stand.Send("71002"), "71002 FOCUS V1.0\r");
  EXPECT_EQ(stand.Send("71008"), "71008 0\r");
  // The second parameter 1 formats the bank. The later 71009 0 0 selects bank 0 again without
  // erasing it, so what was written there stays.
  EXPECT_EQ(stand.Send("71009 0 1"), "71009\r");
  EXPECT_EQ(stand.Send("71010 " + Record(0, "FOCUS V2.10 code")), "71010\r");
  EXPECT_EQ(stand.Send("71010 " + kEnd), "71010\r");
  EXPECT_EQ(stand.Send("71009 1 1"), "71009\r");
  EXPECT_EQ(stand.Send("71010 " + Record(0, "bank one")), "71010\r");
  EXPECT_EQ(stand.Send("71009 0 0"), "71009\r");
  EXPECT_EQ(stand.Send("71010 " + Record(0, "sum")), "71010\r");
  EXPECT_EQ(stand.Send("71018"), "71018\r");
  EXPECT_EQ(stand.Send("71099"), "71099\r");
  EXPECT_EQ(stand.Send("71011"), "71011 1\r");
  EXPECT_EQ(stand.Send("71002"), "71002 FOCUS V2.10\r");
  EXPECT_EQ(stand.Send("70002"), "70002 QZKEV2 V3.2\r") << "other modules keep theirs";
  EXPECT_EQ(stand.Send("71029"), "71029 600000\r") << "the new firmware starts with the profile's settings";
  EXPECT_EQ(stand.Send("77021"), "77021 40\r");

  const qzsim::ModuleFirmware* focus = stand.device().firmware().Find(71);
  ASSERT_NE(focus, nullptr);
  // 71010 carried three lines for bank 0 and one for bank 1. All four count in records, the end
  // record included, but bank 0 lists two.
  EXPECT_EQ(focus->written.at(0).size(), 2u);
  EXPECT_EQ(focus->written.at(1).size(), 1u);
  EXPECT_EQ(focus->records, 4);
  EXPECT_EQ(focus->accepted, 1);
  EXPECT_EQ(focus->defaults, 1);
  EXPECT_EQ(focus->tickets, 1);
  EXPECT_EQ(focus->erased, (std::set<std::int64_t>{0, 1}));

  // Formatting erases a bank; without a checksum nothing is accepted.
  EXPECT_EQ(stand.Send("71009 0 1"), "71009\r");
  // focus points into the device's own state, so the erased bank shows without another Find.
  EXPECT_TRUE(focus->written.at(0).empty());
  EXPECT_EQ(stand.Send("71011"), "71011 0\r");
  EXPECT_EQ(stand.Send("71002"), "71002 FOCUS V2.10\r");
}

TEST(FirmwareDownload, RefusedLines) {
  DeviceHarness stand("qzkev2");
  // The third digit of a reply tells the kind of refusal: 3 when the module's state forbids the
  // command, 1 when a parameter is wrong. The order counts: 76009 3 1 selects a bank, so the bad
  // record after it gets 76110 and not 76310.
  const std::vector<Exchange> exchanges = {
      {"76010 " + Record(0, "x"), "76310\r"},  // no bank selected
      {"76009 4 1", "76109\r"},                // four banks: 0 to 3
      {"76009 0 2", "76109\r"},
      {"76009 0", "76109\r"},
      {"76009 3 1", "76009\r"},
      {"76010 :0300300002337A1F", "76110\r"},  // wrong checksum
      {"76010 ", "76110\r"},
      {"76011", "76011 0\r"},
  };
  for (const Exchange& e : exchanges) EXPECT_EQ(stand.Send(e.line), e.reply) << e.line;

  DeviceHarness locked(KevWith(78, "FirmwareLocked", "1"));
  EXPECT_EQ(locked.Send("78009 0 1"), "78309\r");
  EXPECT_EQ(locked.Send("78009 0 0"), "78009\r") << "a check still answers";

  // With two banks the numbers 0 and 1 are valid, so 2 is refused here.
  DeviceHarness fewer(KevWith(78, "FirmwareBanks", "2"));
  EXPECT_EQ(fewer.Send("78009 1 0"), "78009\r");
  EXPECT_EQ(fewer.Send("78009 2 0"), "78109\r");
}

TEST(FirmwareDownload, ReadyTestAnswersOnceABankWasSelectedForReading) {
  DeviceHarness stand(KevWith(77, "FirmwareReady", "0"));
  EXPECT_EQ(stand.Send("77008"), "77008 1\r");
  EXPECT_EQ(stand.Send("77009 2 0"), "77009\r");
  EXPECT_EQ(stand.Send("77008"), "77008 0\r");
}

TEST(FirmwareDownload, AStandThatHangsAfterARecordTakesNoMoreInput) {
  DeviceHarness stand(KevWith(71, "FirmwareHangAfter", "2"));
  EXPECT_EQ(stand.Send("71009 0 1"), "71009\r");
  EXPECT_EQ(stand.Send("71010 " + Record(0, "one")), "71010\r");
  EXPECT_EQ(stand.Send("71010 " + Record(0, "two")), "71010\r");
  // The two records allowed by the key were still acknowledged; from here on even a line of blanks
  // gets no answer until the silence is lifted.
  EXPECT_EQ(stand.Send("71010 " + Record(0, "three")), "");
  EXPECT_EQ(stand.Send("  "), "");
  stand.device().SetSilent(false);
  EXPECT_EQ(stand.Send("  "), "70999\r");
}

TEST(FirmwareDownload, TheMasterLeavesItsLoaderWithAcceptedFirmware) {
  DeviceHarness stand("qzkev2");
  stand.device().SetLoaderMode(true);
  EXPECT_EQ(stand.Send("70001"), "70001 BIOS MASTER\r");
  EXPECT_EQ(stand.Send("71009 0 1"), "") << "the loader knows only the master";
  EXPECT_EQ(stand.Send("70008"), "70008 0\r");
  EXPECT_EQ(stand.Send("70009 0 1"), "70009\r");
  EXPECT_EQ(stand.Send("70010 " + Record(0, "QZKEV2 V4.01")), "70010\r");
  EXPECT_EQ(stand.Send("70009 0 0"), "70009\r");
  EXPECT_EQ(stand.Send("70010 " + Record(0, "sum")), "70010\r");
  // Writing the records does not end loader mode; the answer 1 to 70011 does.
  EXPECT_TRUE(stand.device().loaderMode());
  EXPECT_EQ(stand.Send("70011"), "70011 1\r");
  EXPECT_FALSE(stand.device().loaderMode());
  EXPECT_EQ(stand.Send("70002"), "70002 QZKEV2 V4.01\r");
  // Sixteen characters reach just past the first unit number, enough to show that the unit list
  // has replaced the loader's text.
  EXPECT_EQ(stand.Send("70001").substr(0, 16), "70001 QZKEV2 70 ");
}

}  // namespace
