#include "text_start.hpp"

#include <unistd.h>

#include "engine.hpp"

namespace platform {

TextStart::TextStart(std::span<const unsigned char> font) : font_(font) {
  text::set_start_up(done_.get_future().share());
}

void TextStart::start(float scale) {
  if (worker_.joinable()) return;
  worker_ = std::thread([this, scale, done = std::move(done_)]() mutable {
    // The engine's libraries are loaded here, after the first frame, and
    // fontconfig's first use is paid here, not in a frame.
    fd_ = text::load_engine().start_up(font_, scale);
    done.set_value();
  });
}

TextStart::~TextStart() {
  if (worker_.joinable())
    worker_.join();
  else
    done_.set_value();  // never started: nothing waits on it
  if (fd_ >= 0) close(fd_);
}

}  // namespace platform
