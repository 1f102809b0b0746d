// The faces the text layout tests shape with: Hack (the program's font) and
// a fixed fallback per script from the Noto packages, so the results do not
// depend on how the machine's fontconfig ranks its fonts.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "font_set.hpp"

namespace text_fonts {

inline const char* const HACK = "/usr/share/fonts/truetype/hack/Hack-Regular.ttf";
inline const char* const NOTO = "/usr/share/fonts/truetype/noto/";
inline const char* const CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

inline std::vector<std::string> files() {
  const std::string n = NOTO;
  return {HACK,
          n + "NotoSansArabic-Regular.ttf",
          n + "NotoSansHebrew-Regular.ttf",
          n + "NotoSansDevanagari-Regular.ttf",
          n + "NotoSansThai-Regular.ttf",
          n + "NotoColorEmoji.ttf",
          CJK};
}

inline std::optional<text::FaceFile> find(char32_t c, bool want_color) {
  const std::string n = NOTO;
  if (want_color || c >= 0x1F000) return text::FaceFile{n + "NotoColorEmoji.ttf", 0};
  if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFEFF))
    return text::FaceFile{n + "NotoSansArabic-Regular.ttf", 0};
  if (c >= 0x0590 && c <= 0x05FF) return text::FaceFile{n + "NotoSansHebrew-Regular.ttf", 0};
  if (c >= 0x0900 && c <= 0x097F) return text::FaceFile{n + "NotoSansDevanagari-Regular.ttf", 0};
  if (c >= 0x0E00 && c <= 0x0E7F) return text::FaceFile{n + "NotoSansThai-Regular.ttf", 0};
  if (c >= 0x2E80) return text::FaceFile{CJK, 0};
  return std::nullopt;
}

// The primary face's bytes, kept for the life of the process as the
// program's embedded copy is.
inline const std::vector<std::uint8_t>& hack_bytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::ifstream in(HACK, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

inline std::unique_ptr<text::FontSet> make_font_set() {
  return std::make_unique<text::FontSet>(hack_bytes(), find);
}

}  // namespace text_fonts
