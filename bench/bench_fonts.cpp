// What growing the boxes' atlas costs between two frames: 1, 20 and 250 new
// CJK characters, and 20 colour emoji, at 1x and 2x scale, with the atlas's
// size after the rebuild.
#include <benchmark/benchmark.h>

#include "fonts.hpp"
#include "harness.hpp"
#include "system_fonts.hpp"

namespace {

platform::SystemFonts& system_fonts() {
  static platform::SystemFonts f(ui::main_font_data());
  return f;
}

Harness& harness() {
  static Harness h({640, 560}, &system_fonts());
  return h;
}

std::string run_of(char32_t first, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    char buf[5] = {};
    ImTextCharToUtf8(buf, first + static_cast<char32_t>(i));
    s += buf;
  }
  return s;
}

// args: new characters, scale; `first` picks the script.
void rebuild(benchmark::State& st, char32_t first) {
  Harness& h = harness();
  const int n = static_cast<int>(st.range(0));
  const float scale = static_cast<float>(st.range(1));
  const std::string text = run_of(first, n);
  system_fonts().face_for(first);  // fontconfig's start is paid once, not per rebuild
  for (auto _ : st) {
    st.PauseTiming();
    ui::set_font_services(&h.textures, &system_fonts());
    ui::build_fonts(scale);
    ui::collect_missing_glyphs({text, ""});
    st.ResumeTiming();
    ui::update_fonts();
  }
  const ui::FontStats s = ui::font_stats();
  if (s.fallback_glyphs != static_cast<std::size_t>(n)) st.SkipWithError("glyphs missing");
  st.counters["atlas_w"] = s.box_width;
  st.counters["atlas_h"] = s.box_height;
  st.counters["label_w"] = s.label_width;
  st.counters["label_h"] = s.label_height;
}

void BM_RebuildCjk(benchmark::State& st) {
  rebuild(st, 0x4E00);
}
// A fixed count: the untimed set-up of every iteration would otherwise
// multiply the run time by letting the library aim for half a timed second.
constexpr int REBUILDS = 10;

BENCHMARK(BM_RebuildCjk)
    ->ArgsProduct({{1, 20, 250}, {1, 2}})
    ->ArgNames({"chars", "scale"})
    ->Iterations(REBUILDS)
    ->Unit(benchmark::kMillisecond);

void BM_RebuildEmoji(benchmark::State& st) {
  rebuild(st, 0x1F600);
}
BENCHMARK(BM_RebuildEmoji)
    ->ArgsProduct({{1, 20}, {1, 2}})
    ->ArgNames({"chars", "scale"})
    ->Iterations(REBUILDS)
    ->Unit(benchmark::kMillisecond);

// Both atlases from nothing: what start-up pays for fonts.
void BM_BuildFonts(benchmark::State& st) {
  Harness& h = harness();
  const float scale = static_cast<float>(st.range(0));
  for (auto _ : st) {
    ui::set_font_services(&h.textures, &system_fonts());
    ui::build_fonts(scale);
  }
}
BENCHMARK(BM_BuildFonts)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("scale")
    ->Iterations(REBUILDS)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
