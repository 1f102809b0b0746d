// Pictures painted on a worker thread, for texts whose glyphs may be cold (a
// paste, a decoded message): the first rendering of many colour glyphs costs
// a hundred milliseconds, far more than a frame. The worker lays the text out
// again with its own font map, since Pango's objects stay on their thread;
// what crosses back is plain pixels.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "text_layout.hpp"

namespace text {

// Everything a picture depends on, as the box's own layout was given it.
struct PaintJob {
  // Warm lays the text out and paints nothing: its glyphs' measures are then
  // cached for every thread, so the frame thread's own layout of it is quick.
  enum class Kind { Paint, Warm };
  Kind kind = Kind::Paint;
  std::string key;           // the box
  std::uint64_t number = 0;  // which request of that box, so a stale picture is known
  std::string text;
  float px = 13, wrap = 0;
  bool masked = false;
  int width = 0, height = 0;
  float dx = 0, dy = 0;
  Rgba color{};
};

struct Painted {
  PaintJob::Kind kind = PaintJob::Kind::Paint;
  std::string key;
  std::uint64_t number = 0;
  Picture picture;
};

class Painter {
 public:
  // `done` is called on the worker each time a picture is ready, to wake the
  // frame loop; it must be safe to call from any thread.
  explicit Painter(std::function<void()> done);
  ~Painter();  // drops what is queued, waits for the picture in hand
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Replaces any job of the same box and kind still waiting: only the newest
  // counts.
  void submit(PaintJob job);
  // The pictures finished since the last call, oldest first.
  std::vector<Painted> take();

 private:
  void run();

  std::function<void()> done_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<PaintJob> queue_;  // at most one a box and kind
  std::vector<Painted> finished_;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace text
