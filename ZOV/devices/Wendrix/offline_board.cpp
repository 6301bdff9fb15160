// The board's answers while it is not open: moves, coordinates, user limits
// (command 13), joystick enables and lamps are remembered; reads answer from
// them or from the values at load; statuses, speed-table entries and focus
// scores read as 0, the auto-focus status as 1, 1, 1.
#include "ZOV/devices/Wendrix/wendrix_internal.h"

namespace wendrix {

namespace {

// The parameter words of one command, read in order.
class Params {
 public:
  explicit Params(const std::vector<std::uint16_t>& words) : words_(words) {}
  std::uint16_t Word() { return next_ < words_.size() ? words_[next_++] : 0; }
  std::int32_t Long() {
    const std::uint32_t high = Word();
    const std::uint32_t low = Word();
    return static_cast<std::int32_t>(high << 16 | low);
  }

 private:
  const std::vector<std::uint16_t>& words_;
  std::size_t next_ = 0;
};

class Answer {
 public:
  Answer& Word(std::uint16_t w) {
    words.push_back(w);
    return *this;
  }
  Answer& Long(std::int32_t v) {
    const auto bits = static_cast<std::uint32_t>(v);
    return Word(static_cast<std::uint16_t>(bits >> 16)).Word(static_cast<std::uint16_t>(bits));
  }
  Answer& Words(const Xyz& v) {
    return Word(static_cast<std::uint16_t>(v.x)).Word(static_cast<std::uint16_t>(v.y)).Word(static_cast<std::uint16_t>(v.z));
  }
  std::deque<std::uint16_t> words;
};

// Speeds, ramps, backlash and joystick sense before any setting.
constexpr Xyz kSpeeds{384, 384, 224};
constexpr Xyz kRamps{2, 2, 2};
constexpr Xyz kBacklash{1, 1, 1};
constexpr Xyz kJoystickSense{1, 1, 1};

}  // namespace

std::deque<std::uint16_t> OfflineAnswer(PcbCommandCode code, const std::vector<std::uint16_t>& params) {
  Remembered& r = M().remembered;
  Params in(params);
  Answer out;
  switch (code) {
    case kMoveXyz:
    case kMoveXyzAutoFocus:
    case kSetCoordinates:
      r.positions.x = in.Long();
      r.positions.y = in.Long();
      r.positions.z = in.Long();
      break;
    case kMoveXy:
      r.positions.x = in.Long();
      r.positions.y = in.Long();
      break;
    case kMoveZ:
      r.positions.z = in.Long();
      break;
    case kReadPositions:
      out.Long(r.positions.x).Long(r.positions.y).Long(r.positions.z);
      break;
    case kSetUserLimits:
      for (Limit& limit : r.limits) {
        limit.enable = in.Word();
        limit.counts = in.Long();
      }
      break;
    case kReadUserLimits:
      for (const Limit& limit : r.limits) out.Long(limit.counts);
      break;
    case kJoystickOnOff:
      r.joystick = {in.Word(), in.Word(), in.Word()};
      break;
    case kSetLamp: {
      const std::uint16_t lamp = in.Word();
      r.lamps[lamp] = in.Word();
      r.lampChannel = lamp;
      break;
    }
    case kReadLampChannel:
      out.Word(r.lampChannel);
      break;
    case kReadLamp: {
      const auto it = r.lamps.find(in.Word());
      out.Word(it == r.lamps.end() ? 0 : it->second);
      break;
    }
    case kReadSpeeds:
      out.Words(kSpeeds);
      break;
    case kReadRamps:
      out.Words(kRamps);
      break;
    case kReadBacklash:
      out.Words(kBacklash);
      break;
    case kReadJoystickSense:
      out.Words(kJoystickSense);
      break;
    case kAutoFocusStatus:
      out.Word(1).Word(1).Word(1);
      break;
    default:  // statuses, scores, entries and joystick read as 0; other setters do nothing
      break;
  }
  return out.words;
}

}  // namespace wendrix
