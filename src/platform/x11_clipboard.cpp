// The GUI thread's side of the X11 clipboard: it records what it offers at
// once, so the state never waits for the service thread, and queues the X
// work for that thread.
#include "x11_clipboard.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace platform {

std::unique_ptr<X11Clipboard> X11Clipboard::open(const char* display_name, std::string& error) {
  // Two threads use Xlib, each with a connection of its own.
  XInitThreads();
  Display* display = XOpenDisplay(display_name);
  if (!display) {
    error = std::string("cannot open display ") + XDisplayName(display_name);
    return nullptr;
  }
  // Input-only and never mapped: it only owns the selection and receives the
  // properties of reads.
  const Window window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0,
                                      InputOnly, CopyFromParent, 0, nullptr);
  XSelectInput(display, window, PropertyChangeMask);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a wake pipe: ") + std::strerror(errno);
    XCloseDisplay(display);
    return nullptr;
  }
  std::unique_ptr<X11Clipboard> clipboard(new X11Clipboard(fds[0], fds[1]));
  clipboard->service_ =
      std::thread(x11::serve, display, window, std::ref(clipboard->shared_), fds[0]);
  return clipboard;
}

X11Clipboard::~X11Clipboard() {
  {
    std::lock_guard lock(shared_.mutex);
    queue({x11::Command::Kind::Quit, {}, 0});
  }
  service_.join();
  close(wake_read_);
  close(wake_write_);
}

void X11Clipboard::queue(x11::Command command) {
  shared_.commands.push_back(std::move(command));
  const char byte = 1;
  // A full pipe already wakes the thread.
  [[maybe_unused]] const ssize_t n = write(wake_write_, &byte, 1);
}

void X11Clipboard::offer(std::string_view text, bool secret) {
  std::lock_guard lock(shared_.mutex);
  x11::Offer offer{x11::make_bytes(text), secret, ++shared_.generation};
  shared_.offer = offer;
  queue({x11::Command::Kind::Own, std::move(offer), 0});
}

bool X11Clipboard::holds(std::string_view text) {
  std::lock_guard lock(shared_.mutex);
  return shared_.offer && *shared_.offer->text == text;
}

void X11Clipboard::give_up(std::string_view text) {
  std::lock_guard lock(shared_.mutex);
  if (!shared_.offer || *shared_.offer->text != text) return;
  x11::Offer offer = std::move(*shared_.offer);
  shared_.offer.reset();
  queue({x11::Command::Kind::GiveUp, std::move(offer), 0});
}

std::optional<std::string> X11Clipboard::text() {
  std::unique_lock lock(shared_.mutex);
  if (shared_.offer) return *shared_.offer->text;  // our own: no need to ask the server
  const std::uint64_t id = ++shared_.read_asked;
  queue({x11::Command::Kind::Read, {}, id});
  if (!shared_.answered.wait_for(lock, app::CLIPBOARD_READ_LIMIT,
                                 [&] { return shared_.read_answered >= id; }))
    return std::nullopt;
  return std::move(shared_.read_text);
}

}  // namespace platform
