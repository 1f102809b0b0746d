// The clipboard handle of the program's window: an X11Clipboard on the
// window's own display (under Wayland, the XWayland one GLFW runs on).
#pragma once

#include <memory>
#include <string>

#include "ui_services.hpp"

struct GLFWwindow;

namespace platform {

// Null with a description in `error` when the window is not on an X display
// or the display cannot be opened a second time.
std::unique_ptr<app::Clipboard> open_clipboard(GLFWwindow* window, std::string& error);

// Dear ImGui's own copy and paste (Ctrl+C, Ctrl+X, Ctrl+V in its boxes) go
// through `clipboard` too, so a paste never waits longer than any other read
// and a copy from a box replaces the program's own. `clipboard` must outlive
// the Dear ImGui context's use of it.
void route_toolkit_clipboard(app::Clipboard& clipboard);

}  // namespace platform
