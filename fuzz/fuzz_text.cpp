// The text engine on arbitrary bytes: the first byte says how long the edit
// script is, the script's bytes follow, the rest is the text (as a decoded
// message may be anything). After every step the caret and the anchor stand
// on cluster boundaries inside the text and the text is valid UTF-8; an edit
// undone gives back the text before it exactly, and redone the text after
// it. The last state is painted.
#include <glib.h>

#include <cstdlib>
#include <string>

#include "text_edit.hpp"
#include "text_layout.hpp"

namespace {

// Pieces to type or paste: joiners, marks, both directions, controls.
const char* const PIECES[] = {
    "a",          " ",          "\n",     "\u0301", "\u200d", "\ufe0f",       "\U0001F469",
    "\U0001F3FD", "\U0001F1EB", "\u05e9", "\u0627", "\u0644", "\u0915\u094d", "\u0e2a\u0e31",
    "\u4f60",     "123",        "\u202e", "\xff",
};

void check(text::TextEdit& e) {
  const std::string& t = e.text();
  if (!g_utf8_validate_len(t.data(), t.size(), nullptr)) std::abort();
  for (std::size_t i : {e.caret(), e.anchor()}) {
    if (i > t.size()) std::abort();
    if (i != 0 && i != t.size() && !e.layout().is_cursor_position(i)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t script_len = std::min<std::size_t>(data[0], size - 1);
  const std::uint8_t* script = data + 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1 + script_len),
                              size - 1 - script_len);
  text::TextEdit e;
  const bool masked = script_len > 0 && script[0] == 0xAA;
  e.layout().configure(13, (script_len > 1 && script[1] & 1) ? 0 : 200, masked);
  e.set_text(text);
  check(e);
  for (std::size_t k = 0; k < script_len; ++k) {
    const std::uint8_t b = script[k];
    const std::uint8_t arg = k + 1 < script_len ? script[k + 1] : 0;
    const bool extend = (b & 0x80) != 0;
    const std::string before = e.text();
    bool edited = false;
    switch (b % 16) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
      case 6:
      case 7:
        e.move(static_cast<text::Move>(b % 8), extend);
        break;
      case 8:
        e.insert(PIECES[arg % std::size(PIECES)]);
        edited = true;
        ++k;
        break;
      case 9:
        e.backspace(extend);
        edited = true;
        break;
      case 10:
        e.del(extend);
        edited = true;
        break;
      case 11:
        e.undo();
        break;
      case 12:
        e.set_caret(arg * e.text().size() / 255, extend);
        ++k;
        break;
      case 13:
        e.set_caret(e.layout().hit(static_cast<float>(arg), static_cast<float>(b & 0x70)), extend);
        ++k;
        break;
      case 14:
        e.paste(std::string(PIECES[arg % std::size(PIECES)]) +
                PIECES[(arg / 16) % std::size(PIECES)]);
        edited = true;
        ++k;
        break;
      case 15:
        e.select_word_at(arg * e.text().size() / 255);
        ++k;
        break;
    }
    check(e);
    if (edited && e.text() != before) {
      const std::string after = e.text();
      if (!e.undo() || e.text() != before) std::abort();
      check(e);
      if (!e.redo() || e.text() != after) std::abort();
      check(e);
    }
  }
  for (const text::Rect& r : e.layout().selection(e.sel_start(), e.sel_end()))
    if (!(r.w >= 0 && r.h >= 0)) std::abort();
  const text::Picture p = text::paint(e.layout(), 64, 32, 2, 2, {200, 200, 200, 255});
  if (p.rgba.size() != 64u * 32u * 4u) std::abort();
  return 0;
}
