// The window on the desktop's accessibility bus (AT-SPI, through ATK's
// bridge), so a screen reader can find, read and operate every widget; and
// the waiting of the frame loop, which also serves the bus's GLib main
// context. Where there is no bus the bridge is never started, and waiting is
// GLFW's own.
#pragma once

#include <memory>
#include <string>

struct GLFWwindow;

namespace platform {

class Accessibility {
 public:
  // After the window exists.
  Accessibility(GLFWwindow* window, const char* app_name, const std::string& title);
  ~Accessibility();
  Accessibility(const Accessibility&) = delete;
  Accessibility& operator=(const Accessibility&) = delete;

  // Waits for window events or bus messages for at most `seconds` (< 0: as
  // long as it takes, 0: not at all), then handles them. True when a screen
  // reader asked for something the next frame must apply.
  bool wait_events(double seconds);

  // After each frame: tells the bus what the frame changed, and the window's
  // focus as the shell's focus callback last reported it (asking the server
  // each frame would be a round trip per frame).
  void frame_drawn(bool window_focused);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
