// The service thread's state: what it owns, the incremental transfers and
// the read in progress. Private to the X11 clipboard's service thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "x11_selection.hpp"

namespace platform::x11 {

using Clock = std::chrono::steady_clock;

// A requestor that stops taking an incremental transfer's chunks is dropped
// after this long.
constexpr auto TRANSFER_PATIENCE = std::chrono::seconds(5);
// At exit, how long a clipboard manager may take to save a plain text.
constexpr auto SAVE_PATIENCE = std::chrono::seconds(2);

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

  void run_commands();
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

}  // namespace platform::x11
