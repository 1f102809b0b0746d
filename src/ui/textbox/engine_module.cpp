// The engine's side of the table, and its start-up.
#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "engine_api.hpp"
#include "font_map.hpp"
#include "pango_text.hpp"

namespace text {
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

int start_up(std::span<const unsigned char> font, float scale) {
  FcInit();
  const int fd = add_app_font(font);
  // Each script's font is chosen, and fontconfig sorts the fallback lists
  // for that: the slow part of a script's first use. In the frame thread's
  // own map, which it takes over once this is done. The faces themselves are
  // opened by the first text that needs them, 2-12 ms in that text's frame:
  // opened here, about 10 MB of them would stay resident for people who
  // never write those scripts.
  fonts::with_frame_font_map([scale] { fonts::choose_fonts(13 * scale); });
  // Fontconfig's parsing and the sorting's scratch leave memory free
  // in this thread's heap, which would stay resident for nothing.
  malloc_trim(0);
  return fd;
}

const EngineApi ENGINE{
    .start_up = start_up,
    .with_private_font_map = fonts::with_private_font_map,
    .release_font_map = fonts::release_font_map,
    .create = [] { return new PangoText; },
    .destroy = [](PangoText* t) { delete t; },
    .paint = paint_text,
    .configure = &PangoText::configure,
    .set_text = &PangoText::set_text,
    .is_cursor_position = &PangoText::is_cursor_position,
    .next_cursor = &PangoText::next_cursor,
    .prev_cursor = &PangoText::prev_cursor,
    .backspace_from = &PangoText::backspace_from,
    .next_word_end = &PangoText::next_word_end,
    .prev_word_start = &PangoText::prev_word_start,
    .word_at = &PangoText::word_at,
    .move_visually = &PangoText::move_visually,
    .line_start = &PangoText::line_start,
    .line_end = &PangoText::line_end,
    .move_lines = &PangoText::move_lines,
    .is_rtl_at = &PangoText::is_rtl_at,
    .hit = &PangoText::hit,
    .caret = &PangoText::caret,
    .selection = &PangoText::selection,
    .lines = &PangoText::lines,
    .width = &PangoText::width,
    .height = &PangoText::height,
    .line_height = &PangoText::line_height,
};

}  // namespace
}  // namespace text

extern "C" __attribute__((visibility("default"))) const text::EngineApi* brindova_text_engine() {
  return &text::ENGINE;
}
