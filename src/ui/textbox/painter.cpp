/*
 * Runs one worker thread that takes PaintJobs from a queue, lays each text out again with its own
 * TextLayout, and either paints it or only measures it. Each result goes into a list that the
 * frame thread drains with take. One mutex guards the queue, the finished list and the stop flag
 * together, and the condition variable wakes the worker on each submit and on destruction. The
 * worker waits for start-up and builds its private font map only when its first job arrives.
 */
#include "painter.hpp"

#include <algorithm>
#include <utility>

#include "engine.hpp"
#include "text_layout.hpp"

namespace text {

Painter::Painter(std::function<void()> done) : done_(std::move(done)) {
  worker_ = std::thread([this] { run(); });
}

// Clearing the queue under the lock means the worker finishes at most the job it already holds
// before it sees stop_.
Painter::~Painter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    queue_.clear();
  }
  wake_.notify_one();
  worker_.join();
}

void Painter::submit(PaintJob job) {
  {
    std::lock_guard lock(mutex_);
    auto same = std::find_if(queue_.begin(), queue_.end(), [&](const PaintJob& j) {
      return j.key == job.key && j.kind == job.kind;
    });
    if (same != queue_.end())
      *same = std::move(job);
    else
      queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

std::vector<Painted> Painter::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(finished_, {});
}

void Painter::run() {
  {
    std::unique_lock lock(mutex_);
    // If the Painter is destroyed before any job arrives, the worker returns here without waiting
    // for start-up or making a font map.
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
  }
  // Only once there is work: fontconfig must know the program's face first.
  wait_for_start_up();
  with_private_font_map([this] {
    for (;;) {
      PaintJob job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      TextLayout layout;
      layout.configure(job.px, job.wrap, job.masked);
      layout.set_text(job.text);
      // The key moves into the result, but kind and number are copied, so a stale picture can
      // still be told from a newer one.
      Painted out{job.kind, std::move(job.key), job.number, {}};
      if (job.kind == PaintJob::Kind::Warm)
        layout.height();
      else
        out.picture = paint(layout, job.width, job.height, job.dx, job.dy, job.color);
      {
        std::lock_guard lock(mutex_);
        finished_.push_back(std::move(out));
      }
      if (done_) done_();
    }
  });
}

}  // namespace text
