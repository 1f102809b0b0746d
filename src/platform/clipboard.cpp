#include "clipboard.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace platform {

std::unique_ptr<GlfwClipboard> GlfwClipboard::create(GLFWwindow* window, std::string& error) {
  if (!window) {
    error = "no window to own the clipboard";
    return nullptr;
  }
  return std::unique_ptr<GlfwClipboard>(new GlfwClipboard(window));
}

void GlfwClipboard::set_text(std::string_view text) {
  glfwSetClipboardString(window_, std::string(text).c_str());
}

std::optional<std::string> GlfwClipboard::text() {
  const char* s = glfwGetClipboardString(window_);
  if (!s) return std::nullopt;
  return std::string(s);
}

}  // namespace platform
