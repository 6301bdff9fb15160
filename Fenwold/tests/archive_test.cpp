/*
 * Checks the archive's byte format in both directions. Writing tests store values through Stored
 * and compare the result with bytes put together by hand; reading tests feed such bytes to an
 * Archive over a MemorySource and check the values, or the cause ReadError returns. Leaf and Other
 * are the two classes the reader knows, listed in kCatalogue. Classes and elements are numbered
 * from 1 in the order they are met, so hand-made bytes must name a class in full before they refer
 * to it by index.
 */
#include "Fenwold/archive.h"

#include <gtest/gtest.h>

#include <optional>

#include "Fenwold/tests/archive_bytes.h"
#include "Fenwold/tests/largest_allocation.h"

namespace {

using namespace fenwold;
using namespace archive_bytes;
using Cause = ArchiveError::Cause;

// An element with eight bytes of data: its version stamp, then its value. The stamp written is the
// 1 given to CVersionStamp; after reading, readVersion() gives the one found in the data.
class Leaf final : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;
  Leaf() : CVersionStamp(1) {}
  explicit Leaf(std::int32_t v) : CVersionStamp(1), value(v) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override {
    // One method serves reading and writing, so this order is the format: swapping the two calls
    // would swap the stamp and the value in the expected bytes.
    SerializeStamp(ar);
    ar.Exchange(value);
  }
  std::int32_t value = 0;
};
// Name and schema go into the class reference, so the first Leaf written begins with
// NewClass("CLeaf"), whose schema defaults to 1.
const RuntimeClass Leaf::kClass{"CLeaf", 1, &CreateArchiveObject<Leaf>, nullptr};

// Has no data of its own, so its class reference is all it adds to the bytes. Its schema of 2
// differs from NewClass's default and must be given there.
class Other final : public ArchiveObject {
 public:
  static const RuntimeClass kClass;
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive&) override {}
};
const RuntimeClass Other::kClass{"COther", 2, &CreateArchiveObject<Other>, nullptr};

// The classes a reader may create. A name outside this list, such as "CNope", ends in kBadClass.
const RuntimeClass* const kCatalogue[] = {&Leaf::kClass, &Other::kClass};

template <class Fill>
std::string Stored(Fill&& fill) {
  MemorySink sink;
  Archive ar(sink);
  fill(ar);
  // Flushed before the sink is read, so that nothing the archive may still hold is left out of the
  // result.
  ar.Flush();
  return sink.bytes();
}

// The cause of the archive error reading gives, or nullopt.
template <class Read>
std::optional<Cause> ReadError(const std::string& bytes, Read&& read) {
  MemorySource source(bytes);
  Archive ar(source, kCatalogue);
  try {
    read(ar);
  } catch (const ArchiveError& e) {
    // Only an ArchiveError becomes a cause; another exception passes through and fails the test.
    return e.cause();
  }
  return std::nullopt;
}

TEST(Archive, PrimitivesAreLittleEndian) {
  const std::string bytes = Stored([](Archive& ar) {
    ar.WriteByte(0xAB);
    ar.WriteWord(0x1234);
    ar.WriteInt32(-2);
    ar.WriteUInt32(0x89ABCDEF);
    // The explicit length of 3 keeps the leading zero byte, at which a plain literal would end.
    ar.WriteBlock(std::string("\0x\xFF", 3));
  });
  // -2 is stored as its two's complement, 0xFFFFFFFE, and the block is preceded by its length as
  // four bytes.
  EXPECT_EQ(bytes, Byte(0xAB) + Word(0x1234) + Dword(0xFFFFFFFE) + Dword(0x89ABCDEF) + Dword(3) +
                       std::string("\0x\xFF", 3));
  MemorySource source(bytes);
  Archive ar(source, kCatalogue);
  EXPECT_FALSE(ar.AtEnd());
  EXPECT_EQ(ar.ReadByte(), 0xAB);
  EXPECT_EQ(ar.ReadWord(), 0x1234);
  EXPECT_EQ(ar.ReadInt32(), -2);
  EXPECT_EQ(ar.ReadUInt32(), 0x89ABCDEFu);
  EXPECT_EQ(ar.ReadBlock(), std::string("\0x\xFF", 3));
  EXPECT_TRUE(ar.AtEnd());
  EXPECT_THROW(ar.ReadByte(), ArchiveError);
}

TEST(Archive, TextLengthPrefixes) {
  struct Case {
    std::size_t length;
    std::string prefix;
  };
  // The lengths sit on both sides of each change of form. 254 is the last to fit one byte, as 0xFF
  // announces a word. 65533 (0xFFFD) is the last to fit the word: 0xFFFE marks wide text and
  // 0xFFFF announces four bytes, so 65534 already takes the longest form.
  const Case cases[] = {
      {0, Byte(0x00)},
      {1, Byte(0x01)},
      {254, Byte(0xFE)},
      {255, Byte(0xFF) + Word(0x00FF)},
      {65533, Byte(0xFF) + Word(0xFFFD)},
      {65534, Byte(0xFF) + Word(0xFFFF) + Dword(65534)},
      {70000, Byte(0xFF) + Word(0xFFFF) + Dword(70000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'q');
    const std::string bytes = Stored([&](Archive& ar) { ar.WriteText(text); });
    EXPECT_EQ(bytes, c.prefix + text);
    MemorySource source(bytes);
    Archive ar(source, kCatalogue);
    EXPECT_EQ(ar.ReadText(), text);
    EXPECT_EQ(source.Remaining(), 0u);
  }
  // A long prefix for a short text is read as well.
  MemorySource source(Byte(0xFF) + Word(3) + "abc");
  Archive ar(source, kCatalogue);
  EXPECT_EQ(ar.ReadText(), "abc");
}

TEST(Archive, WideTextReadsAsTheSameEightBitText) {
  // After the 0xFFFE mark comes a second length prefix, which counts characters and not bytes: 3
  // here stands for six bytes.
  const std::string wide = Byte(0xFF) + Word(0xFFFE) + Byte(3) + Word('a') + Word(0x20AC) + Word('b');
  MemorySource source(wide + ShortText("next"));
  Archive ar(source, kCatalogue);
  // The euro sign 0x20AC becomes 0x80, its code in Windows-1252. The literal is split because
  // "\x80b" would be read as one longer hex escape.
  EXPECT_EQ(ar.ReadText(), "a\x80" "b");
  EXPECT_EQ(ar.ReadText(), "next");

  // The inner length follows the same rules as that of plain text, so 300 characters need 0xFF and
  // a word.
  std::string longWide = Byte(0xFF) + Word(0xFFFE) + Byte(0xFF) + Word(300);
  for (int i = 0; i < 300; ++i) longWide += Word(0x00E9);
  MemorySource longSource(longWide);
  Archive longAr(longSource, kCatalogue);
  EXPECT_EQ(longAr.ReadText(), std::string(300, '\xE9'));
}

TEST(Archive, ObjectAndClassReferencesShareOneCounter) {
  ObjectArray<ArchiveObject> items;
  items.push_back(std::make_unique<Leaf>(7));
  items.push_back(std::make_unique<Leaf>(-1));
  items.push_back(std::make_unique<Other>());
  items.push_back(std::make_unique<Other>());
  items.push_back(nullptr);
  const std::string bytes = Stored([&](Archive& ar) {
    ar.WriteCount(items.size());
    for (const auto& item : items) ar.WriteObject(item.get());
    // The writer knows the object again and stores its index alone, with neither class nor data.
    ar.WriteObject(items[0].get());  // an element already written
    ar.WriteCount(0);
  });
  const std::string expected = Word(5) +
                               NewClass("CLeaf") + Dword(1) + Dword(7) +  // class 1, element 2
                               OldClass(1) + Dword(1) + Dword(0xFFFFFFFF) +  // element 3
                               NewClass("COther", 2) +                       // class 4, element 5
                               OldClass(4) +                                 // element 6
                               Word(0) +                                     // null
                               Word(2) +                                     // element 2 again
                               Word(0);                                      // an empty array
  EXPECT_EQ(bytes, expected);

  ObjectArray<Leaf> leaves;
  // The stamps 0 and 5 differ from the 1 Leaf writes; both are accepted and kept with their own
  // element.
  MemorySource source(Word(2) + NewClass("CLeaf") + Dword(0) + Dword(7) + OldClass(1) + Dword(5) + Dword(-3));
  Archive ar(source, kCatalogue);
  SerializeArray(ar, leaves);
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_EQ(leaves[0]->value, 7);
  EXPECT_EQ(leaves[0]->readVersion(), 0);
  EXPECT_EQ(leaves[1]->value, -3);
  EXPECT_EQ(leaves[1]->readVersion(), 5);
}

TEST(Archive, IndexesBeyondTheWordUseTheLongForm) {
  // Enough to pass 0x7FFF, the word that announces a four-byte index. In that form the top bit
  // still tells a class from an element: 0x80000000 | 40002 is class COther, plain 40001 the last
  // leaf.
  constexpr std::uint32_t kLeaves = 40000;
  ObjectArray<ArchiveObject> items;
  for (std::uint32_t i = 0; i < kLeaves; ++i) items.push_back(std::make_unique<Leaf>(static_cast<std::int32_t>(i)));
  items.push_back(std::make_unique<Other>());
  items.push_back(std::make_unique<Other>());
  const std::string bytes = Stored([&](Archive& ar) {
    ar.WriteCount(items.size());
    for (const auto& item : items) ar.WriteObject(item.get());
    ar.WriteObject(items[kLeaves - 1].get());
  });
  // Class COther takes index 1 + 40000 + 1; the last leaf is element 40001.
  const std::string tail = NewClass("COther", 2) + Word(0x7FFF) + Dword(0x80000000u | 40002) + Word(0x7FFF) +
                           Dword(40001);
  // Guards the subtraction below, which would wrap round if the bytes were shorter than the tail.
  ASSERT_GT(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);

  MemorySource source(bytes);
  Archive ar(source, kCatalogue);
  EXPECT_EQ(ar.ReadCount(), kLeaves + 2);
  for (std::uint32_t i = 0; i < kLeaves; ++i) ar.ReadObject(Leaf::kClass);
  EXPECT_NE(ar.ReadObject(Other::kClass), nullptr);
  EXPECT_NE(ar.ReadObject(Other::kClass), nullptr);
  try {
    // The writer may refer to an element twice, but the reader refuses the second mention.
    ar.ReadObject(Leaf::kClass);
    FAIL() << "an element read twice";
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.cause(), Cause::kRepeatedElement);
  }
}

TEST(Archive, ReaderRefusesWhatTheseFilesNeverHold) {
  // Put before a faulty reference, it fills indexes 1 and 2, so that index 2 exists but is no
  // class, and index 1 exists but is no element.
  const std::string leaf = NewClass("CLeaf") + Dword(1) + Dword(9);  // class 1, element 2
  struct Case {
    const char* what;
    std::string bytes;
    Cause cause;
  };
  const Case cases[] = {
      {"unknown class", NewClass("CNope") + Dword(1), Cause::kBadClass},
      {"class name of 64 characters", NewClass(std::string(64, 'C')), Cause::kBadClass},
      {"other schema", NewClass("CLeaf", 2) + Dword(1) + Dword(9), Cause::kBadSchema},
      {"class index never given", OldClass(5), Cause::kBadIndex},
      {"class index 0", OldClass(0), Cause::kBadIndex},
      {"class index naming an element", leaf + OldClass(2), Cause::kBadIndex},
      {"long class index naming nothing", Word(0x7FFF) + Dword(0x80000009u), Cause::kBadIndex},
      {"null element", Word(0), Cause::kNullElement},
      {"long null element", Word(0x7FFF) + Dword(0), Cause::kNullElement},
      {"element read before", leaf + Word(2), Cause::kRepeatedElement},
      {"element index naming a class", leaf + Word(1), Cause::kBadIndex},
      {"element of another class", NewClass("COther", 2), Cause::kWrongClass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadError(c.bytes,
                        [](Archive& ar) {
                          // Reads on past a valid first leaf to the faulty reference. The loop
                          // ends at the latest when the data runs out, which would show as the
                          // wrong cause.
                          for (;;) ar.ReadObject(Leaf::kClass);
                        }),
              c.cause);
  }
  // The long class form naming a class read before is fine.
  MemorySource source(leaf + Word(0x7FFF) + Dword(0x80000001u) + Dword(1) + Dword(10));
  Archive ar(source, kCatalogue);
  ar.ReadObject(Leaf::kClass);
  EXPECT_EQ(static_cast<Leaf&>(*ar.ReadObject(Leaf::kClass)).value, 10);
}

TEST(Archive, EveryCutMeetsTheEndOfTheData) {
  const std::string bytes = Word(2) + NewClass("CLeaf") + Dword(1) + Dword(9) + OldClass(1) + Dword(1) + Dword(8) +
                            Byte(0xFF) + Word(0xFFFE) + Byte(2) + Word('h') + Word('i') + Byte(0xFF) + Word(300) +
                            std::string(300, 't');
  // Runs from no bytes at all to all but the last, so each field is cut at its start and inside.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(ReadError(bytes.substr(0, cut),
                        [](Archive& ar) {
                          ObjectArray<Leaf> leaves;
                          SerializeArray(ar, leaves);
                          ar.ReadText();
                          ar.ReadText();
                        }),
              Cause::kEndOfData);
  }
  // The uncut bytes read without error, so the failures above come from the cuts alone.
  EXPECT_EQ(ReadError(bytes,
                      [](Archive& ar) {
                        ObjectArray<Leaf> leaves;
                        SerializeArray(ar, leaves);
                        EXPECT_EQ(ar.ReadText(), "hi");
                        EXPECT_EQ(ar.ReadText(), std::string(300, 't'));
                      }),
            std::nullopt);
}

TEST(Archive, LengthsAndCountsDoNotDriveAllocations) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"text", Byte(0xFF) + Word(0xFFFF) + Dword(0xFFFFFFF0u) + "short"},
      {"wide text", Byte(0xFF) + Word(0xFFFE) + Byte(0xFF) + Word(0xFFFF) + Dword(0x7FFFFFF0u) + "short"},
      {"array", Word(0xFFFF) + Dword(0xFFFFFFFFu) + NewClass("CLeaf") + Dword(1) + Dword(2)},
      {"block", Dword(0xFFFFFFF0u) + "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset right before the read, so the building of the cases does not count.
    largest_allocation::Reset();
    const std::optional<Cause> cause = ReadError(c.bytes, [&](Archive& ar) {
      if (std::string(c.what) == "array") {
        ObjectArray<Leaf> leaves;
        SerializeArray(ar, leaves);
      } else if (std::string(c.what) == "block") {
        ar.ReadBlock();
        ADD_FAILURE() << "a block longer than the data is read";
      } else {
        ar.ReadText();
      }
    });
    EXPECT_EQ(cause, Cause::kEndOfData);
    // The lengths claim up to about 4 GB while a few bytes follow. The reader has to meet the end
    // of the data without first reserving what the length asks for.
    EXPECT_LT(largest_allocation::Largest(), 4096u);
  }
}

}  // namespace
