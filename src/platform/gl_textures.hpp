// Font atlas textures in OpenGL: one-channel where the GL can swizzle it into
// white with coverage as alpha (a quarter of the memory and upload time of
// RGBA), RGBA otherwise and for colour glyphs.
#pragma once

#include "ui_services.hpp"

namespace platform {

class GlTextures final : public ui::TextureService {
 public:
  GlTextures();  // with the window's context current
  bool has_alpha8() const override { return swizzle_; }
  ImTextureID create(ui::PixelFormat format, int width, int height,
                     const unsigned char* pixels) override;
  void destroy(ImTextureID texture) override;

 private:
  bool swizzle_ = false;
};

}  // namespace platform
