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
  // Plain text for the standard clipboard; returns at once, failures silent.
  virtual void set_text(std::string_view text) = 0;
  // What the standard clipboard holds now, whoever put it there; nothing when
  // it is empty or cannot be read.
  virtual std::optional<std::string> text() = 0;
};

// Seconds from `from` to `to` as a 32-bit float: whole seconds plus the
// nanoseconds divided by 10^9, so short and long spans round the same way.
inline float seconds_between(TimePoint from, TimePoint to) {
  const auto d = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from);
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(d);
  return static_cast<float>(whole.count()) + static_cast<float>((d - whole).count()) / 1e9f;
}

}  // namespace app
