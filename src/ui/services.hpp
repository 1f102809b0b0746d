// What the screens need from the platform beyond the application core: the
// URL opener and a way to ask for the next frame. The clipboard is the core's.
#pragma once

#include <optional>
#include <string_view>

#include "../app/services.hpp"

namespace ui {

// The application core copies through it too, so it is the core's interface.
using Clipboard = app::Clipboard;

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Hands the address to the desktop's default handler; true when handed over.
  virtual bool open(std::string_view url) = 0;
};

// Filled by `render`: whether the shell must draw another frame at once
// rather than wait for input.
struct FrameRequest {
  bool immediate = false;
  // Seconds within which the shell must draw a frame even without input: a
  // timer of the state is due then.
  std::optional<double> wake_after;
};

}  // namespace ui
