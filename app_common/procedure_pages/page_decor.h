// What a page shows beyond its control view: label text colours, colour
// slider colours, pictures (bitmap ids) and LEDs, by control id. The page
// model sets them; its Qt binding listens and paints them.
#pragma once

#include <functional>
#include <map>

#include "app_common/ui/colors.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/indicators.h"

namespace qz {

struct SliderColors {
  qzui::ColorRef thumb = qzui::kDefaultColor;  // kDefaultColor: the slider's own colour
  qzui::ColorRef selection = qzui::kDefaultColor;
  qzui::ColorRef channel = qzui::kDefaultColor;
};

class PageDecor {
 public:
  using Listener = std::function<void(qzui::ControlId)>;
  // Told the id of every change.
  void SetListener(Listener listener) { listener_ = std::move(listener); }

  void SetTextColor(qzui::ControlId id, qzui::ColorRef color);
  qzui::ColorRef TextColor(qzui::ControlId id) const;  // kDefaultColor when never set

  // 0 shows no picture.
  void SetPicture(qzui::ControlId id, int bitmap);
  int Picture(qzui::ControlId id) const;

  void SetLed(qzui::ControlId id, int colour, int state, int shape = qzui::LED_ROUND);
  qzui::LedSetting Led(qzui::ControlId id) const;  // a new LED: dark red round

  void SetThumbColor(qzui::ControlId id, qzui::ColorRef color);
  void SetSelectionColor(qzui::ControlId id, qzui::ColorRef color);
  void SetChannelColor(qzui::ControlId id, qzui::ColorRef color);
  SliderColors Slider(qzui::ControlId id) const;

 private:
  void Changed(qzui::ControlId id) {
    if (listener_) listener_(id);
  }

  std::map<qzui::ControlId, qzui::ColorRef> textColors_;
  std::map<qzui::ControlId, int> pictures_;
  std::map<qzui::ControlId, qzui::LedSetting> leds_;
  std::map<qzui::ControlId, SliderColors> sliders_;
  Listener listener_;
};

}  // namespace qz
