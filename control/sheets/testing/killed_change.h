// A change made by the program's objects on the kit the registry points at,
// in a child process that is killed (SIGKILL, as kill -9) at one step of
// it: right before or right after one of its writes of the kit's files and
// the stand (the facade's write functions of the objective, filter cube and
// position data). What the kit and the simulated stand hold afterwards is
// what such a kill leaves.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "app_common/kyr_api/forwarding_kyr_api.h"
#include "control/sheets/testing/session_rig.h"

namespace pelvoran::testing {

// Counts the writes; kills its process at step killAt (2k - 1: before write
// k, 2k: after it; 0: never).
class KillingKyrApi : public qz::ForwardingKyrApi {
 public:
  KillingKyrApi(qz::KyrApi& next, int killAt) : qz::ForwardingKyrApi(next), killAt_(killAt) {}
  int writes() const { return writes_; }

  std::int32_t TurSetLensPosData(TurHandle* tur, std::int32_t source, std::int32_t position, const char* key,
                                 std::int32_t value, std::uint32_t* err) override {
    return Step([&] { return ForwardingKyrApi::TurSetLensPosData(tur, source, position, key, value, err); });
  }
  std::int32_t FloSetUserDefinedData(FloHandle* flo, const char* filter, const char* field, const char* value,
                                     std::uint32_t* err) override {
    return Step([&] { return ForwardingKyrApi::FloSetUserDefinedData(flo, filter, field, value, err); });
  }
  std::int32_t FloSetPosName(FloHandle* flo, std::int32_t source, std::int32_t pos, const char* name,
                             std::uint32_t* err) override {
    return Step([&] { return ForwardingKyrApi::FloSetPosName(flo, source, pos, name, err); });
  }
  std::int32_t FloSetPosDescription(FloHandle* flo, std::int32_t pos, const char* text, std::uint32_t* err) override {
    return Step([&] { return ForwardingKyrApi::FloSetPosDescription(flo, pos, text, err); });
  }
  std::int32_t FloSetOrviaFilterNameAndType(FloHandle* flo, std::int32_t index, const char* name, std::int32_t type,
                                            std::uint32_t* err) override {
    return Step([&] { return ForwardingKyrApi::FloSetOrviaFilterNameAndType(flo, index, name, type, err); });
  }

 private:
  std::int32_t Step(const std::function<std::int32_t()>& write) {
    ++writes_;
    if (2 * writes_ - 1 == killAt_) ::raise(SIGKILL);
    const std::int32_t result = write();
    if (2 * writes_ == killAt_) ::raise(SIGKILL);
    return result;
  }
  int killAt_;
  int writes_ = 0;
};

// The program's objects on the kit (as KitSessionRig) with the writes going
// through a KillingKyrApi.
class KillingSessionRig : public SessionRig {
 public:
  explicit KillingSessionRig(int killAt) : killer(production, killAt) {
    kyr.PassThrough(killer, FakeKyrApi::FunctionNames());
    settings.expertMode = 1;
    opened = session.Open();
    if (opened == 1) setupData.Load();
  }
  ~KillingSessionRig() {
    if (session.stand == nullptr) return;
    std::uint32_t err = 0;
    production.KyrClo(session.stand, &err);
  }
  KillingKyrApi killer;
  int opened = 0;
};

// Runs change in a child process killed at step killAt; the child's writes
// when it was not killed (-1: killed, -2: the kit did not open or the child
// failed otherwise).
inline int RunKilledChange(int killAt, const std::function<void(KillingSessionRig&)>& change) {
  const pid_t child = ::fork();
  if (child == 0) {
    int writes = 254;
    {
      KillingSessionRig rig(killAt);
      if (rig.opened != 1) ::_exit(255);
      change(rig);
      writes = rig.killer.writes();
    }
    ::_exit(writes > 250 ? 250 : writes);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -2;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) >= 254) return -2;
  return WEXITSTATUS(status);
}

}  // namespace pelvoran::testing
