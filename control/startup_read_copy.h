// The control program's facade while it starts: a question asked of the
// microscope again is answered with the answer it got the first time, as
// long as nothing was sent since that could have changed it, so the
// start-up reads each datum once. Every call still happens for the
// caller; only the stand is not asked twice. A call that may change what
// was read (a move, a setting, a unit switch, any call not known to be a
// read) drops the answers it could change; failed reads are not kept.
// Outside the start-up (before Begin, after End) every call goes on. Begin
// and End also tell the logical microscope (KyrSetStartUp), whose servers
// then answer from what the stand answered below this copy, the opens'
// reads included.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app_common/kyr_api/forwarding_kyr_api.h"

namespace pelvoran {

class StartupReadCopy : public qz::ForwardingKyrApi {
 public:
  explicit StartupReadCopy(qz::KyrApi& next) : ForwardingKyrApi(next) {}

  void Begin();
  void End();
  bool keeping() const { return keeping_; }
  // The answers kept now (tests).
  std::size_t answersKept() const { return answers_.size(); }

  std::int32_t LmpGetBrightness(LmpHandle* lamp, std::uint32_t* err) override;
  std::int32_t ZdrGetPos(ZdrHandle* zdr, std::int32_t type, std::uint32_t* err) override;
  std::int32_t ZdrGetLowThreshold(ZdrHandle* zdr, std::uint32_t* err) override;
  std::int32_t ZdrGetUpperThreshold(ZdrHandle* zdr, std::uint32_t* err) override;
  std::int32_t TurGetPos(TurHandle* tur, std::uint32_t* err) override;
  std::int32_t TurGetID(TurHandle* tur, std::uint32_t* err) override;
  std::int32_t TurGetOperMode(TurHandle* tur, std::uint32_t* err) override;
  std::int32_t TurGetImmDryMode(TurHandle* tur, std::uint32_t* err) override;
  std::int32_t TurGetLensPosData(TurHandle* tur, std::int32_t source, std::int32_t position, const char* key,
                                 std::int32_t* value, std::uint32_t* err) override;
  std::int32_t TurSetLensPosData(TurHandle* tur, std::int32_t source, std::int32_t position, const char* key,
                                 std::int32_t value, std::uint32_t* err) override;
  std::int32_t IctGetPos(IctHandle* ict, std::uint32_t* err) override;
  std::int64_t StgGetPos(StgHandle* handle, std::uint32_t* err) override;
  std::int32_t StgGetPosX(StgHandle* handle, std::uint32_t* err) override;
  std::int32_t StgGetPosY(StgHandle* handle, std::uint32_t* err) override;
  std::int32_t TopGetCurrentPos(TopHandle* handle, std::uint32_t* err) override;
  std::int32_t FloGetPos(FloHandle* flo, std::uint32_t* err) override;
  std::int32_t FloGetShutterPos(FloHandle* flo, std::uint32_t* err) override;
  std::int32_t FloGetPosName(FloHandle* flo, std::int32_t source, std::int32_t pos, char* buf, std::int32_t size,
                             std::uint32_t* err) override;
  std::int32_t TrdGetFieldDiaPos(TrdHandle* trd, std::uint32_t* err) override;
  std::int32_t TrdGetApertureDiaPos(TrdHandle* trd, std::uint32_t* err) override;
  std::int32_t TrdGetTopLensPos(TrdHandle* trd, std::uint32_t* err) override;

 private:
  struct Answer {
    std::int64_t result = 0;
    std::int32_t value = 0;  // an out-value
    std::string text;        // an out-text, as read
    std::int32_t size = 0;   // the size of the buffer it was read into
  };

  void Returned(const void* handle, const char* function, const std::uint32_t* err) override;
  // The answer kept under key (the caller's error flag cleared), or null.
  const Answer* Kept(const std::string& key, std::uint32_t* err) const;
  // Keeps the answer of a read that did not fail.
  void Keep(const std::string& key, const Answer& answer, const std::uint32_t* err);
  // Drops the answers whose key starts so.
  void Drop(const std::string& prefix);
  // A read whose answer is its result.
  template <class Call>
  std::int64_t Result(const std::string& key, std::uint32_t* err, Call call);

  bool keeping_ = false;
  std::map<std::string, Answer> answers_;
};

}  // namespace pelvoran
