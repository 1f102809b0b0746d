// Starts ATK's bridge to the accessibility bus when one is in reach, turns
// each frame's changes to the accessible tree into the signals screen
// readers listen for, and waits on the window's and the bus's file
// descriptors together so an idle window sleeps.
#include "accessibility.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <atk-bridge.h>
#include <dlfcn.h>
#include <poll.h>

#include <cmath>
#include <vector>

#include "atk_objects.hpp"

// From GLFW's native access (glfw3native.h pulls in headers of X extensions
// that are not otherwise needed).
extern "C" Display* glfwGetX11Display(void);

namespace platform {
namespace {

using ui::a11y::Node;

// Whether a bus could be found without starting anything: the bridge would
// otherwise have libdbus launch a session bus of its own (X11 autolaunch),
// and warn on standard error when that fails, on every start of a machine
// with no desktop session.
bool bus_in_reach(Display* display) {
  for (const char* name : {"AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"})
    if (const char* v = g_getenv(name); v && *v) return true;
  if (const char* dir = g_getenv("XDG_RUNTIME_DIR")) {
    gchar* bus = g_build_filename(dir, "bus", nullptr);
    const bool found = g_file_test(bus, G_FILE_TEST_EXISTS);
    g_free(bus);
    if (found) return true;
  }
  // The bus launcher of an X session announces the bus on the root window.
  if (!display) return false;
  const Atom atom = XInternAtom(display, "AT_SPI_BUS", True);
  if (atom == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, 1024, False, XA_STRING, &type,
                     &format, &items, &after, &data);
  if (data) XFree(data);
  return items > 0;
}

// ATK's bridge to AT-SPI, with what it pulls in (D-Bus and the libraries
// behind libsystemd), is loaded only where there is a bus to talk to: linked,
// it would be loaded and relocated on every start, before the first frame.
// It is never unloaded, as a library that registered GLib types must not be.
struct Bridge {
  decltype(&atk_bridge_adaptor_init) init = nullptr;
  decltype(&atk_bridge_adaptor_cleanup) cleanup = nullptr;
};

Bridge load_bridge() {
  void* library = dlopen("libatk-bridge-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) return {};
  Bridge bridge{
      reinterpret_cast<decltype(&atk_bridge_adaptor_init)>(
          dlsym(library, "atk_bridge_adaptor_init")),
      reinterpret_cast<decltype(&atk_bridge_adaptor_cleanup)>(
          dlsym(library, "atk_bridge_adaptor_cleanup")),
  };
  if (!bridge.init || !bridge.cleanup) return {};
  return bridge;
}

}  // namespace

struct Accessibility::Impl final : ui::a11y::Observer {
  ui::a11y::Tree tree;
  atk::Context ctx;
  Display* display = nullptr;
  Bridge bridge;
  std::vector<GPollFD> fds;
  std::vector<pollfd> polled;

  static AtkObject* object(const Node& n) { return static_cast<AtkObject*>(n.peer); }

  // An alert is announced when it appears and each time its message changes.
  static void announce(AtkObject* o) { atk_object_notify_state_change(o, ATK_STATE_SHOWING, TRUE); }

  void removed(Node& n, int index) override {
    AtkObject* o = object(n);
    if (!o) return;
    g_signal_emit_by_name(ctx.frame, "children-changed::remove", static_cast<guint>(index), o);
    atk::forget_node(o);
    atk_object_notify_state_change(o, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(o);
  }

  void added(Node& n, int index) override {
    AtkObject* o = atk::new_node_object(n);
    g_signal_emit_by_name(ctx.frame, "children-changed::add", static_cast<guint>(index), o);
    if (n.role == ui::a11y::Role::Alert) announce(o);
  }

  void changed(Node& n) override {
    namespace c = ui::a11y::change;
    AtkObject* o = object(n);
    if (!o) return;
    if (n.changes & c::NAME) g_object_notify(G_OBJECT(o), "accessible-name");
    if (n.changes & c::DESCRIPTION) g_object_notify(G_OBJECT(o), "accessible-description");
    if ((n.changes & c::TEXT) && ATK_IS_TEXT(o)) {
      const ui::a11y::TextEdit& e = n.edit;
      if (e.removed_chars > 0)
        g_signal_emit_by_name(o, "text-remove::system", e.position, e.removed_chars,
                              e.removed.c_str());
      if (e.inserted_chars > 0) {
        const std::string inserted = n.text.substr(e.inserted_from, e.inserted_bytes);
        g_signal_emit_by_name(o, "text-insert::system", e.position, e.inserted_chars,
                              inserted.c_str());
      }
    }
    if ((n.changes & c::CARET) && ATK_IS_TEXT(o) && n.caret >= 0)
      g_signal_emit_by_name(o, "text-caret-moved", n.caret);
    if ((n.changes & c::SELECTION) && ATK_IS_TEXT(o))
      g_signal_emit_by_name(o, "text-selection-changed");
    if ((n.changes & c::NAME) && n.role == ui::a11y::Role::Alert) announce(o);
  }

  void focus_moved(Node* from, Node* to) override {
    if (from && object(*from))
      atk_object_notify_state_change(object(*from), ATK_STATE_FOCUSED, FALSE);
    if (to && object(*to)) atk_object_notify_state_change(object(*to), ATK_STATE_FOCUSED, TRUE);
  }

  bool wait(double seconds) {
    GMainContext* mc = g_main_context_default();
    gint priority = 0;
    const bool ready = g_main_context_prepare(mc, &priority);
    gint glib_timeout = -1;
    int n = 0;
    for (;;) {
      n = g_main_context_query(mc, priority, &glib_timeout, fds.data(),
                               static_cast<gint>(fds.size()));
      if (static_cast<std::size_t>(n) <= fds.size()) break;
      fds.resize(static_cast<std::size_t>(n));
    }
    int timeout_ms = seconds < 0 ? -1 : static_cast<int>(std::ceil(seconds * 1000));
    if (glib_timeout >= 0 && (timeout_ms < 0 || glib_timeout < timeout_ms))
      timeout_ms = glib_timeout;
    // Events Xlib has already read would not wake the poll.
    if (ready || XPending(display) > 0) timeout_ms = 0;

    polled.clear();
    polled.push_back({ConnectionNumber(display), POLLIN, 0});
    for (int i = 0; i < n; ++i) polled.push_back({fds[i].fd, static_cast<short>(fds[i].events), 0});
    if (poll(polled.data(), polled.size(), timeout_ms) > 0)
      for (int i = 0; i < n; ++i) fds[i].revents = static_cast<gushort>(polled[i + 1].revents);
    else
      for (int i = 0; i < n; ++i) fds[i].revents = 0;
    if (g_main_context_check(mc, priority, fds.data(), n)) g_main_context_dispatch(mc);
    glfwPollEvents();
    const bool requested = ctx.requested;
    ctx.requested = false;
    return requested;
  }

  void frame_drawn(bool focused) {
    tree.end_frame(*this);
    if (focused != ctx.window_focused) {
      ctx.window_focused = focused;
      atk_object_notify_state_change(ctx.frame, ATK_STATE_ACTIVE, focused);
      g_signal_emit_by_name(ctx.frame, focused ? "activate" : "deactivate");
    }
  }
};

Accessibility::Accessibility(GLFWwindow* window, const char* app_name, const std::string& title) {
  Display* display = glfwGetX11Display();
  if (!display || !bus_in_reach(display)) return;
  const Bridge bridge = load_bridge();
  if (!bridge.init) return;  // no bridge installed: as if there were no bus
  auto impl = std::make_unique<Impl>();
  impl->bridge = bridge;
  impl->display = display;
  impl->ctx.tree = &impl->tree;
  impl->ctx.window = window;
  // The bridge's connection is served from the default main context, which
  // this thread iterates in wait_events.
  if (!g_main_context_acquire(g_main_context_default())) return;
  g_set_prgname(app_name);
  atk::install(impl->ctx, app_name, title);
  // A session bus without at-spi2-core has no accessibility bus to give: the
  // bridge's client library says so on standard error, which is no concern
  // of the user's. Its complaints are silenced while the bridge starts only.
  const guint quiet = g_log_set_handler(
      "dbind", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
      [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  const int started = bridge.init(nullptr, nullptr);
  g_log_remove_handler("dbind", quiet);
  if (started != 0) {
    atk::uninstall();
    g_main_context_release(g_main_context_default());
    return;
  }
  ui::a11y::set_tree(&impl->tree);
  impl_ = std::move(impl);
}

Accessibility::~Accessibility() {
  if (!impl_) return;
  ui::a11y::set_tree(nullptr);
  impl_->bridge.cleanup();
  for (Node* n : impl_->tree.children())
    if (n->peer) {
      AtkObject* o = static_cast<AtkObject*>(n->peer);
      atk::forget_node(o);
      g_object_unref(o);
    }
  atk::uninstall();
  g_main_context_release(g_main_context_default());
}

bool Accessibility::wait_events(double seconds) {
  if (impl_) return impl_->wait(seconds);
  if (seconds < 0)
    glfwWaitEvents();
  else if (seconds == 0)
    glfwPollEvents();
  else
    glfwWaitEventsTimeout(seconds);
  return false;
}

void Accessibility::frame_drawn(bool window_focused) {
  if (impl_) impl_->frame_drawn(window_focused);
}

}  // namespace platform
