// What the clipboard's two threads share: the GUI thread's view of what it
// offers, the commands it queues for the service thread, and the answer to a
// read. The service thread owns the X connection; nothing else touches it.
#pragma once

#include <X11/Xlib.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform::x11 {

// Text that may be a secret: wiped when its last holder (the offer, a
// transfer in progress) lets go.
using Bytes = std::shared_ptr<const std::string>;
Bytes make_bytes(std::string_view text);

struct Offer {
  Bytes text;
  bool secret = false;
  std::uint64_t generation = 0;  // one per copy through the handle
};

struct Command {
  enum class Kind { Own, GiveUp, Read, Quit } kind;
  Offer offer;             // Own: what to offer; GiveUp: which copy to give up
  std::uint64_t read = 0;  // Read: its number
};

struct Shared {
  std::mutex mutex;
  std::condition_variable answered;
  // This handle's latest copy while nobody has copied since; the service
  // thread clears it when another program takes the selection.
  std::optional<Offer> offer;
  std::uint64_t generation = 0;
  std::deque<Command> commands;
  std::uint64_t read_asked = 0;     // the newest read the GUI thread waits for
  std::uint64_t read_answered = 0;  // the newest read the service thread answered
  std::optional<std::string> read_text;
};

// The service thread's body: owns `display` and `window` until a Quit
// command, then closes the display. `wake` is the read end of the pipe the
// GUI thread writes a byte to after queueing a command.
void serve(Display* display, Window window, Shared& shared, int wake);

}  // namespace platform::x11
