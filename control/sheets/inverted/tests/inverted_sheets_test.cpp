// The inverted stand's sheets behind the main dialog's hooks, on the fake
// logical microscope: an engine or table of another kind leaves the sheet
// unlinked, and the close box clears the owner's shown flag.
#include <gtest/gtest.h>

#include "control/inverted_stand_services.h"
#include "control/sheets/inverted/inverted_sheets.h"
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

}  // namespace
