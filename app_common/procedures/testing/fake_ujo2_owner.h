// An owner of the inverted-stand objects over the scriptable fake logical
// microscope, for tests and fuzz targets: every handle present on a UJO2
// stand until the test clears it; ReportKyrError fetches the error record
// as the programs do and keeps its number.
#pragma once

#include <vector>

#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/procedures/ujo2_owner.h"

namespace qz::testing {

class FakeUjo2Owner : public Ujo2Owner {
 public:
  explicit FakeUjo2Owner(FakeKyrApi& kyr) : kyr_(kyr) {}

  KyrApi& Kyr() override { return kyr_; }
  KyrHandle* Stand() override { return stand; }
  TurHandle* Turret() override { return turret; }
  TrdHandle* Trdiamod() override { return trd; }
  LmpHandle* Lamp1() override { return lamp1; }
  IctHandle* ICTurret() override { return icTurret; }
  FloHandle* Fluomod() override { return fluo; }
  StgHandle* Stage() override { return stage; }
  ZdrHandle* Focus() override { return focus; }
  bool IsUjo2Stand() override { return ujo2; }
  int ReportKyrError() override {
    ErrorRecord record{};
    kyr_.KyrGetLastError(&record);
    reports.push_back(record.number);
    return 1;
  }

  KyrHandle* stand = FakeKyrApi::Handle<KyrHandle>(10);
  TurHandle* turret = FakeKyrApi::Handle<TurHandle>(3);
  TrdHandle* trd = FakeKyrApi::Handle<TrdHandle>(9);
  LmpHandle* lamp1 = FakeKyrApi::Handle<LmpHandle>(1);
  IctHandle* icTurret = FakeKyrApi::Handle<IctHandle>(12);
  FloHandle* fluo = FakeKyrApi::Handle<FloHandle>(8);
  StgHandle* stage = FakeKyrApi::Handle<StgHandle>(5);
  ZdrHandle* focus = nullptr;  // the engine lowers none unless a test gives one
  bool ujo2 = true;
  std::vector<int> reports;  // error numbers, in order

 private:
  FakeKyrApi& kyr_;
};

}  // namespace qz::testing
