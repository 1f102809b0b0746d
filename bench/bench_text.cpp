// The text engine on a 250-character text in seven scripts: one keystroke
// in the input box (the edit, the layout, the picture and its upload as the
// box makes them), the same with the texture service's copy left out, and
// the first layout and picture of a text whose faces are cold; the longest
// frame of a paste of 250 colour emoji never drawn before, with the boxes'
// worker off and on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "engine.hpp"
#include "font_map.hpp"  // the start-up's font maps and line of scripts
#include "harness.hpp"
#include "text_box.hpp"
#include "text_edit.hpp"
#include "text_layout.hpp"

namespace {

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
  std::size_t chars = 0;
  for (int i = 0; chars < 250; ++i) {
    for (const char* p = pieces[i % std::size(pieces)].c_str(); *p && chars < 250; ++p) {
      if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) {
        ++chars;
        if (chars > 250) break;
      }
      s += *p;
    }
  }
  return s;
}

// A keystroke in the middle of the text, through the whole main screen: the
// frame that types it (edit, layout, picture, upload) against an idle frame.
void BM_KeystrokeFrame(benchmark::State& st) {
  static Harness h;
  h.read_back = false;
  h.state.screen = app::Screen::Main;
  h.state.input = mixed_text();
  if (st.range(1)) ui::set_text_box_worker([] {});
  h.frames(2);
  h.click_item("##input");
  h.frames(2);
  bool type = true;
  for (auto _ : st) {
    if (st.range(0)) {
      // Typed and taken back in turns, so the text stays 250 characters.
      if (type)
        ImGui::GetIO().AddInputCharactersUTF8("x");
      else
        h.press_key(ImGuiKey_Backspace);
      type = !type;
    }
    h.frame();
  }
  ui::release_text_boxes();
  st.SetLabel(std::string(st.range(0) ? "keystroke" : "idle") +
              (st.range(1) ? ", worker" : ", no worker"));
}
BENCHMARK(BM_KeystrokeFrame)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// The engine alone: insert a character, lay out, paint the box's picture.
void BM_KeystrokeEngine(benchmark::State& st) {
  text::TextEdit e;
  e.layout().configure(13, 544, false);
  e.set_text(mixed_text());
  e.set_caret(e.text().size() / 2);
  bool type = true;
  for (auto _ : st) {
    if (type)
      e.insert("x");
    else
      e.backspace();
    type = !type;
    const text::Picture p = text::paint(e.layout(), 560, 120, 8, 4, {200, 200, 200, 255});
    benchmark::DoNotOptimize(p.rgba.data());
  }
}
BENCHMARK(BM_KeystrokeEngine)->Unit(benchmark::kMicrosecond);

// A fresh font map each time: fontconfig's configuration stays loaded (it is
// the process's), the faces and glyphs are found and rasterised anew.
void BM_ColdText(benchmark::State& st) {
  const std::string s = mixed_text();
  for (auto _ : st) {
    text::with_private_font_map([&] {
      text::TextLayout l;
      l.configure(13, 544, false);
      l.set_text(s);
      const text::Picture p = text::paint(l, 560, 200, 8, 4, {200, 200, 200, 255});
      benchmark::DoNotOptimize(p.rgba.data());
    });
  }
}
BENCHMARK(BM_ColdText)->Unit(benchmark::kMillisecond)->Iterations(5);

// The frame thread's first use of each warmed script after the start-up
// work, as the window does it: that work done on a worker, the line of
// scripts laid out in a font map of its own (0) or in the frame thread's (1),
// or only its fonts chosen in the frame thread's, the faces left unopened
// (2, what the program does). One fresh process a measurement
// (scripts/measure-cold-paste runs them); the time is the longest of the
// frames that type one character of each script into the input box.
void BM_FirstScriptFrame(benchmark::State& st) {
  using Clock = std::chrono::steady_clock;
  std::thread([&] {
    const auto lay_out = [] {
      text::TextLayout l;
      l.configure(13, 0, false);
      l.set_text(text::fonts::WARM_TEXT);
      benchmark::DoNotOptimize(l.height());
    };
    switch (st.range(0)) {
      case 0:
        text::fonts::with_private_font_map(lay_out);
        break;
      case 1:
        text::fonts::with_frame_font_map(lay_out);
        break;
      default:
        text::fonts::with_frame_font_map([] { text::fonts::choose_fonts(13); });
    }
  }).join();
  Harness h;
  h.read_back = false;
  h.state.screen = app::Screen::Main;
  h.frames(2);
  h.click_item("##input");
  h.frames(2);
  double longest = 0;
  for (auto _ : st) {
    for (const char* c :
         {"a", "\u0633", "\u05e9", "\u0928", "\u0e2a", "\u4f60", "\uc548", "\U0001F600"}) {
      const auto t0 = Clock::now();
      h.type(c);
      longest = std::max(longest, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    st.SetIterationTime(longest);
  }
  st.SetLabel(std::array{"own map", "frame's map", "fonts chosen"}[st.range(0)]);
}
BENCHMARK(BM_FirstScriptFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 250 distinct colour emoji.
std::string cold_emoji() {
  std::string s;
  char buf[5] = {};
  for (unsigned first : {0x1F600u, 0x1F910u})
    for (unsigned c = first; c < first + (first == 0x1F600u ? 80 : 170); ++c) {
      ImTextCharToUtf8(buf, c);
      s += buf;
    }
  return s;
}

// A paste of 250 distinct colour emoji into the input box, their font chosen
// (as the start-up worker does) but not opened: every frame
// from the paste to the frame that shows their picture, as the loop draws
// them (one each time the worker wakes it). The time is the longest of those
// frames; "frames" counts them and "shown_ms" is the wait until the picture.
// Glyphs stay cached for the process, so one iteration a run:
// scripts/measure-cold-paste runs it in fresh processes.
void BM_ColdPasteFrame(benchmark::State& st) {
  using Clock = std::chrono::steady_clock;
  Harness h;
  h.read_back = false;
  h.state.screen = app::Screen::Main;
  text::fonts::choose_fonts(13);
  std::atomic<int> wakes{0};
  if (st.range(0)) ui::set_text_box_worker([&] { wakes.fetch_add(1); });
  h.frames(2);
  h.click_item("##input");
  h.frames(2);
  const auto picture = [] {
    for (const auto& b : ui::drawn_text_boxes())
      if (b.id == "##input") return b.texture;
    return ImTextureID{};
  };
  const ImTextureID before = picture();
  const std::string text = cold_emoji();
  h.clipboard.copy_elsewhere(text);
  double longest = 0, shown = 0;
  int frames = 0;
  for (auto _ : st) {
    const auto start = Clock::now();
    const auto timed_frame = [&] {
      const auto t0 = Clock::now();
      h.frame();
      longest = std::max(longest, std::chrono::duration<double>(Clock::now() - t0).count());
      ++frames;
    };
    ImGui::GetIO().KeyCtrl = true;
    ImGui::GetIO().KeysDown[ImGuiKey_V] = true;
    timed_frame();
    ImGui::GetIO().KeysDown[ImGuiKey_V] = false;
    ImGui::GetIO().KeyCtrl = false;
    for (int heard = 1; picture() == before && heard <= 4; ++heard) {
      while (wakes.load() < heard) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      timed_frame();
    }
    shown = std::chrono::duration<double>(Clock::now() - start).count();
    st.SetIterationTime(longest);
  }
  if (picture() == before) st.SkipWithError("the pasted picture never showed");
  st.counters["frames"] = frames;
  st.counters["shown_ms"] = shown * 1000;
  st.SetLabel(st.range(0) ? "worker" : "no worker");
}
BENCHMARK(BM_ColdPasteFrame)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
