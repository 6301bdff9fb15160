// The inverted stand's sheets behind the main dialog's hooks, on the fake
// logical microscope: an engine or table of another kind leaves the sheet
// unlinked, and the close box clears the owner's shown flag.
#include <gtest/gtest.h>

#include "control/inverted_stand_services.h"
#include "control/sheets/inverted/inverted_sheets.h"
#include "control/sheets/testing/leaving_ways.h"
#include "control/shell/tests/shell_test_support.h"

namespace {

using namespace pelvoran;
using namespace pelvoran::testing;

class InvertedSheetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.standType = 302;
    session.stand = FakeKyrApi::Handle<KyrHandle>(1);
    recorded.strings.texts[qz::kProcedureSheetTitleId] = "UJO2 Procedure Change Over";
    recorded.strings.texts[qz::kCondenserSheetTitleId] = "UJO2 Condensor Settings";
  }
  SheetLinks Links() { return SheetLinks{nullptr, &session, nullptr, nullptr}; }

  FakeKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  qzui::Services ui = recorded.view();
  struct NoDialogs : ConnectionDialogs {
    void ShowStageDipSwitchWarning() override {}
  } dialogs;
  CMicSession session{kyr, ui, dialogs};
  Log log;
};

TEST_F(InvertedSheetsTest, ProcedureSheetTakesOnlyTheProgramsEngine) {
  Ujo2ProcedureSheet sheet;
  sheet.SetLinks(Links());
  RecordingEngine foreign(log);
  sheet.SetEngine(&foreign);
  sheet.SetupSheet();
  ASSERT_NE(sheet.procedureSheet(), nullptr);
  EXPECT_EQ(sheet.sheet().Title(), "UJO2 Procedure Change Over");
  EXPECT_EQ(sheet.sheet().GetPageCount(), 2);
  EXPECT_TRUE(kyr.calls().empty()) << "no engine: nothing asks the stand";

  int closes = 0;
  sheet.SetOwnerCloseHandler([&] { ++closes; });
  sheet.Create();
  sheet.Show();
  sheet.sheet().Close();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(sheet.IsVisible());
}

TEST_F(InvertedSheetsTest, CondenserSheetWorksOnTheProgramsTable) {
  Ujo2CondenserSheet sheet;
  sheet.SetLinks(Links());
  Ujo2CondenserSettings table;
  sheet.SetCondenserSettings(&table);
  sheet.SetupSheet();
  ASSERT_NE(sheet.condenserSheet(), nullptr);
  EXPECT_EQ(sheet.sheet().Title(), "UJO2 Condensor Settings");
  EXPECT_EQ(sheet.sheet().GetPageCount(), 3);
  sheet.Create();
  EXPECT_TRUE(sheet.IsActivePage(1));
  EXPECT_FALSE(sheet.IsActivePage(2));
  int closes = 0;
  sheet.SetOwnerCloseHandler([&] { ++closes; });
  sheet.Show();
  sheet.sheet().Close();
  EXPECT_EQ(closes, 1);
}

class CondenserLeaving : public InvertedSheetsTest, public ::testing::WithParamInterface<LeavingWay> {};

// The condenser sheet asks whether to store its settings in the stand when
// it closes, whichever way it is closed; its pages are not left with it, so
// showing it again finds them as they were.
TEST_P(CondenserLeaving, ClosingAsksToStoreTheSettingsAndKeepsThePages) {
  session.transmittedLight = FakeKyrApi::Handle<TrdHandle>(5);
  Ujo2CondenserSheet sheet;
  sheet.SetLinks(Links());
  Ujo2CondenserSettings table;
  table.SetContext(qzproc::ProcedureContext{nullptr, nullptr, &session});
  sheet.SetCondenserSettings(&table);
  sheet.SetupSheet();
  sheet.Create();
  sheet.Show();
  recorded.messages.defaultAnswer = qzui::MessageResult::Yes;
  GetParam().leave(sheet, 1);
  EXPECT_FALSE(sheet.IsVisible());
  ASSERT_EQ(recorded.messages.shown.size(), 1u);
  EXPECT_EQ(recorded.messages.shown[0].text, "Would you like to save your condensor settings within the microscope?");
  EXPECT_GT(kyr.CallCount("TrdSetTopLensType"), 0) << "stored on Yes";
  EXPECT_FALSE(sheet.sheet().IsPageLeft());
  EXPECT_TRUE(sheet.IsActivePage(1));
}

// A tab switch stores nothing: only the ways that close the sheet.
INSTANTIATE_TEST_SUITE_P(Ways, CondenserLeaving, ::testing::Values(kLeavingWays[1], kLeavingWays[2]), LeavingWayName);

}  // namespace
