#include "pacing.hpp"

#include <algorithm>

namespace platform {

// Animation first: an event may cut its wait short, but it never draws more
// often than MIN_FRAME_SECONDS. Owed frames come at once; a timer when it is
// due; otherwise nothing until input.
Wait next_wait(const Pacing& p) {
  if (p.animate)
    return {Wait::Kind::Timeout, std::max(0.0, MIN_FRAME_SECONDS - p.since_last_frame)};
  if (p.owed_frames > 0) return {Wait::Kind::Poll};
  if (p.wake_in) return {Wait::Kind::Timeout, std::max(0.0, *p.wake_in)};
  return {Wait::Kind::Forever};
}

}  // namespace platform
