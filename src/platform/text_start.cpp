#include "text_start.hpp"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "engine.hpp"
#include "text_layout.hpp"

namespace platform {
namespace {

// One line of the scripts a message is most often written in, so their
// faces are found and opened before anyone types.
constexpr const char* WARM_TEXT =
    "Latin \u00e9 \u0391\u03b2 \u0416\u044f \u0633\u0644\u0627\u0645 \u05e9\u05dc\u05d5\u05dd "
    "\u0928\u092e\u0938\u094d\u0924\u0947 \u0e2a\u0e27\u0e31\u0e2a \u4f60\u597d \uc548\ub155 "
    "\U0001F600\U0001F44D\U0001F3FD";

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
  layout.set_text(WARM_TEXT);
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
    // Its own font map: Pango's objects stay on the thread that made them,
    // what is shared is fontconfig's configuration and the faces' files.
    text::with_private_font_map([scale] { warm_up(scale); });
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
