// What the screens need from the platform beyond the application core: the
// URL opener, a way to ask for the next frame, and textures for the font
// atlas and the text boxes' pictures. The clipboard is the core's.
//
// Textures (TextureService, implemented by the window shell with OpenGL and by
// a fake in the headless tests): the UI hands pixels over; it never includes
// GLFW or OpenGL.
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

enum class PixelFormat {
  Alpha8,  // one byte of coverage, drawn as white with that alpha
  Rgba32,  // straight (not premultiplied) RGBA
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
