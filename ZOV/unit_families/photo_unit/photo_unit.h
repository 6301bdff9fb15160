// The photo unit's command family (unit 11) over a stand link: each command
// checks its arguments before anything is sent (error 3/17), writes its
// parameters right after the code, and turns the answer into a result.
// A command without an answer waits for the unit's acknowledge: in the
// link's acknowledge modes 0 and 2 it switches to 1 for the command and
// back afterwards, also when the command fails.
//
// The family is written once over whatever link it is given: the photo-unit
// server Qzwu uses its own link, the older stand servers that carry the
// unit use their stand link (photo_unit_exports.h).
//
// Results: a setting gives 1, or 0 when it was refused or its exchange
// failed; a query gives its number, or its failure value (-1 unless said
// otherwise). Errors go to the caller's flag and record.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ZOV/stand_link/commands/photo_unit_commands.h"
#include "ZOV/stand_link/stand_link.h"

namespace qzphoto {

using qzlink::Caller;

// A setting of one number in a range, sent as its digits.
struct RangeSetting {
  std::string_view code;
  std::int32_t min;
  std::int32_t max;
};

inline constexpr RangeSetting kDataCor{qzcmd::photo_unit::kDataCor, 0, 6};
inline constexpr RangeSetting kDataCtl{qzcmd::photo_unit::kDataCtl, 0, 2};
inline constexpr RangeSetting kRewindMode{qzcmd::photo_unit::kRewindMode, 0, 1};
inline constexpr RangeSetting kDefBelst{qzcmd::photo_unit::kDefBelst, 0, 5};
inline constexpr RangeSetting kDefMfb{qzcmd::photo_unit::kDefMfb, 0, 3};
inline constexpr RangeSetting kAnzMfb{qzcmd::photo_unit::kAnzMfb, 0, 99};
inline constexpr RangeSetting kDefTime{qzcmd::photo_unit::kDefTime, 0, 599999};  // unsigned: above 2^31 is out of range
inline constexpr RangeSetting kContiMess{qzcmd::photo_unit::kContiMess, 0, 1};
inline constexpr RangeSetting kPhotoInt{qzcmd::photo_unit::kPhotoInt, 0, 1};
inline constexpr RangeSetting kSet3200{qzcmd::photo_unit::kSet3200, 0, 1};
inline constexpr RangeSetting kLFMirror{qzcmd::photo_unit::kLFMirror, 0, 1};
inline constexpr RangeSetting kDefCor{qzcmd::photo_unit::kDefCor, 0, 8};
inline constexpr RangeSetting kDefFrame{qzcmd::photo_unit::kDefFrame, 0, 1};
inline constexpr RangeSetting kDefAsa{qzcmd::photo_unit::kDefAsa, 0, 40};
inline constexpr RangeSetting kDefSsf{qzcmd::photo_unit::kDefSsf, 0, 7};
inline constexpr RangeSetting kDefProg{qzcmd::photo_unit::kDefProg, 0, 3};
inline constexpr RangeSetting kSetCode{qzcmd::photo_unit::kSetCode, 0, 999999};  // unsigned

// A data text of at most maxLength characters.
struct TextSetting {
  std::string_view code;
  std::size_t maxLength;
};
inline constexpr TextSetting kData8{qzcmd::photo_unit::kData8, 8};
inline constexpr TextSetting kData32{qzcmd::photo_unit::kData32, 32};

class PhotoUnit {
 public:
  explicit PhotoUnit(qzlink::StandLink& link) : link_(link) {}
  PhotoUnit(const PhotoUnit&) = delete;
  PhotoUnit& operator=(const PhotoUnit&) = delete;

  // ---- settings, actions and plain queries

  std::int32_t Set(const RangeSetting& setting, std::int32_t value, const Caller& caller);
  std::int32_t Act(std::string_view code, const Caller& caller);
  std::int32_t Query(std::string_view code, const Caller& caller);
  // A data text without control characters, at most the setting's length.
  std::int32_t SetText(const TextSetting& setting, const char* text, const Caller& caller);

  // Wind mode 0 to 39; the unit answers.
  std::int32_t Wind(std::int32_t mode, const Caller& caller);
  // The exposure-time status; -2 while the unit reports a running time, -3
  // when the exchange failed.
  std::int32_t TimeStat(const Caller& caller);
  // Prism position 1, 2 or 3 ("0", "S", "C").
  std::int32_t PosPrism(std::int32_t position, const Caller& caller);
  // Shutter position 0 to 3; position 3 carries a value. The number the
  // answer gives behind its first character; -1.
  std::int32_t PosShutter(std::int32_t position, std::int32_t value, const Caller& caller);
  // LED 0 to 2, brightness 0 to 255.
  std::int32_t SetLED(std::int32_t led, std::int32_t brightness, const Caller& caller);
  // Baud rate / 100: 24, 48, 96 or 192.
  std::int32_t Baudrate(std::int32_t hundreds, const Caller& caller);

  // ---- spot, system values and sensitivity

  // X and Y of the spot (both 0 when the exchange failed): 1, or 0.
  std::int32_t AlignSpot(std::int32_t* x, std::int32_t* y, const Caller& caller);
  // Axis 'x' or 'y', value -127 to 127.
  std::int32_t SysStore(std::int32_t axis, std::int32_t value, const Caller& caller);
  // The stored value of axis 'x' or 'y'; -128 on failure.
  std::int32_t SysRecall(std::int32_t axis, const Caller& caller);
  // Kind 1 sets the sensitivity (0.001 to 9.999) and gives it back; kinds
  // 2 and 3 read one. -1.0 on failure.
  double DefSens(std::int32_t kind, double value, const Caller& caller);

  // ---- communication and firmware

  // Sends the text's first five characters: 1 when the unit answers them.
  std::int32_t ComTest(const char* text, const Caller& caller);
  // The firmware check text into the buffer, cut to size - 1 characters.
  std::int32_t EpromChk(char* buffer, std::int32_t size, const Caller& caller);
  // The sensor firmware text; the buffer must hold at least 7 bytes.
  std::int32_t EpromSens(char* buffer, std::int32_t size, const Caller& caller);

  // ---- exposure programs and film data

  // Name and field (cut to 32 and 8 characters, or filled with blanks) and
  // 26 numbers, in two blocks; the second is not sent when the first
  // fails. Nothing is sent when a block would not fit on a command line.
  std::int32_t PCStore(const char* name, const char* field, std::span<const std::int32_t> numbers,
                       const Caller& caller);
  // Name (33 bytes) and field (9 bytes) buffers and 26 number outputs,
  // each block's from its answer once that was read whole; a block not read
  // whole fills nothing of its own (what block 0 filled stays filled).
  std::int32_t PCRecall(char* name, char* field, std::span<std::int32_t* const> numbers, const Caller& caller);
  // Slot 0 to 34, value 0 to 7, sensitivity 0 to 40, a film name of at
  // most 20 characters.
  std::int32_t FilmStore(std::int32_t slot, std::int32_t value, std::int32_t sensitivity, const char* name,
                         const Caller& caller);
  // Slot 0 to 34; value, sensitivity and name (a buffer of 21 bytes) from
  // the answer read whole; another slot's answer or one not whole: 1/523.
  std::int32_t FilmRecall(std::int32_t slot, std::int32_t* value, std::int32_t* sensitivity, char* name,
                          const Caller& caller);

  std::int32_t OpenCount() const { return link_.OpenCount(); }

 private:
  // Sends a command that the unit only acknowledges, in acknowledge mode 1
  // for the command: 1, or 0 when the exchange failed.
  std::int32_t Acknowledged(std::string_view code, const std::string& params, const Caller& caller);
  // Sends a command and takes its answer's data: false when it failed.
  bool Answered(std::string_view code, const std::string& params, std::string* data, const Caller& caller);
  // Sends a setting whose answer is not used: 1, or 0 when the exchange
  // failed or (1/523) the answer came garbled, so the unit may not have
  // taken it.
  std::int32_t SendSetting(std::string_view code, const std::string& params, const Caller& caller);
  // Error 3/17: result 0.
  std::int32_t Refuse(const Caller& caller);

  qzlink::StandLink& link_;
};

}  // namespace qzphoto
