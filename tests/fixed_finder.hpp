// The fixed Noto faces of the layout tests, as the platform's finder would
// hand them over (here without a mapping: the layout maps the files itself).
#pragma once

#include "ui_services.hpp"
#include "text_fonts.hpp"

struct FixedFinder : ui::FontFinder {
  std::optional<ui::FallbackFace> face_for(char32_t cp) override {
    auto f = text_fonts::find(cp, false);
    if (!f) return std::nullopt;
    ui::FallbackFace face;
    face.path = f->path;
    face.index = static_cast<int>(f->index);
    face.color = f->path.find("Emoji") != std::string::npos;
    return face;
  }
  std::optional<ui::ColorGlyph> render_color(const ui::FallbackFace&, char32_t, float) override {
    return std::nullopt;
  }
};
