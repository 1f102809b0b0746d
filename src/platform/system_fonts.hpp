// Fonts found on the system with fontconfig for the characters the built-in
// font lacks, mapped once and measured with FreeType, and colour emoji drawn
// with FreeType (the atlas builder cannot size a bitmap-only font).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui_services.hpp"

namespace platform {

class SystemFonts final : public ui::FontFinder {
 public:
  // `main_font` is the built-in font's file; faces are scaled to its
  // ascent + descent.
  explicit SystemFonts(std::span<const unsigned char> main_font);
  ~SystemFonts() override;
  SystemFonts(const SystemFonts&) = delete;
  SystemFonts& operator=(const SystemFonts&) = delete;

  std::optional<ui::FallbackFace> face_for(char32_t cp) override;
  std::optional<ui::ColorGlyph> render_color(const ui::FallbackFace& face, char32_t cp,
                                             float pixel_size) override;

  // (ascent + descent) / em of a face, as Dear ImGui sizes fonts.
  static float height_per_em(std::span<const unsigned char> data, int index);

 private:
  struct Candidate;
  struct Mapping;
  struct State;
  void start();
  std::optional<ui::FallbackFace> describe(const Candidate& c);

  float main_ratio();

  std::unique_ptr<State> s_;
  std::span<const unsigned char> main_font_;
  float main_ratio_ = 0;  // 0 until measured
};

// Area-average resize of premultiplied 4-channel pixels (any channel order)
// to dw × dh; every source pixel adds to the result in proportion to the area
// it covers, so thin strokes fade rather than vanish.
std::vector<std::uint8_t> area_resize(std::span<const std::uint8_t> src, int sw, int sh, int dw,
                                      int dh);

}  // namespace platform
