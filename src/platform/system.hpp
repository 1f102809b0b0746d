// The operating system's clock, random source and URL opener.
#pragma once

#include "app_state.hpp"
#include "ui_services.hpp"

namespace platform {

class SteadyClock final : public app::Clock {
 public:
  app::TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

// Starts xdg-open with the address as its one argument, never through a
// shell, and reaps it off the GUI thread.
class XdgOpener final : public ui::UrlOpener {
 public:
  bool open(std::string_view url) override;
};

}  // namespace platform
