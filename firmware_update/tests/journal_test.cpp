// The journal file, its entries (the stand identity entry among them), the
// searches, and the history log.
#include "firmware_update/journal.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "firmware_update/stand_identity.h"
#include "firmware_update/tests/hex_fixtures.h"
#include "platform/testsupport/qz_testsupport.h"

namespace jorvekt {
namespace {

using test::ReadText;
using test::WriteText;
using ::testing::ElementsAre;

// Checks the journal file byte by byte, and with it the stand identity and the history log. U32,
// U64 and Text build the expected bytes by hand, lowest byte first, so that an error shared by
// saving and loading cannot hide. JournalTest saves through a file stream and reads the raw bytes
// back, or writes chosen bytes and loads them. HistoryTest works on a log that belongs to no
// object and is written to the current directory, so it has to change and restore both.
std::string U32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

// The low half goes first, which makes the whole the same as eight bytes stored lowest first.
std::string U64(std::uint64_t v) { return U32(static_cast<std::uint32_t>(v)) + U32(static_cast<std::uint32_t>(v >> 32)); }

// The length comes first and no terminating zero follows, so an empty text is four zero bytes.
std::string Text(const std::string& t) { return U32(static_cast<std::uint32_t>(t.size())) + t; }

// Fields 5 and 8 are the ones the comparisons below turn on; a difference in field 2 does not
// count.
StandIdentity Identity(const char* field5, const char* field8) {
  StandIdentity id;
  id.SetField(5, field5);
  id.SetField(8, field8);
  return id;
}

class JournalTest : public ::testing::Test {
 protected:
  // Factories belong to one journal, so a test that loads identities into another CJournal has to
  // register one there too.
  JournalTest() { journal_.RegisterEntryFactory(kEntryStandIdentity, std::make_unique<StandIdentityEntryFactory>()); }

  std::string Save() {
    const std::string path = dir_.Path("jorvekt.lbo");
    FileOutputStream out(path);
    EXPECT_TRUE(journal_.Save(out));
    // Close comes before the reading because the file gets its new content only then; until Close
    // succeeds the old content stays.
    EXPECT_TRUE(out.Close());
    return ReadText(path);
  }
  // Takes raw bytes so that cut and damaged files can be tried. The result is handed back
  // unchecked, since some cases expect a failure.
  bool Load(CJournal& journal, const std::string& bytes) {
    const std::string path = dir_.Path("in.lbo");
    WriteText(path, bytes);
    FileInputStream in(path);
    return journal.Load(in);
  }
  // The time of every entry and of the journal set to known values.
  void FixTimes() {
    // The times differ by one from entry to entry, so swapped entries would show in the bytes.
    for (std::size_t i = 0; i < journal_.GetCount(); ++i) journal_.GetAt(i)->time = 0x0102030405060708ull + i;
  }

  qztest::TempDir dir_;
  CJournal journal_;
};

TEST_F(JournalTest, EachEntryKindIsStoredByteExact) {
  journal_.AddPlain(103);
  journal_.AddEntry(102, "C:\\Data\\jorvekt A 1.QZS");
  journal_.AddValue(199, 1);
  // The fields are filled before the entry is handed over, because the journal owns it after
  // AddObject.
  auto identity = std::make_unique<StandIdentityEntry>(101);
  identity->identity.SetField(1, "Type");
  identity->identity.SetField(8, "SN-42");
  journal_.AddObject(std::move(identity));
  journal_.AddEntry(1, "");
  FixTimes();
  // FixTimes changes the entries alone, so the expected bytes take over whatever creation time the
  // journal has.
  const std::uint64_t created = journal_.creationTime();
  // The header is the magic and the creation time, 12 bytes. Each entry follows as kind, code and
  // time, then what its kind adds: nothing, a text, a value or the eight identity fields.
  const std::string expected =
      U32(kJournalMagic) + U64(created) +                                            //
      U32(2) + U32(103) + U64(0x0102030405060708ull) +                              // plain
      U32(3) + U32(102) + U64(0x0102030405060709ull) + Text("C:\\Data\\jorvekt A 1.QZS") +  // text
      U32(4) + U32(199) + U64(0x010203040506070Aull) + U32(1) +                     // value
      U32(1000) + U32(101) + U64(0x010203040506070Bull) + Text("Type") + Text("") + Text("") + Text("") +
      Text("") + Text("") + Text("") + Text("SN-42") +  // identity
      U32(3) + U32(1) + U64(0x010203040506070Cull) + Text("");
  EXPECT_EQ(Save(), expected);
  EXPECT_EQ(journal_.GetAt(3)->index, 3);

  CJournal loaded;
  loaded.RegisterEntryFactory(kEntryStandIdentity, std::make_unique<StandIdentityEntryFactory>());
  ASSERT_TRUE(Load(loaded, expected));
  ASSERT_EQ(loaded.GetCount(), 5u);
  EXPECT_EQ(loaded.creationTime(), created);
  EXPECT_EQ(loaded.GetAt(0)->GetKind(), kEntryPlain);
  // The casts rest on the order in which the entries were added above.
  EXPECT_EQ(static_cast<JournalTextEntry*>(loaded.GetAt(1))->text, "C:\\Data\\jorvekt A 1.QZS");
  EXPECT_EQ(static_cast<JournalValueEntry*>(loaded.GetAt(2))->value, 1u);
  const auto* id = static_cast<StandIdentityEntry*>(loaded.GetAt(3));
  EXPECT_EQ(id->GetKind(), kEntryStandIdentity);
  EXPECT_EQ(id->code, 101u);
  EXPECT_EQ(id->identity.Field(8), "SN-42");
  EXPECT_EQ(loaded.GetAt(3)->time, 0x010203040506070Bull);
  // The index is not in the file; loading has to number the entries anew from their positions.
  EXPECT_EQ(loaded.GetAt(4)->index, 4);
  // and saved again it is the same file
  const std::string path = dir_.Path("again.lbo");
  FileOutputStream out(path);
  ASSERT_TRUE(loaded.Save(out));
  out.Close();
  EXPECT_EQ(ReadText(path), expected);
}

TEST_F(JournalTest, EmptyIdentityEntryIs44Bytes) {
  journal_.AddObject(std::make_unique<StandIdentityEntry>(101));
  // 12 bytes of header, 4 for the kind, 12 for code and time, and 32 for the lengths of eight
  // empty fields: 60 in all, of which 44 follow the kind.
  EXPECT_EQ(Save().size(), 12u + 4u + 12u + 32u);
}

TEST_F(JournalTest, LoadingWhatIsThere) {
  const std::uint64_t created = 0x1111222233334444ull;
  const std::string head = U32(kJournalMagic) + U64(created);
  const std::string plain = U32(2) + U32(7) + U64(9);
  // An entry cut short by the end of the file is dropped and loading still succeeds, as after an
  // interrupted write. An unknown kind fails instead, since the file does not state how long its
  // entry is, but what was read before it stays.
  const struct {
    const char* what;
    std::string bytes;
    bool result;
    std::size_t entries;
  } cases[] = {
      {"magic and time only", head, true, 0},
      {"a wrong magic", U32(0xB00C1002) + U64(created) + plain, false, 0},
      {"a short file", U32(kJournalMagic).substr(0, 3), false, 0},
      {"an unknown kind keeps the entries before it", head + plain + U32(77) + plain, false, 1},
      {"a cut entry is dropped", head + plain + plain.substr(0, 9), true, 1},
      {"a text longer than the rest of the file", head + plain + U32(3) + U32(1) + U64(2) + U32(0x7FFFFFF0) + "abc",
       true, 1},
      {"an identity field longer than the rest", head + U32(1000) + U32(101) + U64(2) + U32(0xFFFFFFFF), true, 0},
      {"an identity cut after some fields", head + U32(1000) + U32(101) + U64(2) + Text("a") + Text("b"), true, 0},
  };
  for (const auto& c : cases) {
    CJournal loaded;
    loaded.RegisterEntryFactory(kEntryStandIdentity, std::make_unique<StandIdentityEntryFactory>());
    // This entry must be gone after loading, even when the magic is wrong; otherwise the counts
    // below would be one too high.
    loaded.AddPlain(1);
    EXPECT_EQ(Load(loaded, c.bytes), c.result) << c.what;
    EXPECT_EQ(loaded.GetCount(), c.entries) << c.what;
    // The creation time is compared only where the header is complete and the loading succeeded.
    if (c.bytes.size() >= 12 && c.result) {
      EXPECT_EQ(loaded.creationTime(), created) << c.what;
    }
  }
  CJournal missing;
  FileInputStream in(dir_.Path("absent.lbo"));
  EXPECT_FALSE(missing.Load(in));
  EXPECT_EQ(in.state(), BinaryStream::kError);
}

TEST_F(JournalTest, IdentityKindNeedsItsFactory) {
  journal_.AddObject(std::make_unique<StandIdentityEntry>(101));
  const std::string bytes = Save();
  CJournal bare;
  // Without the factory the identity kind is as unknown as 77 is above.
  EXPECT_FALSE(Load(bare, bytes));
  CJournal twice;
  twice.RegisterEntryFactory(kEntryStandIdentity, std::make_unique<StandIdentityEntryFactory>());
  struct Other : JournalEntryFactory {
    std::unique_ptr<JournalEntry> Create() override { return std::make_unique<JournalEntry>(5); }
  };
  twice.RegisterEntryFactory(kEntryStandIdentity, std::make_unique<Other>());  // the first stays
  ASSERT_TRUE(Load(twice, bytes));
  // The kind tells which of the two factories made the entry.
  EXPECT_EQ(twice.GetAt(0)->GetKind(), kEntryStandIdentity);
}

TEST_F(JournalTest, SearchesSkipTheFirstEntry) {
  journal_.AddEntry(101, "0");
  journal_.AddEntry(5, "1");
  journal_.AddEntry(101, "2");
  journal_.AddEntry(6, "3");
  journal_.AddEntry(101, "4");
  JournalEntry* last = journal_.FindLast(101);
  ASSERT_EQ(last, journal_.GetAt(4));
  // With kAnyCode the search goes by the code of the entry it starts from: code 6 at position 3 is
  // passed over and code 101 at position 2 is found.
  EXPECT_EQ(journal_.FindPrevious(last, kAnyCode), journal_.GetAt(2));
  EXPECT_EQ(journal_.FindPrevious(journal_.GetAt(2), 101), nullptr);  // position 0 is never found
  EXPECT_EQ(journal_.FindPrevious(last, 5), journal_.GetAt(1));
  EXPECT_EQ(journal_.FindLast(7), nullptr);
  EXPECT_EQ(journal_.GetNext(journal_.GetAt(1)), journal_.GetAt(2));
  EXPECT_EQ(journal_.GetNext(last), nullptr);
  JournalTextEntry stranger(101, "x");
  // The index names a real position, but the entry there is another object. The journal must
  // compare the entry itself and not rely on its index.
  stranger.index = 1;
  EXPECT_EQ(journal_.GetNext(&stranger), nullptr);
  EXPECT_EQ(journal_.FindPrevious(&stranger, 101), nullptr);
  journal_.Clear();
  EXPECT_EQ(journal_.GetCount(), 0u);
}

// The journal and the history log are written anew each time: a link at
// either name is replaced by a 0644 file and what it named stays as it was.
TEST_F(JournalTest, ALinkAtTheJournalIsReplacedNotWrittenThrough) {
  journal_.AddEntry(100, "Starting Update");
  const std::string expected = Save();
  // With a umask of 0 nothing is masked out, so 0644 below must come from the saving code itself.
  qztest::ScopedUmask open(0);
  for (const auto target : {qztest::PlantedLink::Target::kExisting, qztest::PlantedLink::Target::kMissing}) {
    // Removing takes away the name and not what a link points to, so both names are cleared before
    // the next link is planted.
    std::filesystem::remove(dir_.Path("jorvekt.lbo"));
    std::filesystem::remove(dir_.Path("victim"));
    qztest::PlantedLink link(dir_.Path("jorvekt.lbo"), dir_.Path("victim"), target);
    ASSERT_TRUE(link.ok());
    EXPECT_EQ(Save(), expected);
    EXPECT_TRUE(link.TargetUntouched());
    EXPECT_TRUE(link.ReplacedByFile());
    EXPECT_EQ(qztest::PermissionsOf(link.linkPath()), 0644);
  }
}

TEST_F(JournalTest, AFailedSaveLeavesTheOldFile) {
  const std::string path = dir_.Path("jorvekt.lbo");
  WriteText(path, "old journal");
  {
    FileOutputStream out(path);
    // The stream is good here and accepts data while the old journal is still in place under its
    // name.
    ASSERT_TRUE(out.good());
    std::uint32_t magic = 0xB00C1001;
    out.Transfer(&magic, sizeof magic);
    out.set_state(BinaryStream::kError);  // as a failed transfer leaves it
    EXPECT_FALSE(out.Close());
  }
  EXPECT_EQ(ReadText(path), "old journal");
  {
    FileOutputStream out(path);
    std::uint32_t magic = 0xB00C1001;
    out.Transfer(&magic, sizeof magic);
  }  // never closed, as when saving threw
  EXPECT_EQ(ReadText(path), "old journal");
  // One directory entry is left, the old journal, so neither attempt leaves a partly written file
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
  // A directory that does not exist shows at once in good(), and Close reports the failure again.
  FileOutputStream nowhere(dir_.Path("missing/jorvekt.lbo"));
  EXPECT_FALSE(nowhere.good());
  EXPECT_FALSE(nowhere.Close());
}

TEST(StandIdentityTest, FieldsValidityAndEquality) {
  StandIdentity a;
  // White space is cut off at both ends, while the blank inside the text stays.
  a.SetField(3, " \t\r\ninner text \n");
  EXPECT_EQ(a.Field(3), "inner text");
  a.SetField(3, nullptr);
  EXPECT_EQ(a.Field(3), "");
  EXPECT_FALSE(a.IsValid());

  StandIdentity b = Identity("NAME", "SN1");
  StandIdentity c = Identity("NAME", "SN1");
  c.SetField(2, "other");
  EXPECT_TRUE(b.Equals(c));
  EXPECT_FALSE(b.Equals(Identity("NAME2", "SN1")));
  // Equality needs valid identities: two stands with the same unreadable serial text do not count
  // as one.
  EXPECT_FALSE(Identity("N", "???").Equals(Identity("N", "???")));
  // Three question marks in a row make field 8 invalid wherever they stand; two do not.
  EXPECT_FALSE(Identity("N", "SN???X").IsValid());
  EXPECT_TRUE(Identity("N", "SN??X").IsValid());

  StandIdentity d;
  d.Assign(b);
  EXPECT_TRUE(d.Equals(b));
  // Assigning an identity to itself must not empty its fields.
  d.Assign(d);
  EXPECT_EQ(d.Field(8), "SN1");
}

// Each leading x, small or capital, takes one character of the second text until either runs out:
// "x24" with "70" uses the 7 alone, and "XX024" with "7" keeps its second X.
TEST(StandIdentityTest, FillTemplate) {
  EXPECT_EQ(FillTemplate("xx024", "70"), "70024");
  EXPECT_EQ(FillTemplate("x24", "70"), "724");
  EXPECT_EQ(FillTemplate("XX024", "7"), "7X024");
  EXPECT_EQ(FillTemplate("71024", "70"), "71024");
  EXPECT_EQ(FillTemplate("xx024", ""), "xx024");
  EXPECT_EQ(FillTemplate("xx024", nullptr), "xx024");
  EXPECT_EQ(FillTemplate(nullptr, "70"), "");
}

TEST(StandIdentityTest, ModuleSetKeepsOnlyValidIdentities) {
  const Ref<StandModuleSet> set = MakeRef<StandModuleSet>();
  set->SetIdentity(Identity("N", "SN"));
  ASSERT_NE(set->identity(), nullptr);
  EXPECT_EQ(set->identity()->Field(8), "SN");
  // An invalid identity is not just ignored: it removes the one set before.
  set->SetIdentity(Identity("N", ""));
  EXPECT_EQ(set->identity(), nullptr);
  EXPECT_EQ(set->modules().GetOrCreate(""), nullptr);
  ModuleRecord* r = set->modules().GetOrCreate("Focus");
  EXPECT_EQ(set->modules().GetOrCreate("Focus"), r);
  // Names are told apart by case here, so "focus" makes a second record. The refused empty name is
  // not counted.
  EXPECT_NE(set->modules().GetOrCreate("focus"), r);
  EXPECT_EQ(set->modules().Count(), 2u);
}

class HistoryTest : public ::testing::Test {
 protected:
  HistoryTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
    // The log outlives each test, so lines and numbering start from nothing here.
    ClearHistoryLog();
  }
  ~HistoryTest() override {
    ClearHistoryLog();
    // Leaves the temporary directory before dir_ is destroyed, which happens after this body.
    std::filesystem::current_path(previous_);
  }
  qztest::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(HistoryTest, KeepsTheLast100Lines) {
  for (int i = 0; i < 250; ++i) {
    const int line = BeginHistoryLine();
    AppendHistoryText(line, "cmd");
    AppendHistoryNumber(line, i * 2);
    EndHistoryLine(line);
  }
  WriteHistoryLog();
  const std::string text = ReadText(dir_.Path("histlog.txt"));
  EXPECT_EQ(text.substr(0, 12), "(150):cmd300");
  EXPECT_NE(text.find("\n(249):cmd498\n"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100);
  EXPECT_EQ(text.find("(149)"), std::string::npos);
}

TEST_F(HistoryTest, FewLinesFromSlotZero) {
  for (int i = 0; i < 3; ++i) AppendHistoryText(BeginHistoryLine(), "t" + std::to_string(i));
  WriteHistoryLog();
  EXPECT_EQ(ReadText(dir_.Path("histlog.txt")), "(0):t0\n(1):t1\n(2):t2\n");
  for (int i = 3; i < 101; ++i) BeginHistoryLine();
  AppendHistoryText(BeginHistoryLine(), "again");  // line 101 in slot 1
  WriteHistoryLog();
  const std::string text = ReadText(dir_.Path("histlog.txt"));
  EXPECT_EQ(text.substr(0, 6), "(2):t2");
  EXPECT_NE(text.find("(100):\n(101):again\n"), std::string::npos);
  ClearHistoryLog();
  WriteHistoryLog();
  EXPECT_EQ(ReadText(dir_.Path("histlog.txt")), "");
}

TEST_F(HistoryTest, ALinkAtTheHistoryLogIsReplacedNotWrittenThrough) {
  qztest::ScopedUmask open(0);
  for (const auto target : {qztest::PlantedLink::Target::kExisting, qztest::PlantedLink::Target::kMissing}) {
    std::filesystem::remove(dir_.Path("histlog.txt"));
    std::filesystem::remove(dir_.Path("victim"));
    qztest::PlantedLink link(dir_.Path("histlog.txt"), dir_.Path("victim"), target);
    ASSERT_TRUE(link.ok());
    AppendHistoryText(BeginHistoryLine(), "cmd");
    WriteHistoryLog();
    EXPECT_TRUE(link.TargetUntouched());
    EXPECT_TRUE(link.ReplacedByFile());
    EXPECT_EQ(ReadText(link.linkPath()), "(0):cmd\n");
    EXPECT_EQ(qztest::PermissionsOf(link.linkPath()), 0644);
    ClearHistoryLog();
  }
}

}  // namespace
}  // namespace jorvekt
