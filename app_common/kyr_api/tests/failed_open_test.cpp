// How every program says that the logical microscope did not open.
#include "app_common/kyr_api/failed_open.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "app_common/kyr_api/testing/failed_open_texts.h"
#include "platform/serial/serialport.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using qz::testing::kConfigurationAdvice;
using qz::testing::kConnectionAdvice;

// A program's table: the ids it has, "" for the others.
class Table : public qzui::StringTable {
 public:
  explicit Table(std::map<std::int32_t, std::string> texts = {}) : texts_(std::move(texts)) {}
  std::string Text(std::int32_t id) const override {
    const auto found = texts_.find(id);
    return found != texts_.end() ? found->second : std::string();
  }

 private:
  std::map<std::int32_t, std::string> texts_;
};

ErrorRecord Record(std::int32_t errClass, std::int32_t number, const char* text) {
  ErrorRecord record{};
  record.module = 1;
  record.errClass = errClass;
  record.number = number;
  std::snprintf(record.text, sizeof record.text, "%s", text);
  return record;
}

// A port or protocol failure sends the user to the stand and its port,
// any other to the kit's configuration; a port that did not open is named
// with its device and why the system refuses it.
TEST(FailedOpen, TheBoxSaysWhatFailedAndWhatToDo) {
  qztest::TestEnv env;
  const std::string gone = env.dir().Path("no-stand");
  const qztest::ScopedEnv port("QZ_COMPORT_1", gone.c_str());
  const struct {
    ErrorRecord record;
    std::string shown;
    std::string text;
  } cases[] = {
      {Record(1, 501, "Cannot open port COM1."), "Cannot open port COM1.",
       "Cannot open port COM1 (" + gone + "). " + gone + ": No such file or directory.\n\n" + kConnectionAdvice},
      {Record(1, 514, "No connection possible with device KEV."), "Communication Error\nNo connection",
       "Communication Error\nNo connection\n\n" + kConnectionAdvice},
      {Record(2, 800, "No hardware present for component Trdiamod."), "No hardware",
       "No hardware\n\n" + kConfigurationAdvice},
      {Record(3, 501, "Cannot open port COM1."), "Cannot open port COM1.",
       "Cannot open port COM1.\n\n" + kConfigurationAdvice},
  };
  for (const auto& c : cases) {
    const qzui::MessageRequest box = qz::FailedOpenBox(c.record, c.shown, Table());
    EXPECT_EQ(box.caption, "Connection to the stand");
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.icon, qzui::MessageIcon::Error) << "a failure says so by its icon";
  }
  // The stand a kit is for is chosen in the configuration editor; the setup
  // wizard only sets up the stand the kit names.
  const std::string advice = qz::FailedOpenAdvice(1, Table());
  EXPECT_NE(advice.find("configuration editor"), std::string::npos) << advice;
  EXPECT_EQ(advice.find("wizard"), std::string::npos) << advice;
}

// A port that did not open because another program holds it is no matter
// of the stand's cable or power: the advice names the holder and asks to
// close it; a port this program holds already is a matter of the kit's
// configuration.
TEST(FailedOpen, APortAnotherProgramHoldsNamesItAndAsksToCloseIt) {
  qztest::TestEnv env;
  const ErrorRecord refused = Record(1, 501, "Cannot open port COM1.");
  {
    qztest::HeldPort held;
    ASSERT_TRUE(held.ok());
    const qzui::MessageRequest box = qz::FailedOpenBox(refused, "Cannot open port COM1.", Table());
    const std::string advice = qz::testing::HeldPortAdvice(held.Holder());
    EXPECT_EQ(box.text.substr(box.text.size() - advice.size()), advice) << box.text;
    EXPECT_NE(box.text.find("Device or resource busy"), std::string::npos) << box.text;
    EXPECT_EQ(box.text.find(kConnectionAdvice), std::string::npos) << box.text;
    EXPECT_EQ(qz::HeldPortAdvice(Record(1, 514, "No connection possible with device KEV."), Table()), "")
        << "only a port that did not open";
  }
  {
    qztest::PtyPair pair;
    const qztest::ScopedEnv port("QZ_COMPORT_1", pair.slavePath().c_str());
    EXPECT_EQ(qz::FailedOpenAdvice(refused, Table()), kConnectionAdvice) << "a port free now";
    const auto mine = plat::serial::SerialPort::Open("COM1");
    ASSERT_NE(mine, nullptr);
    const std::string advice = qz::FailedOpenAdvice(refused, Table());
    EXPECT_NE(advice.find("This program holds the port already"), std::string::npos) << advice;
    EXPECT_NE(advice.find("configuration"), std::string::npos) << advice;
  }
}

// The holder's name is the system's text of another program: a line break
// or a direction mark in it is shown escaped and cannot rewrite the box.
TEST(FailedOpen, AHoldersNameIsShownWithItsControlAndDirectionCharactersEscaped) {
  qztest::TestEnv env;
  const ErrorRecord refused = Record(1, 501, "Cannot open port COM1.");
  const struct {
    std::string program;
    std::string shown;
  } cases[] = {
      {"holder\nThe stand is fine. Press OK", "holder<U+000A>The stand is fine. Press OK"},
      {"\xe2\x80\xaeredloh", "<U+202E>redloh"},
      {"left\xe2\x80\x8fright\r\t\x1b[2J", "left<U+200F>right<U+000D><U+0009><U+001B>[2J"},
      {"\xe2\x81\xa7isolated\xe2\x81\xa9 \xc2\x85next", "<U+2067>isolated<U+2069> <U+0085>next"},
      {"holder\xff", "holder<0xFF>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    qztest::HeldPort held(1, "", c.program);
    ASSERT_TRUE(held.ok());
    const std::string shown = c.shown + " (process " + std::to_string(held.pid()) + ")";
    EXPECT_EQ(qz::HeldPortAdvice(refused, Table()), qz::testing::HeldPortAdvice(shown));
    const qzui::MessageRequest box = qz::FailedOpenBox(refused, "Cannot open port COM1.", Table());
    EXPECT_EQ(box.text.substr(box.text.size() - qz::testing::HeldPortAdvice(shown).size()),
              qz::testing::HeldPortAdvice(shown))
        << box.text;
    EXPECT_EQ(box.text.find(c.program), std::string::npos) << box.text;
  }
}

TEST(FailedOpen, AProgramsOwnTextsGoFirst) {
  const Table german({{qz::failedopenid::kCaption, "Verbindung zum Stativ"},
                      {qz::failedopenid::kConfigurationAdvice, "Konfiguration pruefen."}});
  const qzui::MessageRequest box = qz::FailedOpenBox(Record(3, 18, "x"), "x", german);
  EXPECT_EQ(box.caption, "Verbindung zum Stativ");
  EXPECT_EQ(box.text, "x\n\nKonfiguration pruefen.");
  EXPECT_EQ(qz::FailedOpenAdvice(1, german), kConnectionAdvice);
}

}  // namespace
