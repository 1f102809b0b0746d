// What the screens need from the platform beyond the application core: the
// URL opener, a way to ask for the next frame, fonts found on the system for
// characters the built-in font lacks, and font textures. The clipboard is the
// core's.
//
// Fallback fonts (FontFinder, implemented with fontconfig and FreeType by
// platform::SystemFonts in src/platform/system_fonts.hpp):
//   std::optional<FallbackFace> face = finder.face_for(U'你');
//   face->path, face->index  the font file and the face in it (.ttc collections)
//   face->data               the whole file, mapped once, valid while the finder lives
//   face->size_scale         multiply the main font's pixel size by this: both then
//                            have the same ascent + descent, as Dear ImGui sizes fonts
//   face->color              a bitmap colour font (emoji): draw with render_color,
//                            the atlas builder cannot size it
// Lookups are cached; the first one pays for fontconfig's start (about 10 ms).
//
// Textures (TextureService, implemented by the window shell with OpenGL and by
// a fake in the headless tests): the UI builds font atlases and hands their
// pixels over; it never includes GLFW or OpenGL.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app_services.hpp"

namespace ui {

// The application core copies through it too, so it is the core's interface.
using Clipboard = app::Clipboard;

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Hands the address to the desktop's default handler; true when handed over.
  virtual bool open(std::string_view url) = 0;
};

// Filled by `render`: whether the shell must draw another frame at once
// rather than wait for input.
struct FrameRequest {
  bool immediate = false;
  // Seconds within which the shell must draw a frame even without input: a
  // timer of the state is due then.
  std::optional<double> wake_after;
};

// One face of a font file on the system that covers a character.
struct FallbackFace {
  std::string path;
  int index = 0;                        // face within the file
  std::span<const unsigned char> data;  // the whole file, mapped read-only
  float size_scale = 1;                 // (ascent + descent) of the main font / of this face
  bool color = false;                   // colour bitmaps: render_color, not the atlas builder
  bool operator==(const FallbackFace& o) const { return path == o.path && index == o.index; }
};

// A colour glyph as straight (not premultiplied) 8-bit RGBA, rows top down.
struct ColorGlyph {
  int width = 0, height = 0;  // pixels
  float left = 0;             // from the pen to the bitmap's left edge, pixels
  float top = 0;              // from the baseline up to the bitmap's top edge, pixels
  float advance = 0;          // pixels
  std::vector<std::uint8_t> rgba;
};

class FontFinder {
 public:
  virtual ~FontFinder() = default;
  // The face to draw `cp` with when the main font lacks it: a colour font for
  // pictographs above U+00FF when it has one, otherwise the system's first
  // choice for a monospace text; nothing when no installed font covers it.
  virtual std::optional<FallbackFace> face_for(char32_t cp) = 0;
  // `cp` from a colour face, scaled so its em matches the main font's em at
  // `pixel_size` (the main font's ascent + descent in pixels).
  virtual std::optional<ColorGlyph> render_color(const FallbackFace& face, char32_t cp,
                                                 float pixel_size) = 0;
};

enum class PixelFormat {
  Alpha8,  // one byte of coverage, drawn as white with that alpha
  Rgba32,  // straight RGBA
};

class TextureService {
 public:
  virtual ~TextureService() = default;
  // Whether an Alpha8 texture can be drawn (the GL has texture swizzles);
  // otherwise atlases are handed over as Rgba32.
  virtual bool has_alpha8() const = 0;
  // A new texture with these pixels (rows tightly packed, top down); null
  // when the texture cannot be made.
  virtual ImTextureID create(PixelFormat format, int width, int height,
                             const unsigned char* pixels) = 0;
  virtual void destroy(ImTextureID texture) = 0;
};

}  // namespace ui
