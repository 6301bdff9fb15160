// A copy of Corvatt.so in a temporary directory, with the fake camera
// library beside it as DID32.so (or without it), loaded and resolved. Each
// copy is a fresh instance of both libraries.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ZOV/devices/Corvatt/corvatt.h"
#include "ZOV/devices/Corvatt/tests/fixtures/fake_did32.h"
#include "platform/dynload.h"
#include "platform/testsupport/qz_testsupport.h"

namespace corvatttest {

// The cast to Fn is unchecked, so the caller's type has to match the export. A missing name is
// recorded as a non-fatal failure and null is returned, so construction carries on and reports
// each missing export.
template <typename Fn>
Fn Resolve(plat::HModule module, const char* name) {
  auto fn = reinterpret_cast<Fn>(plat::GetProcAddress(module, name));
  EXPECT_NE(fn, nullptr) << name;
  return fn;
}

// Owns both loaded modules. The function pointers below lead into them and are valid only while
// this object lives.
class CorvattCopy {
 public:
  // The directory must hold neither library yet: copy_file without an overwrite option throws when
  // the target exists, so two copies need two directories.
  explicit CorvattCopy(const std::string& dir, bool withCamera = true) : dir_(dir) {
    namespace fs = std::filesystem;
    // Corvatt.so is expected beside the module that contains plat::LoadLibrary, so the source
    // directory follows the build and needs no setting.
    const std::string kitLibraries = plat::ModuleDirectoryOf(reinterpret_cast<const void*>(&plat::LoadLibrary));
    fs::copy_file(kitLibraries + "/Corvatt.so", dir + "/Corvatt.so");
    if (withCamera) {
      fs::copy_file(std::string(QZ_FIXTURE_DIR) + "/FakeDID32.so", dir + "/DID32.so");
      // The path is the one beside the server copy, and it is loaded before the server, so the
      // FakeDid functions are ready before any Corv export can run.
      camera_ = plat::LoadLibrary((dir + "/DID32.so").c_str());
      EXPECT_NE(camera_, nullptr) << plat::LastLoadError();
      reset = Resolve<decltype(&FakeDidReset)>(camera_, "FakeDidReset");
      setInitResult = Resolve<decltype(&FakeDidSetInitResult)>(camera_, "FakeDidSetInitResult");
      setAlgoStateAnswer = Resolve<decltype(&FakeDidSetAlgoStateAnswer)>(camera_, "FakeDidSetAlgoStateAnswer");
      corruptByte = Resolve<decltype(&FakeDidCorruptByte)>(camera_, "FakeDidCorruptByte");
      setResults = Resolve<decltype(&FakeDidSetResults)>(camera_, "FakeDidSetResults");
      setResultSource = Resolve<decltype(&FakeDidSetResultSource)>(camera_, "FakeDidSetResultSource");
      setStatus = Resolve<decltype(&FakeDidSetStatus)>(camera_, "FakeDidSetStatus");
      setVersion = Resolve<decltype(&FakeDidSetVersion)>(camera_, "FakeDidSetVersion");
      callLog = Resolve<decltype(&FakeDidCallLog)>(camera_, "FakeDidCallLog");
    }
    server_ = plat::LoadLibrary(path().c_str());
    EXPECT_NE(server_, nullptr) << plat::LastLoadError();
    open = Resolve<decltype(&CorvOpen)>(server_, "CorvOpen");
    close = Resolve<decltype(&CorvClose)>(server_, "CorvClose");
    readScore = Resolve<decltype(&CorvReadScore)>(server_, "CorvReadScore");
    isEnabled = Resolve<decltype(&CorvIsEnabled)>(server_, "CorvIsEnabled");
    getVersion = Resolve<decltype(&CorvGetVersion)>(server_, "CorvGetVersion");
  }

  ~CorvattCopy() {
    // Unloaded in the reverse order of loading: the server goes before the camera library it sits
    // on.
    if (server_ != nullptr) plat::FreeLibrary(server_);
    if (camera_ != nullptr) plat::FreeLibrary(camera_);
  }

  // A second object with the same handles would free each module twice.
  CorvattCopy(const CorvattCopy&) = delete;
  CorvattCopy& operator=(const CorvattCopy&) = delete;

  std::string path() const { return dir_ + "/Corvatt.so"; }
  // Needs a copy made with withCamera, since callLog stays null otherwise.
  std::string Log() const { return callLog(); }

  decltype(&CorvOpen) open = nullptr;
  decltype(&CorvClose) close = nullptr;
  decltype(&CorvReadScore) readScore = nullptr;
  decltype(&CorvIsEnabled) isEnabled = nullptr;
  decltype(&CorvGetVersion) getVersion = nullptr;

  // These nine stay null when the copy is made without the camera.
  decltype(&FakeDidReset) reset = nullptr;
  decltype(&FakeDidSetInitResult) setInitResult = nullptr;
  decltype(&FakeDidSetAlgoStateAnswer) setAlgoStateAnswer = nullptr;
  decltype(&FakeDidCorruptByte) corruptByte = nullptr;
  decltype(&FakeDidSetResults) setResults = nullptr;
  decltype(&FakeDidSetResultSource) setResultSource = nullptr;
  decltype(&FakeDidSetStatus) setStatus = nullptr;
  decltype(&FakeDidSetVersion) setVersion = nullptr;
  decltype(&FakeDidCallLog) callLog = nullptr;

 private:
  std::string dir_;
  plat::HModule camera_ = nullptr;
  plat::HModule server_ = nullptr;
};

}  // namespace corvatttest
