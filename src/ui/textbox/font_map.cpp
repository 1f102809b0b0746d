#include "font_map.hpp"

#include <pango/pangocairo.h>

#include <atomic>
#include <cstring>

namespace text::fonts {
namespace {

std::atomic<PangoFontMap*> g_map = nullptr;  // written by the start-up worker
thread_local PangoFontMap* t_private = nullptr;

}  // namespace

// The program calls in here from the frame thread only once the start-up
// work is done, so the map it finds is that work's, if there was any.
PangoFontMap* font_map() {
  if (t_private) return t_private;
  if (PangoFontMap* m = g_map.load(std::memory_order_acquire)) return m;
  PangoFontMap* m = pango_cairo_font_map_new();
  g_map.store(m, std::memory_order_release);
  return m;
}

namespace {

// The family's ascent + descent per em, measured once: sizes are given as
// Dear ImGui gives them, as the height of a line, so the boxes' text matches
// the labels'.
double height_per_em() {
  static std::atomic<double> ratio = 0;  // the start-up worker may measure it first
  if (ratio > 0) return ratio;
  constexpr double PROBE_PX = 1000;
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family_static(d, FAMILY);
  pango_font_description_set_absolute_size(d, PROBE_PX * PANGO_SCALE);
  PangoContext* ctx = pango_font_map_create_context(font_map());
  PangoFontMetrics* m = pango_context_get_metrics(ctx, d, nullptr);
  const double h = pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m);
  pango_font_metrics_unref(m);
  g_object_unref(ctx);
  pango_font_description_free(d);
  const double r = h > 0 ? h / PANGO_SCALE / PROBE_PX : 1;
  ratio = r;
  return r;
}

}  // namespace

PangoFontDescription* font_description(float px) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family_static(d, FAMILY);
  pango_font_description_set_absolute_size(d,
                                           static_cast<double>(px) / height_per_em() * PANGO_SCALE);
  return d;
}

void with_private_font_map(const std::function<void()>& work) {
  t_private = pango_cairo_font_map_new();
  work();
  g_object_unref(t_private);
  t_private = nullptr;
}

void with_frame_font_map(const std::function<void()>& work) {
  PangoFontMap* m = pango_cairo_font_map_new();
  t_private = m;
  work();
  t_private = nullptr;
  g_map.store(m, std::memory_order_release);
}

void choose_fonts(float px) {
  PangoContext* ctx = pango_font_map_create_context(font_map());
  PangoFontDescription* d = font_description(px);
  pango_context_set_font_description(ctx, d);
  // Itemising picks each run's font by coverage, which fontconfig's cache
  // answers; only shaping would open the files.
  GList* items =
      pango_itemize(ctx, WARM_TEXT, 0, static_cast<int>(std::strlen(WARM_TEXT)), nullptr, nullptr);
  g_list_free_full(items, [](gpointer item) { pango_item_free(static_cast<PangoItem*>(item)); });
  pango_font_description_free(d);
  g_object_unref(ctx);
}

void release_font_map() {
  if (PangoFontMap* m = g_map.exchange(nullptr)) g_object_unref(m);
}

}  // namespace text::fonts
