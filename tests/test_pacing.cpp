// The frame loop's decision of how long to wait, case by case: frames on
// demand, animation capped at 60 a second, owed frames at once, timers when due.
#include <gtest/gtest.h>

#include "pacing.hpp"

namespace {

using platform::next_wait;
using platform::Pacing;
using platform::Wait;
using Kind = Wait::Kind;

// One row of the table: `what` names the situation and is printed with any failure, `in` is the
// loop's state and `out` is the wait expected for it.
struct Case {
  const char* what;
  Pacing in;
  Wait out;
};

TEST(Pacing, WaitsAsTheLastFrameAndTheInputAsk) {
  // Taken together the rows set an order. Animation is capped at a 60th of a second even when
  // frames are owed or a timer is due. Owed frames poll before any timer. A timer waits its own
  // seconds, or zero once it is past. With none of these the loop sleeps until input. For example,
  // 0.004 s after an animated frame the loop waits 1/60 − 0.004 ≈ 0.0127 s.
  const Case cases[] = {
      {"idle: sleeps until input", {}, {Kind::Forever}},
      {"splash or run just drawn: waits out the rest of a 60th of a second",
       {.animate = true, .since_last_frame = 0.004},
       {Kind::Timeout, 1.0 / 60.0 - 0.004}},
      {"animation behind: draws at once",
       {.animate = true, .since_last_frame = 0.5},
       {Kind::Timeout, 0}},
      {"animation ahead of owed frames and timers: still capped",
       {.animate = true, .owed_frames = 3, .since_last_frame = 0, .wake_in = 0.0},
       {Kind::Timeout, 1.0 / 60.0}},
      {"after input: owed frames come at once", {.owed_frames = 1}, {Kind::Poll}},
      {"owed frames before a timer", {.owed_frames = 2, .wake_in = 40.0}, {Kind::Poll}},
      {"a secret copy due in 45 s wakes the loop then", {.wake_in = 45.0}, {Kind::Timeout, 45.0}},
      {"a timer already due: draws at once", {.wake_in = -0.2}, {Kind::Timeout, 0}},
      {"no frames owed any more: idle", {.owed_frames = 0, .since_last_frame = 9}, {Kind::Forever}},
  };
  for (const Case& c : cases) {
    const Wait w = next_wait(c.in);
    EXPECT_EQ(w.kind, c.out.kind) << c.what;
    // Forever and Poll rows leave `out.seconds` at Wait's default, so they also check the seconds
    // next_wait reports when no timer applies.
    EXPECT_DOUBLE_EQ(w.seconds, c.out.seconds) << c.what;
  }
}

}  // namespace
