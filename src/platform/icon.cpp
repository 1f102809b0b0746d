/*
 * Decodes PNG data from memory into 8-bit RGBA with stb_image, or reports its failure reason.
 */
#include "icon.hpp"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace platform {

std::optional<Icon> decode_icon(std::span<const unsigned char> png, std::string& error) {
  Icon icon;
  int channels = 0;
  // Four channels are forced, whatever the PNG holds.
  unsigned char* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()),
                                                &icon.width, &icon.height, &channels, 4);
  if (!pixels) {
    error = stbi_failure_reason();
    return std::nullopt;
  }
  // Width × height × 4 bytes, copied before the decoder's buffer is freed.
  icon.rgba.assign(pixels, pixels + static_cast<std::size_t>(icon.width) * icon.height * 4);
  stbi_image_free(pixels);
  return icon;
}

}  // namespace platform
