// The output box's text layout on a 250-character text in seven scripts:
// cold (faces opened, shaped, laid out and rasterised for the first time)
// and warm (laid out again with the faces loaded), and the frames around a
// run whose decoded text takes the shaped path.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "cipher.hpp"
#include "fixed_finder.hpp"
#include "glyph_atlas.hpp"
#include "harness.hpp"
#include "segment.hpp"
#include "shaped_text.hpp"
#include "text_fonts.hpp"
#include "text_layout.hpp"

namespace {

constexpr float SIZE = 13, WRAP = 544;  // the output box at 1×

// Exactly 250 code points: Latin, Arabic, Hebrew with digits, Devanagari,
// Thai, CJK and emoji sequences, in the order a mixed message might have them.
std::string mixed_text() {
  const std::string pieces[] = {
      "Meet at the old mill at seven. ",
      "سلام عليكم يا صديقي ",
      "שלום 123 עולם ",
      "नमस्ते क्षमा करें ",
      "สวัสดีครับ ",
      "你好，世界。明天见 ",
      "👨‍👩‍👧 🇺🇦 👍🏽 ",
  };
  std::string s;
  for (int i = 0; text::decode_utf8(s).size() < 250; ++i) s += pieces[i % std::size(pieces)];
  const auto cps = text::decode_utf8(s);
  return s.substr(0, cps[250].offset);
}

const std::string& text250() {
  static const std::string s = mixed_text();
  return s;
}

void rasterise_all(text::GlyphAtlas& atlas, const text::FontSet& fonts, const text::Layout& l) {
  for (const text::Glyph& g : l.glyphs)
    benchmark::DoNotOptimize(atlas.get(fonts, g.face, g.id, l.em_px));
}

// Everything a new text costs the first time: faces opened (the font files
// are in the page cache), shaping tables built, glyphs rasterised.
void BM_ShapeLayoutCold(benchmark::State& st) {
  if (text::decode_utf8(text250()).size() != 250) st.SkipWithError("not 250 characters");
  for (auto _ : st) {
    auto fonts = text_fonts::make_font_set();
    text::GlyphAtlas atlas;
    const text::Layout l = text::layout_text(text250(), *fonts, SIZE, WRAP);
    rasterise_all(atlas, *fonts, l);
    benchmark::DoNotOptimize(l.lines.size());
  }
}
BENCHMARK(BM_ShapeLayoutCold)->Unit(benchmark::kMillisecond);

// Shaping and line breaking alone with the faces loaded and used before.
void BM_ShapeLayoutWarm(benchmark::State& st) {
  auto fonts = text_fonts::make_font_set();
  benchmark::DoNotOptimize(text::layout_text(text250(), *fonts, SIZE, WRAP));
  for (auto _ : st) {
    const text::Layout l = text::layout_text(text250(), *fonts, SIZE, WRAP);
    benchmark::DoNotOptimize(l.lines.size());
  }
}
BENCHMARK(BM_ShapeLayoutWarm)->Unit(benchmark::kMicrosecond);

// Rasterising the text's glyphs into an empty atlas, faces loaded.
void BM_RasteriseGlyphs(benchmark::State& st) {
  auto fonts = text_fonts::make_font_set();
  const text::Layout l = text::layout_text(text250(), *fonts, SIZE, WRAP);
  for (auto _ : st) {
    text::GlyphAtlas atlas;
    rasterise_all(atlas, *fonts, l);
  }
}
BENCHMARK(BM_RasteriseGlyphs)->Unit(benchmark::kMillisecond);

Harness& harness() {
  static FixedFinder finder;
  static Harness h = [] {
    cipher::warm_up();
    return Harness();
  }();
  ui::set_shaped_text_services(&h.textures, &finder);
  h.read_back = false;
  h.state.screen = app::Screen::Main;
  return h;
}

// The frame that completes a decode, and the frame after it, which lays a
// shaped text out. Each repetition decodes once, with fresh faces and atlas
// (as the first shaped message of a session).
void frames_around_decode(benchmark::State& st, const std::string& text, bool completing) {
  Harness& h = harness();
  h.state.key = "lantern";
  const std::string message = cipher::encode(text, "lantern").value();
  for (auto _ : st) {
    st.PauseTiming();
    harness();  // fresh faces and atlas
    h.state.input = message;
    h.random.script = {0, 200};
    h.state.decode();
    h.clock.advance(0.6);
    if (!completing) h.frame(0);
    st.ResumeTiming();
    h.frame(0);
    st.PauseTiming();
    if (h.state.output != text) st.SkipWithError("decode did not complete");
    st.ResumeTiming();
  }
}
const std::string LATIN = "Meet at the old mill at seven. Bring the blue notebook.";
// The same frame for a Latin text, which the toolkit draws: the baseline.
void BM_FrameCompletingLatinDecode(benchmark::State& st) {
  frames_around_decode(st, LATIN, true);
}
void BM_FrameCompletingShapedDecode(benchmark::State& st) {
  frames_around_decode(st, text250(), true);
}
void BM_FrameLayingOutShapedDecode(benchmark::State& st) {
  frames_around_decode(st, text250(), false);
}
double max_of(const std::vector<double>& v) {
  return *std::max_element(v.begin(), v.end());
}
BENCHMARK(BM_FrameCompletingLatinDecode)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ComputeStatistics("max", max_of);
BENCHMARK(BM_FrameCompletingShapedDecode)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ComputeStatistics("max", max_of);
BENCHMARK(BM_FrameLayingOutShapedDecode)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ComputeStatistics("max", max_of);

// An ordinary frame showing the shaped text, laid out already.
void BM_FrameShowingShapedText(benchmark::State& st) {
  Harness& h = harness();
  h.state.output = text250();
  h.frames(2, 0);
  for (auto _ : st) h.frame(0);
}
BENCHMARK(BM_FrameShowingShapedText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
