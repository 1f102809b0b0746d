// One seed per test process for randomized cases, printed so a failure can be
// replayed with BRINDOVA_TEST_SEED=<seed>.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

inline std::uint32_t test_seed() {
  static const std::uint32_t seed = [] {
    const char* fixed = std::getenv("BRINDOVA_TEST_SEED");
    std::uint32_t s =
        fixed ? static_cast<std::uint32_t>(std::stoul(fixed)) : std::random_device{}();
    std::cerr << "test seed: " << s << " (replay with BRINDOVA_TEST_SEED=" << s << ")\n";
    return s;
  }();
  return seed;
}
