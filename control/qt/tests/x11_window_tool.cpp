// qz_x11_window: drives a real program's windows on an X display ($DISPLAY),
// as a user would, for the Xvfb tests (control/qt/tests/xvfb_session.sh).
//
//   qz_x11_window <title> <png file | -> [--exact] [--move X,Y] [--key NAME] [--click X,Y] [--close]
//                 [--timeout-ms N]
//       Waits for a viewable top-level window whose title begins with
//       <title> (--exact: is <title>) and whose content is drawn (one that
//       stays hidden under others is raised), and saves it as a PNG (not
//       with "-"). Then, in this order: --move puts the window's top-left
//       corner at X,Y of the screen (as a user drags it aside); --key
//       activates the window and types the key (Return, Escape, Tab, space, or one letter
//       or digit); --click activates it and clicks the left button at X,Y in
//       the window; --close asks it to close through its close box
//       (WM_DELETE_WINDOW) until it is gone. Keys and clicks go through the
//       X server's input (XTEST), so they reach whatever a user's would.
//   qz_x11_window --gone <title> [--exact] [--timeout-ms N]
//       Waits until no such window is viewable.
//   qz_x11_window --list
//       Prints the titles of the viewable windows, one a line.
//   qz_x11_window --screen <png file>
//       Saves the whole screen.
//   qz_x11_window --wm [--timeout-ms N]
//       Waits until a window manager runs (it announces itself on the root
//       window).
// Exit status 0 on success, 1 when the window did not appear (or go) in
// time, 2 for bad arguments, no display or a file that cannot be written.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QImage>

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

namespace {

using Clock = std::chrono::steady_clock;

struct Freer {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Freer>;

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

class Display {
 public:
  Display() {
    int screenNumber = 0;
    c_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c_) != 0) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
    root_ = screens.data->root;
    netName_ = Atom("_NET_WM_NAME");
    utf8_ = Atom("UTF8_STRING");
  }
  ~Display() { xcb_disconnect(c_); }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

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

  bool Type(xcb_keycode_t key) {
    xcb_test_fake_input(c_, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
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
  if (name == "Return") return 0xff0d;
  if (name == "Escape") return 0xff1b;
  if (name == "Tab") return 0xff09;
  if (name == "space") return 0x20;
  if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9')))
    return static_cast<xcb_keysym_t>(name[0]);
  return std::nullopt;
}

bool Save(const QImage& image, const std::string& file) {
  if (image.save(QString::fromStdString(file), "PNG")) return true;
  std::fprintf(stderr, "qz_x11_window: cannot write %s\n", file.c_str());
  return false;
}

int Usage() {
  std::fprintf(stderr,
               "usage: qz_x11_window <title> <png file|-> [--exact] [--move X,Y] [--key NAME] [--click X,Y] [--close] "
               "[--timeout-ms N]\n"
               "       qz_x11_window --gone <title> [--exact] [--timeout-ms N]\n"
               "       qz_x11_window --list\n"
               "       qz_x11_window --screen <png file>\n"
               "       qz_x11_window --wm [--timeout-ms N]\n");
  return 2;
}

struct Options {
  std::string mode;  // "", "gone", "list", "screen"
  std::string title;
  std::string file;
  bool exact = false;
  bool close = false;
  std::optional<std::string> key;
  std::optional<std::pair<int, int>> click;
  std::optional<std::pair<int, int>> move;
  long timeoutMs = 20000;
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
    } else if (a == "--gone" || a == "--list" || a == "--screen" || a == "--wm") {
      if (!o.mode.empty()) return std::nullopt;
      o.mode = a.substr(2);
    } else if (a == "--timeout-ms" && hasValue) {
      o.timeoutMs = std::strtol(argv[++i], nullptr, 10);
    } else if (a == "--key" && hasValue) {
      o.key = argv[++i];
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
  } else if (o.mode == "gone" && positional.size() == 1) {
    o.title = positional[0];
  } else if (o.mode == "screen" && positional.size() == 1) {
    o.file = positional[0];
  } else if (!((o.mode == "list" || o.mode == "wm") && positional.empty())) {
    return std::nullopt;
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> parsed = Parse(argc, argv);
  if (!parsed) return Usage();
  const Options& o = *parsed;
  std::optional<xcb_keysym_t> keysym;
  if (o.key) {
    keysym = KeysymOf(*o.key);
    if (!keysym) {
      std::fprintf(stderr, "qz_x11_window: unknown key %s\n", o.key->c_str());
      return 2;
    }
  }
  Display display;
  if (!display.ok()) {
    std::fprintf(stderr, "qz_x11_window: no X display\n");
    return 2;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(o.timeoutMs);

  if (o.mode == "list") {
    std::vector<std::pair<xcb_window_t, std::string>> windows;
    display.TitledWindows(display.root(), windows);
    for (const auto& [w, title] : windows) std::printf("%s\n", title.c_str());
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

  // A window hidden under others shows nothing of its own: one that stays
  // undrawn for a while is raised, as a user would bring it to the front.
  std::optional<xcb_window_t> window;
  QImage shot;
  std::optional<Clock::time_point> foundAt;
  bool raised = false;
  while (Clock::now() < deadline) {
    window = display.Find(o.title, o.exact);
    if (window) {
      if (!foundAt) foundAt = Clock::now();
      if ((keysym || o.click) && !raised) {
        display.Activate(*window);
        raised = true;
      }
      shot = display.Grab(*window, true);
      if (!shot.isNull()) break;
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
  if (o.file != "-" && !Save(shot, o.file)) return 2;

  if (o.move) display.Move(*window, o.move->first, o.move->second);
  if ((keysym || o.click) && !display.HasXTest()) {
    std::fprintf(stderr, "qz_x11_window: the X server has no XTEST extension\n");
    return 2;
  }
  if (keysym) {
    const std::optional<xcb_keycode_t> code = display.Keycode(*keysym);
    if (!code) {
      std::fprintf(stderr, "qz_x11_window: no key %s on the keyboard\n", o.key->c_str());
      return 2;
    }
    if (!display.Activate(*window)) {
      std::fprintf(stderr, "qz_x11_window: \"%s\" does not take the keyboard\n", o.title.c_str());
      return 1;
    }
    if (!display.Type(*code)) return 2;
  }
  if (o.click) {
    display.Activate(*window);
    if (!display.Click(*window, o.click->first, o.click->second)) return 2;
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
