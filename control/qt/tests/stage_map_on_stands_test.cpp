// The stage map on the kit of every simulated stand with a stage (and on
// the demo kit), offscreen, through the program's main dialog as a user
// opens it: the position marker (a 9 x 9 circle with a cross) is drawn
// where the stand says the stage stands, over the range the stand lets it
// travel (its limits; where it has none, the travel of the kit's stage
// tables), at start-up, after "Go to load position" and after a double
// click into the map, which moves the stage to the point clicked (the
// move is in the simulator's transcript). The map's screenshots:
// build/screenshots/StageMap.<stand>.*.png.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QThread>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/qt/control_windows.h"
#include "control/qt/pelvoran_sheet_factory.h"
#include "control/sheets/stage/qt/stage_windows.h"
#include "control/shell/tests/shell_test_support.h"
#include "platform/testsupport/file_text.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"
#include "simulator/transcript.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "ZOV/stand_link/commands/stage_controller_commands.h"

namespace {

using namespace pelvoran;
const std::string kKitScript = std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh";

using qztest::ReadFile;

// The stands of the kit script whose profile has a stage: the two axes of
// a current stand (units 72, 73) or an older stand's stage controller (10).
std::vector<std::string> StandsWithAStage() {
  std::vector<std::string> stands;
  for (const std::string& stand : qztest::ScriptedKit::Stands(kKitScript)) {
    const std::string profile = ReadFile(std::string(QZ_SOURCE_DIR) + "/simulator/profiles/" + stand + ".ini");
    const std::size_t at = profile.find("\nUnits=");
    std::istringstream units(profile.substr(at + 7, profile.find('\n', at + 1) - at - 7));
    std::set<std::string> has;
    for (std::string unit; units >> unit;) has.insert(unit);
    if ((has.count("72") != 0 && has.count("73") != 0) || has.count("10") != 0) stands.push_back(stand);
  }
  return stands;
}

// "[UnitNN]" sections of key=value lines.
using StandState = std::map<std::string, std::map<std::string, long long>>;
StandState ParseState(const std::string& text) {
  StandState state;
  std::string section;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 2 && line.front() == '[') {
      section = line.substr(1, line.find(']') - 1);
    } else if (const std::size_t eq = line.find('='); eq != std::string::npos) {
      char* end = nullptr;
      const long long value = std::strtoll(line.c_str() + eq + 1, &end, 10);
      if (end != line.c_str() + eq + 1) state[section][line.substr(0, eq)] = value;
    }
  }
  return state;
}

// Where the stand holds the stage and the range it lets it travel, in
// motor counts, per axis.
struct Axis {
  long long pos = 0, low = -1, high = -1;
};
struct StageAtStand {
  Axis x, y;
};
std::optional<StageAtStand> StageOf(const StandState& state) {
  const auto has = [&](const std::string& unit, const std::string& key) {
    const auto u = state.find(unit);
    return u != state.end() && u->second.count(key) != 0;
  };
  if (has("Unit72", "pos") && has("Unit73", "pos")) {
    const auto axis = [&](const std::string& unit) {
      const auto& u = state.at(unit);
      return Axis{u.at("pos"), u.count("lower") ? u.at("lower") : -1, u.count("upper") ? u.at("upper") : -1};
    };
    return StageAtStand{axis("Unit72"), axis("Unit73")};
  }
  if (has("Unit10", "x") && has("Unit10", "y")) {
    const auto& u = state.at("Unit10");
    const auto get = [&](const char* key) { return u.count(key) ? u.at(key) : -1; };
    return StageAtStand{{get("x"), get("lowerx"), get("upperx")}, {get("y"), get("lowery"), get("uppery")}};
  }
  return std::nullopt;
}

// The black pixels of the map drawn (the marker), their centre; none when
// there are none.
std::optional<QPointF> MarkerCentre(QWidget* map) {
  const QImage image = map->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 1; y < image.height() - 1; ++y)
    for (int x = 1; x < image.width() - 1; ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 60 || c.green() > 60 || c.blue() > 60) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  if (right < 0) return std::nullopt;
  return QPointF((left + right) / 2.0, (top + bottom) / 2.0);
}

class StageMapOnStand : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    qzui::testing::EnsureApplication();
    qzres::InitToolkitResources();
    simulated = std::make_unique<qztest::ScriptedKit>(kKitScript, QZ_BIN_PARENT, kit, GetParam());
    ASSERT_TRUE(simulated->ok()) << simulated->error();
    window = std::make_unique<MainDialogWindow>(kyr, recorded.view(), windows, app, sheets, inverted.Objects(),
                                                env.dir().Path("micini.dat"));
    ASSERT_EQ(window->model().OnInitDialog(), 1);
    window->show();
    ASSERT_TRUE(window->model().view().IsEnabled(mainids::kStageButton));
    QTest::mouseClick(qzui::FindControl(window.get(), mainids::kStageButton), Qt::LeftButton);
    sheet = dynamic_cast<QtStageSheet*>(window->model().stageSheet());
    ASSERT_NE(sheet, nullptr);
    mapWidget = sheet->window()->findChild<StageMapWidget*>();
    ASSERT_NE(mapWidget, nullptr);
    ASSERT_TRUE(mapWidget->isVisible());
  }
  void TearDown() override {
    if (window != nullptr) window->model().OnCancel();
    window.reset();
  }

  CStageMapWnd& map() { return sheet->controlPage().map(); }

  // The polling runs until the stage stands still where the stand says.
  StageAtStand Settled() {
    std::optional<StageAtStand> last;
    QElapsedTimer waited;
    waited.start();
    int still = 0;
    while (waited.elapsed() < 15000) {
      window->model().OnTimer();
      qzui::testing::ProcessEvents();
      const std::optional<StageAtStand> now = StageOf(ParseState(simulated->StandState()));
      if (!now) break;
      still = last && last->x.pos == now->x.pos && last->y.pos == now->y.pos ? still + 1 : 0;
      last = now;
      if (still >= 3 && !map().targetPending()) break;
      QThread::msleep(60);
    }
    EXPECT_TRUE(last.has_value()) << "the stand's state has no stage";
    return last.value_or(StageAtStand{});
  }

  // The window point of the stage at the stand: its share of the range
  // the stand lets it travel, else of the travel of the kit's tables.
  QPointF Expected(const StageAtStand& at) {
    const qzui::Rect client = map().clientRect();
    const auto share = [&](const Axis& a, int axis, int travelLow, int travelHigh, int size) {
      double low = static_cast<double>(a.low), high = static_cast<double>(a.high);
      if (a.low < 0 || a.high <= a.low) {
        std::uint32_t err = 0;
        low = kyr.StgControlFromMicrons(window->model().session().stage, axis, travelLow, &err);
        high = kyr.StgControlFromMicrons(window->model().session().stage, axis, travelHigh, &err);
      }
      return (static_cast<double>(a.pos) - low) * size / (high - low);
    };
    const CMicSession& s = window->model().session();
    return {share(at.x, 1, s.stageTravelLowX, s.stageTravelHighX, client.Width()),
            share(at.y, 2, s.stageTravelLowY, s.stageTravelHighY, client.Height())};
  }

  // The marker, in the model and drawn, at the window point (within a
  // pixel or two; the drawn one is not looked for where the point is at
  // the map's edge and the marker partly outside).
  void ExpectMarkerAt(const QPointF& point, const std::string& shot) {
    SCOPED_TRACE(shot + ": the stage at " + std::to_string(point.x()) + ", " + std::to_string(point.y()));
    const std::optional<qzui::Point> caret = map().caret();
    ASSERT_TRUE(caret.has_value()) << "no marker";
    EXPECT_NEAR(caret->x + kCaretSize / 2, point.x(), 2.0);
    EXPECT_NEAR(caret->y + kCaretSize / 2, point.y(), 2.0);
    EXPECT_FALSE(qzui::testing::SaveScreenshot(mapWidget, QString::fromStdString("StageMap." + GetParam() + "." + shot))
                     .isEmpty());
    const QRect inner = mapWidget->rect().adjusted(6, 6, -6, -6);
    if (!inner.contains(point.toPoint())) return;
    const std::optional<QPointF> drawn = MarkerCentre(mapWidget);
    ASSERT_TRUE(drawn.has_value()) << "no marker drawn";
    EXPECT_NEAR(drawn->x(), point.x(), 2.0);
    EXPECT_NEAR(drawn->y(), point.y(), 2.0);
  }

  qztest::TestEnv env;
  const std::string kit = env.dir().Path("kit");
  std::unique_ptr<qztest::ScriptedKit> simulated;
  qz::ProductionKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  qzui::WindowRegistry windows;
  CTest1App app{kyr, recorded.processes, recorded.messages};
  PelvoranSheetFactory sheets;
  InvertedStand inverted{kyr};
  std::unique_ptr<MainDialogWindow> window;
  QtStageSheet* sheet = nullptr;
  StageMapWidget* mapWidget = nullptr;
};

TEST_P(StageMapOnStand, TheMarkerIsWhereTheStageIsAndADoubleClickMovesItThere) {
  ExpectMarkerAt(Expected(Settled()), "Start");

  sheet->controlPage().OnGoToLoad();
  const StageAtStand load = Settled();
  ExpectMarkerAt(Expected(load), "Load");

  qzsim::TranscriptFileReader transcript(kit + "/LOG/qzstandsim.transcript");
  const qzui::Rect client = map().clientRect();
  for (const QPoint click : {QPoint(client.Width() / 4, client.Height() * 3 / 4), QPoint(client.Width() * 4 / 5, client.Height() / 5)}) {
    SCOPED_TRACE("double click at " + std::to_string(click.x()) + ", " + std::to_string(click.y()));
    transcript.Take();
    QTest::mouseDClick(mapWidget, Qt::LeftButton, {}, click);
    const StageAtStand at = Settled();
    // The move went to the stand: the axes' or the stage controller's move.
    std::string sent;
    for (const qzsim::TranscriptEntry& entry : transcript.Take())
      if (entry.direction == qzsim::TranscriptEntry::Direction::kFromHost) sent += entry.bytes;
    bool moved = false;
    std::istringstream split(sent);
    for (std::string line; std::getline(split, line, '\r');)
      moved = moved || line.rfind(qzcmd::stage_x::kMoveTo, 0) == 0 || line.rfind(qzcmd::stage_y::kMoveTo, 0) == 0 ||
              line.find(qzcmd::stage_controller::kMoveTo) != std::string::npos;
    EXPECT_TRUE(moved) << "no move went to the stand:\n" << sent;
    const QPointF reached = Expected(at);
    EXPECT_NEAR(reached.x(), click.x(), 1.5) << "the stage went to the point clicked";
    EXPECT_NEAR(reached.y(), click.y(), 1.5);
    ExpectMarkerAt(reached, "DoubleClick" + std::to_string(click.x()));
  }
  EXPECT_TRUE(recorded.messages.shown.empty()) << recorded.messages.shown.front().text;
  // The setup page names no stage controller the stand's stage does not have.
  const std::string note = sheet->setupPage().view().Text(stagectl::kRescanNote);
  EXPECT_EQ(note, "Note: After changing the orientation of the X/Y axis, you must rescan the stage region.");
}

// The help of the control page says what the map does: a double click
// moves the stage, and on the joystick stand a held right button.
TEST(StageMapHelp, SaysHowTheMapMovesTheStage) {
  const std::string help = ReadFile(std::string(QZ_SOURCE_DIR) + "/kit/mic/MicEng.html");
  const std::size_t at = help.find("<h2 id=\"178\">");
  ASSERT_NE(at, std::string::npos);
  const std::string page = help.substr(at, help.find("<h2", at + 4) - at);
  EXPECT_NE(page.find("Double-click"), std::string::npos) << page;
  EXPECT_NE(page.find("right mouse button"), std::string::npos) << page;
  EXPECT_EQ(page.find("left button"), std::string::npos) << "the map has no direct control by the left button:\n" << page;
}

INSTANTIATE_TEST_SUITE_P(Stands, StageMapOnStand, ::testing::ValuesIn(StandsWithAStage()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
