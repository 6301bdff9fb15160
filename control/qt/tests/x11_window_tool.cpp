// qz_x11_window: drives a real program's windows on an X display ($DISPLAY),
// as a user would, for the Xvfb tests (control/qt/tests/xvfb_session.sh).
//
//   qz_x11_window <title> <png file | -> [--exact] [--crop X,Y,W,H] [--framed] [--park] [--inside] [--title-fits]
//                 [--geometry] [--move X,Y] [--key KEYS] [--click X,Y] [--close] [--timeout-ms N]
//       Waits for a viewable top-level window whose title begins with
//       <title> (--exact: is <title>) and whose content is drawn (one that
//       stays hidden under others is raised), and saves it as a PNG (not
//       with "-"; --crop X,Y,W,H: only that part of it; --framed: its
//       frame as shown on the screen, caption and
//       windows above it included; --park first moves the pointer to the
//       screen's corner, so that no tool tip covers it). A window still
//       painting is waited for. Then, in this order: --inside fails unless the window
//       has a size and its frame lies inside the screen; --title-fits fails
//       unless the window is as wide as the kit's programs reckon its whole
//       title needs in the window manager's title bar (qzui::TitleBarWidth,
//       measured with the programs' own font on the display); --geometry prints
//       its frame as "X Y WIDTH HEIGHT"; --move puts the window's top-left
//       corner at X,Y of the screen (as a user drags it aside); --key
//       activates the window and types the keys: Return, Escape, Tab,
//       space, BackSpace, Delete, Home, End, Left, Up, Right, Down, Page_Up,
//       Page_Down, F1, period or one letter or digit, after modifiers held down
//       ("alt+n", "ctrl+shift+Tab"); --click activates it and clicks the left button at X,Y in
//       the window (a negative X or Y counts from its right or bottom edge;
//       with --double-click twice, a double click); --close asks it to close through its close box
//       (WM_DELETE_WINDOW) until it is gone. Keys and clicks go through the
//       X server's input (XTEST), so they reach whatever a user's would.
//   qz_x11_window --gone <title> [--exact] [--timeout-ms N]
//       Waits until no such window is viewable.
//   qz_x11_window --front <title> [--exact] [--timeout-ms N]
//       Waits for the window (not raising it) and fails when another
//       window of the window manager's lies above it where their frames
//       overlap (as a window in front of it hides it); prints those.
//   qz_x11_window --list [--geometry]
//       Prints the titles of the viewable windows, one a line (after their
//       frames as "X Y WIDTH HEIGHT ").
//   qz_x11_window --screen <png file>
//       Saves the whole screen.
//   qz_x11_window --popup [--count N] [--inside] [--timeout-ms N]
//       Waits until N (default 1) open lists or menus (windows the window
//       manager leaves alone) are shown, drawn and still; --inside fails
//       unless each lies inside the screen.
//   qz_x11_window --wm [--timeout-ms N]
//       Waits until a window manager runs (it announces itself on the root
//       window).
// Exit status 0 on success, 1 when the window did not appear (or go) in
// time, 2 for bad arguments, no display or a file that cannot be written.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app_common/ui/qt/window_placement.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Freer {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Freer>;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Inside(const Rect& outer) const {
    return x >= outer.x && y >= outer.y && x + width <= outer.x + outer.width && y + height <= outer.y + outer.height;
  }
};

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

class XDisplay {
 public:
  XDisplay() {
    int screenNumber = 0;
    c_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c_) != 0) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
    root_ = screens.data->root;
    netName_ = Atom("_NET_WM_NAME");
    utf8_ = Atom("UTF8_STRING");
  }
  ~XDisplay() { xcb_disconnect(c_); }
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool ok() const { return xcb_connection_has_error(c_) == 0; }
  xcb_window_t root() const { return root_; }

  xcb_atom_t Atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }

  std::string Title(xcb_window_t w) {
    std::string title = Property(w, netName_, utf8_);
    return title.empty() ? Property(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : title;
  }

  bool Viewable(xcb_window_t w) {
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
    return reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  // Viewable windows with a title below w, at any depth (a window manager
  // puts the programs' windows into frames of its own).
  void TitledWindows(xcb_window_t w, std::vector<std::pair<xcb_window_t, std::string>>& out) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
    if (tree == nullptr) return;
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      const xcb_window_t child = children[i];
      std::string title = Title(child);
      if (!title.empty() && Viewable(child)) out.emplace_back(child, std::move(title));
      TitledWindows(child, out);
    }
  }

  // Viewable windows the window manager leaves alone (override-redirect:
  // open lists, menus, tool tips), of more than a pixel.
  std::vector<xcb_window_t> Popups() {
    std::vector<xcb_window_t> popups;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr));
    if (tree == nullptr) return popups;
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      Reply<xcb_get_window_attributes_reply_t> a(
          xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr));
      if (a == nullptr || a->map_state != XCB_MAP_STATE_VIEWABLE || a->override_redirect == 0) continue;
      Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, children[i]), nullptr));
      if (g != nullptr && g->width > 1 && g->height > 1) popups.push_back(children[i]);
    }
    return popups;
  }

  std::optional<xcb_window_t> Find(const std::string& title, bool exact) {
    std::vector<std::pair<xcb_window_t, std::string>> windows;
    TitledWindows(root_, windows);
    for (const auto& [w, t] : windows)
      if (exact ? t == title : t.rfind(title, 0) == 0) return w;
    return std::nullopt;
  }

  // The window's pixels; a null image when they cannot be read or, with
  // drawnOnly, are all one or two colours (not drawn yet).
  QImage Grab(xcb_window_t w, bool drawnOnly) {
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
    if (geometry == nullptr || geometry->width == 0 || geometry->height == 0) return {};
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, geometry->width, geometry->height, ~0u), nullptr));
    if (image == nullptr || (image->depth != 24 && image->depth != 32)) return {};
    const int width = geometry->width;
    const int height = geometry->height;
    if (xcb_get_image_data_length(image.get()) < width * height * 4) return {};
    QImage shot(xcb_get_image_data(image.get()), width, height, width * 4, QImage::Format_RGB32);
    if (drawnOnly) {
      std::set<QRgb> colours;
      for (int y = 0; y < height && colours.size() < 3; y += 3)
        for (int x = 0; x < width && colours.size() < 3; x += 3) colours.insert(shot.pixel(x, y));
      if (colours.size() < 3) return {};
    }
    return shot.copy();
  }

  // The part of the screen at r, as shown (other windows above included).
  QImage GrabScreenArea(const Rect& r) {
    const QImage screen = Grab(root_, false);
    return screen.isNull() ? QImage() : screen.copy(r.x, r.y, r.width, r.height);
  }

  // Moves the pointer to the screen's bottom-right corner, away from every
  // window (no tool tip or hover look in a picture).
  void ParkPointer() {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, root_), nullptr));
    if (g == nullptr) return;
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(g->width - 1),
                        static_cast<std::int16_t>(g->height - 1), 0);
    Sync();
  }

  void AskToClose(xcb_window_t w) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = Atom("WM_PROTOCOLS");
    event.data.data32[0] = Atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c_);
  }

  // Raises the window and gives it the keyboard: through the window
  // manager as a pager would, and directly. True once it has the focus.
  bool Activate(xcb_window_t w) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = Atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2;  // source: a pager, which window managers obey
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    xcb_flush(c_);
    for (int i = 0; i < 40; ++i) {
      Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
      if (focus != nullptr && focus->focus == w) {
        Pause(150);  // the program takes its focus-in event
        return true;
      }
      Pause(25);
    }
    return false;
  }

  std::optional<xcb_keycode_t> Keycode(xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr));
    if (map == nullptr) return std::nullopt;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perCode = map->keysyms_per_keycode;
    for (int code = 0; code < count; ++code)
      if (perCode > 0 && syms[code * perCode] == keysym) return static_cast<xcb_keycode_t>(setup->min_keycode + code);
    return std::nullopt;
  }

  // Presses the keys in order (modifiers first) and releases them in reverse.
  bool Type(const std::vector<xcb_keycode_t>& keys) {
    for (xcb_keycode_t key : keys) xcb_test_fake_input(c_, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
      xcb_test_fake_input(c_, XCB_KEY_RELEASE, *key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    return Sync();
  }

  bool Click(xcb_window_t w, int x, int y) {
    Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, w, root_, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)),
        nullptr));
    if (at == nullptr) return false;
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, at->dst_x, at->dst_y, 0);
    Sync();
    Pause(50);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    Sync();
    Pause(50);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    return Sync();
  }

  // Asks the window manager to put the window at x, y of the screen.
  void Move(xcb_window_t w, int x, int y) {
    const std::uint32_t at[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
    Sync();
    Pause(200);
  }

  // The window's ancestor just below the root (its frame).
  xcb_window_t TopOf(xcb_window_t w) {
    xcb_window_t top = w;
    while (true) {
      Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, top), nullptr));
      if (tree == nullptr || tree->parent == root_ || tree->parent == XCB_NONE) return top;
      top = tree->parent;
    }
  }

  // The titles of the managed windows whose frames lie above w's (in the
  // stacking order) and overlap it.
  std::vector<std::string> Above(xcb_window_t w) {
    std::vector<std::string> above;
    const xcb_window_t frame = TopOf(w);
    const std::optional<Rect> mine = FrameOf(w);
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr));
    if (tree == nullptr || !mine) return above;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    bool past = false;
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      if (children[i] == frame) {
        past = true;
        continue;
      }
      if (!past) continue;
      Reply<xcb_get_window_attributes_reply_t> a(
          xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr));
      if (a == nullptr || a->map_state != XCB_MAP_STATE_VIEWABLE || a->override_redirect != 0) continue;
      const std::optional<Rect> other = FrameOf(children[i]);
      if (!other || other->x >= mine->x + mine->width || mine->x >= other->x + other->width ||
          other->y >= mine->y + mine->height || mine->y >= other->y + other->height)
        continue;
      std::vector<std::pair<xcb_window_t, std::string>> titled;
      TitledWindows(children[i], titled);
      above.push_back(titled.empty() ? std::string("(untitled)") : titled.front().second);
    }
    return above;
  }

  // The window's frame on the screen: its ancestor just below the root
  // (the window manager's frame, or the window itself without one), with
  // its border.
  std::optional<Rect> FrameOf(xcb_window_t w) {
    xcb_window_t top = w;
    while (true) {
      Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, top), nullptr));
      if (tree == nullptr) return std::nullopt;
      if (tree->parent == root_ || tree->parent == XCB_NONE) break;
      top = tree->parent;
    }
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, top), nullptr));
    if (g == nullptr) return std::nullopt;
    return Rect{g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
  }

  std::optional<Rect> SizeOf(xcb_window_t w) {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
    if (g == nullptr) return std::nullopt;
    return Rect{g->x, g->y, g->width, g->height};
  }

  bool HasWindowManager() {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root_, Atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr));
    return reply != nullptr && xcb_get_property_value_length(reply.get()) == 4;
  }

  bool HasXTest() {
    Reply<xcb_test_get_version_reply_t> version(
        xcb_test_get_version_reply(c_, xcb_test_get_version(c_, 2, 1), nullptr));
    return version != nullptr;
  }

 private:
  std::string Property(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, type, 0, 256), nullptr));
    if (reply == nullptr) return {};
    const int length = xcb_get_property_value_length(reply.get());
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())), static_cast<std::size_t>(length));
  }
  bool Sync() {
    Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    return reply != nullptr;
  }

  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
  xcb_atom_t netName_ = XCB_ATOM_NONE;
  xcb_atom_t utf8_ = XCB_ATOM_NONE;
};

std::optional<xcb_keysym_t> KeysymOf(const std::string& name) {
  static const std::pair<const char*, xcb_keysym_t> kNamed[] = {
      {"Return", 0xff0d}, {"Escape", 0xff1b}, {"Tab", 0xff09},    {"space", 0x20},     {"BackSpace", 0xff08},
      {"Delete", 0xffff}, {"Home", 0xff50},   {"Left", 0xff51},   {"Up", 0xff52},      {"Right", 0xff53},
      {"Down", 0xff54},   {"Page_Up", 0xff55}, {"Page_Down", 0xff56},   {"End", 0xff57},     {"F1", 0xffbe},
      {"period", 0x2e},   {"alt", 0xffe9},    {"ctrl", 0xffe3},   {"shift", 0xffe1}};
  for (const auto& [named, keysym] : kNamed)
    if (name == named) return keysym;
  if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9')))
    return static_cast<xcb_keysym_t>(name[0]);
  return std::nullopt;
}

// "alt+f", "shift+Tab": the modifiers' keys and then the key, in order.
std::optional<std::vector<xcb_keysym_t>> KeysymsOf(const std::string& chord) {
  std::vector<xcb_keysym_t> keys;
  std::size_t from = 0;
  while (true) {
    const std::size_t plus = chord.find('+', from);
    const std::string name = chord.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
    const bool last = plus == std::string::npos;
    const bool modifier = name == "alt" || name == "ctrl" || name == "shift";
    if (name.empty() || modifier == last) return std::nullopt;
    const std::optional<xcb_keysym_t> keysym = KeysymOf(name);
    if (!keysym) return std::nullopt;
    keys.push_back(*keysym);
    if (last) return keys;
    from = plus + 1;
  }
}

bool Save(const QImage& image, const std::string& file) {
  if (image.save(QString::fromStdString(file), "PNG")) return true;
  std::fprintf(stderr, "qz_x11_window: cannot write %s\n", file.c_str());
  return false;
}

// The window has a size and its frame lies inside the screen; a program
// that moves its window just after showing it is given until the deadline
// (at least a second) to do so.
bool CheckInside(XDisplay& display, xcb_window_t window, const std::string& title, Clock::time_point deadline) {
  const std::optional<Rect> screen = display.SizeOf(display.root());
  if (!screen) return false;
  deadline = std::max(deadline, Clock::now() + std::chrono::seconds(1));
  std::optional<Rect> frame;
  std::optional<Rect> client;
  while (true) {
    frame = display.FrameOf(window);
    client = display.SizeOf(window);
    if (!frame || !client) {
      std::fprintf(stderr, "qz_x11_window: \"%s\" went away\n", title.c_str());
      return false;
    }
    if (client->width > 1 && client->height > 1 && frame->Inside(*screen)) return true;
    if (Clock::now() >= deadline) break;
    Pause(50);
  }
  if (client->width <= 1 || client->height <= 1)
    std::fprintf(stderr, "qz_x11_window: \"%s\" has no size (%dx%d)\n", title.c_str(), client->width, client->height);
  else
    std::fprintf(stderr, "qz_x11_window: \"%s\" is not inside the screen: its frame is %dx%d at %d,%d, the screen %dx%d\n",
                 title.c_str(), frame->width, frame->height, frame->x, frame->y, screen->width, screen->height);
  return false;
}

// The window is as wide as its whole title needs, by the programs' own rule
// and font (a Qt application on the same display).
bool CheckTitleFits(XDisplay& display, xcb_window_t window) {
  const std::optional<Rect> client = display.SizeOf(window);
  if (!client) return false;
  char name[] = "qz_x11_window";
  char* args[] = {name, nullptr};
  int count = 1;
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // Qt's notes on the session
  const QApplication application(count, args);
  QWidget probe;
  const std::string title = display.Title(window);
  probe.setWindowTitle(QString::fromStdString(title));
  const int need = qzui::TitleBarWidth(&probe);
  if (client->width >= need) return true;
  std::fprintf(stderr, "qz_x11_window: the title of \"%s\" is cut: it needs %d pixels, the window is %d wide\n",
               title.c_str(), need, client->width);
  return false;
}

int Usage() {
  std::fprintf(stderr,
               "usage: qz_x11_window <title> <png file|-> [--exact] [--crop X,Y,W,H] [--framed] [--park] [--inside] [--title-fits] "
               "[--geometry] "
               "[--move X,Y] "
               "[--key KEYS] "
               "[--click X,Y [--double-click]] [--close] [--timeout-ms N]\n"
               "       qz_x11_window --gone <title> [--exact] [--timeout-ms N]\n"
               "       qz_x11_window --front <title> [--exact] [--timeout-ms N]\n"
               "       qz_x11_window --list [--geometry]\n"
               "       qz_x11_window --screen <png file>\n"
               "       qz_x11_window --popup [--count N] [--inside] [--timeout-ms N]\n"
               "       qz_x11_window --wm [--timeout-ms N]\n");
  return 2;
}

struct Options {
  std::string mode;  // "", "gone", "list", "screen"
  std::string title;
  std::string file;
  bool exact = false;
  bool close = false;
  bool inside = false;
  bool titleFits = false;
  bool geometry = false;
  bool framed = false;
  bool park = false;
  std::optional<Rect> crop;
  std::optional<std::string> key;
  std::optional<std::pair<int, int>> click;
  bool doubleClick = false;  // the click twice, as a double click
  std::optional<std::pair<int, int>> move;
  long timeoutMs = 20000;
  int count = 1;
};

std::optional<Options> Parse(int argc, char** argv) {
  Options o;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--exact") {
      o.exact = true;
    } else if (a == "--close") {
      o.close = true;
    } else if (a == "--inside") {
      o.inside = true;
    } else if (a == "--title-fits") {
      o.titleFits = true;
    } else if (a == "--geometry") {
      o.geometry = true;
    } else if (a == "--framed") {
      o.framed = true;
    } else if (a == "--park") {
      o.park = true;
    } else if (a == "--gone" || a == "--front" || a == "--list" || a == "--screen" || a == "--wm" || a == "--popup") {
      if (!o.mode.empty()) return std::nullopt;
      o.mode = a.substr(2);
    } else if (a == "--count" && hasValue) {
      o.count = std::atoi(argv[++i]);
    } else if (a == "--timeout-ms" && hasValue) {
      o.timeoutMs = std::strtol(argv[++i], nullptr, 10);
    } else if (a == "--crop" && hasValue) {
      Rect r;
      if (std::sscanf(argv[++i], "%d,%d,%d,%d", &r.x, &r.y, &r.width, &r.height) != 4) return std::nullopt;
      o.crop = r;
    } else if (a == "--key" && hasValue) {
      o.key = argv[++i];
    } else if (a == "--double-click") {
      o.doubleClick = true;
    } else if ((a == "--click" || a == "--move") && hasValue) {
      int x = 0, y = 0;
      if (std::sscanf(argv[++i], "%d,%d", &x, &y) != 2) return std::nullopt;
      (a == "--click" ? o.click : o.move) = std::make_pair(x, y);
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "qz_x11_window: unknown argument %s\n", a.c_str());
      return std::nullopt;
    } else {
      positional.push_back(a);
    }
  }
  if (o.mode.empty() && positional.size() == 2) {
    o.title = positional[0];
    o.file = positional[1];
  } else if ((o.mode == "gone" || o.mode == "front") && positional.size() == 1) {
    o.title = positional[0];
  } else if (o.mode == "screen" && positional.size() == 1) {
    o.file = positional[0];
  } else if (!((o.mode == "list" || o.mode == "wm" || o.mode == "popup") && positional.empty())) {
    return std::nullopt;
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> parsed = Parse(argc, argv);
  if (!parsed) return Usage();
  const Options& o = *parsed;
  std::optional<std::vector<xcb_keysym_t>> keysym;
  if (o.key) {
    keysym = KeysymsOf(*o.key);
    if (!keysym) {
      std::fprintf(stderr, "qz_x11_window: unknown key %s\n", o.key->c_str());
      return 2;
    }
  }
  XDisplay display;
  if (!display.ok()) {
    std::fprintf(stderr, "qz_x11_window: no X display\n");
    return 2;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(o.timeoutMs);

  if (o.mode == "list") {
    std::vector<std::pair<xcb_window_t, std::string>> windows;
    display.TitledWindows(display.root(), windows);
    for (const auto& [w, title] : windows) {
      if (const std::optional<Rect> frame = display.FrameOf(w); o.geometry && frame)
        std::printf("%d %d %d %d %s\n", frame->x, frame->y, frame->width, frame->height, title.c_str());
      else
        std::printf("%s\n", title.c_str());
    }
    return 0;
  }
  if (o.mode == "wm") {
    while (!display.HasWindowManager()) {
      if (Clock::now() >= deadline) {
        std::fprintf(stderr, "qz_x11_window: no window manager within %ld ms\n", o.timeoutMs);
        return 1;
      }
      Pause(50);
    }
    return 0;
  }
  if (o.mode == "screen") return Save(display.Grab(display.root(), false), o.file) ? 0 : 2;
  if (o.mode == "popup") {
    // As many open lists or menus as asked for, drawn and still.
    std::vector<QImage> last;
    while (true) {
      std::vector<QImage> now;
      for (xcb_window_t w : display.Popups()) {
        QImage picture = display.Grab(w, true);
        if (!picture.isNull()) now.push_back(std::move(picture));
      }
      if (static_cast<int>(now.size()) >= o.count && now == last) break;
      last = std::move(now);
      if (Clock::now() >= deadline) {
        std::fprintf(stderr, "qz_x11_window: not %d list(s) or menu(s) shown within %ld ms\n", o.count, o.timeoutMs);
        return 1;
      }
      Pause(100);
    }
    if (o.inside) {
      for (xcb_window_t w : display.Popups())
        if (!CheckInside(display, w, "an open list or menu", deadline)) return 1;
    }
    return 0;
  }
  if (o.mode == "front") {
    std::optional<xcb_window_t> window;
    while (!(window = display.Find(o.title, o.exact))) {
      if (Clock::now() >= deadline) {
        std::fprintf(stderr, "qz_x11_window: no window \"%s\" within %ld ms\n", o.title.c_str(), o.timeoutMs);
        return 1;
      }
      Pause(50);
    }
    Pause(500);  // the window manager stacks what it has just mapped
    const std::vector<std::string> above = display.Above(*window);
    for (const std::string& title : above)
      std::fprintf(stderr, "qz_x11_window: \"%s\" lies in front of \"%s\"\n", title.c_str(), o.title.c_str());
    return above.empty() ? 0 : 1;
  }
  if (o.mode == "gone") {
    while (display.Find(o.title, o.exact)) {
      if (Clock::now() >= deadline) {
        std::fprintf(stderr, "qz_x11_window: \"%s\" still there after %ld ms\n", o.title.c_str(), o.timeoutMs);
        return 1;
      }
      Pause(50);
    }
    return 0;
  }

  if (o.park) {
    if (!display.HasXTest()) {
      std::fprintf(stderr, "qz_x11_window: the X server has no XTEST extension\n");
      return 2;
    }
    display.ParkPointer();
  }
  // A window hidden under others shows nothing of its own: one that stays
  // undrawn for a while is raised, as a user would bring it to the front.
  // Once drawn, the picture is taken when two grabs a moment apart agree
  // (a window still painting), or after two seconds (one that animates).
  std::optional<xcb_window_t> window;
  QImage shot;
  std::optional<Clock::time_point> foundAt;
  std::optional<Clock::time_point> drawnAt;
  bool raised = false;
  while (Clock::now() < deadline) {
    window = display.Find(o.title, o.exact);
    if (window) {
      if (!foundAt) foundAt = Clock::now();
      if ((keysym || o.click) && !raised) {
        display.Activate(*window);
        raised = true;
      }
      QImage now = display.Grab(*window, true);
      if (!now.isNull()) {
        if (!drawnAt) drawnAt = Clock::now();
        const bool settled = !shot.isNull() && now == shot;
        shot = now;
        if (o.file == "-" || settled || Clock::now() - *drawnAt > std::chrono::seconds(2)) break;
        Pause(150);
        continue;
      }
      if (!raised && Clock::now() - *foundAt > std::chrono::milliseconds(500)) {
        display.Activate(*window);
        raised = true;
      }
    }
    Pause(50);
  }
  if (shot.isNull()) {
    std::fprintf(stderr, "qz_x11_window: no window \"%s\" within %ld ms\n", o.title.c_str(), o.timeoutMs);
    return 1;
  }
  if (o.crop) shot = shot.copy(o.crop->x, o.crop->y, o.crop->width, o.crop->height);
  if (o.framed) {
    // The frame as shown: its caption, and whatever lies above the window.
    const std::optional<Rect> frame = display.FrameOf(*window);
    const std::optional<Rect> screen = display.SizeOf(display.root());
    if (frame && screen) {
      const int x = std::max(frame->x, 0), y = std::max(frame->y, 0);
      const int right = std::min(frame->x + frame->width, screen->width);
      const int bottom = std::min(frame->y + frame->height, screen->height);
      if (right > x && bottom > y) shot = display.GrabScreenArea(Rect{x, y, right - x, bottom - y});
    }
  }
  if (o.file != "-" && !Save(shot, o.file)) return 2;
  if (o.inside && !CheckInside(display, *window, o.title, deadline)) return 1;
  if (o.titleFits && !CheckTitleFits(display, *window)) return 1;
  if (o.geometry) {
    const std::optional<Rect> frame = display.FrameOf(*window);
    if (!frame) return 1;
    std::printf("%d %d %d %d\n", frame->x, frame->y, frame->width, frame->height);
  }

  if (o.move) display.Move(*window, o.move->first, o.move->second);
  if ((keysym || o.click) && !display.HasXTest()) {
    std::fprintf(stderr, "qz_x11_window: the X server has no XTEST extension\n");
    return 2;
  }
  if (keysym) {
    std::vector<xcb_keycode_t> codes;
    for (xcb_keysym_t sym : *keysym) {
      const std::optional<xcb_keycode_t> code = display.Keycode(sym);
      if (!code) {
        std::fprintf(stderr, "qz_x11_window: no key %s on the keyboard\n", o.key->c_str());
        return 2;
      }
      codes.push_back(*code);
    }
    if (!display.Activate(*window)) {
      std::fprintf(stderr, "qz_x11_window: \"%s\" does not take the keyboard\n", o.title.c_str());
      return 1;
    }
    if (!display.Type(codes)) return 2;
  }
  if (o.click) {
    display.Activate(*window);
    // A negative coordinate counts from the right or bottom edge.
    int x = o.click->first, y = o.click->second;
    if (x < 0 || y < 0) {
      const std::optional<Rect> size = display.SizeOf(*window);
      if (!size) return 1;
      if (x < 0) x += size->width;
      if (y < 0) y += size->height;
    }
    if (!display.Click(*window, x, y)) return 2;
    if (o.doubleClick && !display.Click(*window, x, y)) return 2;
  }
  // A program still starting up may not take the request yet: ask again
  // each second until no such window is left.
  if (o.close) {
    auto nextAsk = Clock::now();
    while (auto open = display.Find(o.title, o.exact)) {
      const auto now = Clock::now();
      if (now >= deadline) {
        std::fprintf(stderr, "qz_x11_window: \"%s\" did not close within %ld ms\n", o.title.c_str(), o.timeoutMs);
        return 1;
      }
      if (now >= nextAsk) {
        display.AskToClose(*open);
        nextAsk = now + std::chrono::seconds(1);
      }
      Pause(50);
    }
  }
  return 0;
}
