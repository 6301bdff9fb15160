// Fenwold.so as its clients use it, on the demo kit whose stand runs on the
// simulated current stand (QZ_KYR with Qzh2.so on a pseudo-terminal): the
// configuration and the stand saved to a file, both changed, restored from
// the file, and the kit's files and the stand as they were saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "Fenwold/modules.h"
#include "Fenwold/tests/edited_state.h"
#include "Fenwold/tests/fenwold_client.h"
#include "ZOV/server_test_rigs/demo_kit_on_com1.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "logical_microscope/qz_kyr.h"
#include "platform/safe_file.h"
#include "platform/testsupport/abandoned_temporaries.h"
#include "platform/testsupport/child_process.h"

namespace {

using namespace fenwold_client;

// The saved-state bytes from the configuration part on: the info part
// before it carries the date and time of the save.
std::string PartsAfterInfo(const std::string& bytes) {
  const std::size_t at = bytes.find(kSdkTag);
  return at == std::string::npos ? std::string() : bytes.substr(at);
}

class KitOnSimulator : public ::testing::Test {
 protected:
  KitOnSimulator() : stand_("qzkev2", Options()) {}

  // The axes keep their limits in order, as a stand's do.
  static qzh2test::StandOptions Options() {
    qzh2test::StandOptions options([](qzsim::Profile& profile) {
      for (const int axis : {71, 72, 73}) profile.Unit(axis)->keys.Set("LimitOrder", "1");
    });
    options.motionScale = 0.0;
    return options;
  }

  void SetUp() override {
    ASSERT_TRUE(stand_.running());
    std::filesystem::remove_all(stand_.root());
    ASSERT_TRUE(qzh2test::CopyDemoKitOnCom1(std::string(QZ_SOURCE_DIR) + "/kit", stand_.root()));
    ASSERT_NE(lib_.module, nullptr) << plat::LastLoadError();
    ASSERT_EQ(lib_.registerServer(), S_OK);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_EQ(manager_.CreateInstance(SRManager::kClsid), S_OK);
  }
  void TearDown() override {
    manager_ = nullptr;
    CoUninitialize();
  }

  ComPtr<ISRObject> NewObject() {
    Variant error;
    ComPtr<ISRObject> object;
    EXPECT_EQ(manager_->GetSRObject(object.put(), error.get()), 0);
    return object;
  }
  static Variant HandleOf(KyrDownloadHandle* handle) {
    Variant v;
    if (handle != nullptr) {
      v.get()->vt = VT_I8;
      v.get()->llVal = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(handle));
    }
    return v;
  }
  // The whole system ("@MICANDSDK") saved to a file; the file's bytes.
  std::string SaveSystem(const std::string& name, KyrDownloadHandle* handle = nullptr) {
    ComPtr<ISRObject> object = NewObject();
    Variant h = HandleOf(handle);
    Variant system{std::string_view("@MICANDSDK")};
    Variant error;
    EXPECT_EQ(object->LoadFromSystem(h.get(), system.get(), error.get()), 0) << Code(error);
    const std::string path = stand_.root() + "/" + name;
    Variant file{std::string_view(path)};
    EXPECT_EQ(object->SaveToFile(file.get(), error.get()), 0);
    return ReadFile(path);
  }
  std::int32_t RestoreSystem(const std::string& name, KyrDownloadHandle* handle = nullptr) {
    ComPtr<ISRObject> object = NewObject();
    const std::string path = stand_.root() + "/" + name;
    Variant file{std::string_view(path)};
    Variant none{std::string_view("")};
    Variant error;
    EXPECT_EQ(object->LoadFromFile(file.get(), none.get(), error.get()), 0);
    Variant h = HandleOf(handle);
    return object->SaveToSystem(h.get(), none.get(), error.get());
  }
  // The stand part alone ("@MIC") saved to a file: the module's failure,
  // "" when it saved.
  std::string SaveStand(const std::string& name) {
    ComPtr<ISRObject> object = NewObject();
    Variant handle;
    Variant system{std::string_view("@MIC")};
    Variant error;
    if (object->LoadFromSystem(handle.get(), system.get(), error.get()) != 0) return LastFailure(*object);
    Variant file{std::string_view(stand_.root() + "/" + name)};
    if (object->SaveToFile(file.get(), error.get()) != 0) return LastFailure(*object);
    return "";
  }
  // The saved state written back: the module's failure, "" when it was.
  std::string Restore(const std::string& name) {
    ComPtr<ISRObject> object = NewObject();
    Variant file{std::string_view(stand_.root() + "/" + name)};
    Variant none{std::string_view("")};
    Variant handle;
    Variant error;
    if (object->LoadFromFile(file.get(), none.get(), error.get()) != 0) return LastFailure(*object);
    if (object->SaveToSystem(handle.get(), none.get(), error.get()) != 0) return LastFailure(*object);
    return "";
  }
  // The stand part saved with the fault on the line fails as told and
  // writes no file.
  void ExpectSaveFails(const qzsim::Fault& fault, const std::string& failure) {
    stand_.sim().ClearFaults();
    stand_.sim().Inject(fault);
    std::filesystem::remove(stand_.root() + "/lab.QZS");
    EXPECT_EQ(SaveStand("lab.QZS"), failure);
    EXPECT_FALSE(std::filesystem::exists(stand_.root() + "/lab.QZS"));
  }
  std::string KitFile(const std::string& name) const { return ReadFile(stand_.root() + "/" + name); }
  std::string MarkFile() const { return stand_.root() + "/Data/Restoring.ini"; }
  // The manager's word on a restore that did not end: its file, or "none".
  std::string InterruptedRestore() {
    ComPtr<ISRManagerReport> report;
    if (Failed(manager_->QueryInterface(ISRManagerReport::kIid, report.put_void())) || !report) return "<no report>";
    Variant file;
    Variant started;
    Variant error;
    if (report->GetInterruptedRestore(file.get(), started.get(), error.get()) != 0) return "<failed>";
    if (file.type() == VT_EMPTY) return "none";
    return file.AsText() + (started.AsText().empty() ? " (no start)" : "");
  }

  qzh2test::SimulatedStand stand_;
  Library lib_;
  ComPtr<ISRManager> manager_;
};

TEST_F(KitOnSimulator, ConfigurationAndStandComeBackAsSaved) {
  ASSERT_TRUE(stand_.sim().SetValue(71, "upper", 550000));
  const std::string logical = KitFile("kyr.ini");
  const std::string fluorochromes = KitFile("mic/fluochr.dat");
  const std::string saved = SaveSystem("lab.QZS");
  ASSERT_FALSE(PartsAfterInfo(saved).empty());
  EXPECT_NE(saved.find("QZKEV2"), std::string::npos);

  // The stand changed through the logical microscope and at the stand; the
  // configuration files edited.
  std::uint32_t err = 0;
  KyrDownloadHandle* download = KyrDownloadOpen(&err);
  ASSERT_NE(download, nullptr);
  char answer[512] = {};
  for (const auto& [code, params] : std::vector<std::pair<const char*, const char*>>{
           {"71027", " 500000"}, {"72026", " 1000"}, {"73030", " 9"}, {"76032", " 1 2 5 77"}, {"76032", " 1 4 3 I"},
           {"76025", " 1"}, {"78029", " 2 7"}, {"86020", " 1"}, {"86024", " 2 99"}})
    EXPECT_EQ(KyrByPass(download, code, params, answer, &err), 1) << code << params;
  KyrDownloadClose(download, &err);
  EXPECT_EQ(err, 0u);
  ASSERT_TRUE(stand_.sim().SetValue(77, "intensity", 17));
  WriteFile(stand_.root() + "/kyr.ini", logical + "\r\n; edited\r\n");
  WriteFile(stand_.root() + "/mic/fluochr.dat", "nothing");
  ASSERT_NE(PartsAfterInfo(SaveSystem("changed.QZS")), PartsAfterInfo(saved));

  // Restored through a download handle the client opened.
  download = KyrDownloadOpen(&err);
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(RestoreSystem("lab.QZS", download), 0);
  KyrDownloadClose(download, &err);
  EXPECT_EQ(err, 0u);

  EXPECT_EQ(KitFile("kyr.ini"), logical);
  EXPECT_EQ(KitFile("mic/fluochr.dat"), fluorochromes);
  EXPECT_EQ(stand_.sim().Value(71, "upper"), 550000);
  EXPECT_EQ(stand_.sim().Value(86, "switch1"), 0);
  EXPECT_EQ(PartsAfterInfo(SaveSystem("again.QZS")), PartsAfterInfo(saved));
}

// A saved state whose focus ramp was set to 0 in its file: the restore is
// refused before anything is written, naming the value, and the stand and
// the kit keep what they hold, so saving still works afterwards. A stand
// that holds such a value itself is named as such when it is saved.
TEST_F(KitOnSimulator, AValueTheReadRefusesIsNeverRestoredAndTheRefusalSaysWhich) {
  const std::string logical = KitFile("kyr.ini");
  const std::optional<std::string> edited =
      edited_state::WithStandEdited(SaveSystem("lab.QZS"), [](fenwold::CQZMicrosope& stand) {
        for (const auto& module : stand.modules)
          if (auto* focus = dynamic_cast<fenwold::CModulZ*>(module.get())) focus->ramp = 0;
      });
  ASSERT_TRUE(edited);
  WriteFile(stand_.root() + "/ramp0.QZS", *edited);
  WriteFile(stand_.root() + "/kyr.ini", logical + "\r\n; edited\r\n");
  ASSERT_TRUE(stand_.sim().SetValue(71, "ramp", 7));
  stand_.sim().ClearTranscript();
  {
    ComPtr<ISRObject> object = NewObject();
    Variant file{std::string_view(stand_.root() + "/ramp0.QZS")};
    Variant none{std::string_view("")};
    Variant handle;
    Variant error;
    ASSERT_EQ(object->LoadFromFile(file.get(), none.get(), error.get()), 0);
    EXPECT_EQ(object->SaveToSystem(handle.get(), none.get(), error.get()), kResultFailed);
    EXPECT_EQ(LastFailure(*object), "the saved state holds the focus drive's ramp 0, outside 1 to 65535");
  }
  std::vector<std::string> sent = stand_.sim().transcript().HostLines();
  std::erase_if(sent, [](const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; });
  EXPECT_EQ(sent, (std::vector<std::string>{"70001"})) << "only questions reach the stand";
  EXPECT_EQ(stand_.sim().Value(71, "ramp"), 7);
  EXPECT_EQ(KitFile("kyr.ini"), logical + "\r\n; edited\r\n");
  EXPECT_EQ(InterruptedRestore(), "none");
  EXPECT_FALSE(std::filesystem::exists(MarkFile())) << "nothing was begun";
  EXPECT_FALSE(PartsAfterInfo(SaveSystem("after.QZS")).empty()) << "the stand still saves";

  ASSERT_TRUE(stand_.sim().SetValue(71, "ramp", 0));
  ComPtr<ISRObject> object = NewObject();
  Variant handle;
  Variant system{std::string_view("@MICANDSDK")};
  Variant error;
  EXPECT_EQ(object->LoadFromSystem(handle.get(), system.get(), error.get()), kResultFailed);
  EXPECT_EQ(LastFailure(*object), "module 71: the focus drive's ramp on the stand is 0 (71031), outside 1 to 65535");
}

// Limits narrowed, moved or widened at the stand after the save come back
// as saved on each axis, the stand keeping its limits in order all the way.
TEST_F(KitOnSimulator, LimitsChangedAtTheStandComeBackAsSaved) {
  for (const int unit : {71, 72, 73}) {
    ASSERT_TRUE(stand_.sim().SetValue(unit, "lower", 120000));
    ASSERT_TRUE(stand_.sim().SetValue(unit, "upper", 550000));
  }
  ASSERT_EQ(SaveStand("lab.QZS"), "");
  const std::pair<std::int64_t, std::int64_t> changes[] = {{50000, 100000}, {600000, 700000}, {300000, 700000}};
  for (const auto& [lower, upper] : changes) {
    SCOPED_TRACE(std::to_string(lower) + " " + std::to_string(upper));
    for (const int unit : {71, 72, 73}) {
      ASSERT_TRUE(stand_.sim().SetValue(unit, "lower", lower));
      ASSERT_TRUE(stand_.sim().SetValue(unit, "upper", upper));
    }
    EXPECT_EQ(Restore("lab.QZS"), "");
    for (const int unit : {71, 72, 73}) {
      EXPECT_EQ(stand_.sim().Value(unit, "lower"), 120000) << unit;
      EXPECT_EQ(stand_.sim().Value(unit, "upper"), 550000) << unit;
    }
  }
}

// A focus drive without limits (-1, no limit) is saved and comes back so
// onto the same stand after its limits were set at the stand.
TEST_F(KitOnSimulator, AFocusDriveWithoutLimitsComesBackAsSaved) {
  ASSERT_TRUE(stand_.sim().SetValue(71, "lower", -1));
  ASSERT_TRUE(stand_.sim().SetValue(71, "upper", -1));
  ASSERT_EQ(SaveStand("lab.QZS"), "");
  ASSERT_TRUE(stand_.sim().SetValue(71, "lower", 120000));
  ASSERT_TRUE(stand_.sim().SetValue(71, "upper", 550000));
  EXPECT_EQ(Restore("lab.QZS"), "");
  EXPECT_EQ(stand_.sim().Value(71, "lower"), -1);
  EXPECT_EQ(stand_.sim().Value(71, "upper"), -1);
}

// A saved state whose focus lower limit was set above its upper one by hand
// is refused before anything is written, naming both.
TEST_F(KitOnSimulator, ASavedStateWithCrossedLimitsIsRefusedNamingBoth) {
  ASSERT_EQ(SaveStand("lab.QZS"), "");
  const std::optional<std::string> edited =
      edited_state::WithStandEdited(ReadFile(stand_.root() + "/lab.QZS"), [](fenwold::CQZMicrosope& stand) {
        for (const auto& module : stand.modules)
          if (auto* focus = dynamic_cast<fenwold::CModulZ*>(module.get())) {
            focus->lowerLimit = 700000;
            focus->upperLimit = 600000;
          }
      });
  ASSERT_TRUE(edited);
  WriteFile(stand_.root() + "/crossed.QZS", *edited);
  stand_.sim().ClearTranscript();
  EXPECT_EQ(Restore("crossed.QZS"),
            "the saved state holds the focus drive's lower limit 700000 above its upper limit 600000 (645000 with "
            "the objective in the light path)");
  std::vector<std::string> sent = stand_.sim().transcript().HostLines();
  std::erase_if(sent, [](const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; });
  EXPECT_EQ(sent, (std::vector<std::string>{"70001", "76033 a 8"})) << "only questions reach the stand";
  EXPECT_EQ(stand_.sim().Value(71, "lower"), 100000);
  EXPECT_FALSE(std::filesystem::exists(MarkFile())) << "nothing was begun";
}

// One reply held back (as qzstandsim --hold-reply gives it) or garbled at a
// table row fails the save, naming the row and the cause; nothing is saved.
TEST_F(KitOnSimulator, AReplyLostOrGarbledAtATableRowFailsTheSave) {
  struct Case {
    std::optional<qzsim::Fault> fault;
    std::string failure;
  };
  const Case cases[] = {
      {qzsim::ParseHeldReply("78027,3"),
       "module 78: filter-name entry 2 could not be read (78027 2): Device QZKEV2 timed out."},
      {qzsim::ParseGarbledReply("78030,2"),
       "module 78: cube position 2 could not be read (78030 2): the stand's answer to 78030 2 is \"Z 2 R030\", not "
       "the cube position and its filter-name entry"},
      {qzsim::ParseHeldReply("85024,2"),
       "module 85: IC prism position 2 could not be read (85024 2): Device QZKEV2 timed out."},
      {qzsim::ParseGarbledReply("86025,4"),
       "module 86: handwheel step 3 could not be read (86025 3): the stand's answer to 86025 3 is \"Z 10\", not the "
       "step and its speed"},
      {qzsim::ParseHeldReply("76033,14"),
       "module 76: the objective record of nosepiece 1, position 2, field 1 could not be read (76033 1 2 1): Device "
       "QZKEV2 timed out."},
      {qzsim::ParseGarbledReply("73033"),
       "module 73: the stage's Y axis's speed could not be read (73033): the stand's answer to 73033 is \"Z00000\", "
       "not a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    ASSERT_TRUE(c.fault);
    ExpectSaveFails(*c.fault, c.failure);
  }
  stand_.sim().ClearFaults();
  EXPECT_EQ(SaveStand("lab.QZS"), "");
}

// One byte of one reply changed on the line (its high bit set, as a line
// error sets it; --garble-reply CODE,N@POS): the save fails naming the
// row, writes no file, and the stand saves again once the line is clean.
TEST_F(KitOnSimulator, AReplyWithOneByteChangedFailsTheSaveNamingTheRow) {
  stand_.sim().ClearTranscript();
  ASSERT_EQ(SaveStand("clean.QZS"), "");
  const std::vector<std::string> sent = stand_.sim().transcript().HostLines();
  // Which reply to its code the row's is.
  const auto nth = [&sent](const std::string& row) {
    std::size_t n = 0;
    for (const std::string& line : sent) {
      if (line.rfind(row.substr(0, 5), 0) == 0) ++n;
      if (line == row) return n;
    }
    return std::size_t{0};
  };
  struct Case {
    std::string row;
    std::size_t at;  // the byte of its reply
    std::string failure;
  };
  const Case cases[] = {
      {"76033 2 1 1", 11,  // "76033 2 1 1 5"
       "module 76: the objective record of nosepiece 2, position 1, field 1 could not be read (76033 2 1 1): the "
       "stand's answer to 76033 2 1 1 is \"2 1 1<0xA0>5\", not the record's address and its field"},
      {"76033 1 3 5", 11,  // "76033 1 3 5 45"
       "module 76: the objective record of nosepiece 1, position 3, field 5 could not be read (76033 1 3 5): the "
       "stand's answer to 76033 1 3 5 is \"1 3 5<0xA0>45\", not the record's address and its field"},
      {"78027 4", 12,  // "78027 39 4 R050"
       "module 78: filter-name entry 4 could not be read (78027 4): the stand's answer to 78027 4 is \"39 4 "
       "R<0xB0>50\", not the table's last index, the entry's index and its name"},
      {"85024 2", 8,  // "85024 2 H"
       "module 85: IC prism position 2 could not be read (85024 2): the stand's answer to 85024 2 is \"2 <0xC8>\", "
       "not the prism position and its setting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const std::size_t n = nth(c.row);
    ASSERT_GT(n, 0u);
    const std::optional<qzsim::Fault> fault =
        qzsim::ParseGarbledReply(c.row.substr(0, 5) + "," + std::to_string(n) + "@" + std::to_string(c.at));
    ASSERT_TRUE(fault);
    ExpectSaveFails(*fault, c.failure);
  }
  stand_.sim().ClearFaults();
  EXPECT_EQ(SaveStand("lab.QZS"), "");
}

// A saved state edited by hand (a filter name with a control character or
// longer than its field) is refused before the first write, naming the
// value: the stand, the kit's files and the save folder are as they were.
// A write the stand refuses fails the restore naming the value, the line
// it went out in and the stand's answer.
TEST_F(KitOnSimulator, AStateTheStandCannotTakeIsRefusedBeforeItsFirstWrite) {
  const std::string saved = SaveSystem("lab.QZS");
  const std::string logical = KitFile("kyr.ini");
  struct Case {
    std::size_t entry;
    std::string text;
    std::string failure;
  };
  const Case cases[] = {
      {3, "R\x01" "0", "the saved state holds filter-name entry 3 \"R<U+0001>0\", which is not a name of at most three "
                       "printable characters followed by its type digit, 0 or 1"},
      {7, "R0700", "the saved state holds filter-name entry 7 \"R0700\", which is not a name of at most three "
                   "printable characters followed by its type digit, 0 or 1"},
  };
  ASSERT_TRUE(stand_.sim().SetValue(71, "ramp", 9));
  const std::string standBefore = stand_.sim().StateText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string> edited = edited_state::WithStandEdited(saved, [&](fenwold::CQZMicrosope& stand) {
      for (const auto& module : stand.modules)
        if (auto* fluo = dynamic_cast<fenwold::CModulFluo*>(module.get())) fluo->filters[c.entry]->text = c.text;
    });
    ASSERT_TRUE(edited);
    WriteFile(stand_.root() + "/edited.QZS", *edited);
    WriteFile(stand_.root() + "/kyr.ini", logical + "\r\n; edited\r\n");
    EXPECT_EQ(Restore("edited.QZS"), c.failure);
    EXPECT_EQ(stand_.sim().StateText(), standBefore) << "nothing reached the stand";
    EXPECT_EQ(KitFile("kyr.ini"), logical + "\r\n; edited\r\n") << "nor the kit";
    EXPECT_FALSE(std::filesystem::exists(MarkFile())) << "nothing was begun";
  }

  // The stand answers the focus ramp the state holds with its error line.
  stand_.sim().Inject(qzsim::Fault::Replace("71130\r").For("71030"));
  EXPECT_EQ(Restore("lab.QZS"),
            "module 71: the focus drive's ramp was not written (71030 5): Command has illegal parameters.");
}

// A reply to a row's write held back or garbled fails the restore at that
// row, naming it: the stand holding other filter names keeps them from it on.
TEST_F(KitOnSimulator, ARowWriteLostOrGarbledFailsTheRestoreNamingTheRow) {
  ASSERT_EQ(SaveStand("lab.QZS"), "");
  struct Case {
    std::optional<qzsim::Fault> fault;
    std::string failure;
  };
  const Case cases[] = {
      {qzsim::ParseHeldReply("78028,3"),
       "module 78: filter-name entry 2 was not written (78028 2 R030): Device QZKEV2 timed out."},
      {qzsim::ParseGarbledReply("78029,2"),
       "module 78: cube position 2 was not written (78029 2 2): Erroneous data received: 7802Z"},
      {qzsim::ParseHeldReply("85025,4"),
       "module 85: IC prism position 4 was not written (85025 4 B): Device QZKEV2 timed out."},
      {qzsim::ParseGarbledReply("86024"),
       "module 86: handwheel step 0 was not written (86024 0 1): Erroneous data received: 8602Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    ASSERT_TRUE(c.fault);
    std::uint32_t err = 0;
    KyrDownloadHandle* download = KyrDownloadOpen(&err);
    ASSERT_NE(download, nullptr);
    char answer[512] = {};
    for (int entry = 0; entry < 8; ++entry)
      KyrByPass(download, "78028", (" " + std::to_string(entry) + " F" + std::to_string(entry) + "0").c_str(), answer,
                &err);
    KyrDownloadClose(download, &err);
    stand_.sim().ClearFaults();
    stand_.sim().Inject(*c.fault);
    EXPECT_EQ(Restore("lab.QZS"), c.failure);
  }
  stand_.sim().ClearFaults();
  EXPECT_EQ(Restore("lab.QZS"), "");
}

// A state whose configuration was saved on a kit of another stand is
// refused before anything is written, naming both stands.
TEST_F(KitOnSimulator, AStateOfAnotherStandIsRefusedNamingBothStands) {
  const std::string logical = KitFile("kyr.ini");
  std::string saved = SaveSystem("lab.QZS");
  const std::size_t at = saved.find("Stand=KEV2 ");
  ASSERT_NE(at, std::string::npos);
  saved.replace(at, 10, "Stand=KEVW");
  WriteFile(stand_.root() + "/kevw.QZS", saved);
  WriteFile(stand_.root() + "/kyr.ini", logical + "\r\n; edited\r\n");
  const std::string kitCopy = stand_.root() + "/../mic-before";
  std::filesystem::copy(stand_.root() + "/mic", kitCopy, std::filesystem::copy_options::recursive);
  stand_.sim().ClearTranscript();
  ComPtr<ISRObject> object = NewObject();
  Variant file{std::string_view(stand_.root() + "/kevw.QZS")};
  Variant none{std::string_view("")};
  Variant handle;
  Variant error;
  ASSERT_EQ(object->LoadFromFile(file.get(), none.get(), error.get()), 0);
  EXPECT_EQ(object->SaveToSystem(handle.get(), none.get(), error.get()), kResultFailed);
  EXPECT_EQ(LastFailure(*object), "the saved state was saved from a kit of the stand KEVW, and this kit's stand is KEV2");
  EXPECT_EQ(KitFile("kyr.ini"), logical + "\r\n; edited\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(kitCopy))
    EXPECT_EQ(KitFile("mic/" + entry.path().filename().string()), ReadFile(entry.path().string()))
        << entry.path().filename();
  std::vector<std::string> sent = stand_.sim().transcript().HostLines();
  std::erase_if(sent, [](const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; });
  EXPECT_TRUE(sent.empty()) << "the stand is not asked";
  EXPECT_FALSE(std::filesystem::exists(MarkFile()));
}

// A state of stand and configuration cut right at the end of a part (the
// info part, the configuration part) lacks a part its kind names: it is
// damaged, and nothing of it reaches the kit or the stand.
TEST_F(KitOnSimulator, AStateCutAtAPartsEndIsDamagedAndRestoresNothing) {
  ASSERT_TRUE(stand_.sim().SetValue(71, "upper", 550000));
  const std::string saved = SaveSystem("lab.QZS");
  const std::size_t tagBytes = Tag("").size();  // the tag's version stamp and length before its text
  const std::size_t sdk = saved.find(kSdkTag);
  const std::size_t mic = saved.find(kMicTag);
  ASSERT_NE(sdk, std::string::npos);
  ASSERT_NE(mic, std::string::npos);
  ASSERT_LT(sdk, mic);
  const std::string logical = KitFile("kyr.ini");
  WriteFile(stand_.root() + "/kyr.ini", logical + "\r\n; edited\r\n");
  ASSERT_TRUE(stand_.sim().SetValue(71, "upper", 450000));
  for (const std::size_t cut : {sdk - tagBytes, mic - tagBytes}) {
    SCOPED_TRACE(cut);
    const std::string path = stand_.root() + "/cut.QZS";
    WriteFile(path, saved.substr(0, cut));
    ComPtr<ISRObject> object = NewObject();
    Variant file{std::string_view(path)};
    Variant none{std::string_view("")};
    Variant error;
    EXPECT_EQ(object->LoadFromFile(file.get(), none.get(), error.get()), kResultFailed);
    Variant handle;
    object->SaveToSystem(handle.get(), none.get(), error.get());  // an empty object writes nothing
    EXPECT_EQ(KitFile("kyr.ini"), logical + "\r\n; edited\r\n");
    EXPECT_EQ(stand_.sim().Value(71, "upper"), 450000);
  }
}

// The stand stops answering while the focus module is written: the
// restore fails, its stand part says which modules were written whole and
// where it stopped, and the configuration files are put back.
TEST_F(KitOnSimulator, AStandLostPartWaySaysWhatWasWritten) {
  const std::string logical = KitFile("kyr.ini");
  SaveSystem("lab.QZS");
  WriteFile(stand_.root() + "/kyr.ini", logical + "\r\n; edited\r\n");
  ComPtr<ISRObject> object = NewObject();
  Variant file{std::string_view(stand_.root() + "/lab.QZS")};
  Variant none{std::string_view("")};
  Variant error;
  ASSERT_EQ(object->LoadFromFile(file.get(), none.get(), error.get()), 0);
  qzsim::Fault lost = qzsim::Fault::Swallow();
  lost.code = "71029";  // the focus module reads its upper limit
  stand_.sim().Inject(lost);
  Variant handle;
  EXPECT_EQ(object->SaveToSystem(handle.get(), none.get(), error.get()), kResultFailed);
  EXPECT_EQ(KitFile("kyr.ini"), logical + "\r\n; edited\r\n") << "the configuration is put back";

  ComPtr<ISRMic> mic;
  ASSERT_EQ(object->GetSRMic(mic.put(), error.get()), 0);
  ComPtr<ISRMicWriteReport> report;
  ASSERT_EQ(mic->QueryInterface(ISRMicWriteReport::kIid, report.put_void()), S_OK);
  Variant written;
  Variant stoppedIn;
  ASSERT_EQ(report->GetLastWrite(written.get(), stoppedIn.get(), error.get()), 0);
  EXPECT_EQ(stoppedIn.AsInt32(), 71);
  const std::string modules = written.AsText();
  EXPECT_FALSE(modules.empty()) << "the modules after the focus module were written first";
  for (const char* notWritten : {" 70 ", " 71 "})
    EXPECT_EQ((" " + modules + " ").find(notWritten), std::string::npos) << modules;
  EXPECT_EQ(InterruptedRestore(), "none") << "a restore that ended, even failing, leaves no mark";
}

// A restore killed while it writes (the configuration written, the stand
// waited for in its focus module) leaves its mark: the manager names the
// saved state until a restore runs to its end, which brings back the rest.
TEST_F(KitOnSimulator, ARestoreKilledWhileItWritesIsMarkedUntilOneEnds) {
  ASSERT_TRUE(stand_.sim().SetValue(71, "upper", 550000));
  const std::string logical = KitFile("kyr.ini");
  SaveSystem("lab.QZS");
  const std::string saved = stand_.root() + "/lab.QZS";
  WriteFile(stand_.root() + "/kyr.ini", logical + "\r\n; edited\r\n");
  ASSERT_TRUE(stand_.sim().SetValue(71, "upper", 450000));
  EXPECT_EQ(InterruptedRestore(), "none");

  qzsim::Fault lost = qzsim::Fault::Swallow();
  lost.code = "71029";  // the focus module reads its upper limit
  stand_.sim().Inject(lost);
  stand_.sim().ClearTranscript();
  qztest::BlockingChild child([&](qztest::ChildLink& link) {
    link.Ready("restoring");
    ComPtr<ISRObject> object = NewObject();
    Variant file{std::string_view(saved)};
    Variant none{std::string_view("")};
    Variant handle;
    Variant error;
    if (object->LoadFromFile(file.get(), none.get(), error.get()) != 0) return 2;
    return static_cast<int>(object->SaveToSystem(handle.get(), none.get(), error.get()));
  });
  ASSERT_TRUE(child.WaitReady());
  ASSERT_TRUE(stand_.sim().WaitHandled("71029", std::chrono::seconds(20)));
  child.Kill();
  EXPECT_EQ(KitFile("kyr.ini"), logical) << "the configuration went first";
  EXPECT_EQ(stand_.sim().Value(71, "upper"), 450000) << "the focus was not written";
  EXPECT_EQ(InterruptedRestore(), saved);

  stand_.sim().ClearFaults();
  EXPECT_EQ(RestoreSystem("lab.QZS"), 0);
  EXPECT_EQ(stand_.sim().Value(71, "upper"), 550000);
  EXPECT_EQ(InterruptedRestore(), "none");
  EXPECT_FALSE(std::filesystem::exists(MarkFile()));
}

// Restores killed while they write leave their hidden temporary files (the
// configuration's stand-in, a data file, the restore's mark, a saved
// state); the module's next start (a client's manager) removes them, and
// only them: a live writer's stays.
TEST_F(KitOnSimulator, TheModulesNextStartRemovesWhatKilledRestoresLeft) {
  const std::string root = stand_.root();
  ASSERT_TRUE(qztest::LeaveKilledRestoresTemporaries(root));
  ASSERT_TRUE(qztest::LeaveAbandonedTemporary(root + "/Data/lab.QZS"));
  qztest::BlockingChild live([&](qztest::ChildLink& link) {
    std::string temporary;
    if (plat::CreateTemporaryFor(root + "/mic/turret.dat", 0600, &temporary) < 0) return 1;
    link.Ready("writing");
    link.WaitForRelease();
    return 0;
  });
  ASSERT_EQ(live.WaitReady(), "writing");
  ASSERT_EQ(qztest::TemporariesBelow(root).size(), 5u) << ::testing::PrintToString(qztest::TemporariesBelow(root));
  manager_ = nullptr;
  ASSERT_EQ(manager_.CreateInstance(SRManager::kClsid), S_OK);
  const std::vector<std::string> left = qztest::TemporariesBelow(root);
  ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
  EXPECT_EQ(left[0].rfind("mic/.turret.dat.qztmp-", 0), 0u) << left[0];
  EXPECT_EQ(live.Release(), 0);
}

// The serial-number check asks the stand for its number and nothing else:
// whatever components the kit configures (none, or one that cannot open),
// it reads the stand the restore writes, sends no component its start-up
// commands and leaves every kit file as it was.
TEST_F(KitOnSimulator, TheSerialNumberCheckAsksOnlyTheStand) {
  ASSERT_TRUE(qzh2test::SwitchDemoComponentsToHardware(stand_.root(), {"Lamp1", "Focus", "Turret", "Stage"}));
  const std::string logical = KitFile("kyr.ini");
  SaveSystem("lab.QZS");
  struct Case {
    const char* what;
    const char* entry;
    const char* replacement;
  };
  const Case cases[] = {
      {"as saved", "", ""},
      {"focus set to none", "Focus=ZDRIVE COM1 1", "Focus=None None 0"},
      {"no focus entry", "Focus=ZDRIVE COM1 1\n", ""},
      {"a focus without a port", "Focus=ZDRIVE COM1 1", "Focus=ZDRIVE None 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = logical;
    if (*c.entry != '\0') {
      const std::size_t at = text.find(c.entry);
      ASSERT_NE(at, std::string::npos);
      text.replace(at, std::string_view(c.entry).size(), c.replacement);
    }
    WriteFile(stand_.root() + "/kyr.ini", text);
    const std::string kitCopy = stand_.root() + "/../kit-before";
    std::filesystem::remove_all(kitCopy);
    std::filesystem::copy(stand_.root() + "/mic", kitCopy, std::filesystem::copy_options::recursive);

    ComPtr<ISRObject> object = NewObject();
    Variant file{std::string_view(stand_.root() + "/lab.QZS")};
    Variant none{std::string_view("")};
    Variant error;
    ASSERT_EQ(object->LoadFromFile(file.get(), none.get(), error.get()), 0);
    ComPtr<ISRMic> mic;
    ASSERT_EQ(object->GetSRMic(mic.put(), error.get()), 0);
    stand_.sim().ClearTranscript();
    Variant handle;
    Variant equal;
    EXPECT_EQ(mic->VerifySerialNumber(handle.get(), equal.get(), error.get()), 0);
    EXPECT_EQ(equal.value().boolVal, VARIANT_TRUE);
    std::vector<std::string> sent = stand_.sim().transcript().HostLines();
    std::erase_if(sent, [](const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; });
    EXPECT_EQ(sent, std::vector<std::string>{"70024 2"});
    for (const auto& entry : std::filesystem::directory_iterator(kitCopy)) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(KitFile("mic/" + name), ReadFile(entry.path().string())) << name;
    }
    std::filesystem::remove_all(kitCopy);
  }
}

}  // namespace
