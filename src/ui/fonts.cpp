// The monospace family for labels and buttons: one TrueType font compiled
// into the program, baked at every size the screens use.
#include "fonts.hpp"

#include <imgui.h>

#include <array>

#include "theme.hpp"

extern "C" const unsigned char brindova_font_ttf[];
extern "C" const unsigned char brindova_font_ttf_end[];

namespace ui {
namespace {

// Latin-1: the fixed texts use nothing else.
constexpr ImWchar LABEL_RANGES[] = {0x0020, 0x00FF, 0};
constexpr ImWchar BLANK_RANGES[] = {0x0020, 0x0020, 0};

struct Fonts {
  float scale = 1;
  TextureService* textures = nullptr;
  std::array<ImFont*, std::size(FONT_SIZES)> labels{};
  ImTextureID texture = nullptr;
};

Fonts& fonts() {
  static Fonts f;
  return f;
}

}  // namespace

float pt(float points) {
  return points * fonts().scale;
}
float ui_scale() {
  return fonts().scale;
}

std::span<const unsigned char> main_font_data() {
  return {brindova_font_ttf, static_cast<std::size_t>(brindova_font_ttf_end - brindova_font_ttf)};
}

void set_font_services(TextureService* textures) {
  release_fonts();
  fonts().textures = textures;
}

namespace {

// Into the current context's atlas, then to the texture service; the CPU copy
// is freed after the upload.
void build(float scale, const ImWchar* ranges) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  atlas.Clear();
  atlas.Flags |= ImFontAtlasFlags_NoMouseCursors;
  for (const int size : FONT_SIZES) {
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    // Dear ImGui 1.86 copies a font's bytes unless told the atlas owns them;
    // told so for the call and then that it does not, it neither copies nor
    // frees bytes that live in the program image.
    cfg.FontDataOwnedByAtlas = true;
    const std::span<const unsigned char> data = main_font_data();
    atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(data.data()),
                               static_cast<int>(data.size()), static_cast<float>(size) * scale,
                               &cfg, ranges);
    atlas.ConfigData.back().FontDataOwnedByAtlas = false;
  }
  atlas.Build();

  Fonts& f = fonts();
  IM_ASSERT(f.textures && "set_font_services first");
  f.scale = scale;
  for (std::size_t i = 0; i < std::size(FONT_SIZES); ++i)
    f.labels[i] = atlas.Fonts[static_cast<int>(i)];
  ImGui::GetIO().FontDefault = font(13);
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  PixelFormat format = PixelFormat::Rgba32;
  if (f.textures->has_alpha8()) {
    atlas.GetTexDataAsAlpha8(&px, &w, &h);
    format = PixelFormat::Alpha8;
  } else {
    atlas.GetTexDataAsRGBA32(&px, &w, &h);
  }
  const ImTextureID fresh = f.textures->create(format, w, h, px);
  if (f.texture) f.textures->destroy(f.texture);
  f.texture = fresh;
  atlas.SetTexID(fresh);
  atlas.ClearTexData();
}

}  // namespace

void build_fonts(float scale) {
  build(scale, LABEL_RANGES);
}

void build_blank_fonts(float scale) {
  build(scale, BLANK_RANGES);
}

void release_fonts() {
  Fonts& f = fonts();
  if (f.texture && f.textures) f.textures->destroy(f.texture);
  f.texture = nullptr;
  f.labels = {};
}

ImFont* font(int size) {
  const Fonts& f = fonts();
  for (std::size_t i = 0; i < std::size(FONT_SIZES); ++i)
    if (FONT_SIZES[i] == size) return f.labels[i];
  return f.labels[0];
}

}  // namespace ui
