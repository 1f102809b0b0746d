// The operating system's random source behind the application's seam, for the
// window and the command line alike.
#pragma once

#include "app_services.hpp"

namespace app {

// getrandom(2): blocks only until the kernel's pool is first seeded.
class OsRandom final : public RandomSource {
 public:
  std::error_code fill(std::span<std::uint8_t> out) override;
};

}  // namespace app
