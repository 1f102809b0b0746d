/*
 * Paints a PangoText into a Cairo ARGB32 image surface of the given size, with the layout's origin
 * at (dx, dy) and non-colour glyphs in `color`. It then copies the pixels out as straight-alpha
 * RGBA bytes. A zero or negative size, or a surface Cairo could not create, gives an empty
 * Picture.
 */
#include "pango_text.hpp"

#include <pango/pangocairo.h>

#include <memory>

namespace text {

Picture paint_text(const PangoText& layout, int width, int height, float dx, float dy, Rgba color) {
  Picture out;
  if (width <= 0 || height <= 0) return out;
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return out;
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  cairo_set_source_rgba(cr.get(), color.r / 255.0, color.g / 255.0, color.b / 255.0,
                        color.a / 255.0);
  cairo_move_to(cr.get(), dx, dy);
  pango_cairo_show_layout(cr.get(), layout.pango());
  cairo_surface_flush(surface.get());

  // Cairo keeps premultiplied ARGB in native 32-bit words; the draw list
  // blends straight alpha.
  out.width = width;
  out.height = height;
  out.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  std::uint8_t* o = out.rgba.data();
  for (int y = 0; y < height; ++y) {
    // Rows are `stride` bytes apart, which may be more than width × 4, so each row is found from
    // the stride and not from the width.
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x, o += 4) {
      const std::uint32_t px = row[x];
      const std::uint32_t a = px >> 24;
      // A fully transparent pixel has no colour to recover, and dividing by its alpha would divide
      // by zero.
      if (a == 0) {
        o[0] = o[1] = o[2] = o[3] = 0;
        continue;
      }
      // c_straight = c_premultiplied × 255 / a, rounded.
      o[0] = static_cast<std::uint8_t>((((px >> 16) & 0xFF) * 255 + a / 2) / a);
      o[1] = static_cast<std::uint8_t>((((px >> 8) & 0xFF) * 255 + a / 2) / a);
      o[2] = static_cast<std::uint8_t>(((px & 0xFF) * 255 + a / 2) / a);
      o[3] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
}

}  // namespace text
