#include "os_random.hpp"

#include <sys/random.h>

#include <cerrno>

namespace app {

// Loops over short reads and retries on EINTR until the span is full. Any other failure returns
// its errno, and an empty span succeeds at once.
std::error_code OsRandom::fill(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {errno, std::generic_category()};
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace app
