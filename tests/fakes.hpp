// Test stand-ins for the platform: a clock that moves only when told, a random
// source that hands out scripted bytes (or fails), a clipboard in memory.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app_services.hpp"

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

// The system clipboard as one text that this handle, the toolkit's own copy and
// paste, and "another program" (the test) all share.
struct FakeClipboard : app::Clipboard {
  std::optional<std::string> content;  // nothing: no owner, no text
  bool secret = false;                 // content was offered as a secret
  bool mine = false;                   // content is this handle's last copy
  std::vector<std::string> writes;     // through this handle, in order
  int given_up = 0;                    // times this handle gave the clipboard up
  bool broken = false;                 // a clipboard service that is not there

  void set_text(std::string_view text) override { write(text, false); }
  void set_secret_text(std::string_view text) override { write(text, true); }
  bool holds(std::string_view text) override { return !broken && mine && content == text; }
  void give_up(std::string_view text) override {
    if (!holds(text)) return;
    content.reset();
    mine = secret = false;
    ++given_up;
  }
  std::optional<std::string> text() override {
    if (broken) return std::nullopt;
    return content;
  }
  // Another program copies `text`, or (nothing) takes the clipboard and offers nothing.
  void copy_elsewhere(std::optional<std::string> text) {
    content = std::move(text);
    mine = secret = false;
  }

 private:
  void write(std::string_view text, bool as_secret) {
    if (broken) return;
    writes.emplace_back(text);
    content = std::string(text);
    secret = as_secret;
    mine = true;
  }
};
