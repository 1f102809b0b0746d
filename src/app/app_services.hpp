// The platform services the application core needs, behind interfaces so
// tests can drive time, randomness and the clipboard exactly.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace app {

using TimePoint = std::chrono::steady_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;  // monotonic
};

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills all of `out` from the operating system's random source in one
  // request, or reports why it could not.
  virtual std::error_code fill(std::span<std::uint8_t> out) = 0;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Plain text for the standard clipboard, offered as this handle's own;
  // returns at once, failures silent.
  virtual void set_text(std::string_view text) = 0;
  // The same for a secret (a decoded text, a key): offered with the hint that
  // clipboard histories honour by not recording it, and never handed to a
  // clipboard manager to keep after the program ends.
  virtual void set_secret_text(std::string_view text) = 0;
  // Whether the clipboard still offers exactly `text` as this handle's last
  // copy, byte for byte: nobody, here or elsewhere, has copied since.
  virtual bool holds(std::string_view text) = 0;
  // Leaves the clipboard with no owner and no text if it still holds `text`
  // from this handle; anything copied since stays. Returns at once.
  virtual void give_up(std::string_view text) = 0;
  // What the standard clipboard holds now, whoever put it there; nothing when
  // it is empty, cannot be read, or its owner does not answer within
  // CLIPBOARD_READ_LIMIT.
  virtual std::optional<std::string> text() = 0;
};

// The longest a read of the clipboard may hold up a frame: an owner that does
// not answer by then counts as having nothing to give.
inline constexpr std::chrono::milliseconds CLIPBOARD_READ_LIMIT{500};

// Seconds from `from` to `to` as a 32-bit float: whole seconds plus the
// nanoseconds divided by 10^9, so short and long spans round the same way.
inline float seconds_between(TimePoint from, TimePoint to) {
  const auto d = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from);
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(d);
  return static_cast<float>(whole.count()) + static_cast<float>((d - whole).count()) / 1e9f;
}

}  // namespace app
