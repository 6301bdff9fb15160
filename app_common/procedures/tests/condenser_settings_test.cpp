// The condenser settings table: its rows, copy and comparison, the head and
// hole names read from and written to the stand, and the check page's moves.
#include "app_common/procedures/tests/ujo2_test_kit.h"

namespace {

using namespace ujo2test;
using qz::CUJO2CondensorSettings;

// Fixture with a table linked to a fake owner and a recording message service, so stand calls can
// be checked in kyr, reported errors in owner.reports and questions in services.messages. Members
// are built in declaration order: kyr has to stay ahead of owner, which is constructed from it.
class CondenserTest : public ::testing::Test {
 protected:
  CondenserTest() : owner(kyr) { table.SetLinks(&owner, &services.messages); }

  FakeKyrApi kyr;
  FakeOwner owner;
  qzui::testing::RecordingServices services;
  CUJO2CondensorSettings table;
};

// Uses a table without links, so the defaults are shown to need no stand.
TEST(CondensorSettings, ResetRowsHoldDashesAndBrightfieldInHoleSix) {
  CUJO2CondensorSettings t;
  for (int head = 0; head <= 6; ++head) {
    for (int hole = 0; hole <= 6; ++hole) {
      EXPECT_EQ(t.GetDescription(head, hole), hole == 6 ? "BF" : "-");
      EXPECT_EQ(t.GetNumber(head, hole), -1);
      EXPECT_EQ(t.GetAperturIris(head, hole), 100);
      EXPECT_FALSE(t.GetPolarisator(head, hole));
    }
  }
  // Head 0 is the state before a head is known; it differs from head 6, which a load gives when
  // the stand answers code 0 or -1.
  EXPECT_EQ(t.GetCondensorHead(), 0);
  EXPECT_TRUE(t.IsRefreshPending());
}

TEST(CondensorSettings, HeadCodesMapBothWays) {
  // A code is not a head number: 100 and 101 become heads 4 and 5, while code 4, like 0 and -1,
  // falls to head 6.
  const std::pair<int, int> codes[] = {{1, 1}, {2, 2}, {3, 3}, {100, 4}, {101, 5}, {0, 6}, {-1, 6}, {4, 6}};
  for (const auto& [code, head] : codes) EXPECT_EQ(qz::CondensorHeadOfTopLensType(code), head) << code;
  // The way back is not a full inverse, because heads 0 and 6 share code 0. Head 0 written and
  // read again therefore comes back as head 6.
  const int back[7] = {0, 1, 2, 3, 100, 101, 0};
  for (int head = 0; head <= 6; ++head) EXPECT_EQ(qz::TopLensTypeOfCondensorHead(head), back[head]);
}

TEST(CondensorSettings, AssignmentCopiesHolesOneToSixAndResetsTheTarget) {
  CUJO2CondensorSettings a;
  a.SetDescription(2, 3, "PH1");
  a.SetNumber(2, 3, 4);
  a.SetAperturIris(5, 1, 30);
  a.SetPolarisator(6, 6, true);
  // Hole 0 lies outside the copied range; this name has to stay behind in the source.
  a.SetDescription(2, 0, "hole 0");
  a.SetCondensorHead(2);
  a.SetRefreshPending(false);

  CUJO2CondensorSettings b;
  // The flag is cleared in both tables, so finding it set after the assignment proves that the
  // assignment sets it rather than copying it.
  b.SetRefreshPending(false);
  // Since hole 0 is not copied, only a reset of the target can turn this name back into a dash.
  b.SetDescription(1, 0, "kept?");
  b = a;
  EXPECT_TRUE(b.IsRefreshPending());
  EXPECT_EQ(b.GetDescription(2, 3), "PH1");
  EXPECT_EQ(b.GetNumber(2, 3), 4);
  EXPECT_EQ(b.GetAperturIris(5, 1), 30);
  EXPECT_TRUE(b.GetPolarisator(6, 6));
  EXPECT_EQ(b.GetCondensorHead(), 2);
  EXPECT_EQ(b.GetDescription(2, 0), "-") << "hole 0 is not copied";
  EXPECT_EQ(b.GetDescription(1, 0), "-") << "the target was reset";
  // The tables count as equal although hole 0 of head 2 and the refresh flags still differ.
  EXPECT_FALSE(a != b);

  CUJO2CondensorSettings& self = a;
  // Assigning a table to itself must return before the reset, which would otherwise wipe the very
  // values to be copied. The flag and the hole 0 name show whether the reset ran.
  a = self;
  EXPECT_FALSE(a.IsRefreshPending()) << "self-assignment changes nothing";
  EXPECT_EQ(a.GetDescription(2, 0), "hole 0");
}

TEST(CondensorSettings, ComparisonIgnoresHoleZeroAndTheRefreshFlag) {
  CUJO2CondensorSettings a, b;
  a.SetDescription(3, 0, "x");
  a.SetRefreshPending(false);
  EXPECT_FALSE(a != b);
  struct Edit {
    const char* what;
    void (*apply)(CUJO2CondensorSettings&);
  };
  // Each edit changes one field of a fresh table, so a comparison that forgets that field fails
  // under its name. The cells include head 0 with hole 1 and head 6 with hole 6, the corners of
  // the compared range.
  const Edit edits[] = {
      {"description", [](CUJO2CondensorSettings& t) { t.SetDescription(0, 1, "ph1"); }},
      {"number", [](CUJO2CondensorSettings& t) { t.SetNumber(6, 6, 0); }},
      {"aperture", [](CUJO2CondensorSettings& t) { t.SetAperturIris(3, 4, 99); }},
      {"polariser", [](CUJO2CondensorSettings& t) { t.SetPolarisator(1, 2, true); }},
      {"head", [](CUJO2CondensorSettings& t) { t.SetCondensorHead(5); }},
  };
  for (const Edit& edit : edits) {
    CUJO2CondensorSettings c;
    edit.apply(c);
    EXPECT_TRUE(c != b) << edit.what;
  }
}

TEST_F(CondenserTest, LoadReadsTheHeadAndItsHoleNames) {
  kyr.On("TrdGetHardwareMode").Returns(1);
  kyr.On("TrdGetTopLensType").Returns(100);
  // The disc reports eight positions but the table has six holes, so the upper limit is cut to 6
  // and six names are read.
  kyr.On("TrdGetCondDiskMinMaxPos").Default(Result(1).Out("lower", 1).Out("upper", 8));
  // One queued reply per hole, 1 to 6. The second fails yet carries a text, which must not be
  // taken over; a name of blanks only ends as the same placeholder as a failed read.
  kyr.On("TrdGetCondDiskPosFiltername")
      .Then(Result(1).Text("buf", "P H 1"))
      .Then(Failure(9, 2, 812).Text("buf", "PH2"))
      .Then(Result(1).Text("buf", "  "))
      .Then(Failure(9, 2, 812))
      .Then(Result(1).Text("buf", " K3"))
      .Then(Result(1).Text("buf", "BF"));
  table.LoadFromMicroscope();
  EXPECT_EQ(table.GetCondensorHead(), 4);
  const char* names[7] = {"-", "PH1", "-?-", "-?-", "-?-", "K3", "BF"};
  for (int hole = 0; hole <= 6; ++hole) EXPECT_EQ(table.GetDescription(4, hole), names[hole]) << hole;
  EXPECT_EQ(table.GetDescription(1, 1), "-") << "other heads keep their names";
  EXPECT_EQ(kyr.CallCount("TrdGetCondDiskPosFiltername"), 6);
  // Hardware mode 1 leads to source 2, the stand itself; the next test leaves the mode unscripted
  // and gets source 1.
  EXPECT_EQ(kyr.CallsTo("TrdGetCondDiskPosFiltername")[0].IntArg("source"), 2);
  EXPECT_TRUE(owner.reports.empty()) << "name and limit errors are not reported";
  EXPECT_EQ(kyr.CallCount("KyrSetStandAckMode"), 0) << "the table leaves the acknowledge mode alone";
}

TEST_F(CondenserTest, LoadWithoutAHeadReadsNoNames) {
  // Both codes give head 6, which has no disc names to ask for.
  for (int code : {0, -1}) {
    kyr.On("TrdGetTopLensType").Returns(code);
    table.LoadFromMicroscope();
    EXPECT_EQ(table.GetCondensorHead(), 6);
  }
  EXPECT_EQ(kyr.CallCount("TrdGetCondDiskPosFiltername"), 0);
  // A queued reply goes ahead of the standing one, so this single head read fails. Unlike name and
  // limit errors, a head error is reported.
  kyr.On("TrdGetTopLensType").Then(Failure(9, 3, 4));
  table.LoadFromMicroscope();
  EXPECT_EQ(owner.reports, (std::vector<int>{4}));

  // Limits that cannot be read give hole 1 only; names come from the data
  // file in demo mode.
  kyr.On("TrdGetTopLensType").Returns(2);
  kyr.On("TrdGetCondDiskMinMaxPos").Then(Failure(9, 2, 810));
  table.LoadFromMicroscope();
  // The count runs from the start of the test, so 1 also shows that the failed head read asked for
  // no names.
  ASSERT_EQ(kyr.CallCount("TrdGetCondDiskPosFiltername"), 1);
  EXPECT_EQ(kyr.CallsTo("TrdGetCondDiskPosFiltername")[0].IntArg("source"), 1);
  EXPECT_EQ(owner.reports, (std::vector<int>{4}));

  // Without the transmitted-light handle the load returns before its first call.
  owner.trd = nullptr;
  kyr.ClearCalls();
  table.LoadFromMicroscope();
  EXPECT_TRUE(kyr.calls().empty());
}

TEST_F(CondenserTest, SaveAsksThenWritesTheHeadAndNamesWithoutBlanks) {
  kyr.On("TrdGetHardwareMode").Returns(1);
  kyr.On("TrdGetCondDiskMinMaxPos").Default(Result(1).Out("lower", 1).Out("upper", 8));
  table.SetCondensorHead(3);
  table.SetDescription(3, 1, " P H 1 ");
  table.SetDescription(3, 2, "   ");
  table.SetDescription(3, 3, "");
  services.messages.answers = {qzui::MessageResult::Yes};
  // The first name is accepted and the second refused; the loop has to go on to holes 3 to 6.
  kyr.On("TrdSetCondDiskPosFiltername").Then(Result(1)).Then(Failure(9, 2, 809));
  table.SaveToMicroscope();
  ASSERT_EQ(services.messages.shown.size(), 1u);
  EXPECT_EQ(services.messages.shown[0].text, "Would you like to save your condensor settings within the microscope?");
  EXPECT_EQ(services.messages.shown[0].buttons, qzui::MessageButtons::YesNo);
  EXPECT_EQ(services.messages.shown[0].icon, qzui::MessageIcon::Question);
  // Arguments are the source, the hole and the name. A default dash is a name like any other and
  // is written as it stands; only an empty or blank one is replaced.
  EXPECT_EQ(CallsAmong(kyr, {"TrdSetTopLensType", "TrdSetCondDiskPosFiltername"}),
            (std::vector<std::string>{"TrdSetTopLensType 3", "TrdSetCondDiskPosFiltername 2 1 PH1",
                                      "TrdSetCondDiskPosFiltername 2 2 -?-", "TrdSetCondDiskPosFiltername 2 3 -?-",
                                      "TrdSetCondDiskPosFiltername 2 4 -", "TrdSetCondDiskPosFiltername 2 5 -",
                                      "TrdSetCondDiskPosFiltername 2 6 BF"}));
  EXPECT_EQ(owner.reports, (std::vector<int>{809})) << "a failed name is reported, the next follows";
}

// A name the load could not read (its reply lost or garbled, or a hole
// beyond the limits it could read) is the stand's: the save writes the
// others, says which it kept, and a name the user chose since is written.
// A table that no load marked writes its own names.
TEST_F(CondenserTest, SaveKeepsTheNamesTheLoadCouldNotRead) {
  kyr.On("TrdGetHardwareMode").Returns(1);
  kyr.On("TrdGetTopLensType").Returns(1);
  kyr.On("TrdGetCondDiskMinMaxPos").Default(Result(1).Out("lower", 1).Out("upper", 6));
  // The queued replies serve holes 1 to 3, the last of them failing, and the default then answers
  // holes 4 to 6.
  kyr.On("TrdGetCondDiskPosFiltername")
      .Default(Result(1).Text("buf", "PH1"))
      .Then(Result(1).Text("buf", "BF"))
      .Then(Result(1).Text("buf", "PH1"))
      .Then(Failure(1, 1, 523, "garbled"));
  // Saves once with the given answer and returns just the writes of that save. The shown messages
  // are not cleared, so their count keeps growing over the test.
  const auto saved = [&](qzui::MessageResult answer = qzui::MessageResult::Yes) {
    kyr.ClearCalls();
    services.messages.answers = {answer};
    table.SaveToMicroscope();
    return CallsAmong(kyr, {"TrdSetTopLensType", "TrdSetCondDiskPosFiltername"});
  };
  table.LoadFromMicroscope();
  EXPECT_EQ(table.GetDescription(1, 3), "-?-");
  EXPECT_FALSE(table.IsDescriptionRead(1, 3));
  EXPECT_FALSE(table.IsDescriptionRead(4, 2)) << "another head's row is none the load read";
  EXPECT_EQ(saved(), (std::vector<std::string>{"TrdSetTopLensType 1", "TrdSetCondDiskPosFiltername 2 1 BF",
                                               "TrdSetCondDiskPosFiltername 2 2 PH1",
                                               "TrdSetCondDiskPosFiltername 2 4 PH1",
                                               "TrdSetCondDiskPosFiltername 2 5 PH1",
                                               "TrdSetCondDiskPosFiltername 2 6 PH1"}));
  // The question comes first, then the warning about the kept name.
  ASSERT_EQ(services.messages.shown.size(), 2u);
  EXPECT_NE(services.messages.shown[1].text.find("condensor disc position 3 "), std::string::npos)
      << services.messages.shown[1].text;
  EXPECT_EQ(services.messages.shown[1].icon, qzui::MessageIcon::Warning);
  // This save adds only its question: 2 + 1 = 3 messages.
  saved();
  EXPECT_EQ(services.messages.shown.size(), 3u) << "told once until the next load";

  // Another head chosen: its names were not read and stay the stand's.
  table.SetCondensorHead(4);
  EXPECT_EQ(saved(), (std::vector<std::string>{"TrdSetTopLensType 100"}));
  // Setting a name makes it the table's own, so hole 3 is written while its unread neighbours are
  // still kept.
  table.SetDescription(4, 3, "K3");
  EXPECT_EQ(saved(), (std::vector<std::string>{"TrdSetTopLensType 100", "TrdSetCondDiskPosFiltername 2 3 K3"}));

  // Limits not read: only hole 1 is read, the others are kept.
  kyr.On("TrdGetCondDiskMinMaxPos").Then(Failure(1, 1, 510, "time-out"));
  // The new load returns to head 1 and drops the earlier read marks: holes 2, 4, 5 and 6 were read
  // before but are kept now.
  table.LoadFromMicroscope();
  EXPECT_EQ(saved(), (std::vector<std::string>{"TrdSetTopLensType 1", "TrdSetCondDiskPosFiltername 2 1 PH1"}));

  // The head not read: neither it nor a name is written.
  kyr.On("TrdGetTopLensType").Then(Failure(9, 3, 4));
  table.LoadFromMicroscope();
  // Head 0 would normally be written as code 0; after a failed head read it must not be, or the
  // save would overwrite a head the stand still knows.
  EXPECT_EQ(table.GetCondensorHead(), 0);
  EXPECT_TRUE(saved().empty());
  EXPECT_NE(services.messages.shown.back().text.find("head could not be read"), std::string::npos);

  CUJO2CondensorSettings unloaded;
  unloaded.SetLinks(&owner, &services.messages);
  // With the question switched off the save runs without a scripted answer.
  unloaded.SetAsksBeforeSaving(false);
  unloaded.SetCondensorHead(2);
  kyr.ClearCalls();
  unloaded.SaveToMicroscope();
  EXPECT_EQ(kyr.CallCount("TrdSetCondDiskPosFiltername"), 6) << "its own names";
}

TEST_F(CondenserTest, SaveWritesHeadCodeZeroForUndeterminedOrNoHead) {
  // No load has failed here, so head 0 is written, in contrast to the test above.
  for (int head : {0, 6}) {
    services.messages.answers = {qzui::MessageResult::Yes};
    table.SetCondensorHead(head);
    table.SaveToMicroscope();
    EXPECT_EQ(kyr.CallsTo("TrdSetTopLensType").back().IntArg("type"), 0) << head;
  }
  kyr.On("TrdSetTopLensType").Then(Failure(9, 3, 17));
  services.messages.answers = {qzui::MessageResult::Yes};
  kyr.ClearCalls();
  table.SaveToMicroscope();
  // No disc limits are scripted in this test, so hole 1 is the only name to write.
  EXPECT_EQ(kyr.CallCount("TrdSetCondDiskPosFiltername"), 1) << "names are written after a failed head write";
}

TEST_F(CondenserTest, SaveWritesNothingWhenDeclinedOrOffTheUjo2Stand) {
  services.messages.answers = {qzui::MessageResult::No};
  table.SaveToMicroscope();
  // The question is still asked off the UJO2 stand, as the count of two shows; the stand type
  // stops the save only after the answer.
  owner.ujo2 = false;
  services.messages.answers = {qzui::MessageResult::Yes};
  table.SaveToMicroscope();
  EXPECT_TRUE(kyr.calls().empty());
  EXPECT_EQ(services.messages.shown.size(), 2u);
}

TEST_F(CondenserTest, DiscPositionFromTheStandsAnswer) {
  // A leading blank is skipped, and an empty answer and a failed call both give 0. Only the
  // failure leaves a report, so 0 alone does not tell them apart.
  kyr.On("KyrByPass").Then(Result(1).Text("answer", " 3")).Then(Result(1).Text("answer", "")).Then(Failure(10, 1, 506));
  EXPECT_EQ(table.MicGetCondensorDiscPos(), 3);
  EXPECT_EQ(table.MicGetCondensorDiscPos(), 0);
  EXPECT_EQ(table.MicGetCondensorDiscPos(), 0);
  EXPECT_EQ(ByPassCommands(kyr), (std::vector<std::string>{"82023", "82023", "82023"}));
  EXPECT_EQ(kyr.CallsTo("KyrByPass")[0].Arg("params"), "null");
  EXPECT_EQ(owner.reports, (std::vector<int>{506}));
}

TEST_F(CondenserTest, DiscAndPolariserMoves) {
  kyr.On("TrdGetCondDiskMinMaxPos").Default(Result(1).Out("lower", 1).Out("upper", 6));
  // Positions are clamped to 1 to 6: 9 becomes 6, 0 becomes 1 and 4 stays.
  for (int position : {9, 0, 4}) table.MicSetCondDiskPos(position);
  // Only the value 1 moves the polariser in; 2 and -1 count as out, just like 0.
  for (int in : {1, 2, 0, -1}) table.MicSetPolarizer(in);
  EXPECT_EQ(CallsAmong(kyr, {"TrdSetCondDiskPos", "TrdSetPolarizerPos"}),
            (std::vector<std::string>{"TrdSetCondDiskPos 6", "TrdSetCondDiskPos 1", "TrdSetCondDiskPos 4",
                                      "TrdSetPolarizerPos 1", "TrdSetPolarizerPos 0", "TrdSetPolarizerPos 0",
                                      "TrdSetPolarizerPos 0"}));
  // Three disc moves make six reads, two for each move.
  EXPECT_EQ(kyr.CallCount("TrdGetCondDiskMinMaxPos"), 6) << "the limits are read afresh for every move";
}

TEST_F(CondenserTest, ApertureLimitsAreReadOncePerSuccessAndClampTheIris) {
  // The limits come in either order: 90 and 2 give lower 2 and upper 90.
  kyr.On("TrdGetApertureDiaMinMaxPos").Then(Failure(9, 2, 811)).Then(Result(1).Out("first", 90).Out("second", 2));
  // The failed read yields the fallback 41 and is not remembered, so the next query asks the stand
  // again. After that success the limits are kept, hence two reads in all.
  EXPECT_EQ(table.MicGetApertureUpperPos(), 41);
  EXPECT_EQ(table.MicGetApertureLowerPos(), 2);
  EXPECT_EQ(table.MicGetApertureUpperPos(), 90);
  // With limits 2 to 90, -5 is raised to 2 and 95 lowered to 90.
  table.MicSetAperturePos(-5);
  table.MicSetAperturePos(95);
  EXPECT_EQ(kyr.CallCount("TrdGetApertureDiaMinMaxPos"), 2);
  EXPECT_EQ(owner.reports, (std::vector<int>{811}));
  EXPECT_EQ(CallsAmong(kyr, {"TrdSetApertureDiaPos"}),
            (std::vector<std::string>{"TrdSetApertureDiaPos 2", "TrdSetApertureDiaPos 90"}));
}

TEST_F(CondenserTest, WithoutTransmittedLightNothingMoves) {
  owner.trd = nullptr;
  table.MicSetCondDiskPos(3);
  table.MicSetPolarizer(1);
  table.MicSetAperturePos(3);
  // Without the handle the limit queries answer from fallbacks, 41 for the aperture and 0 for the
  // disc, and make no call.
  EXPECT_EQ(table.MicGetApertureUpperPos(), 41);
  EXPECT_EQ(table.MicGetCondDiskMaxPos(), 0);
  EXPECT_TRUE(kyr.calls().empty());
}

}  // namespace
