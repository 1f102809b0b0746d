// The monospace family: one TrueType font compiled into the program, baked at
// every size the screens use.
#include <array>

#include "theme.hpp"

extern "C" const unsigned char brindova_font_ttf[];
extern "C" const unsigned char brindova_font_ttf_end[];

namespace ui {
namespace {

float g_scale = 1;
std::array<ImFont*, std::size(FONT_SIZES)> g_fonts{};

// Latin with its supplements, Greek, Cyrillic, general punctuation (dashes,
// middle dot, bullet), arrows, geometric shapes, and the replacement character
// that stands in for anything else.
constexpr ImWchar GLYPH_RANGES[] = {
    0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x2000, 0x206F, 0x20A0,
    0x20CF, 0x2190, 0x21FF, 0x2500, 0x25FF, 0xFFFD, 0xFFFD, 0,
};

}  // namespace

float pt(float points) {
  return points * g_scale;
}
float ui_scale() {
  return g_scale;
}

void build_fonts(float scale) {
  g_scale = scale;
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  const int bytes = static_cast<int>(brindova_font_ttf_end - brindova_font_ttf);
  for (std::size_t i = 0; i < std::size(FONT_SIZES); ++i) {
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;  // the bytes live in the program image
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    g_fonts[i] = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(brindova_font_ttf),
                                                bytes, static_cast<float>(FONT_SIZES[i]) * scale,
                                                &cfg, GLYPH_RANGES);
  }
  io.Fonts->Build();
  io.FontDefault = font(13);
}

ImFont* font(int size) {
  for (std::size_t i = 0; i < std::size(FONT_SIZES); ++i)
    if (FONT_SIZES[i] == size) return g_fonts[i];
  return g_fonts[0];
}

}  // namespace ui
