#include "text_start.hpp"

#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <pango/pangocairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "engine.hpp"
#include "text_layout.hpp"

namespace platform {
namespace {

// The face as a file fontconfig can open: a memory file of the embedded copy,
// so the boxes use the same face as the labels whatever is installed.
int add_app_font(std::span<const unsigned char> font) {
  const int fd = memfd_create("brindova-font", MFD_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < font.size()) {
    const ssize_t n = write(fd, font.data() + done, font.size() - done);
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) {
    close(fd);
    return -1;
  }
  return fd;
}

// Laid out, not painted: the faces are found and opened, their glyphs are
// drawn when a box first needs them.
void warm_up(float scale) {
  text::TextLayout layout;
  layout.configure(13 * scale, 0, false);
  layout.set_text(text::WARM_TEXT);
  layout.height();
}

}  // namespace

TextStart::TextStart(std::span<const unsigned char> font) : font_(font) {
  text::set_start_up(done_.get_future().share());
}

void TextStart::start(float scale) {
  if (worker_.joinable()) return;
  worker_ = std::thread([this, scale, done = std::move(done_)]() mutable {
    FcInit();
    fd_ = add_app_font(font_);
    // The frame thread's own map, which it takes over once this is done: a
    // map of the worker's own would leave the frame thread to open every
    // face and fallback list again at its first use of each script.
    text::with_frame_font_map([scale] { warm_up(scale); });
    // Fontconfig's parsing and the layout's scratch leave about 0.8 MB free
    // in this thread's heap, which would stay resident for nothing.
    malloc_trim(0);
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
