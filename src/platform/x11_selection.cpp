// The service thread of the X11 clipboard: takes CLIPBOARD for the GUI
// thread's copies, gives it up when asked, learns when another program takes
// it, and at exit hands a plain text to a clipboard manager. Answering
// requests is in x11_serving.cpp, reading another owner's text in
// x11_reading.cpp.
#include <X11/Xatom.h>
#include <poll.h>
#include <string.h>  // explicit_bzero
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>

#include "x11_owner.hpp"

namespace platform::x11 {

Bytes make_bytes(std::string_view text) {
  return Bytes(new std::string(text), [](const std::string* s) {
    explicit_bzero(const_cast<char*>(s->data()), s->size());
    delete s;
  });
}

namespace {

// Xlib's error handler is the process's, shared with GLFW's connection: errors
// on this thread's connection (a requestor window destroyed mid-transfer) are
// expected and ignored, everything else goes where it went before.
std::atomic<Display*> g_display{nullptr};
XErrorHandler g_previous = nullptr;

int on_x_error(Display* display, XErrorEvent* event) {
  if (display == g_display.load()) return 0;
  return g_previous ? g_previous(display, event) : 0;
}

// Installed again on each turn: GLFW 3.3 resets the handler to Xlib's default
// after its own calls, and that default ends the process.
void install_error_handler() {
  const XErrorHandler previous = XSetErrorHandler(on_x_error);
  if (previous != on_x_error) g_previous = previous;
}

}  // namespace

// A zero-length append to a property of our own window: its PropertyNotify
// carries the server's time, which ICCCM asks for instead of CurrentTime.
Time Owner::server_time() {
  XChangeProperty(d_, w_, atoms_[TIME_PROPERTY], XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent e;
  struct Match {
    Window w;
    Atom a;
  } match{w_, atoms_[TIME_PROPERTY]};
  XIfEvent(
      d_, &e,
      [](Display*, XEvent* ev, XPointer arg) -> Bool {
        const auto* m = reinterpret_cast<Match*>(arg);
        return ev->type == PropertyNotify && ev->xproperty.window == m->w &&
               ev->xproperty.atom == m->a;
      },
      reinterpret_cast<XPointer>(&match));
  return e.xproperty.time;
}

void Owner::run_commands() {
  std::deque<Command> commands;
  {
    std::lock_guard lock(shared_.mutex);
    commands.swap(shared_.commands);
  }
  for (Command& c : commands) {
    switch (c.kind) {
      case Command::Kind::Own:
        own(c.offer);
        break;
      case Command::Kind::GiveUp:
        give_up(c.offer);
        break;
      case Command::Kind::Read:
        start_read(c.read);
        break;
      case Command::Kind::Quit:
        quit_ = true;
        start_saving();
        break;
    }
  }
}

void Owner::own(const Offer& offer) {
  const Time t = server_time();
  XSetSelectionOwner(d_, atoms_[CLIPBOARD], w_, t);
  if (XGetSelectionOwner(d_, atoms_[CLIPBOARD]) != w_) {
    owned_.reset();
    lost(offer.generation);
    return;
  }
  owned_ = offer;
  owned_since_ = t;
}

// With the time we took it: if anyone took the selection after us, the server
// ignores this, so another program's copy is never thrown away.
void Owner::give_up(const Offer& offer) {
  if (!owned_ || owned_->generation != offer.generation) return;
  XSetSelectionOwner(d_, atoms_[CLIPBOARD], None, owned_since_);
  owned_.reset();
  transfers_.clear();
}

void Owner::lost(std::uint64_t generation) {
  std::lock_guard lock(shared_.mutex);
  if (shared_.offer && shared_.offer->generation == generation) shared_.offer.reset();
}

void Owner::handle(XEvent& e) {
  switch (e.type) {
    case SelectionRequest:
      answer(e.xselectionrequest);
      break;
    case SelectionClear:
      // A clear older than our latest taking of the selection belongs to an
      // earlier copy that this one has already replaced.
      if (owned_ && e.xselectionclear.selection == atoms_[CLIPBOARD] &&
          e.xselectionclear.time >= owned_since_) {
        lost(owned_->generation);
        owned_.reset();
      }
      break;
    case SelectionNotify:
      if (e.xselection.requestor != w_) break;
      if (e.xselection.selection == atoms_[CLIPBOARD_MANAGER]) {
        saving_ = false;
      } else if (read_ && e.xselection.selection == atoms_[CLIPBOARD]) {
        if (e.xselection.property == None)
          finish_read(std::nullopt);
        else
          continue_read(true);
      }
      break;
    case PropertyNotify:
      if (e.xproperty.window == w_ && read_ && read_->incremental &&
          e.xproperty.atom == atoms_[READ_PROPERTY] && e.xproperty.state == PropertyNewValue)
        continue_read(false);
      else if (e.xproperty.state == PropertyDelete)
        next_chunk(e.xproperty.window, e.xproperty.atom);
      break;
    default:
      break;
  }
}

// At exit a plain text is handed to a clipboard manager, if one runs, so it
// outlives the program as copies usually do; a secret never is.
void Owner::start_saving() {
  if (!owned_ || owned_->secret) return;
  if (XGetSelectionOwner(d_, atoms_[CLIPBOARD_MANAGER]) == None) return;
  XConvertSelection(d_, atoms_[CLIPBOARD_MANAGER], atoms_[SAVE_TARGETS], None, w_, owned_since_);
  saving_ = true;
  save_deadline_ = Clock::now() + SAVE_PATIENCE;
}

int Owner::expire() {
  const auto now = Clock::now();
  std::erase_if(transfers_, [&](const Transfer& t) { return t.deadline <= now; });
  if (read_ && read_->deadline <= now) {
    XDeleteProperty(d_, w_, atoms_[READ_PROPERTY]);
    finish_read(std::nullopt);  // the GUI thread has stopped waiting already
  }
  auto next = Clock::time_point::max();
  for (const Transfer& t : transfers_) next = std::min(next, t.deadline);
  if (read_) next = std::min(next, read_->deadline);
  if (saving_) next = std::min(next, save_deadline_);
  if (next == Clock::time_point::max()) return -1;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

void serve(Display* display, Window window, Shared& shared, int wake) {
  g_display = display;
  Owner owner(display, window, shared);
  for (;;) {
    install_error_handler();
    owner.run_commands();
    while (XPending(display) > 0) {
      XEvent e;
      XNextEvent(display, &e);
      owner.handle(e);
    }
    if (owner.quitting()) break;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake, POLLIN, 0}};
    poll(fds, 2, owner.expire());
    char drain[64];
    while (read(wake, drain, sizeof drain) > 0) {
    }
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  g_display = nullptr;
}

}  // namespace platform::x11
