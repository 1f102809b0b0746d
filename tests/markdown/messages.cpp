// Prints messages for random printable texts, one per line, for the Markdown
// renderer check. "encode" writes them as `encode` does after its key
// derivation; "first" keeps the first nonce's text whatever it holds, as
// writers did before they redrew. Nonces come from the seed, so a failure
// replays.
// Usage: markdown_messages encode|first COUNT SEED
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "cipher.hpp"
#include "detail.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s encode|first COUNT SEED\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  std::mt19937 rng(static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
  std::uniform_int_distribution<int> length(1, 250);
  std::uniform_int_distribution<int> printable(0x20, 0x7E);

  // The derivation is not under test and costs the most; any fixed key seals alike.
  cipher::detail::DerivedKey key;
  for (auto& b : key.bytes) b = static_cast<std::uint8_t>(rng());
  const cipher::detail::NonceSource draw = [&](cipher::detail::Nonce& n) {
    for (auto& b : n) b = static_cast<std::uint8_t>(rng());
    return true;
  };

  for (long i = 0; i < count; ++i) {
    std::string text(static_cast<std::size_t>(length(rng)), ' ');
    for (char& c : text) c = static_cast<char>(printable(rng));
    auto body = cipher::detail::compress(text);
    if (!body) return 1;
    std::string out;
    if (mode == "first") {
      cipher::detail::Nonce n;
      draw(n);
      out = cipher::armour(cipher::detail::seal(body.value(), key, n).value());
    } else {
      out = cipher::detail::seal_armoured(body.value(), key, draw).value();
    }
    std::printf("%s\n", out.c_str());
  }
  return 0;
}
