// A register-level fake of the PC stage and focus board behind its driver:
// mode and data registers, the done bit of the command status, identity
// text, three axes with counters, end switches and user limits, speeds and
// the speed table, the auto-focus run with its samples, the focus-score
// unit, lamps and video lines. Time is a virtual tick count that advances
// 1 ms at every reading.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ZOV/devices/Wendrix/board_driver.h"

namespace wendrixtest {

// One command the board executed, with its parameter words as written.
struct Executed {
  std::uint16_t code = 0;
  std::vector<std::uint16_t> params;
  std::uint32_t tick = 0;  // the tick count when it was executed

  // Parameter word i, and the long made of words i (high) and i + 1.
  std::uint16_t Word(std::size_t i) const { return i < params.size() ? params[i] : 0; }
  std::int32_t Long(std::size_t i) const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Word(i)) << 16 | Word(i + 1));
  }
};

struct FakeAxis {
  std::int64_t physical = 0;  // steps from the lower end switch
  std::int64_t travel = 100000000;  // steps to the upper end switch
  std::int64_t offset = 0x40000000;  // counts = physical + offset
  bool moving = false;
  std::int64_t target = 0;  // physical
  int readsLeft = 0;        // status reads until the move ends
  std::uint16_t switches = 0;  // 0x01 lower, 0x04 upper end switch
  std::uint16_t extraStatus = 0;  // further status bits (bit 6 ...)
  std::int32_t Counts() const { return static_cast<std::int32_t>(physical + offset); }
};

struct FakeSample {
  std::uint64_t score = 0;  // 48 bits
  std::int32_t position = 0;
};

class FakeBoard final : public wendrix::BoardDriver {
 public:
  FakeBoard();

  // ---- the driver
  bool Open() override;
  void Close() override;
  bool Control(wendrix::PcbIoRequest& request) override;
  std::uint32_t TickCount() override { return clock_++; }

  // ---- what the test sets
  bool present = true;  // a device to open
  std::string identity = "Orvia Optics\nPC XYZ board\nFirmware 3.1\nBuild 42\nSerial 7\n";
  bool commandsDone = true;  // the done bit comes with the command status
  int moveReads = 2;         // status reads a move takes
  std::array<FakeAxis, 3> axes;
  std::array<std::uint16_t, 3> speeds{384, 384, 224};
  std::array<std::uint16_t, 3> ramps{2, 2, 2};
  std::array<std::uint16_t, 3> backlash{1, 1, 1};
  std::array<std::uint16_t, 3> joystickSense{1, 1, 1};
  std::array<std::uint16_t, 3> joystick{0, 0, 0};
  std::vector<std::pair<std::uint16_t, std::uint16_t>> speedTable;  // (a, b) of the Z entries
  std::uint16_t statusLow = 0x60;
  std::uint16_t statusHigh = 0x04;
  std::uint16_t focusStatus = 1;  // 0 keeps the focus-score unit busy
  std::function<std::uint64_t()> score = [] { return std::uint64_t{0}; };
  std::int32_t scoreSecond = 0;
  int autoFocusReads = 2;  // status reads until a run is done; -1 never
  std::uint16_t autoFocusSecond = 5;
  std::uint16_t autoFocusCount = 0;  // the count word of a done run
  std::vector<FakeSample> samples;   // served after the count word
  std::function<std::uint16_t(std::uint16_t code, int index)> videoSample = [](std::uint16_t code, int index) {
    return static_cast<std::uint16_t>(code * 16 + index);
  };

  // ---- what the test reads
  std::vector<Executed> executed;
  int opens = 0;
  int closes = 0;
  int requests = 0;
  bool isOpen = false;
  std::array<std::pair<std::uint16_t, std::int32_t>, 6> limits{};  // enable, counts as command 13 set them
  std::uint16_t lookUpTable = 0;
  std::uint16_t autoFocusMode = 0;
  std::map<std::uint16_t, std::uint16_t> lamps;
  std::uint16_t lampChannel = 0;
  std::vector<wendrix::PcbIoRequest> transfers;  // every request as it came in

  std::uint32_t Now() const { return clock_; }
  void SetClock(std::uint32_t tick) { clock_ = tick; }
  // The executed commands with this code.
  std::vector<Executed> Commands(std::uint16_t code) const;
  // The codes executed, in order.
  std::vector<std::uint16_t> Codes() const;
  void ClearLog() { executed.clear(); }

 private:
  void Execute(std::uint16_t code);
  void StartMove(int axis, std::int32_t counts);
  void AdvanceMoves();
  void FinishMove(int axis);
  std::uint16_t StatusWord(int axis) const;
  void AutoFocusResults();
  void ResultWord(std::uint16_t w) { results_.push_back(w); }
  void ResultLong(std::int32_t v);
  std::uint16_t ParamWord();
  std::int32_t ParamLong();

  std::uint32_t clock_ = 1000;
  std::uint16_t mode_ = 0;
  std::uint16_t commandStatus_ = 0;
  std::size_t identityIndex_ = 0;
  std::deque<std::uint16_t> params_;
  std::vector<std::uint16_t> paramLog_;
  std::deque<std::uint16_t> results_;
  std::uint16_t videoCode_ = 0;
  int videoIndex_ = 0;
  bool autoFocusRunning_ = false;
  int autoFocusReadsLeft_ = 0;
};

}  // namespace wendrixtest
