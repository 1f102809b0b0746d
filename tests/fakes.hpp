// Test stand-ins for the platform: a clock that moves only when told, a random
// source that hands out scripted bytes (or fails).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "services.hpp"

struct FakeClock : app::Clock {
  app::TimePoint t = app::TimePoint{} + std::chrono::hours(1);
  app::TimePoint now() const override { return t; }
  void advance(double seconds) {
    t += std::chrono::duration_cast<app::TimePoint::duration>(
        std::chrono::duration<double>(seconds));
  }
};

struct FakeRandom : app::RandomSource {
  std::deque<std::uint8_t> script;  // handed out first, in order
  std::uint8_t next = 7;            // then this, counting up
  bool failing = false;
  int requests = 0;

  std::error_code fill(std::span<std::uint8_t> out) override {
    ++requests;
    if (failing) return std::make_error_code(std::errc::resource_unavailable_try_again);
    for (auto& b : out) {
      if (!script.empty()) {
        b = script.front();
        script.pop_front();
      } else {
        b = next++;
      }
    }
    return {};
  }
};
