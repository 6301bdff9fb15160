/*
 * Listens to the raw xcb events while a modal box blocks the main window, picks out the user's
 * requests to close that window and carries them out later. The filter merely observes:
 * nativeEventFilter() returns false on every path, so the toolkit handles the events as usual, and
 * a match goes to Requested(). That starts a repeating timer, whose running state is the whole
 * record of a waiting request. A tick that finds no modal window left stops the timer and runs the
 * close callback. Without QZ_HAVE_XCB the filter is an empty class and starts nothing.
 */
#include "control/qt/blocked_close.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <set>

#ifdef QZ_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace pelvoran {

namespace {

constexpr int kRetryMs = 100;

}  // namespace

#ifdef QZ_HAVE_XCB

// A device event of the X input extension (the toolkit takes the mouse
// through it) as xcb delivers it: the protocol's xXIDeviceEvent with the
// full sequence number after its first 32 bytes.
struct XiDeviceEvent {
  // Laid straight over the raw event, so widths and order must stay. The fields up to child fill
  // 12 + 5 * 4 = 32 bytes, which puts fullSequence at offset 32 and rootX at 36.
  std::uint8_t responseType, extension;
  std::uint16_t sequence;
  std::uint32_t length;
  std::uint16_t eventType, deviceId;
  std::uint32_t time, detail, root, event, child, fullSequence;
  std::int32_t rootX, rootY, eventX, eventY;  // 16.16 fixed point
};
constexpr std::uint16_t kXiButtonRelease = 5;
constexpr std::uint8_t kGenericEvent = 35;

// The main window's close box (WM_DELETE_WINDOW), a release of the left
// button on Exit and Escape typed into it, seen before the toolkit refuses
// them to a window a box blocks.
class BlockedCloseRequests::Filter : public QAbstractNativeEventFilter {
 public:
  explicit Filter(BlockedCloseRequests& owner) : owner_(owner) {
    auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr) return;
    protocols_ = Atom(c, "WM_PROTOCOLS");
    deleteWindow_ = Atom(c, "WM_DELETE_WINDOW");
    constexpr const char kXInput[] = "XInputExtension";
    xcb_query_extension_reply_t* xinput =
        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof kXInput - 1, kXInput), nullptr);
    if (xinput != nullptr && xinput->present != 0) xinputOpcode_ = xinput->major_opcode;
    free(xinput);
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
    if (map != nullptr) {
      const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
      const int perCode = map->keysyms_per_keycode;
      constexpr xcb_keysym_t kEscape = 0xff1b;
      // The table holds perCode keysyms for each keycode, and the first of them is the key without
      // modifiers. With perCode 7 and min_keycode 8, code 1 reads syms[7] and stands for keycode
      // 9.
      for (int code = 0; code < count && perCode > 0; ++code)
        if (syms[code * perCode] == kEscape) escape_.insert(static_cast<xcb_keycode_t>(setup->min_keycode + code));
      free(map);
    }
    active_ = true;
    qApp->installNativeEventFilter(this);
  }
  ~Filter() override {
    if (active_ && qApp != nullptr) qApp->removeNativeEventFilter(this);
  }
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    QWidget* window = owner_.window_;
    // With no modal window up the toolkit delivers the close itself, and noting it here too would
    // ask twice.
    if (type != "xcb_generic_event_t" || window == nullptr || QGuiApplication::modalWindow() == nullptr) return false;
    const QWindow* handle = window->windowHandle();
    if (handle == nullptr || QGuiApplication::modalWindow() == handle) return false;
    const auto main = static_cast<xcb_window_t>(handle->winId());
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, as window managers send WM_DELETE_WINDOW:
    // 0xa1 becomes 33, a client message.
    switch (event->response_type & 0x7f) {
      case XCB_CLIENT_MESSAGE: {
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (m->window == main && m->type == protocols_ && m->data.data32[0] == deleteWindow_) owner_.Requested();
        break;
      }
      case XCB_KEY_PRESS: {
        const auto* k = reinterpret_cast<const xcb_key_press_event_t*>(event);
        constexpr std::uint16_t kModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
        if (k->event == main && escape_.count(k->detail) != 0 && (k->state & kModifiers) == 0) owner_.Requested();
        break;
      }
      case XCB_BUTTON_RELEASE: {
        const auto* b = reinterpret_cast<const xcb_button_release_event_t*>(event);
        if (b->event == main && b->detail == 1 && OnExit(window, b->event_x, b->event_y)) owner_.Requested();
        break;
      }
      case kGenericEvent: {
        const auto* d = reinterpret_cast<const XiDeviceEvent*>(event);
        // Extensions share the generic event number, so the opcode must match too; 0 means the
        // extension is absent. The shift drops the fraction: 0x00280000 becomes 40.
        if (xinputOpcode_ != 0 && d->extension == xinputOpcode_ && d->eventType == kXiButtonRelease &&
            d->event == main && d->detail == 1 && OnExit(window, d->eventX >> 16, d->eventY >> 16))
          owner_.Requested();
        break;
      }
      default: break;
    }
    return false;
  }

 private:
  // A point of the window (in the window system's pixels) on Exit.
  bool OnExit(const QWidget* window, int x, int y) const {
    const QWidget* exit = owner_.exit_;
    // Qt's geometry is in logical pixels: at ratio 2 the point (60, 300) becomes (30, 150).
    // geometry() is relative to the parent, so Exit must be a direct child of the window.
    const qreal ratio = window->devicePixelRatioF();
    const QPoint at(static_cast<int>(x / ratio), static_cast<int>(y / ratio));
    return exit != nullptr && exit->isVisible() && exit->isEnabled() && exit->geometry().contains(at);
  }
  static xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return atom;
  }

  BlockedCloseRequests& owner_;
  bool active_ = false;
  xcb_atom_t protocols_ = 0;
  xcb_atom_t deleteWindow_ = 0;
  std::uint8_t xinputOpcode_ = 0;
  std::set<xcb_keycode_t> escape_;
};

#else

class BlockedCloseRequests::Filter {
 public:
  explicit Filter(BlockedCloseRequests&) {}
};

#endif

BlockedCloseRequests::BlockedCloseRequests(QWidget* window, QWidget* exit, std::function<void()> close)
    : window_(window), exit_(exit), close_(std::move(close)) {
  timer_.setInterval(kRetryMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (QGuiApplication::modalWindow() != nullptr) return;
    // Stopped before the callback, so that an event loop run inside close_ cannot fire it again.
    timer_.stop();
    if (close_) close_();
  });
  filter_ = std::make_unique<Filter>(*this);
}

// Defined here because unique_ptr needs the complete Filter to delete it. filter_ is declared last
// and so goes first, while timer_ still exists.
BlockedCloseRequests::~BlockedCloseRequests() = default;

void BlockedCloseRequests::Requested() {
  // Further requests join the waiting one and lead to a single close.
  if (!timer_.isActive()) timer_.start();
}

}  // namespace pelvoran
