// The stored object, the manager and the info part through their
// interfaces, as Fenwold.so's clients use them.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "Fenwold/tests/fenwold_client.h"
#include "platform/registry.h"

namespace {

using namespace fenwold_client;

// Reads one text value below the classes root. A missing key and a missing value come back as two
// different marker texts, so a test can compare either outcome with EXPECT_EQ and a failure
// message shows which it was.
std::string RegistryText(const std::string& key, const char* name = "") {
  plat::reg::HKey handle = nullptr;
  if (plat::reg::OpenKey(plat::reg::kClassesRoot, key.c_str(), plat::reg::kRead, &handle) != plat::reg::kOk)
    return "<no key>";
  char buffer[1024] = {};
  // Goes in as the capacity of buffer. The zero fill above ends a shorter value even if it was
  // stored without a terminator.
  std::uint32_t size = sizeof buffer;
  const std::int32_t status = plat::reg::QueryValue(handle, name, nullptr, buffer, &size);
  // Closed before status is looked at, so the handle is released on both outcomes.
  plat::reg::CloseKey(handle);
  return status == plat::reg::kOk ? buffer : "<no value>";
}

// Fixture of all tests here: each starts with a registered library, a manager and one empty object
// from it. The helpers wrap their arguments in Variants and work on whatever object_ holds at the
// time, so a test may put another object there.
class StoredObject : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // Registration has to come first: creation by class id looks the class up in the registry, and
    // fails with REGDB_E_CLASSNOTREG once the library is unregistered.
    ASSERT_EQ(lib_.registerServer(), S_OK);
    ASSERT_EQ(manager_.CreateInstance(SRManager::kClsid), S_OK);
    object_ = NewObject();
    ASSERT_TRUE(object_);
  }

  // Uses EXPECT because gtest's ASSERT macros need a function returning void. A failure therefore
  // still returns, and callers check the pointer themselves.
  ComPtr<ISRObject> NewObject() {
    Variant error;
    ComPtr<ISRObject> object;
    EXPECT_EQ(manager_->GetSRObject(object.put(), error.get()), 0);
    return object;
  }
  std::int32_t LoadFile(const std::string& path, const std::string& password = "") {
    Variant file{std::string_view(path)};
    Variant passwd{std::string_view(password)};
    Variant error;
    const HRESULT hr = object_->LoadFromFile(file.get(), passwd.get(), error.get());
    // The method reports its result twice, as HRESULT and as a number in the error variant. Each
    // load through this helper checks that both agree.
    EXPECT_EQ(hr, Code(error));
    return hr;
  }
  // Returns the HRESULT alone; unlike LoadFile it does not compare the error variant.
  std::int32_t LoadHeader(const std::string& path) {
    Variant file{std::string_view(path)};
    Variant error;
    return object_->LoadHeaderFromFile(file.get(), error.get());
  }
  std::int32_t SaveFile(const std::string& path) {
    Variant file{std::string_view(path)};
    Variant error;
    const HRESULT hr = object_->SaveToFile(file.get(), error.get());
    EXPECT_EQ(hr, Code(error));
    return hr;
  }
  // The handle is a default Variant with no stand object in it. Tests therefore use names that
  // create no part, or make the creation of a part fail.
  std::int32_t LoadSystem(const std::string& name) {
    Variant handle;
    Variant systemName{std::string_view(name)};
    Variant error;
    return object_->LoadFromSystem(handle.get(), systemName.get(), error.get());
  }
  // Passes an empty handle like LoadSystem, so it suits cases that end before a stand is needed: a
  // refused password, or an object with an info part alone.
  std::int32_t SaveSystem(const std::string& password) {
    Variant handle;
    Variant passwd{std::string_view(password)};
    Variant error;
    return object_->SaveToSystem(handle.get(), passwd.get(), error.get());
  }
  // The interface works on the object's own record, not on a copy: a password set through it is
  // the one SaveToSystem and SaveToFile use afterwards. Returns null when the object has no info
  // part.
  ComPtr<ISRInfo> Info(std::int32_t* code = nullptr) {
    ComPtr<ISRInfo> info;
    Variant error;
    const HRESULT hr = object_->GetSRInfo(info.put(), error.get());
    if (code) *code = hr;
    return info;
  }
  // Which parts GetSRInfo, GetSRMic and GetSRSdk find: "ims" letters.
  std::string PartsFound() {
    // Letters are added in the fixed order i, m, s, whatever order the parts had in the file. A
    // file with sdk, mic and info parts still gives "ims".
    std::string found;
    Variant error;
    ComPtr<ISRInfo> info;
    // A part counts as found only if the call returns 0 and also hands out a pointer.
    if (object_->GetSRInfo(info.put(), error.get()) == 0 && info) found += 'i';
    ComPtr<ISRMic> mic;
    if (object_->GetSRMic(mic.put(), error.get()) == 0 && mic) found += 'm';
    ComPtr<ISRSdk> sdk;
    if (object_->GetSRSdk(sdk.put(), error.get()) == 0 && sdk) found += 's';
    return found;
  }
  // Writes the bytes and returns the path, so it can stand inside a LoadFile call. Using a name
  // again replaces the earlier contents, as the case tables do.
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = Path(name);
    WriteFile(path, bytes);
    return path;
  }

  // Both references keep the library in use; UnloadWaitsForTheLastObject has to drop them before
  // it can see S_OK.
  ComPtr<ISRManager> manager_;
  ComPtr<ISRObject> object_;
};

TEST_F(StoredObject, RegistrationNamesTheLibraryAndItsFiveClasses) {
  // The registry entries are compared as text, so the expected path is made absolute and free of
  // links first.
  const std::string path = std::filesystem::canonical(kLibraryPath).string();
  struct Class {
    const char* name;
    const char* clsid;
  };
  const Class classes[] = {
      {"SRManager", "{07B6CFCB-3161-4755-9499-AE26367AF0AF}"}, {"SRObject", "{B76E49CC-542B-44D0-9F6D-066587214D96}"},
      {"SRInfo", "{5A1BCF44-4A93-4BAD-B994-E197AE2BB0DA}"},    {"SRMic", "{B45ECD83-88D5-4E7F-9A90-A0C5E3E96F6A}"},
      {"SRSdk", "{DB7A9485-55DF-4B69-9941-162993361C71}"},
  };
  // For SRMic this reads "Fenwold.SRMic.1" and its CLSID subkey, then "Fenwold.SRMic\CurVer",
  // which must lead back to the versioned name, and last the entries below the class id.
  for (const Class& c : classes) {
    SCOPED_TRACE(c.name);
    const std::string progId = std::string("Fenwold.") + c.name + ".1";
    const std::string clsidKey = std::string("CLSID\\") + c.clsid;
    EXPECT_EQ(RegistryText(progId), std::string(c.name) + " Class");
    EXPECT_EQ(RegistryText(progId + "\\CLSID"), c.clsid);
    EXPECT_EQ(RegistryText(std::string("Fenwold.") + c.name + "\\CurVer"), progId);
    EXPECT_EQ(RegistryText(clsidKey + "\\VersionIndependentProgID"), std::string("Fenwold.") + c.name);
    EXPECT_EQ(RegistryText(clsidKey + "\\InprocServer32"), path);
    EXPECT_EQ(RegistryText(clsidKey + "\\InprocServer32", "ThreadingModel"), "Free");
    EXPECT_EQ(RegistryText(clsidKey + "\\TypeLib"), "{01135696-BFAA-4C40-B4CA-FE4103F8EF18}");
  }
  EXPECT_EQ(RegistryText("TypeLib\\{01135696-BFAA-4C40-B4CA-FE4103F8EF18}\\1.0"), "Fenwold 1.0 Type Library");
  EXPECT_EQ(RegistryText("TypeLib\\{01135696-BFAA-4C40-B4CA-FE4103F8EF18}\\1.0\\409\\win32"), path);

  // Each class is created by its id and answers its interface.
  ComPtr<ISRObject> object;
  ComPtr<ISRInfo> info;
  ComPtr<ISRMic> mic;
  ComPtr<ISRSdk> sdk;
  EXPECT_EQ(object.CreateInstance(SRObject::kClsid), S_OK);
  EXPECT_EQ(info.CreateInstance(SRInfo::kClsid), S_OK);
  EXPECT_EQ(mic.CreateInstance(SRMic::kClsid), S_OK);
  EXPECT_EQ(sdk.CreateInstance(SRSdk::kClsid), S_OK);
  ComPtr<IMarshal> marshal;
  EXPECT_EQ(info.As(&marshal), S_OK);
  EXPECT_EQ(mic.As(&info), E_NOINTERFACE);
  // Starts as a non-null pointer, its own address, so the null found below must have been written
  // by the failed call.
  void* none = &none;
  // The type library's id is a well-formed id but names no class, hence CLASS_E_CLASSNOTAVAILABLE.
  EXPECT_EQ(lib_.getClassObject(kLibId, IClassFactory::kIid, &none), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(none, nullptr);

  // Unregistering must remove the versioned name, the plain name, the class id and the type
  // library. The objects created above are still alive at this point; only new creation by class
  // id fails.
  EXPECT_EQ(lib_.unregisterServer(), S_OK);
  EXPECT_EQ(RegistryText("Fenwold.SRManager.1"), "<no key>");
  EXPECT_EQ(RegistryText("Fenwold.SRManager"), "<no key>");
  EXPECT_EQ(RegistryText("CLSID\\{07B6CFCB-3161-4755-9499-AE26367AF0AF}"), "<no key>");
  EXPECT_EQ(RegistryText("TypeLib\\{01135696-BFAA-4C40-B4CA-FE4103F8EF18}\\1.0"), "<no key>");
  EXPECT_EQ(sdk.CreateInstance(SRSdk::kClsid), REGDB_E_CLASSNOTREG);
}

TEST_F(StoredObject, UnloadWaitsForTheLastObject) {
  // S_FALSE because manager_ and object_ from SetUp are still alive.
  EXPECT_EQ(lib_.canUnloadNow(), S_FALSE);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(lib_.getClassObject(SRInfo::kClsid, IClassFactory::kIid, factory.put_void()), S_OK);
  ComPtr<ISRInfo> info;
  ASSERT_EQ(factory->CreateInstance(nullptr, ISRInfo::kIid, info.put_void()), S_OK);
  // With these two gone, info is the last object and alone has to hold the library.
  manager_.reset();
  object_.reset();
  EXPECT_EQ(lib_.canUnloadNow(), S_FALSE);
  info.reset();
  // S_OK although factory is still held: a reference to a class factory does not count as use. A
  // client that keeps just a factory must call LockServer, as the next lines do.
  EXPECT_EQ(lib_.canUnloadNow(), S_OK);
  factory->LockServer(1);
  EXPECT_EQ(lib_.canUnloadNow(), S_FALSE);
  factory->LockServer(0);
  EXPECT_EQ(lib_.canUnloadNow(), S_OK);
}

TEST_F(StoredObject, ResultCodeReplacesWhatTheErrorVariantHeld) {
  // The item's digest does not match the password given below, so the load ends with the password
  // result.
  const std::string path = File("locked.qzs", InfoPart({MakeItem({{&Item::digest, "x"}})}));
  Variant file{std::string_view(path)};
  Variant password{std::string_view("wrong")};
  // The variant goes in holding a string. The method must release it and store a number in its
  // place, which Code(error) reads back.
  Variant error{std::string_view("a text the method must free")};
  const HRESULT hr = object_->LoadFromFile(file.get(), password.get(), error.get());
  EXPECT_EQ(hr, kResultWrongPassword);  // a success HRESULT
  // Result codes are positive, and an HRESULT is a failure only when negative. Callers therefore
  // have to compare with 0; Succeeded() is true for a refused password too.
  EXPECT_TRUE(Succeeded(hr));
  EXPECT_EQ(Code(error), kResultWrongPassword);
}

TEST_F(StoredObject, ManagerHandsOutNewObjectsAndTheSaveFolder) {
  ComPtr<ISRObject> other = NewObject();
  ASSERT_TRUE(other);
  EXPECT_NE(other.get(), object_.get());
  // Loads into object_ only, so that other still answering 1 below shows the two share no parts.
  ASSERT_EQ(LoadFile(File("one.qzs", InfoPart({{}}))), 0);
  EXPECT_EQ(PartsFound(), "i");
  Variant error;
  ComPtr<ISRInfo> info;
  EXPECT_EQ(other->GetSRInfo(info.put(), error.get()), 1);  // independent

  Variant folder{std::string_view("old text")};
  {
    // With a umask of 0 the system masks nothing, so the 0755 checked below must be the mode the
    // library itself asks for.
    qztest::ScopedUmask open(0);  // the folder is not opened to others all the same
    ASSERT_EQ(manager_->GetGlobalObjectSavePath(folder.get(), error.get()), 0);
  }
  // The answer uses a backslash, while the folder is found on disk under the same root with a
  // slash.
  EXPECT_EQ(folder.AsText(), kit_.root() + "\\Data");
  struct stat st {};
  ASSERT_EQ(::stat((kit_.root() + "/Data").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask 07777 takes in the set-id and sticky bits, so none of these may be set either.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(manager_->GetGlobalObjectSavePath(folder.get(), error.get()), 0);  // exists now

  // The folder gives way to a plain file of the same name: a name that exists but is no folder has
  // to give 1.
  ASSERT_EQ(::rmdir((kit_.root() + "/Data").c_str()), 0);
  WriteFile(kit_.root() + "/Data", "a plain file");
  EXPECT_EQ(manager_->GetGlobalObjectSavePath(folder.get(), error.get()), 1);

  // No root configured: "0\Data" relative to a current directory without "0".
  ASSERT_TRUE(qztest::TempKit::SetRegistry("None", "MIC\\KYR.INI", "MIC\\ZOV.INI", "ENG", "FALSE"));
  // The current directory belongs to the whole process, so it is remembered here and put back
  // before the test ends. The checks in between are EXPECTs, which do not leave the function.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(env_.dir().path());
  EXPECT_EQ(manager_->GetGlobalObjectSavePath(folder.get(), error.get()), 1);
  // Once "0" exists the call succeeds: the method creates the last folder, Data, but not a missing
  // parent.
  std::filesystem::create_directory(env_.dir().Path("0"));
  EXPECT_EQ(manager_->GetGlobalObjectSavePath(folder.get(), error.get()), 0);
  std::filesystem::current_path(before);
  EXPECT_EQ(folder.AsText(), "0\\Data");
  EXPECT_TRUE(std::filesystem::is_directory(env_.dir().Path("0/Data")));
}

TEST_F(StoredObject, LoadsFilesPartByPart) {
  const std::string locked = kSecretDigest;
  struct Case {
    const char* what;
    std::string bytes;
    std::string password;
    std::int32_t code;
    std::string parts;
  };
  const std::string info = InfoPart({{}});
  // Builds an info part with one item of the given storage class. That text decides which other
  // parts the file must contain, and the digest is left empty unless a row needs a password.
  const auto kind = [](const std::string& storageClass, const std::string& digest = "") {
    return InfoPart({MakeItem({{&Item::storageClass, storageClass}, {&Item::digest, digest}})});
  };
  // Code 1 means cut, damaged or missing data, 27 a tag that is no class id, 86 a refused
  // password. Items are stored newest first, so in "oldest item decides" the last one, without a
  // digest, lets the empty password through. "damage after a locked part" gives 1, not 86: the
  // whole file is read before the password is checked. A well-formed tag of no part is skipped,
  // but a file yielding no part at all gives 1.
  const Case cases[] = {
      {"empty file", "", "", 1, ""},
      {"info part", info, "", 0, "i"},
      {"all three parts", info + MicPart("DM-LA") + SdkPart("kyr", "fluo"), "", 0, "ims"},
      {"parts in any order", SdkPart() + MicPart("X") + InfoPart({{}}), "", 0, "ims"},
      {"password given for none", info, "secret", 86, ""},
      {"password needed", InfoPart({MakeItem({{&Item::digest, locked}})}) + SdkPart(), "", 86, ""},
      {"password right", InfoPart({MakeItem({{&Item::digest, locked}})}) + SdkPart(), "secret", 0, "is"},
      {"oldest item decides", InfoPart({MakeItem({{&Item::digest, locked}}), {}}) + SdkPart(), "", 0, "is"},
      {"info part without items", Tag(kInfoTag) + Word(0) + Dword(0), "", 86, ""},
      {"cut inside the last part", info + SdkPart("kyr").substr(0, 50), "", 1, ""},
      {"cut inside the first part", info.substr(0, 60), "", 1, ""},
      {"cut inside a tag", info + Tag(kMicTag).substr(0, 20), "", 1, ""},
      {"block longer than the data", info + SdkPart("kyr").substr(0, 52), "", 1, ""},
      {"only a tag of no part", Tag("{5a1bcf44-4a93-4bad-b994-e197ae2bb0da}"), "", 1, ""},
      {"damage after a locked part", InfoPart({MakeItem({{&Item::digest, locked}})}) + SdkPart().substr(0, 9), "", 1,
       ""},
      {"ends after a part", info + MicPart("X"), "", 0, "im"},
      // A file whose kind names a part it lacks was cut right after a part.
      {"stand state whole", kind("MIC") + MicPart("X"), "", 0, "im"},
      {"stand state without its stand part", kind("MIC"), "", 1, ""},
      {"stand state with a configuration part only", kind("MIC") + SdkPart(), "", 1, ""},
      {"configuration whole", kind("SDK PC Site") + SdkPart(), "", 0, "is"},
      {"configuration cut after the info part", kind("SDK PC Site"), "", 1, ""},
      {"kind in other letters and blanks", kind(" sdk pc site ") + SdkPart(), "", 0, "is"},
      {"both whole", kind("SDK") + SdkPart() + MicPart("X"), "", 0, "ims"},
      {"both cut after the info part", kind("SDK"), "", 1, ""},
      {"both cut after the configuration part", kind("SDK") + SdkPart(), "", 1, ""},
      {"both without the configuration part", kind("SDK") + MicPart("X"), "", 1, ""},
      {"missing part checked before the password", kind("SDK", locked), "", 1, ""},
      {"unknown kind requires nothing", kind("STAND 2"), "", 0, "i"},
      {"tag of no class", info + Tag("not a class id at all, really not one"), "", 27, ""},
      {"short tag", info + Tag("{5A1BCF44-4A93}"), "", 27, ""},
      {"lower-case tag has no data", Tag("{5a1bcf44-4a93-4bad-b994-e197ae2bb0da}") + info, "", 0, "i"},
      {"unknown class in a part", MicPart("X") + Tag(kSdkTag) + Dword(0) + Dword(0) + Dword(0) + Word(1) +
                                      NewClass("CSdkSomething"),
       "", 1, ""},
      {"element of another part's class", info + Tag(kSdkTag) + Dword(0) + Dword(0) + Dword(0) + Word(1) + OldClass(1),
       "", 1, ""},
      {"null element", info + Tag(kSdkTag) + Dword(0) + Dword(0) + Dword(0) + Word(1) + Word(0), "", 1, ""},
      {"huge block", info + Tag(kSdkTag) + Dword(0) + Dword(0xFFFFFFF0u) + "tail", "", 1, ""},
  };
  // The rows share one object. A failing row after a good one thus also shows that a failed load
  // drops the earlier parts: "password given for none" expects none although the row before it
  // left "ims".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadFile(File("case.qzs", c.bytes), c.password), c.code);
    EXPECT_EQ(PartsFound(), c.parts);
  }
  EXPECT_EQ(LoadFile(Path("missing.qzs")), kResultCannotOpenFile);
  EXPECT_EQ(PartsFound(), "");
  // Only regular files: a pipe would block the read.
  ASSERT_EQ(::mkfifo(Path("pipe.qzs").c_str(), 0600), 0);
  // Nothing writes to the pipe, so an ordinary open for reading would wait forever. The load has
  // to refuse it before that.
  EXPECT_EQ(LoadFile(Path("pipe.qzs")), kResultCannotOpenFile);
  EXPECT_EQ(LoadHeader(Path("pipe.qzs")), kResultCannotOpenFile);
  std::filesystem::create_directory(Path("folder.qzs"));
  EXPECT_EQ(LoadFile(Path("folder.qzs")), kResultCannotOpenFile);
  const std::string readOnly = File("read-only.qzs", info);
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  // Loading needs write permission as well, so a file that is merely readable cannot be opened.
  // Root passes the access check whatever the mode says, and the expectation would not hold there.
  if (::access(readOnly.c_str(), W_OK) != 0) {  // not when running as root
    EXPECT_EQ(LoadFile(readOnly), kResultCannotOpenFile);
    EXPECT_EQ(LoadHeader(readOnly), kResultCannotOpenFile);
  }
}

TEST_F(StoredObject, TextsReadFromFilesAndWideTexts) {
  // A wide text as MFC archives store it: the bytes FF, FE FF announce 16-bit units, then come the
  // count 3 and the units P, U+20AC, C.
  const std::string wideHost = Byte(0xFF) + Word(0xFFFE) + Byte(3) + Word('P') + Word(0x20AC) + Word('C');
  // The item is put together by hand, because its host name is a wide text while the eight texts
  // after it are in the short form. Their order here is the order in the file.
  std::string bytes = Tag(kInfoTag) + Word(1) + NewClass("CObjectInfoItem") + Dword(0) + wideHost;
  for (const char* field : {"user", "", "01/02/2003", "04:05:06", "\xE9t\xE9", "SDK", "2.1", "DM-LA"})
    bytes += ShortText(field);
  // The storage class "SDK" requires both other parts. Without the two appended here the load
  // would give 1.
  ASSERT_EQ(LoadFile(File("wide.qzs", bytes + Dword(0) + SdkPart() + MicPart("DM-LA"))), 0);
  ComPtr<ISRInfo> info = Info();
  ASSERT_TRUE(info);
  Variant index(0);
  Variant text;
  Variant error;
  struct Field {
    HRESULT (ISRInfo::*get)(VARIANT*, VARIANT*, VARIANT*);
    std::string expected;
  };
  // The getters answer in the code page: U+20AC is the byte 0x80 in Windows-1252. The literal is
  // split after \x80 because the C would otherwise be read as a further hex digit.
  const Field fields[] = {
      {&ISRInfo::GetHostName, "P\x80" "C"},       {&ISRInfo::GetUserName, "user"},
      {&ISRInfo::GetDate, "01/02/2003"},          {&ISRInfo::GetTime, "04:05:06"},
      {&ISRInfo::GetComment, "\xE9t\xE9"},        {&ISRInfo::GetStorageClass, "SDK"},
      {&ISRInfo::GetStorageVersion, "2.1"},       {&ISRInfo::GetStorageType, "DM-LA"},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.expected);
    // The same text variant takes every answer, so each getter also has to replace the string of
    // the one before.
    EXPECT_EQ((info.get()->*(f.get))(index.get(), text.get(), error.get()), 0);
    EXPECT_EQ(text.type(), VT_BSTR);
    EXPECT_EQ(text.AsText(), f.expected);
  }
  // text still holds the last answer of the loop, the storage type.
  EXPECT_EQ(std::u16string(text.value().bstrVal), u"DM-LA");
  Variant comment;
  ASSERT_EQ(info->GetComment(index.get(), comment.get(), error.get()), 0);
  EXPECT_EQ(std::u16string(comment.value().bstrVal), u"\u00E9t\u00E9");  // the code page, widened
}

TEST_F(StoredObject, SavedFilesReadBackByteForByte) {
  // Both items have the digest of "pw", so that password opens the file. The tag at the end takes
  // 43 bytes, the 38 characters of a class id in braces and 5 more; the comparisons below cut off
  // exactly these.
  const std::string original = InfoPart({MakeItem({{&Item::digest, kPwDigest}, {&Item::comment, "c"}, {&Item::storageType, "DM"}}),
                                         MakeItem({{&Item::user, "older"}, {&Item::digest, kPwDigest}})}) +
                               SdkPart(std::string(5000, 'k'), "fluo") + MicPart("DM") +
                               Tag("{00000000-0000-0000-0000-000000000000}");
  ASSERT_EQ(LoadFile(File("in.qzs", original), "pw"), 0);
  EXPECT_EQ(PartsFound(), "ims");
  const std::string out = Path("out.qzs");
  ASSERT_EQ(SaveFile(out), 0);
  // The unknown tag at the end was no part; everything else is kept.
  EXPECT_EQ(fenwold_client::ReadFile(out), original.substr(0, original.size() - 43));

  // Saving over an existing file replaces it and keeps its permissions.
  WriteFile(out, "previous");
  // 0640 differs from the 0644 a newly made file gets, so finding it again shows that the old mode
  // was carried over.
  ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
  ASSERT_EQ(SaveFile(out), 0);
  EXPECT_EQ(fenwold_client::ReadFile(out), original.substr(0, original.size() - 43));
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Looks for a working file left behind under a name containing ".out.qzs". The saved file itself
  // does not match, as nothing precedes its "out".
  for (const auto& entry : std::filesystem::directory_iterator(env_.dir().path()))
    EXPECT_EQ(entry.path().filename().string().find(".out.qzs"), std::string::npos) << entry.path();
}

// A link at the name, planted by someone else, is replaced by the saved
// file (0644); the file it named stays as it was.
TEST_F(StoredObject, SavingOverALinkReplacesTheLinkNotItsTarget) {
  ASSERT_EQ(LoadFile(File("in.qzs", InfoPart({{}}) + SdkPart("k"))), 0);
  const std::string saved = Path("saved.qzs");
  ASSERT_EQ(SaveFile(saved), 0);
  // The bytes of an ordinary save serve as the yardstick for the saves over a link.
  const std::string expected = fenwold_client::ReadFile(saved);
  // As no bits are masked now, the 0644 checked below is the library's own choice.
  qztest::ScopedUmask open(0);
  // A link to a missing file is tried too: writing through it would create the victim, where an
  // existing one would be overwritten.
  for (const auto target : {qztest::PlantedLink::Target::kExisting, qztest::PlantedLink::Target::kMissing}) {
    // Clears what the round before left. Removing a name that does not exist is no error, so the
    // first round passes as well.
    std::filesystem::remove(Path("link.qzs"));
    std::filesystem::remove(Path("victim"));
    qztest::PlantedLink link(Path("link.qzs"), Path("victim"), target);
    ASSERT_TRUE(link.ok());
    EXPECT_EQ(SaveFile(link.linkPath()), 0);
    EXPECT_TRUE(link.TargetUntouched());
    EXPECT_TRUE(link.ReplacedByFile());
    EXPECT_EQ(fenwold_client::ReadFile(link.linkPath()), expected);
    EXPECT_EQ(qztest::PermissionsOf(link.linkPath()), 0644);
  }
}

TEST_F(StoredObject, FailedSavesLeaveExistingFilesAlone) {
  EXPECT_EQ(SaveFile(Path("empty.qzs")), kResultFailed);  // nothing to store
  EXPECT_FALSE(std::filesystem::exists(Path("empty.qzs")));

  // With 20000 characters in the SDK part the file is well above the 8192 byte limit set further
  // down, so that save must break off midway.
  const std::string source = InfoPart({{}}) + SdkPart(std::string(20000, 'k'));
  ASSERT_EQ(LoadFile(File("source.qzs", source)), 0);
  EXPECT_EQ(SaveFile(Path("no/such/folder/x.qzs")), kResultCannotOpenFile);
  std::filesystem::create_directory(Path("dir.qzs"));
  EXPECT_EQ(SaveFile(Path("dir.qzs")), kResultCannotOpenFile);

  const std::string target = File("target.qzs", "the saved state before");
  const std::string readOnly = File("read-only.qzs", "kept");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  // The save respects the file's own mode, even though replacing a file by renaming would need
  // write permission on the folder alone. Skipped where the access check passes anyway, as for
  // root.
  if (::access(readOnly.c_str(), W_OK) != 0) {
    EXPECT_EQ(SaveFile(readOnly), kResultCannotOpenFile);
    EXPECT_EQ(fenwold_client::ReadFile(readOnly), "kept");
  }

  // A write that fails on the way: a file size limit below the file's size.
  const int status = qztest::RunInChild([&] {
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // library can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // Lowers the hard limit too, which an ordinary process cannot raise again; this is why it
    // happens in a child.
    const rlimit limit{8192, 8192};
    // 100 tells a failed setup apart from the result code expected below.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    return SaveFile(target);
  });
  EXPECT_EQ(status, kResultFailed);
  // The old contents must be complete: a save that truncated the target before writing would fail
  // here.
  EXPECT_EQ(fenwold_client::ReadFile(target), "the saved state before");
  for (const auto& entry : std::filesystem::directory_iterator(env_.dir().path()))
    EXPECT_EQ(entry.path().filename().string().find(".target.qzs"), std::string::npos) << entry.path();
}

TEST_F(StoredObject, HeaderIsTheFirstInfoPartOnly) {
  const std::string locked = kSecretDigest;
  struct Case {
    const char* what;
    std::string bytes;
    std::int32_t code;
    std::string parts;
  };
  // Only the first part is read. An SDK part in front gives 0 but no parts, and damage behind the
  // info part goes unnoticed, although LoadFromFile answers 1 for the same bytes. No password is
  // asked for, so the locked item loads as well.
  const Case cases[] = {
      {"info first", InfoPart({MakeItem({{&Item::digest, locked}})}) + SdkPart() + MicPart("X"), 0, "i"},
      {"sdk first", SdkPart() + InfoPart({{}}), 0, ""},
      {"bad tag", Tag("nothing like a class id, nothing at all"), 27, ""},
      {"cut info part", InfoPart({{}}).substr(0, 70), 1, ""},
      {"cut tag", Tag(kInfoTag).substr(0, 30), 1, ""},
      {"empty", "", 1, ""},
      {"info first, the rest damaged", InfoPart({{}}) + SdkPart("kyr").substr(0, 50), 0, "i"},
  };
  // Again one object for all rows: "sdk first" follows a row that left "i" and expects nothing, so
  // a successful header load also clears the old parts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadHeader(File("header.qzs", c.bytes)), c.code);
    EXPECT_EQ(PartsFound(), c.parts);
  }
}

TEST_F(StoredObject, SystemNamesSelectTheirParts) {
  // Unknown names leave the object empty, which cannot be saved.
  for (const char* name : {"", "@NOTHING", "@MIC SDK", "MIC"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LoadSystem(name), 0);
    EXPECT_EQ(PartsFound(), "");
  }
  EXPECT_EQ(SaveFile(Path("none.qzs")), kResultFailed);

  // A known name creates its parts, the info part first: a failing
  // creation gives its HRESULT and an empty object.
  constexpr HRESULT kInjected = E_OUTOFMEMORY;
  // Blanks and tabs around a name and the case of its letters do not matter. The injected error
  // proves that a name was recognised, since an unknown one would create nothing and return 0.
  for (const char* name : {"@MIC", " @mic ", "@SDK", "\t@sdk", "@MICANDSDK", "@MICandSDK"}) {
    SCOPED_TRACE(name);
    // Gives the object a part first, so that finding none afterwards shows the failed call removed
    // it.
    ASSERT_EQ(LoadFile(File("one.qzs", InfoPart({{}}))), 0);
    test_hooks::FailFreeThreadedMarshaler(kInjected);
    EXPECT_EQ(LoadSystem(name), kInjected);
    // The hook has to be cleared before the next round, where LoadFile creates an info part again.
    test_hooks::FailFreeThreadedMarshaler(S_OK);
    EXPECT_EQ(PartsFound(), "");
  }
  // The microscope part's creation comes second.
  test_hooks::FailFreeThreadedMarshaler(kInjected, 1);
  // One creation is let through before the failure, so the info part succeeds and the error comes
  // from the part after it.
  EXPECT_EQ(LoadSystem("@MICANDSDK"), kInjected);
  test_hooks::FailFreeThreadedMarshaler(S_OK);
}

TEST_F(StoredObject, RestoringChecksEveryPasswordFirst) {
  ASSERT_EQ(LoadFile(File("info.qzs", InfoPart({{}}))), 0);
  EXPECT_EQ(SaveSystem(""), 0);  // an info part alone writes nothing
  // The item has no password, and a password given for none is refused just as a wrong one is.
  EXPECT_EQ(SaveSystem("x"), kResultWrongPassword);

  // The info part after the SDK part is checked before the SDK part would
  // be written.
  ASSERT_EQ(LoadFile(File("late-info.qzs", SdkPart("kyr") + InfoPart({{}}))), 0);
  ComPtr<ISRInfo> info = Info();
  ASSERT_TRUE(info);
  Variant newPassword{std::string_view("secret")};
  Variant oldPassword{std::string_view("")};
  Variant error;
  // Set through the interface, the password takes effect in the loaded object at once, without a
  // save and reload.
  ASSERT_EQ(info->SetUserPasswd(newPassword.get(), oldPassword.get(), error.get()), 0);
  EXPECT_EQ(SaveSystem(""), kResultWrongPassword);
  EXPECT_EQ(PartsFound(), "is");  // the list stays

  // An info part without items accepts no password.
  ASSERT_EQ(LoadHeader(File("no-items.qzs", Tag(kInfoTag) + Word(0) + Dword(0))), 0);
  EXPECT_EQ(PartsFound(), "i");
  EXPECT_EQ(SaveSystem(""), kResultWrongPassword);
}

TEST_F(StoredObject, InfoRecordMethods) {
  // The storage class "SDK" makes the SDK and microscope parts mandatory, even though only the
  // info part is tested here.
  ASSERT_EQ(LoadFile(File("info.qzs", InfoPart({MakeItem({{&Item::storageVersion, "7"}, {&Item::storageClass, "SDK"}})}) +
                                           SdkPart() + MicPart("X"))),
            0);
  ComPtr<ISRInfo> info = Info();
  ASSERT_TRUE(info);
  Variant error;
  auto setPassword = [&](const char* password, const char* old) {
    Variant p{std::string_view(password)};
    Variant o{std::string_view(old)};
    return info->SetUserPasswd(p.get(), o.get(), error.get());
  };
  // Index 0 is the newest item, and higher numbers go back in time.
  auto verify = [&](std::int32_t index, const char* password) {
    Variant i(index);
    Variant p{std::string_view(password)};
    return info->VerifyPasswd(i.get(), p.get(), error.get());
  };
  // The variant starts as a text, so VT_I4 afterwards shows that the count replaced both type and
  // value.
  auto count = [&] {
    Variant n{std::string_view("replaced")};
    EXPECT_EQ(info->GetInfoCount(n.get(), error.get()), 0);
    EXPECT_EQ(n.type(), VT_I4);
    return n.value().lVal;
  };

  // A wrong old password gives 1 here, not the password code of the load and save methods, and
  // leaves the password as it was: the next call still succeeds with the empty one.
  EXPECT_EQ(setPassword("new", "other"), 1);
  EXPECT_EQ(setPassword("new", ""), 0);
  EXPECT_EQ(verify(0, "new"), 0);
  EXPECT_EQ(verify(0, ""), 1);
  EXPECT_EQ(verify(0, "wrong"), 1);  // not 86
  // There is one item so far, so index 1 names none and gives the same 1 as a wrong password.
  EXPECT_EQ(verify(1, "new"), 1);
  EXPECT_EQ(setPassword("", "new"), 0);  // the digest of the empty text
  EXPECT_EQ(verify(0, ""), 0);
  EXPECT_EQ(verify(0, "new"), 1);
  // The old password is empty again after the change above, and from here on it is "again".
  EXPECT_EQ(setPassword("again", ""), 0);

  // A new item copies storage class, version and digest from the one before.
  EXPECT_EQ(info->CreateNewInfoObject(error.get()), 0);
  EXPECT_EQ(count(), 2);
  // The new item sits at index 0 and the former one has moved to 1. That "again" still fits shows
  // the digest was copied.
  EXPECT_EQ(verify(0, "again"), 0);
  EXPECT_EQ(setPassword("x", ""), 1);
  Variant index(0);
  Variant text{std::string_view("to be freed")};
  EXPECT_EQ(info->GetStorageVersion(index.get(), text.get(), error.get()), 0);
  EXPECT_EQ(text.AsText(), "7");
  EXPECT_EQ(info->GetStorageClass(index.get(), text.get(), error.get()), 0);
  EXPECT_EQ(text.AsText(), "SDK");
  // The comment is not among the copied fields and starts empty.
  EXPECT_EQ(info->GetComment(index.get(), text.get(), error.get()), 0);
  EXPECT_EQ(text.AsText(), "");
  Variant name{std::string_view("Bea")};
  // The setter takes no index: it changes the newest item, and the older one keeps "anna".
  EXPECT_EQ(info->SetUserName(name.get(), error.get()), 0);
  Variant older(1);
  EXPECT_EQ(info->GetUserName(older.get(), text.get(), error.get()), 0);
  EXPECT_EQ(text.AsText(), "anna");
  EXPECT_EQ(info->GetUserName(index.get(), text.get(), error.get()), 0);
  EXPECT_EQ(text.AsText(), "Bea");
  // An index may also come as text; " 1 " is converted to 1 and picks the older item.
  Variant numberAsText{std::string_view(" 1 ")};
  EXPECT_EQ(info->GetUserName(numberAsText.get(), text.get(), error.get()), 0);
  EXPECT_EQ(text.AsText(), "anna");

  // A missing item leaves the result empty.
  Variant five(5);
  EXPECT_EQ(info->GetDate(five.get(), text.get(), error.get()), 1);
  // text held "anna" before the call. The getter clears it even on failure, so a caller cannot
  // mistake an old answer for a new one.
  EXPECT_EQ(text.type(), VT_EMPTY);
  Variant notANumber{std::string_view("first")};
  // Text that is no number and a negative index are answered like an index past the end, with 1.
  EXPECT_EQ(info->GetDate(notANumber.get(), text.get(), error.get()), 1);
  Variant minusOne(-1);
  EXPECT_EQ(info->GetTime(minusOne.get(), text.get(), error.get()), 1);

  // A new info object has no items.
  ComPtr<ISRInfo> fresh;
  ASSERT_EQ(fresh.CreateInstance(SRInfo::kClsid), S_OK);
  EXPECT_EQ(fresh->SetUserName(name.get(), error.get()), 1);
  EXPECT_EQ(fresh->SetComment(name.get(), error.get()), 1);
  Variant p{std::string_view("")};
  EXPECT_EQ(fresh->SetUserPasswd(p.get(), p.get(), error.get()), 1);
  EXPECT_EQ(fresh->GetHostName(index.get(), text.get(), error.get()), 1);
  // Works with no earlier item to copy from. The fields then start empty, and the empty text is
  // accepted as the old password.
  EXPECT_EQ(fresh->CreateNewInfoObject(error.get()), 0);
  EXPECT_EQ(fresh->SetUserPasswd(p.get(), p.get(), error.get()), 0);
  EXPECT_EQ(fresh->GetStorageVersion(index.get(), text.get(), error.get()), 0);
  EXPECT_EQ(text.AsText(), "");
}

// A changed password is the password of the whole record: the file saved
// after the change opens with the new password only, also when its oldest
// item had another one.
TEST_F(StoredObject, ChangedPasswordOpensTheSavedFile) {
  // The two items have different passwords, "pw" in the newest and "secret" in the oldest. Loading
  // asks for the oldest one's, while SetUserPasswd below checks the old password against the
  // newest.
  const std::string two = File("two.qzs", InfoPart({MakeItem({{&Item::digest, kPwDigest}}),
                                                    MakeItem({{&Item::digest, kSecretDigest}})}));
  ASSERT_EQ(LoadFile(two, "secret"), 0);
  ComPtr<ISRInfo> info = Info();
  ASSERT_TRUE(info);
  Variant newPassword{std::string_view("fresh")};
  Variant oldPassword{std::string_view("pw")};
  Variant error;
  ASSERT_EQ(info->SetUserPasswd(newPassword.get(), oldPassword.get(), error.get()), 0);
  ASSERT_EQ(SaveFile(two), 0);

  // A new object carries nothing over from the first, so the results below depend on the saved
  // file alone.
  object_ = NewObject();
  EXPECT_EQ(LoadFile(two, "secret"), kResultWrongPassword);
  EXPECT_EQ(LoadFile(two, "pw"), kResultWrongPassword);
  EXPECT_EQ(LoadFile(two, "fresh"), 0);
  info = Info();
  ASSERT_TRUE(info);
  // Both items must accept the new password: the change rewrote the digest of the whole record,
  // not just of the newest item.
  for (std::int32_t i : {0, 1}) {
    Variant index(i);
    Variant password{std::string_view("fresh")};
    EXPECT_EQ(info->VerifyPasswd(index.get(), password.get(), error.get()), 0) << "item " << i;
  }
}

TEST_F(StoredObject, MicroscopePartWithoutStandObject) {
  ComPtr<ISRMic> mic;
  ASSERT_EQ(mic.CreateInstance(SRMic::kClsid), S_OK);
  Variant handle;
  Variant equal{std::string_view("old")};
  Variant error;
  // The empty handle offers no stand to read a serial number from, so the call gives 1.
  EXPECT_EQ(mic->VerifySerialNumber(handle.get(), equal.get(), error.get()), 1);
  // Even on failure the result becomes a proper boolean, false, in place of the text it held. The
  // info getters differ here: they leave VT_EMPTY.
  EXPECT_EQ(equal.type(), VT_BOOL);
  EXPECT_EQ(equal.value().boolVal, VARIANT_FALSE);
  EXPECT_EQ(Code(error), 1);
}

}  // namespace
