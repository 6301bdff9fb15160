// Golden bytes of the part layouts, hand-assembled from the file format.
#include <gtest/gtest.h>

#include "Fenwold/archive.h"
#include "Fenwold/info_record.h"
#include "Fenwold/microscope.h"
#include "Fenwold/parts.h"
#include "Fenwold/sdk_data.h"
#include "Fenwold/tests/archive_bytes.h"

namespace {

using namespace fenwold;
using namespace archive_bytes;

// Checks the byte layout of the info, configuration and microscope parts in both directions.
// Objects are filled by hand and serialized into a MemorySink, the bytes are compared with a
// string built from the archive_bytes helpers, and that string or the sink's own bytes are read
// back through a MemorySource. Tag, Item and ItemData supply pieces that the info and
// configuration tests share, so Item and ItemData have to change together. One archive can carry
// several parts, and its class and object indexes run on from part to part.
const std::string kInfoTag = "{5A1BCF44-4A93-4BAD-B994-E197AE2BB0DA}";
const std::string kMicTag = "{B45ECD83-88D5-4E7F-9A90-A0C5E3E96F6A}";
const std::string kSdkTag = "{DB7A9485-55DF-4B69-9941-162993361C71}";

// The tag ahead of a part is a zero dword and then the class id as text with its length in front:
// 38 characters, so the length byte is 0x26.
std::string Tag(const std::string& text) { return Dword(0) + ShortText(text); }

std::unique_ptr<CObjectInfoItem> Item() {
  auto item = std::make_unique<CObjectInfoItem>();
  item->hostName = "LABPC";
  item->userName = "anna";
  item->passwordDigest = PasswordDigest("pw");
  item->date = "03/15/2004";
  item->time = "14:05:09";
  item->comment = "before update";
  item->storageClass = "SDK";
  item->storageType = "DM-LA";
  return item;
}

// Mirrors Item text by text. Item does not set storageVersion, yet its place between storage class
// and storage type is still written, because the reader goes by position alone.
std::string ItemData() {
  return Dword(0) + ShortText("LABPC") + ShortText("anna") + ShortText(PasswordDigest("pw")) +
         ShortText("03/15/2004") + ShortText("14:05:09") + ShortText("before update") + ShortText("SDK") +
         ShortText("") + ShortText("DM-LA");
}

TEST(PartLayouts, TagsAreTheUpperCaseClassIds) {
  EXPECT_EQ(PartTag(SRInfo::kClsid), kInfoTag);
  EXPECT_EQ(PartTag(SRMic::kClsid), kMicTag);
  EXPECT_EQ(PartTag(SRSdk::kClsid), kSdkTag);
  struct Case {
    std::string text;
    bool shaped;
  };
  // The shape is a matter of length, braces and hyphens: the text of x passes, so the characters
  // between are not checked as hex digits, and text after the first 38 characters does not matter.
  // The 37-character prefix fails because it loses the closing brace at index 37. The two texts
  // with a space have it at index 9 and 24, the places of the first and last hyphen.
  const Case cases[] = {
      {kInfoTag, true},
      {"{5a1bcf44-4a93-4bad-b994-e197ae2bb0da}", true},  // shaped, but no known part
      {"{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", true},
      {kInfoTag + "trailing", true},
      {kInfoTag.substr(0, 37), false},
      {"[5A1BCF44-4A93-4BAD-B994-E197AE2BB0DA}", false},
      {"{5A1BCF44-4A93-4BAD-B994-E197AE2BB0DA]", false},
      {"{5A1BCF44 4A93-4BAD-B994-E197AE2BB0DA}", false},
      {"{5A1BCF44-4A93-4BAD-B994 E197AE2BB0DA}", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HasClassIdShape(c.text), c.shaped);
  }
}

TEST(PartLayouts, InfoPartWithOneItem) {
  CObjectInfoContainer record;
  record.items.push_back(Item());
  MemorySink sink;
  Archive ar(sink);
  CClassId(kInfoTag).Serialize(ar);
  record.Serialize(ar);
  ar.Flush();
  // 00 00 00 00 | 26 "{5A1B...0DA}" | 01 00 | FF FF 01 00 0F 00 "CObjectInfoItem" | item | 00 00 00 00
  const std::string expected = Dword(0) + Byte(0x26) + kInfoTag + Word(1) + Word(0xFFFF) + Word(1) + Word(15) +
                               "CObjectInfoItem" + ItemData() + Dword(0);
  EXPECT_EQ(sink.bytes(), expected);

  // Reading starts from the hand-built bytes, not from the sink, so the reader is held to the
  // format even when the writer has gone wrong.
  MemorySource source(expected);
  Archive in(source, ArchiveClasses());
  CClassId tag;
  tag.Serialize(in);
  EXPECT_EQ(tag.classText, kInfoTag);
  CObjectInfoContainer read;
  read.Serialize(in);
  ASSERT_EQ(read.items.size(), 1u);
  const CObjectInfoItem& item = *read.items[0];
  EXPECT_EQ(item.hostName, "LABPC");
  EXPECT_EQ(item.passwordDigest, PasswordDigest("pw"));
  EXPECT_EQ(item.comment, "before update");
  EXPECT_EQ(item.storageVersion, "");
  EXPECT_EQ(item.storageType, "DM-LA");
  // Nothing may remain: the reader has to take the zero dword after the items too, or the next
  // part would start four bytes early.
  EXPECT_EQ(source.Remaining(), 0u);
}

// Both parts go through one archive, so the numbering does not restart at the second tag. The info
// part uses 1 and 2, CSdkTurretObj gets 3, and the second turret record refers back to it with
// 0x8003; in an archive of its own it would be 0x8001.
TEST(PartLayouts, SdkPartContinuesTheIndexesOfTheInfoPart) {
  CObjectInfoContainer record;
  record.items.push_back(Item());
  CSdk sdk;
  sdk.logicalConfiguration = "[Configuration]\r\nTurret=Stand 1 0\r\n";
  // The explicit length of 8 (4 + 1 + 3) keeps the NUL inside; built from the bare literal, the
  // string would end after FITC.
  sdk.fluorochromes = std::string("FITC\0GFP", 8);
  for (int position = 1; position <= 2; ++position) {
    auto turret = std::make_unique<CSdkTurretObj>();
    // Position 2 holds 200 to 211 before its last value, so a value written out of order or into
    // the wrong record shows up in the bytes.
    for (std::size_t k = 0; k < turret->values.size(); ++k)
      turret->values[k] = position * 100 + static_cast<std::int32_t>(k);
    // A negative value has to go out as the dword 0xFFFFFFFF, which turretData appends after its
    // twelve counted values.
    turret->values[12] = -1;
    sdk.turretRecords.push_back(std::move(turret));
  }
  auto flo = std::make_unique<CSdkFloObj>();
  flo->name = "A";
  flo->description = "blue";
  sdk.fluorescenceRecords.push_back(std::move(flo));
  // The texts differ from each other because the file order is not the order here: chip name,
  // adapter name, adapter type, exit name, exit type, magnification, top type.
  auto exit = std::make_unique<CSdkTubeExitObj>();
  exit->name = "Left";
  exit->tubeExitType = "Camera";
  exit->topType = "T1";
  exit->adapterType = "C";
  exit->magnification = "1.0";
  exit->constantAdapterName = "Ad";
  exit->tvCameraChipName = "Chip";
  sdk.tubeExitRecords.push_back(std::move(exit));
  auto adapter = std::make_unique<CSdkTubeAdapterObj>();
  adapter->name = "Ad";
  adapter->constAdapterMag = "0.5";
  sdk.adapterRecords.push_back(std::move(adapter));
  auto chip = std::make_unique<CSdkTubeChipObj>();
  chip->name = "Chip";
  chip->chipXSize = "6.4";
  chip->chipYSize = "4.8";
  sdk.chipRecords.push_back(std::move(chip));

  MemorySink sink;
  Archive ar(sink);
  CClassId(kInfoTag).Serialize(ar);
  record.Serialize(ar);
  CClassId(kSdkTag).Serialize(ar);
  sdk.Serialize(ar);
  ar.Flush();

  auto turretData = [](int position) {
    std::string data = Dword(1);
    for (std::uint32_t k = 0; k < 12; ++k) data += Dword(position * 100 + k);
    return data + Dword(0xFFFFFFFF);
  };
  // Indexes: CObjectInfoItem 1, the item 2, CSdkTurretObj 3, records 4 and
  // 5, CSdkFloObj 6, its record 7, CSdkTubeExitObj 8, ...
  const std::string expected =
      Tag(kInfoTag) + Word(1) + NewClass("CObjectInfoItem") + ItemData() + Dword(0) +  //
      Tag(kSdkTag) + Dword(0) +                                                       //
      Dword(35) + "[Configuration]\r\nTurret=Stand 1 0\r\n" + Dword(8) + std::string("FITC\0GFP", 8) +
      Word(2) + NewClass("CSdkTurretObj") + turretData(1) + OldClass(3) + turretData(2) +  //
      Word(1) + NewClass("CSdkFloObj") + Dword(1) + ShortText("A") + ShortText("blue") +   //
      Word(1) + NewClass("CSdkTubeExitObj") + Dword(1) + ShortText("Chip") + ShortText("Ad") + ShortText("C") +
      ShortText("Left") + ShortText("Camera") + ShortText("1.0") + ShortText("T1") +  //
      Word(1) + NewClass("CSdkTubeAdapterObj") + Dword(1) + ShortText("Ad") + ShortText("0.5") +  //
      Word(1) + NewClass("CSdkTubeChipObj") + Dword(1) + ShortText("Chip") + ShortText("6.4") + ShortText("4.8");
  EXPECT_EQ(sink.bytes(), expected);
  EXPECT_NE(sink.bytes().find(OldClass(3) + Dword(1) + Dword(200)), std::string::npos);  // the word 0x8003

  MemorySource source(expected);
  // One archive reads both parts in the order written; the reference to index 3 resolves only when
  // the info part before it has been counted.
  Archive in(source, ArchiveClasses());
  CClassId tag;
  tag.Serialize(in);
  CObjectInfoContainer readRecord;
  readRecord.Serialize(in);
  tag.Serialize(in);
  EXPECT_EQ(tag.classText, kSdkTag);
  CSdk read;
  read.Serialize(in);
  EXPECT_EQ(read.logicalConfiguration, sdk.logicalConfiguration);
  EXPECT_EQ(read.fluorochromes, sdk.fluorochromes);
  ASSERT_EQ(read.turretRecords.size(), 2u);
  EXPECT_EQ(read.turretRecords[1]->values, sdk.turretRecords[1]->values);
  EXPECT_EQ(read.turretRecords[1]->readVersion(), 1);
  ASSERT_EQ(read.tubeExitRecords.size(), 1u);
  EXPECT_EQ(read.tubeExitRecords[0]->name, "Left");
  EXPECT_EQ(read.tubeExitRecords[0]->tvCameraChipName, "Chip");
  EXPECT_EQ(read.tubeExitRecords[0]->topType, "T1");
  ASSERT_EQ(read.chipRecords.size(), 1u);
  EXPECT_EQ(read.chipRecords[0]->chipYSize, "4.8");
  EXPECT_EQ(source.Remaining(), 0u);
}

// The module list is a word count followed by the records, so a stand without modules ends in a
// zero word. Serialize leaves the part's tag to its caller, which is why the bytes begin with the
// stand name.
TEST(PartLayouts, MicroscopePartIsTheStandNameAndItsModules) {
  CQZMicrosope stand;
  stand.standName = "DM-LA";
  MemorySink sink;
  Archive ar(sink);
  stand.Serialize(ar);
  ar.Flush();
  EXPECT_EQ(sink.bytes(), ShortText("DM-LA") + Word(0));

  CQZMicrosope read;
  MemorySource source(sink.bytes());
  Archive in(source, ArchiveClasses());
  read.Serialize(in);
  EXPECT_EQ(read.standName, "DM-LA");
  EXPECT_TRUE(read.modules.empty());

  // A record of a class the module does not know, or one of another
  // part's classes, is refused.
  for (const std::string& element : {NewClass("CModulUnknown"), NewClass("CSdkFloObj") + Dword(1) + Word(0) + Word(0)}) {
    // The count of 1 makes the reader go on to the element. CSdkFloObj is a class the archive can
    // create, so its refusal has to come from the check that the record is a module.
    MemorySource bad(ShortText("DM-LA") + Word(1) + element);
    Archive badAr(bad, ArchiveClasses());
    CQZMicrosope refused;
    EXPECT_THROW(refused.Serialize(badAr), ArchiveError);
  }
}

}  // namespace
