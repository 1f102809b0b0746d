#include "clipboard.hpp"

#include <imgui.h>
#include <string.h>  // explicit_bzero

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "x11_clipboard.hpp"

// From glfw3native.h, whose X11 part also pulls in XRandR's headers.
extern "C" Display* glfwGetX11Display(void);

namespace platform {

std::unique_ptr<app::Clipboard> open_clipboard(GLFWwindow* window, std::string& error) {
  Display* display = window ? glfwGetX11Display() : nullptr;
  if (!display) {
    error = "the window is not on an X display";
    return nullptr;
  }
  return X11Clipboard::open(DisplayString(display), error);
}

void route_toolkit_clipboard(app::Clipboard& clipboard) {
  ImGuiIO& io = ImGui::GetIO();
  io.ClipboardUserData = &clipboard;
  io.SetClipboardTextFn = [](void* user, const char* text) {
    static_cast<app::Clipboard*>(user)->set_text(text);
  };
  io.GetClipboardTextFn = [](void* user) -> const char* {
    // Dear ImGui keeps the pointer until its next read; what it held (a key
    // pasted into the key box, perhaps) is wiped before it is replaced.
    static std::string pasted;
    explicit_bzero(pasted.data(), pasted.size());
    pasted.clear();
    auto text = static_cast<app::Clipboard*>(user)->text();
    if (!text) return nullptr;
    pasted = std::move(*text);
    return pasted.c_str();
  };
}

}  // namespace platform
