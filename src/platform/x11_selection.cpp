// The service thread of the X11 clipboard: owns CLIPBOARD for the GUI
// thread's copies and answers other programs' requests (ICCCM section 2),
// gives the selection up when asked, and reads another owner's text with a
// deadline.
#include "x11_selection.hpp"

#include <X11/Xatom.h>
#include <poll.h>
#include <string.h>  // explicit_bzero
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <vector>

#include "services.hpp"

namespace platform::x11 {

Bytes make_bytes(std::string_view text) {
  return Bytes(new std::string(text), [](const std::string* s) {
    explicit_bzero(const_cast<char*>(s->data()), s->size());
    delete s;
  });
}

namespace {

using Clock = std::chrono::steady_clock;

// A requestor that stops taking an incremental transfer's chunks is dropped
// after this long.
constexpr auto TRANSFER_PATIENCE = std::chrono::seconds(5);
// At exit, how long a clipboard manager may take to save a plain text.
constexpr auto SAVE_PATIENCE = std::chrono::seconds(2);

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

// The text as Latin-1, or nothing when it has a character beyond U+00FF or is
// not valid UTF-8.
std::optional<std::string> to_latin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
      out.push_back(static_cast<char>(((c & 0x03) << 6) | (utf8[++i] & 0x3F)));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

struct Transfer {  // one incremental (INCR) answer in progress
  Window requestor;
  Atom property, type;
  Bytes text;
  std::size_t sent = 0;
  Clock::time_point deadline;
};

struct Read {  // the GUI thread's read in progress
  std::uint64_t id;
  Clock::time_point deadline;
  bool incremental = false;
  std::string text;
};

class Owner {
 public:
  Owner(Display* d, Window w, Shared& shared) : d_(d), w_(w), shared_(shared) {
    const char* names[] = {"CLIPBOARD",
                           "TARGETS",
                           "MULTIPLE",
                           "TIMESTAMP",
                           "UTF8_STRING",
                           "text/plain;charset=utf-8",
                           "TEXT",
                           "INCR",
                           "ATOM_PAIR",
                           "x-kde-passwordManagerHint",
                           "CLIPBOARD_MANAGER",
                           "SAVE_TARGETS",
                           "BRINDOVA_READ",
                           "BRINDOVA_TIME"};
    XInternAtoms(d_, const_cast<char**>(names), ATOM_COUNT, False, atoms_);
    // Below the core protocol's request limit (no BIG-REQUESTS assumed), with
    // room for the request's own header.
    chunk_ = static_cast<std::size_t>(std::max(4096L, XMaxRequestSize(d_) * 4 - 1024));
  }

  // False once the thread should end.
  bool run_commands();
  void handle(XEvent& e);
  // Milliseconds until the nearest deadline, -1 when there is none; drops
  // what is overdue.
  int expire();
  bool quitting() const { return quit_ && (!saving_ || Clock::now() >= save_deadline_); }

 private:
  enum AtomIndex {
    CLIPBOARD,
    TARGETS,
    MULTIPLE,
    TIMESTAMP,
    UTF8_STRING,
    TEXT_PLAIN_UTF8,
    TEXT,
    INCR,
    ATOM_PAIR,
    PASSWORD_HINT,
    CLIPBOARD_MANAGER,
    SAVE_TARGETS,
    READ_PROPERTY,
    TIME_PROPERTY,
    ATOM_COUNT
  };

  Time server_time();
  void own(const Offer& offer);
  void give_up(const Offer& offer);
  void lost(std::uint64_t generation);
  void start_read(std::uint64_t id);
  void continue_read(bool first);
  void finish_read(std::optional<std::string> text);
  void answer(const XSelectionRequestEvent& request);
  bool convert(Window requestor, Atom target, Atom property);
  bool convert_multiple(Window requestor, Atom property);
  void send(Window requestor, Atom property, Atom type, const Bytes& text);
  void next_chunk(Window requestor, Atom property);
  void start_saving();

  Display* d_;
  Window w_;
  Shared& shared_;
  Atom atoms_[ATOM_COUNT];
  std::size_t chunk_;
  std::optional<Offer> owned_;  // what the selection offers while we own it
  Time owned_since_ = CurrentTime;
  std::vector<Transfer> transfers_;
  std::optional<Read> read_;
  bool quit_ = false, saving_ = false;
  Clock::time_point save_deadline_;
};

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

bool Owner::run_commands() {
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
  return !quitting();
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

void Owner::start_read(std::uint64_t id) {
  if (read_) XDeleteProperty(d_, w_, atoms_[READ_PROPERTY]);
  read_ = Read{id, Clock::now() + app::CLIPBOARD_READ_LIMIT, false, {}};
  XConvertSelection(d_, atoms_[CLIPBOARD], atoms_[UTF8_STRING], atoms_[READ_PROPERTY], w_,
                    CurrentTime);
}

// Takes the read property (deleting it, which asks an incremental sender for
// its next chunk); `first` is the answer's own property, later ones are chunks.
void Owner::continue_read(bool first) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d_, w_, atoms_[READ_PROPERTY], 0, LONG_MAX / 4, True, AnyPropertyType,
                         &type, &format, &count, &after, &data) != Success) {
    finish_read(std::nullopt);
    return;
  }
  const bool incremental = first && type == atoms_[INCR];
  const bool text = format == 8 && type != None && !incremental;
  if (text) read_->text.append(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  if (incremental) {
    read_->incremental = true;
  } else if (!text) {
    finish_read(std::nullopt);
  } else if (first || count == 0) {
    finish_read(std::move(read_->text));
  }
}

void Owner::finish_read(std::optional<std::string> text) {
  {
    std::lock_guard lock(shared_.mutex);
    if (shared_.read_asked == read_->id) {
      shared_.read_text = std::move(text);
      shared_.read_answered = read_->id;
    }
  }
  shared_.answered.notify_all();
  read_.reset();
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

void Owner::answer(const XSelectionRequestEvent& r) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = d_;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.time = r.time;
  // Obsolete requestors name no property: the target stands in for it.
  Atom property = r.property == None ? r.target : r.property;
  const bool ours = owned_ && r.selection == atoms_[CLIPBOARD] && r.owner == w_ &&
                    (r.time == CurrentTime || r.time >= owned_since_);
  bool done = false;
  if (ours) {
    done = r.target == atoms_[MULTIPLE]
               ? r.property != None && convert_multiple(r.requestor, property)
               : convert(r.requestor, r.target, property);
  }
  reply.xselection.property = done ? property : None;
  XSendEvent(d_, r.requestor, False, NoEventMask, &reply);
}

bool Owner::convert(Window requestor, Atom target, Atom property) {
  const Offer& offer = *owned_;
  const auto latin1 = to_latin1(*offer.text);
  if (target == atoms_[TARGETS]) {
    std::vector<Atom> targets = {atoms_[TARGETS],     atoms_[MULTIPLE],        atoms_[TIMESTAMP],
                                 atoms_[UTF8_STRING], atoms_[TEXT_PLAIN_UTF8], atoms_[TEXT]};
    if (latin1) targets.push_back(XA_STRING);
    if (offer.secret) targets.push_back(atoms_[PASSWORD_HINT]);
    XChangeProperty(d_, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets.data()),
                    static_cast<int>(targets.size()));
    return true;
  }
  if (target == atoms_[TIMESTAMP]) {
    const long t = static_cast<long>(owned_since_);
    XChangeProperty(d_, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&t), 1);
    return true;
  }
  if (target == atoms_[UTF8_STRING] || target == atoms_[TEXT]) {
    send(requestor, property, atoms_[UTF8_STRING], offer.text);
    return true;
  }
  if (target == atoms_[TEXT_PLAIN_UTF8]) {
    send(requestor, property, target, offer.text);
    return true;
  }
  if (target == XA_STRING && latin1) {
    send(requestor, property, XA_STRING, make_bytes(*latin1));
    return true;
  }
  if (target == atoms_[PASSWORD_HINT] && offer.secret) {
    static constexpr char HINT[] = "secret";
    XChangeProperty(d_, requestor, property, target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(HINT), sizeof HINT - 1);
    return true;
  }
  return false;
}

// MULTIPLE names (target, property) pairs in the requestor's property; a pair
// that cannot be converted has its target replaced by None.
bool Owner::convert_multiple(Window requestor, Atom property) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d_, requestor, property, 0, LONG_MAX / 4, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) != Success ||
      !data || format != 32) {
    if (data) XFree(data);
    return false;
  }
  std::vector<Atom> pairs(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
  XFree(data);
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == atoms_[MULTIPLE] || pairs[i + 1] == None ||
        !convert(requestor, pairs[i], pairs[i + 1]))
      pairs[i] = None;
  }
  XChangeProperty(d_, requestor, property, atoms_[ATOM_PAIR], 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(pairs.data()),
                  static_cast<int>(pairs.size()));
  return true;
}

// Whole when it fits in one request, otherwise incrementally: the requestor
// deletes the property for each next chunk, and an empty chunk ends it.
void Owner::send(Window requestor, Atom property, Atom type, const Bytes& text) {
  if (text->size() <= chunk_) {
    XChangeProperty(d_, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text->data()),
                    static_cast<int>(text->size()));
    return;
  }
  if (requestor != w_) XSelectInput(d_, requestor, PropertyChangeMask);
  const long size = static_cast<long>(text->size());
  XChangeProperty(d_, requestor, property, atoms_[INCR], 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  std::erase_if(transfers_, [&](const Transfer& t) {
    return t.requestor == requestor && t.property == property;
  });
  transfers_.push_back({requestor, property, type, text, 0, Clock::now() + TRANSFER_PATIENCE});
}

void Owner::next_chunk(Window requestor, Atom property) {
  auto t = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& o) {
    return o.requestor == requestor && o.property == property;
  });
  if (t == transfers_.end()) return;
  const std::size_t n = std::min(chunk_, t->text->size() - t->sent);
  XChangeProperty(d_, requestor, property, t->type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(t->text->data() + t->sent),
                  static_cast<int>(n));
  t->sent += n;
  t->deadline = Clock::now() + TRANSFER_PATIENCE;
  if (n > 0) return;
  transfers_.erase(t);
  const bool more = std::any_of(transfers_.begin(), transfers_.end(),
                                [&](const Transfer& o) { return o.requestor == requestor; });
  if (!more && requestor != w_) XSelectInput(d_, requestor, NoEventMask);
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

}  // namespace

void serve(Display* display, Window window, Shared& shared, int wake) {
  g_display = display;
  Owner owner(display, window, shared);
  for (;;) {
    install_error_handler();
    const bool go_on = owner.run_commands();
    while (XPending(display) > 0) {
      XEvent e;
      XNextEvent(display, &e);
      owner.handle(e);
    }
    if (!go_on || owner.quitting()) break;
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
