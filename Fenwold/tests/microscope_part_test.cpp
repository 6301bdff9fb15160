// The stand object and the microscope part against a recording fake of the
// logical microscope: raw commands, the module list, the read and the
// write-back of a whole stand, the serial-number check and the handles the
// part opens and closes.
#include <gtest/gtest.h>

#include "Fenwold/archive.h"
#include "Fenwold/cl_error.h"
#include "Fenwold/method_frame.h"
#include "Fenwold/modules.h"
#include "Fenwold/parts.h"
#include "Fenwold/server.h"
#include "Fenwold/sr_objects.h"
#include "Fenwold/tests/fake_stand.h"
#include "Fenwold/tests/raised_error.h"
#include "Fenwold/tests/stand_values.h"

namespace {

using namespace fenwold;
using namespace fake_stand;
using namespace plat::com;

using raised_error::Raised;
using raised_error::Reason;

// A small stand: master, focus, a lamp and an IC prism.
void SmallStand(FakeStand& stand, StandValues& values, const std::string& modules = " 70 71 77 85") {
  // "70001" is both the module list and the master's description.
  stand.Answer("70001", " QZKEV2" + modules);
  for (const char* unit : {"71", "77", "85"}) stand.Answer(std::string(unit) + "001", std::string(" UNIT ") + unit);
  for (const char* unit : {"70", "71", "77", "85"})
    stand.Answer(std::string(unit) + "002", std::string(" NAME") + unit + " V1");
  for (int n = 0; n <= 6; ++n) stand.Answer("70024 " + std::to_string(n), n == 2 ? " 12/4711" : " ITEM");
  values.Keep("71028", "71026", 100);
  values.Keep("71029", "71027", 5000);
  values.Keep("71031", "71030", 5);
  values.Keep("71033", "71032", 1000);
  stand.Answer("76033 a 8", " 1 1 8 0");
  for (int i = 1; i <= 4; ++i) stand.Answer("85024 " + std::to_string(i), " " + std::to_string(i) + " H");
}

class StandObjectTest : public ::testing::Test {
 protected:
  FakeStand stand;
  StandValues values{stand};
  CQZMicrosope mic{kDownloadHandle, stand};
};

TEST_F(StandObjectTest, CommandLinesAndAnswers) {
  stand.Answer("70024 2", " 12/4711");
  stand.Answer("71023", " 500");
  struct Case {
    std::string command, params, line;
  };
  const Case cases[] = {
      {"71023", "", "71023"},
      {"70024", "2", "70024 2"},
      {"70024", "   \t2", "70024 2"},
      {"70024", " 2", "70024 2"},
      {"70024 2", "", "70024 2"},
      {"71023", " \t ", "71023"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    stand.ClearLog();
    mic.SendCommand(c.command, c.params);
    EXPECT_EQ(stand.Lines(), c.line + "\n");
    EXPECT_EQ(stand.handles, std::vector<std::intptr_t>{kDownloadHandle});
  }
  EXPECT_EQ(mic.SendCommand("70024 2"), " 12/4711");
  stand.ClearLog();
  EXPECT_EQ(mic.SendCommand(""), "");
  EXPECT_EQ(stand.Lines(), "") << "an empty command is not sent";

  // A stand error carries the library's error record.
  stand.Fail("71022 5", {509, "Illegal parameter"});
  try {
    mic.SendCommand("71022", "5");
    ADD_FAILURE() << "no error";
  } catch (const CLError& e) {
    EXPECT_EQ(e.message(), "Illegal parameter");
    EXPECT_EQ(e.code(), 1);
    EXPECT_EQ(e.record().module, 10);
    EXPECT_EQ(e.record().errClass, 2);
    EXPECT_EQ(e.record().number, 509);
  }

  // Lines that cannot be sent as given are refused before anything goes.
  stand.ClearLog();
  EXPECT_EQ(Raised([&] { mic.SendCommand("71023\r70021"); }), "Control character in stand command!");
  EXPECT_EQ(Raised([&] { mic.SendCommand("71022", std::string(1018, '1')); }), "Stand command too long!");
  const std::string longest = "7 " + std::string(1015, '1');
  stand.Answer("71022 " + longest, "");
  EXPECT_EQ(Raised([&] { mic.SendCommand("71022", longest); }), "");
  EXPECT_EQ(stand.lines.size(), 1u);
  EXPECT_EQ(stand.lines[0].size(), 1023u);
}

TEST_F(StandObjectTest, LongAnswersAreCutToTheBuffer) {
  stand.Answer("75021", " " + std::string(2000, 'x'));
  EXPECT_EQ(mic.SendCommand("75021").size(), 1023u);
}

TEST_F(StandObjectTest, ModuleList) {
  struct Case {
    std::string answer;
    std::string name;
    std::vector<std::int32_t> numbers;
    std::string raised;
  };
  const Case cases[] = {
      {" QZKEV2 70 71 72", "QZKEV2", {70, 71, 72}, ""},
      {" QZKEV2 70  71 ", "QZKEV2", {70, 71}, ""},
      // Taken whole: module numbers are whole numbers, and a byte that is no
      // printable character (a tab, a high bit) is a line fault.
      {" QZKEV2 70 7Z", "before", {}, "Erroneous data received: QZKEV2 70 7Z"},
      {"QZKEV2\t70  71", "before", {}, "Erroneous data received: QZKEV2<U+0009>70  71"},
      {" QZKEV2\xa0" "70 71", "before", {}, "Erroneous data received: QZKEV2<0xA0>70 71"},
      {" QZK\xc5V2 70 71", "before", {}, "Erroneous data received: QZK<0xC5>V2 70 71"},
      {"", "before", {}, ""},
      {"   ", "before", {}, "No mic name available!"},
      {" QZ?KEV 70", "before", {}, "No mic name available!"},
      // The master runs its firmware loader: the stand holds none of its settings.
      {" BIOS MASTER", "before", {}, "Microscope runs its firmware loader!"},
      {" BIOS MASTER 3", "before", {}, "Microscope runs its firmware loader!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    stand.Answer("70001", c.answer);
    std::string name = "before";
    std::vector<std::int32_t> numbers;
    EXPECT_EQ(Raised([&] { mic.ReadModuleList(name, numbers); }), c.raised);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(numbers, c.numbers);
  }
}

TEST_F(StandObjectTest, ReadBuildsTheKnownModulesInListOrder) {
  SmallStand(stand, values, " 69 77 70 97 82 71");
  EXPECT_EQ(mic.ReadFromSystem(), 1);
  EXPECT_EQ(mic.standName, "QZKEV2");
  std::vector<std::int32_t> numbers;
  for (const auto& module : mic.modules) numbers.push_back(module->GetModulNumber());
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{77, 70, 82, 71}));
  EXPECT_EQ(stand.lines[1], "77001");
  EXPECT_EQ(stand.lines.back(), "76033 a 8");

  // No stand name; no handle; no modules known.
  CQZMicrosope nameless(kDownloadHandle, stand);
  stand.Answer("70001", "");
  EXPECT_EQ(Raised([&] { nameless.ReadFromSystem(); }), "No microscope name available!");
  CQZMicrosope none(kDownloadHandle, stand);
  none.SetHandle(0);
  EXPECT_EQ(Raised([&] { none.ReadFromSystem(); }), "No handle to microscope open!");
  stand.Answer("70001", " QZKEV2 69 97");
  CQZMicrosope empty(kDownloadHandle, stand);
  EXPECT_EQ(empty.ReadFromSystem(), 0);
  EXPECT_EQ(Raised([&] { CQZMicrosope(0, stand); }), "Invalidate hMic handle!");

  // A module's range failure ends the read; the modules before it stay.
  SmallStand(stand, values);
  values.Keep("71031", "71030", 0);
  CQZMicrosope failing(kDownloadHandle, stand);
  EXPECT_EQ(Raised([&] { failing.ReadFromSystem(); }), "'GET_RAMP_Z(71031)' out of range!");
  EXPECT_EQ(failing.modules.size(), 4u);
}

TEST_F(StandObjectTest, WriteGoesLastModuleFirstToTheModulesTheStandHas) {
  SmallStand(stand, values);
  ASSERT_EQ(mic.ReadFromSystem(), 1);
  stand.Acknowledge("85025 ");
  stand.ClearLog();
  EXPECT_EQ(mic.WriteToSystem(), 1);
  EXPECT_EQ(stand.Lines(), "70001\n85025 1 H\n85025 2 H\n85025 3 H\n85025 4 H\n76033 a 8\n71028\n71029\n71031\n71033\n");

  // A module the stand no longer lists is skipped.
  stand.Answer("70001", " QZKEV2 70 77 71");
  stand.ClearLog();
  EXPECT_EQ(mic.WriteToSystem(), 1);
  EXPECT_EQ(stand.lines.front(), "70001");
  EXPECT_EQ(stand.lines[1], "76033 a 8");

  // Another stand, no handle, or a stand error: 0, and nothing after it.
  stand.Answer("70001", " QZKEV3 70 71 77 85");
  stand.ClearLog();
  EXPECT_EQ(mic.WriteToSystem(), 0);
  EXPECT_EQ(stand.Lines(), "70001\n");
  stand.Answer("70001", " QZKEV2 70 71 77 85");
  stand.Fail("85025 2 H");
  stand.ClearLog();
  EXPECT_EQ(mic.WriteToSystem(), 0) << "a row the stand does not take fails the write";
  EXPECT_EQ(stand.lines.back(), "85025 2 H");
  EXPECT_EQ(mic.writeFailure, "module 85: IC prism position 2 was not written (85025 2 H): Stand error");
  stand.Forget("85025 2 H");
  stand.Fail("71028");
  stand.ClearLog();
  EXPECT_EQ(mic.WriteToSystem(), 0);
  EXPECT_EQ(stand.lines.back(), "71028");
  mic.SetHandle(0);
  EXPECT_EQ(mic.WriteToSystem(), 0);

  // An empty answer names no stand: only a stored empty name matches it.
  stand.Forget("71028");
  stand.Answer("70001", "");
  mic.SetHandle(kDownloadHandle);
  EXPECT_EQ(mic.WriteToSystem(), 0);
  CQZMicrosope unnamed;
  unnamed.SetLink(stand);
  unnamed.SetHandle(kDownloadHandle);
  EXPECT_EQ(unnamed.WriteToSystem(), 1);
}

TEST_F(StandObjectTest, SerialNumber) {
  SmallStand(stand, values);
  ASSERT_EQ(mic.ReadFromSystem(), 1);
  struct Case {
    std::string answer;
    bool equal;
  };
  const Case cases[] = {
      {" 12/4711", true}, {" 99 / 4711 ", true}, {"4711", true}, {" 4711", false}, {" 12/4712", false}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    stand.Answer("70024 2", c.answer);
    stand.ClearLog();
    EXPECT_EQ(mic.VerifySerialNumber(kCallerHandle), c.equal);
    EXPECT_EQ(stand.Lines(), "70024 2\n");
    EXPECT_EQ(stand.handles, std::vector<std::intptr_t>{kCallerHandle});
    EXPECT_EQ(stand.Events(), "") << "a given handle is used as it is";
    EXPECT_EQ(mic.handle(), 0);
  }

  // Without a handle a download handle is opened for the call and closed
  // on every path.
  stand.Answer("70024 2", " 12/4711");
  stand.ClearLog();
  EXPECT_TRUE(mic.VerifySerialNumber(0));
  EXPECT_EQ(stand.Events(), "DownloadOpen\nDownloadClose 0x5100\n");
  stand.Fail("70024 2");
  stand.ClearLog();
  EXPECT_EQ(Raised([&] { mic.VerifySerialNumber(0); }), "Stand error");
  EXPECT_EQ(stand.Events(), "DownloadOpen\nDownloadClose 0x5100\n");
  EXPECT_EQ(mic.handle(), 0);
  // A garbled answer is a failure to read the number, not another number.
  stand.Forget("70024 2");
  stand.Answer("70024 2", " 12/47\xb1" "1");
  EXPECT_EQ(Raised([&] { mic.VerifySerialNumber(0); }), "Erroneous data received: 12/47<0xB1>1");
  EXPECT_EQ(mic.handle(), 0);
  stand.Forget("70024 2");
  stand.Answer("70024 2", " 12/4711");
  stand.downloadCloseFails = true;
  EXPECT_EQ(Raised([&] { mic.VerifySerialNumber(0); }), "Close failed");
  stand.downloadOpenFails = true;
  stand.ClearLog();
  EXPECT_EQ(Raised([&] { mic.VerifySerialNumber(0); }), "No server");
  EXPECT_EQ(stand.Events(), "DownloadOpen\n");

  // No master module stored: no number to compare.
  CQZMicrosope noMaster(kDownloadHandle, stand);
  stand.ClearLog();
  EXPECT_FALSE(noMaster.VerifySerialNumber(kCallerHandle));
  EXPECT_EQ(stand.Lines(), "");
}

// ---- the part object ---------------------------------------------------------------------

// Before a write-back the whole stored stand is checked with questions to
// the stand only: its name and modules, and the objective's value the
// focus adds to its upper limit. A module the stand does not carry, or
// that is never written, is not checked.
TEST_F(StandObjectTest, TheCheckBeforeAWriteNamesTheStandOrTheValueAndSendsNothing) {
  SmallStand(stand, values);
  ASSERT_EQ(mic.ReadFromSystem(), 1);
  auto& focus = dynamic_cast<CModulZ&>(*mic.modules[1]);
  stand.ClearLog();
  mic.CheckBeforeWriting();
  EXPECT_EQ(stand.Lines(), "70001\n76033 a 8\n85024 4\n") << "the objective's value, then the IC prism's last row";

  focus.ramp = 0;
  stand.ClearLog();
  EXPECT_EQ(Reason([&] { mic.CheckBeforeWriting(); }), "the saved state holds the focus drive's ramp 0, outside 1 to 65535");
  EXPECT_EQ(stand.Lines(), "70001\n") << "refused before the objective's value is asked";

  stand.Answer("70001", " QZKEV3 70 71 77 85");
  stand.ClearLog();
  EXPECT_EQ(Raised([&] { mic.CheckBeforeWriting(); }), "Wrong microscope in archive!");
  EXPECT_EQ(Reason([&] { mic.CheckBeforeWriting(); }),
            "the settings were saved from the stand QZKEV2, the stand connected is QZKEV3");
  stand.Fail("70001", {507, "Function unit is not available."});
  EXPECT_EQ(Reason([&] { mic.CheckBeforeWriting(); }),
            "the stand did not answer 70001, the query of its name and modules (Function unit is not available.): "
            "its master is not unit 70, so its settings cannot be saved or restored");

  // The stand no longer carries the focus drive; a focus drive whose
  // identity failed is never written: neither is checked.
  stand.Forget("70001");
  stand.Answer("70001", " QZKEV2 70 77 85");
  stand.ClearLog();
  EXPECT_EQ(Reason([&] { mic.CheckBeforeWriting(); }), "");
  EXPECT_EQ(stand.Lines(), "70001\n85024 4\n");
  stand.Answer("70001", " QZKEV2 70 71 77 85");
  stand.Fail("71002");
  CQZMicrosope faulty(kDownloadHandle, stand);
  ASSERT_EQ(faulty.ReadFromSystem(), 1);
  dynamic_cast<CModulZ&>(*faulty.modules[1]).ramp = 0;
  EXPECT_EQ(Reason([&] { faulty.CheckBeforeWriting(); }), "");
}

class MicroscopePartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_EQ(CreateModuleObject(SRMic::kClsid, ISRMic::kIid, reinterpret_cast<void**>(part_.put())), S_OK);
    impl_ = dynamic_cast<CSRMic*>(part_.get());
    ASSERT_NE(impl_, nullptr);
    impl_->SetLink(stand);
    SmallStand(stand, values);
  }
  void TearDown() override {
    part_ = nullptr;
    CoUninitialize();
  }
  std::string Stored() {
    MemorySink sink;
    Archive ar(sink);
    impl_->Serialize(ar);
    ar.Flush();
    return sink.bytes();
  }

  FakeStand stand;
  StandValues values{stand};
  ComPtr<ISRMic> part_;
  CSRMic* impl_ = nullptr;
};

TEST_F(MicroscopePartTest, ReadOpensADownloadHandleOnlyWhenNoneIsGiven) {
  impl_->LoadFromSystem(0);
  EXPECT_EQ(stand.Events(), "DownloadOpen\nDownloadClose 0x5100\n");
  EXPECT_EQ(stand.handles.front(), kDownloadHandle);
  EXPECT_EQ(impl_->GetStandName(), "QZKEV2");
  ASSERT_NE(impl_->microscope(), nullptr);
  EXPECT_EQ(impl_->microscope()->handle(), 0) << "no handle is kept after the read";

  stand.ClearLog();
  impl_->LoadFromSystem(kCallerHandle);
  EXPECT_EQ(stand.Events(), "");
  EXPECT_EQ(stand.handles.front(), kCallerHandle);

  // A read that fails still closes what it opened; a failed open is never
  // closed.
  stand.Fail("70001");
  stand.ClearLog();
  EXPECT_EQ(Raised([&] { impl_->LoadFromSystem(0); }), "Stand error");
  EXPECT_EQ(stand.Events(), "DownloadOpen\nDownloadClose 0x5100\n");
  stand.downloadOpenFails = true;
  stand.ClearLog();
  EXPECT_EQ(Raised([&] { impl_->LoadFromSystem(0); }), "Invalidate hMic handle!");
  EXPECT_EQ(stand.Events(), "DownloadOpen\n");
  EXPECT_EQ(impl_->microscope(), nullptr);
  EXPECT_EQ(impl_->GetStandName(), "");
}

TEST_F(MicroscopePartTest, WriteBackAndItsFailures) {
  EXPECT_EQ(Raised([&] { impl_->SaveToSystem(0); }), "No microscope object available!");
  impl_->LoadFromSystem(0);
  stand.Acknowledge("85025 ");
  stand.ClearLog();
  impl_->SaveToSystem(0);
  EXPECT_EQ(stand.Events(), "DownloadOpen\nDownloadClose 0x5100\n");
  EXPECT_EQ(stand.lines.front(), "70001");

  stand.ClearLog();
  impl_->SaveToSystem(kCallerHandle);
  EXPECT_EQ(stand.Events(), "");

  stand.Answer("70001", " OTHER 70 71 77 85");
  EXPECT_EQ(Raised([&] { impl_->SaveToSystem(0); }), "Write of microscope data failed!");
  stand.downloadCloseFails = true;
  EXPECT_EQ(Raised([&] { impl_->SaveToSystem(0); }), "Close of logicial microscope failed!");
  stand.downloadOpenFails = true;
  stand.ClearLog();
  EXPECT_EQ(Raised([&] { impl_->SaveToSystem(0); }), "Open of logicial microscope failed!");
  EXPECT_EQ(stand.Events(), "DownloadOpen\n");
  EXPECT_EQ(stand.lines.size(), 0u);
}

// The check before a restore reaches the stand as the write does: through
// the caller's handle, or a download handle of its own, closed again.
TEST_F(MicroscopePartTest, TheCheckBeforeARestoreOpensWhatTheWriteOpens) {
  EXPECT_EQ(Reason([&] { impl_->CheckBeforeWriting(0); }), "the saved state holds no settings of the stand");
  impl_->LoadFromSystem(0);
  stand.ClearLog();
  impl_->CheckBeforeWriting(0);
  EXPECT_EQ(stand.Events(), "DownloadOpen\nDownloadClose 0x5100\n");
  EXPECT_EQ(stand.Lines(), "70001\n76033 a 8\n85024 4\n");
  stand.ClearLog();
  impl_->CheckBeforeWriting(kCallerHandle);
  EXPECT_EQ(stand.Events(), "");
  EXPECT_EQ(stand.handles.front(), kCallerHandle);
  stand.downloadOpenFails = true;
  stand.ClearLog();
  EXPECT_EQ(Reason([&] { impl_->CheckBeforeWriting(0); }), "the stand could not be reached: No server");
  EXPECT_EQ(stand.lines.size(), 0u);
}

// After a write the part tells which modules reached the stand whole and
// in which one the stand stopped answering.
TEST_F(MicroscopePartTest, TheLastWriteSaysWhichModulesWereWritten) {
  ComPtr<ISRMicWriteReport> report;
  ASSERT_EQ(part_->QueryInterface(ISRMicWriteReport::kIid, report.put_void()), S_OK);
  ComPtr<ISRMic> same;
  ASSERT_EQ(report->QueryInterface(ISRMic::kIid, same.put_void()), S_OK);
  EXPECT_EQ(same.get(), part_.get()) << "one object behind both interfaces";
  auto lastWrite = [&] {
    Variant written{std::string_view("old")};
    Variant stoppedIn;
    Variant error;
    EXPECT_EQ(report->GetLastWrite(written.get(), stoppedIn.get(), error.get()), 0);
    return written.AsText() + " / " + std::to_string(stoppedIn.AsInt32());
  };
  EXPECT_EQ(lastWrite(), " / 0") << "no write yet";
  impl_->LoadFromSystem(0);
  stand.Acknowledge("85025 ");
  struct Case {
    const char* what;
    const char* failing;  // a command the stand does not answer; nullptr: none
    const char* report;
  };
  const Case cases[] = {
      {"every module written", nullptr, "85 77 71 70 / 0"},
      {"stand lost in the focus module", "71028", "85 77 / 71"},
      {"stand lost at the first module", "85025 1 H", " / 85"},
      {"another stand: nothing written", "70001", " / 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.failing != nullptr) stand.Fail(c.failing);
    Raised([&] { impl_->SaveToSystem(kCallerHandle); });
    EXPECT_EQ(lastWrite(), c.report);
    if (c.failing != nullptr) stand.Forget(c.failing);
  }
}

TEST_F(MicroscopePartTest, VerifySerialNumberTakesIntegerHandlesOnly) {
  Variant equal;
  Variant error;
  Variant none;
  EXPECT_EQ(part_->VerifySerialNumber(none.get(), equal.get(), error.get()), 1) << "nothing stored";
  impl_->LoadFromSystem(0);
  stand.Answer("70024 2", " 12/4711");

  Variant i4(static_cast<std::int32_t>(kCallerHandle));
  VARIANT i8;
  VariantInit(&i8);
  i8.vt = VT_I8;
  i8.llVal = kCallerHandle;
  Variant text{std::string_view("20736")};
  struct Case {
    const char* what;
    VARIANT* handle;
    const char* events;
  };
  const Case cases[] = {
      {"VT_I4", i4.get(), ""},
      {"VT_I8", &i8, ""},
      {"a text", text.get(), "DownloadOpen\nDownloadClose 0x5100\n"},
      {"empty", none.get(), "DownloadOpen\nDownloadClose 0x5100\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stand.ClearLog();
    EXPECT_EQ(part_->VerifySerialNumber(c.handle, equal.get(), error.get()), 0);
    EXPECT_EQ(equal.type(), VT_BOOL);
    EXPECT_EQ(equal.value().boolVal, VARIANT_TRUE);
    EXPECT_EQ(stand.Events(), c.events);
  }
  stand.Answer("70024 2", " 12/4712");
  EXPECT_EQ(part_->VerifySerialNumber(i4.get(), equal.get(), error.get()), 0);
  EXPECT_EQ(equal.value().boolVal, VARIANT_FALSE);
  stand.Fail("70024 2");
  EXPECT_EQ(part_->VerifySerialNumber(i4.get(), equal.get(), error.get()), 1);
  EXPECT_EQ(equal.value().boolVal, VARIANT_FALSE);
  EXPECT_EQ(error.value().lVal, 1);
}

TEST_F(MicroscopePartTest, SavedStandRestoresItsValues) {
  impl_->LoadFromSystem(0);
  const std::string bytes = Stored();
  // The stand name, then the four modules, each with its class.
  EXPECT_EQ(bytes.substr(0, 7), std::string("\x06QZKEV2", 7));
  EXPECT_EQ(bytes.substr(7, 2), std::string("\x04\x00", 2));
  for (const char* name : {"CModulMaster", "CModulZ", "CModulLamp", "CModulICPris", "CICPrismItem"})
    EXPECT_NE(bytes.find(name), std::string::npos) << name;

  // The stand changes; the loaded part puts it back.
  values.Keep("71029", "71027", 7000);
  values.Keep("71033", "71032", 3);
  ComPtr<ISRMic> loaded;
  ASSERT_EQ(CreateModuleObject(SRMic::kClsid, ISRMic::kIid, reinterpret_cast<void**>(loaded.put())), S_OK);
  CSRMic* loadedImpl = dynamic_cast<CSRMic*>(loaded.get());
  loadedImpl->SetLink(stand);
  MemorySource source(bytes);
  Archive in(source, ArchiveClasses());
  loadedImpl->Serialize(in);
  EXPECT_EQ(source.Remaining(), 0u);
  EXPECT_EQ(loadedImpl->GetStandName(), "QZKEV2");
  stand.Acknowledge("85025 ");
  loadedImpl->SaveToSystem(0);
  EXPECT_EQ(values.Value("71029"), 5000);
  EXPECT_EQ(values.Value("71033"), 1000);

  // Saved again, the bytes are those of the first save with the version
  // stamps of loaded modules (0).
  MemorySink sink;
  Archive out(sink);
  loadedImpl->Serialize(out);
  out.Flush();
  EXPECT_EQ(sink.bytes().size(), bytes.size());
  EXPECT_NE(sink.bytes(), bytes);
}

}  // namespace
