// Frame figures on the real frame code in a headless context: the frame that
// completes a run (and so runs the codec), ordinary frames, and the frames
// that meet very large texts.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "cipher.hpp"
#include "harness.hpp"

namespace {

Harness& harness() {
  static Harness h = [] {
    cipher::warm_up();  // as the program's factory does while the splash shows
    return Harness();
  }();
  h.read_back = false;
  return h;
}

void BM_FrameCompletingRun(benchmark::State& st) {
  Harness& h = harness();
  h.state.screen = app::Screen::Main;
  bool decode = false;
  for (auto _ : st) {
    st.PauseTiming();
    h.state.key = "lantern";
    h.state.input =
        decode ? h.state.output : "Meet at the old mill at seven. Bring the blue notebook.";
    h.random.script = {0, 200};
    decode ? h.state.decode() : h.state.encode();
    h.clock.advance(0.6);
    st.ResumeTiming();
    h.frame(0);
    st.PauseTiming();
    if (h.state.run_started || h.state.output.empty()) st.SkipWithError("run did not complete");
    decode = !decode;
    st.ResumeTiming();
  }
}
// One frame per repetition, so the aggregates are over 60 single frames.
BENCHMARK(BM_FrameCompletingRun)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(60)
    ->ComputeStatistics("max", [](const std::vector<double>& v) {
      return *std::max_element(v.begin(), v.end());
    });

void BM_FrameMain(benchmark::State& st) {
  Harness& h = harness();
  h.state.screen = app::Screen::Main;
  h.state.input = "Meet at the old mill at seven.";
  h.state.key = "lantern";
  h.state.output = cipher::encode(h.state.input, h.state.key).value();
  h.state.char_delta = -40;
  for (auto _ : st) h.frame(0);
}
BENCHMARK(BM_FrameMain)->Unit(benchmark::kMicrosecond);

void BM_FrameSplash(benchmark::State& st) {
  Harness& h = harness();
  for (auto _ : st) {
    h.state.screen = app::Screen::Splash;
    h.state.splash_started = h.clock.now() - std::chrono::milliseconds(3500);
    h.frame(0);
  }
}
BENCHMARK(BM_FrameSplash)->Unit(benchmark::kMicrosecond);

// A 1 MiB paste: the frame that counts it and cuts it back to 250 characters.
void BM_FrameCutting1MiB(benchmark::State& st) {
  Harness& h = harness();
  h.state.screen = app::Screen::Main;
  const std::string huge(1 << 20, 'x');
  for (auto _ : st) {
    st.PauseTiming();
    h.state.input = huge + " ";
    st.ResumeTiming();
    h.frame(0);
  }
}
BENCHMARK(BM_FrameCutting1MiB)->Unit(benchmark::kMillisecond);

// The largest text `decode` hands back, shown in the output box.
void BM_FrameLargestOutput(benchmark::State& st) {
  Harness& h = harness();
  h.state.screen = app::Screen::Main;
  h.state.input.clear();
  h.state.output.assign(cipher::MAX_DECODED_BYTES, 'y');
  for (auto _ : st) h.frame(0);
  h.state.output.clear();
}
BENCHMARK(BM_FrameLargestOutput)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
