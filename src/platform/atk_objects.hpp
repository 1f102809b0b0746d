// The ATK objects that stand for the window and its widgets on the
// accessibility bus: the application, its one frame, and one object per node
// of the UI's accessible tree, with the interfaces its role needs (AtkText,
// AtkEditableText, AtkAction, AtkComponent). Everything runs on the GUI
// thread; requests from the bus are queued in the tree for the next frame.
#pragma once

#include <atk/atk.h>

#include <string>

#include "a11y.hpp"

struct GLFWwindow;

namespace platform::atk {

// What the objects read: the tree, the window for positions and its focus,
// and where a request from the bus is noted so the frame loop draws a frame
// for it.
struct Context {
  ui::a11y::Tree* tree = nullptr;
  GLFWwindow* window = nullptr;
  AtkObject* root = nullptr;
  AtkObject* frame = nullptr;
  bool window_focused = false;  // as the frame loop last told it
  bool requested = false;
};

// Registers the types and installs the application root as ATK's root
// (AtkUtil's get_root), as a toolkit does before starting the bridge.
void install(Context& context, const char* app_name, const std::string& title);
void uninstall();

// A new object for a node that appeared; the caller owns the reference.
AtkObject* new_node_object(ui::a11y::Node& node);
// The node is gone: the object answers as defunct from now on.
void forget_node(AtkObject* object);

}  // namespace platform::atk
