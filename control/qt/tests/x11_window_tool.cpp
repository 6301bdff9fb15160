// qz_x11_window: waits on the X display ($DISPLAY) for a top-level window
// whose title begins with a prefix and whose content is drawn, saves what
// it shows as a PNG and, with --close, asks it to close through its close
// box (WM_DELETE_WINDOW). Used to screenshot a real program under Xvfb.
//   qz_x11_window <title prefix> <png file> [--close] [--timeout-ms N]
// Exit status 0 when the window was saved (and, with --close, has closed), 1 when it
// did not appear in time, 2 for bad arguments or no display.
#include <xcb/xcb.h>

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

namespace {

struct Freer {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Freer>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string Title(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 256), nullptr));
  if (reply == nullptr) return {};
  const int length = xcb_get_property_value_length(reply.get());
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())), static_cast<std::size_t>(length));
}

bool Viewable(xcb_connection_t* c, xcb_window_t w) {
  Reply<xcb_get_window_attributes_reply_t> reply(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
  return reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// A viewable window below root (any depth) whose title begins with prefix.
std::optional<xcb_window_t> FindWindow(xcb_connection_t* c, xcb_window_t root, const std::string& prefix,
                                       xcb_atom_t netName, xcb_atom_t utf8) {
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
  if (tree == nullptr) return std::nullopt;
  xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    const xcb_window_t w = children[i];
    std::string title = Title(c, w, netName, utf8);
    if (title.empty()) title = Title(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    if (title.rfind(prefix, 0) == 0 && Viewable(c, w)) return w;
    if (auto below = FindWindow(c, w, prefix, netName, utf8)) return below;
  }
  return std::nullopt;
}

// The window's pixels; a null image when they cannot be read or are all
// one colour (not drawn yet).
QImage Grab(xcb_connection_t* c, xcb_window_t w) {
  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
  if (geometry == nullptr || geometry->width == 0 || geometry->height == 0) return {};
  Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, geometry->width, geometry->height, ~0u), nullptr));
  if (image == nullptr || (image->depth != 24 && image->depth != 32)) return {};
  const int width = geometry->width;
  const int height = geometry->height;
  if (xcb_get_image_data_length(image.get()) < width * height * 4) return {};
  QImage shot(xcb_get_image_data(image.get()), width, height, width * 4, QImage::Format_RGB32);
  std::set<QRgb> colours;
  for (int y = 0; y < height && colours.size() < 3; y += 3)
    for (int x = 0; x < width && colours.size() < 3; x += 3) colours.insert(shot.pixel(x, y));
  return colours.size() < 3 ? QImage() : shot.copy();
}

void AskToClose(xcb_connection_t* c, xcb_window_t w) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = w;
  event.type = Atom(c, "WM_PROTOCOLS");
  event.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qz_x11_window <title prefix> <png file> [--close] [--timeout-ms N]\n");
    return 2;
  }
  const std::string prefix = argv[1];
  const std::string file = argv[2];
  bool close = false;
  long timeoutMs = 20000;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--close") == 0) {
      close = true;
    } else if (std::strcmp(argv[i], "--timeout-ms") == 0 && i + 1 < argc) {
      timeoutMs = std::strtol(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "qz_x11_window: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c) != 0) {
    std::fprintf(stderr, "qz_x11_window: no X display\n");
    return 2;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;
  const xcb_atom_t netName = Atom(c, "_NET_WM_NAME");
  const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 1;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto window = FindWindow(c, root, prefix, netName, utf8)) {
      const QImage shot = Grab(c, *window);
      if (!shot.isNull()) {
        if (!shot.save(QString::fromStdString(file), "PNG")) {
          std::fprintf(stderr, "qz_x11_window: cannot write %s\n", file.c_str());
          status = 2;
          break;
        }
        status = 0;
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (status == 1) std::fprintf(stderr, "qz_x11_window: no window \"%s\" within %ld ms\n", prefix.c_str(), timeoutMs);
  // A program still starting up may not take the request yet: ask again
  // each second until no such window is left.
  if (status == 0 && close) {
    auto nextAsk = std::chrono::steady_clock::now();
    while (auto window = FindWindow(c, root, prefix, netName, utf8)) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) {
        std::fprintf(stderr, "qz_x11_window: \"%s\" did not close within %ld ms\n", prefix.c_str(), timeoutMs);
        status = 1;
        break;
      }
      if (now >= nextAsk) {
        AskToClose(c, *window);
        nextAsk = now + std::chrono::seconds(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  xcb_disconnect(c);
  return status;
}
