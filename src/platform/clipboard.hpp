// The system clipboard through GLFW: the window owns the selection and answers
// other programs from its own event processing, so a write returns at once.
// Reading asks the selection's owner, unless that is this window.
#pragma once

#include <memory>
#include <string>

#include "ui_services.hpp"

struct GLFWwindow;

namespace platform {

class GlfwClipboard final : public ui::Clipboard {
 public:
  // Null with a description in `error` when there is no window to own it.
  static std::unique_ptr<GlfwClipboard> create(GLFWwindow* window, std::string& error);
  void set_text(std::string_view text) override;
  std::optional<std::string> text() override;

 private:
  explicit GlfwClipboard(GLFWwindow* window) : window_(window) {}
  GLFWwindow* window_;
};

}  // namespace platform
