// The window shell: a GLFW window with an OpenGL 3 context, Dear ImGui's GLFW
// and OpenGL3 backends, and a frame loop that sleeps while nothing happens.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui_services.hpp"

struct GLFWwindow;

namespace platform {

struct Icon {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // 8-bit RGBA, row by row
};

struct WindowDescription {
  std::string title;
  float width, height;          // logical points
  float min_width, min_height;  // logical points
  bool resizable = true;
  // Asked for once, on the main thread, after the toolkit is up and before
  // the window is made; it may end the program instead.
  std::function<Icon()> icon;
};

// What the shell runs each frame: first the core, then the screen.
class Application {
 public:
  virtual ~Application() = default;
  // Before the frame starts: the application's state moves on.
  virtual void advance() = 0;
  // Between NewFrame and Render: draws, and says when the next frame is due.
  virtual void draw(ui::FrameRequest& request) = 0;
  // The window lost the input focus; called before the next update.
  virtual void focus_lost() = 0;
  // Once, after the first frame is on screen: work the first frame need not
  // wait for.
  virtual void first_frame_shown() {}
};

// Called once before the first frame with the window; returns the application
// or ends the program itself.
using AppFactory = std::function<std::unique_ptr<Application>(GLFWwindow*)>;

// Runs until the window is closed. Returns the exit status; a shell failure
// writes "Error: " and its description to standard error and returns 1.
int run_shell(const char* app_name, const WindowDescription& window, const AppFactory& factory);

}  // namespace platform
