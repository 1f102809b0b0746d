// The standard clipboard on X11 (XWayland included), owned by an invisible
// window on a second connection to the display and served by a thread of its
// own: a copy returns at once, other programs are answered while the window
// sleeps, and a secret carries the hint clipboard histories honour.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "app_services.hpp"
#include "x11_selection.hpp"

namespace platform {

class X11Clipboard final : public app::Clipboard {
 public:
  // Null with a description in `error` when the display cannot be opened.
  static std::unique_ptr<X11Clipboard> open(const char* display_name, std::string& error);
  // Answers what is still queued (a give-up at close included), then lets go
  // of the display.
  ~X11Clipboard() override;

  void set_text(std::string_view text) override { offer(text, false); }
  void set_secret_text(std::string_view text) override { offer(text, true); }
  bool holds(std::string_view text) override;
  void give_up(std::string_view text) override;
  // Waits at most app::CLIPBOARD_READ_LIMIT for another program's answer.
  std::optional<std::string> text() override;

 private:
  X11Clipboard(int wake_read, int wake_write) : wake_read_(wake_read), wake_write_(wake_write) {}
  void offer(std::string_view text, bool secret);
  void queue(x11::Command command);  // with shared_.mutex held

  x11::Shared shared_;
  int wake_read_, wake_write_;
  std::thread service_;
};

}  // namespace platform
