// When the frame loop draws: frames on demand. A pure decision from what the
// last frame asked for and what happened since, so it can be checked case by
// case without a window.
#pragma once

#include <optional>

namespace platform {

// Frames owed after input: Dear ImGui needs a frame or two to settle hover
// and press states, and a quick click's release lands a frame later.
inline constexpr int FRAMES_AFTER_INPUT = 3;

// Animation runs at most at 60 frames a second even where there is no vsync
// (a virtual display, a compositor that drops it).
inline constexpr double MIN_FRAME_SECONDS = 1.0 / 60.0;

struct Pacing {
  bool animate = false;           // the last frame asked for the next at once
  int owed_frames = 0;            // still owed after input
  double since_last_frame = 0;    // seconds
  std::optional<double> wake_in;  // seconds until a timer of the state is due
};

// How to wait for events before the next frame.
struct Wait {
  enum class Kind {
    Poll,     // take what has arrived and draw at once
    Timeout,  // wait for events at most `seconds`, then draw
    Forever,  // idle: no frame until an event comes
  };
  Kind kind = Kind::Forever;
  double seconds = 0;  // Timeout only

  friend bool operator==(const Wait&, const Wait&) = default;
};

Wait next_wait(const Pacing& p);

}  // namespace platform
