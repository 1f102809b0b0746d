// What the screens need from the platform beyond the application core: the
// clipboard, the URL opener, and a way to ask for the next frame.
#pragma once

#include <string_view>

namespace ui {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Plain text for the standard clipboard; returns at once, failures silent.
  virtual void set_text(std::string_view text) = 0;
};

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
};

}  // namespace ui
