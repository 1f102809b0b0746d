/*
 * Creates and deletes the font atlas textures for Dear ImGui. Alpha8 pixels go up as a single red
 * channel, swizzled to read as white with coverage alpha, and RGBA pixels go up as they are. Each
 * texture's GL name is carried inside the ImTextureID. Swizzle support is detected once, at
 * construction.
 */
#include "gl_textures.hpp"

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#ifndef GL_R8
// These are for GL headers too old to define the constants.
#define GL_R8 0x8229
#endif
#ifndef GL_TEXTURE_SWIZZLE_RGBA
#define GL_TEXTURE_SWIZZLE_RGBA 0x8E46
#endif

namespace platform {
namespace {

// Swizzles are core from 3.3, or come with ARB/EXT_texture_swizzle.
bool gl_has_swizzle() {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  // A version string that does not begin with two numbers falls through to the extension check.
  if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2 &&
      (major > 3 || (major == 3 && minor >= 3)))
    return true;
  const auto* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return ext &&
         (std::strstr(ext, "GL_ARB_texture_swizzle") || std::strstr(ext, "GL_EXT_texture_swizzle"));
}

}  // namespace

GlTextures::GlTextures() : swizzle_(gl_has_swizzle()) {}

ImTextureID GlTextures::create(ui::PixelFormat format, int width, int height,
                               const unsigned char* pixels) {
  GLint last = 0;
  // The previous binding is restored afterwards, so the renderer's state is left as it was.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &last);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // one-byte rows of any width
  if (format == ui::PixelFormat::Alpha8) {
    // Red, green and blue read as 1, and alpha reads the stored byte.
    const GLint white_with_alpha[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, white_with_alpha);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
  // Back to GL's default.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(last));
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(tex));
}

void GlTextures::destroy(ImTextureID texture) {
  const auto tex = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(texture));
  glDeleteTextures(1, &tex);
}

}  // namespace platform
