/*
 * Stores the look of a page's controls in maps keyed by control id: text colours, pictures, LEDs
 * and slider colours. Each setter stores first and then passes the id to Changed; the getters
 * return a default for an id that was never set.
 */
#include "app_common/procedure_pages/page_decor.h"

namespace qz {

namespace {

template <class Map, class Value>
Value Find(const Map& map, qzui::ControlId id, Value none) {
  auto it = map.find(id);
  return it == map.end() ? none : it->second;
}

}  // namespace

void PageDecor::SetTextColor(qzui::ControlId id, qzui::ColorRef color) {
  textColors_[id] = color;
  Changed(id);
}

qzui::ColorRef PageDecor::TextColor(qzui::ControlId id) const { return Find(textColors_, id, qzui::kDefaultColor); }

void PageDecor::SetPicture(qzui::ControlId id, int bitmap) {
  pictures_[id] = bitmap;
  Changed(id);
}

// A result of 0 can mean never set or set to 0.
int PageDecor::Picture(qzui::ControlId id) const { return Find(pictures_, id, 0); }

void PageDecor::SetLed(qzui::ControlId id, int colour, int state, int shape) {
  leds_[id] = qzui::LedSetting{colour, state, shape};
  Changed(id);
}

qzui::LedSetting PageDecor::Led(qzui::ControlId id) const { return Find(leds_, id, qzui::LedSetting{}); }

void PageDecor::SetThumbColor(qzui::ControlId id, qzui::ColorRef color) {
  // The first use of an id creates its entry with default colours, so setting the thumb leaves
  // selection and channel as they were.
  sliders_[id].thumb = color;
  Changed(id);
}

void PageDecor::SetSelectionColor(qzui::ControlId id, qzui::ColorRef color) {
  sliders_[id].selection = color;
  Changed(id);
}

void PageDecor::SetChannelColor(qzui::ControlId id, qzui::ColorRef color) {
  sliders_[id].channel = color;
  Changed(id);
}

SliderColors PageDecor::Slider(qzui::ControlId id) const { return Find(sliders_, id, SliderColors{}); }

}  // namespace qz
