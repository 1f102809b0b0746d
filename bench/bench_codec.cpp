// Codec figures: the key derivation against OpenSSL and the compression
// floor, encode and decode end to end, and the refusal of malformed text.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "cipher.hpp"
#include "detail.hpp"

namespace {

using cipher::detail::sha256::Impl;

constexpr std::string_view SALT = cipher::KDF_SALT;
const std::string KEY = "correct horse battery staple";

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void BM_Pbkdf2(benchmark::State& state, Impl impl) {
  if (impl != Impl::Auto && cipher::detail::resolve(impl) != impl)
    return state.SkipWithError("this path does not run on this processor");
  std::uint8_t out[32];
  for (auto _ : state) {
    cipher::detail::pbkdf2_hmac_sha256(bytes(KEY), bytes(SALT), cipher::KDF_ITERATIONS, out, impl);
    benchmark::DoNotOptimize(out);
  }
}
// What the program runs, then each path on its own.
BENCHMARK_CAPTURE(BM_Pbkdf2, ours, Impl::Auto)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pbkdf2, ours_portable, Impl::Portable)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pbkdf2, ours_sha_ext, Impl::ShaNi)->Unit(benchmark::kMillisecond);

void BM_Pbkdf2_OpenSsl(benchmark::State& state) {
  std::uint8_t out[32];
  for (auto _ : state) {
    PKCS5_PBKDF2_HMAC(KEY.data(), static_cast<int>(KEY.size()), bytes(SALT).data(),
                      static_cast<int>(SALT.size()), static_cast<int>(cipher::KDF_ITERATIONS),
                      EVP_sha256(), sizeof out, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Pbkdf2_OpenSsl)->Unit(benchmark::kMillisecond);

// Two compressions per iteration: 200000 for one derivation, each block
// depending on the last. `openssl` is SHA256_Transform, the floor every path
// is measured against; `sha_ext` is our own SHA-extension compression.
void BM_CompressionFloor(benchmark::State& state, Impl impl) {
  if (impl == Impl::ShaNi && cipher::detail::resolve(impl) != impl)
    return state.SkipWithError("this path does not run on this processor");
  for (auto _ : state) cipher::detail::sha256::compress_floor(2 * cipher::KDF_ITERATIONS, impl);
}
BENCHMARK_CAPTURE(BM_CompressionFloor, openssl, Impl::Portable)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CompressionFloor, sha_ext, Impl::ShaNi)->Unit(benchmark::kMillisecond);

std::string text_250() {
  std::string s;
  while (s.size() < 250) s += "The quick brown fox jumps over the lazy dog, 0123456789. ";
  return s.substr(0, 250);
}

void BM_Encode250(benchmark::State& state) {
  const std::string text = text_250();
  for (auto _ : state) benchmark::DoNotOptimize(cipher::encode(text, KEY));
}
BENCHMARK(BM_Encode250)->Unit(benchmark::kMillisecond);

void BM_Decode250(benchmark::State& state) {
  const std::string armoured = cipher::encode(text_250(), KEY).value();
  for (auto _ : state) benchmark::DoNotOptimize(cipher::decode(armoured, KEY));
}
BENCHMARK(BM_Decode250)->Unit(benchmark::kMillisecond);

// Everything but the key derivation, with a key derived once.
void BM_Encode250_NoKdf(benchmark::State& state) {
  const std::string text = text_250();
  cipher::detail::DerivedKey key;
  cipher::detail::Nonce nonce{};
  for (auto _ : state) {
    auto body = cipher::detail::compress(text);
    benchmark::DoNotOptimize(cipher::armour(*cipher::detail::seal(body.value(), key, nonce)));
  }
}
BENCHMARK(BM_Encode250_NoKdf)->Unit(benchmark::kMicrosecond);

// The same through the writer that redraws unsafe nonces: the price of the
// Markdown rule beside the single seal above.
void BM_Encode250_NoKdf_Written(benchmark::State& state) {
  const std::string text = text_250();
  cipher::detail::DerivedKey key;
  std::uint32_t counter = 0;
  const cipher::detail::NonceSource draw = [&](cipher::detail::Nonce& n) {
    for (int b = 0; b < 4; ++b) n[b] = static_cast<std::uint8_t>(++counter >> (8 * b));
    return true;
  };
  for (auto _ : state) {
    auto body = cipher::detail::compress(text);
    benchmark::DoNotOptimize(cipher::detail::seal_armoured(body.value(), key, draw));
  }
}
BENCHMARK(BM_Encode250_NoKdf_Written)->Unit(benchmark::kMicrosecond);

void BM_Decode250_NoKdf(benchmark::State& state) {
  cipher::detail::DerivedKey key;
  cipher::detail::Nonce nonce{};
  const auto frame =
      *cipher::detail::seal(cipher::detail::compress(text_250()).value(), key, nonce);
  const std::string armoured = cipher::armour(frame);
  for (auto _ : state) {
    auto f = cipher::text_to_frame(armoured);
    benchmark::DoNotOptimize(cipher::detail::open_frame(f.value(), key));
  }
}
BENCHMARK(BM_Decode250_NoKdf)->Unit(benchmark::kMicrosecond);

// Malformed text must be refused before the key derivation: microseconds.
void BM_DecodeMalformed(benchmark::State& state) {
  std::string bad = cipher::encode(text_250(), KEY).value();
  bad.back() = ' ';
  for (auto _ : state) benchmark::DoNotOptimize(cipher::decode(bad, KEY));
}
BENCHMARK(BM_DecodeMalformed)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
