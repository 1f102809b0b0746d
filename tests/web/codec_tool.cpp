// The desktop codec on the command line, for the page tests: what the page
// writes must decode here byte for byte, and the other way round. Also seals
// any plaintext under a key, so the page can be given messages (zstd bombs)
// that encode never writes.
//
//   codec_tool encode KEY   < text       > armoured text
//   codec_tool decode KEY   < armoured   > text
//   codec_tool seal KEY     < plaintext  > armoured text (fresh random nonce)
//   codec_tool pack KEY     < bytes      > the same, of the bytes as one zstd frame
//   codec_tool unsafe-nonce KEY < text   > hex of a nonce whose message is not
//                                          Markdown-safe (for the redraw tests)
//   codec_tool time N TEXT KEY           > median encode and decode, in ms
//
// A codec error prints its display text and exits with status 2.
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "detail.hpp"

namespace {

std::string read_stdin() {
  std::ios::sync_with_stdio(false);
  return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
}

int print(const cipher::Result<std::string>& r) {
  if (!r) {
    std::cout << r.error().display();
    return 2;
  }
  std::cout << r.value();
  return 0;
}

cipher::Result<std::string> seal_plaintext(std::span<const std::uint8_t> plaintext,
                                           std::string_view key) {
  cipher::detail::DerivedKey derived;
  cipher::detail::derive_key(key, derived);
  cipher::detail::Nonce nonce;
  if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1)
    return cipher::CipherError(cipher::ErrorKind::WrongKeyOrCorrupted);
  auto frame = cipher::detail::seal(plaintext, derived, nonce);
  if (!frame) return cipher::CipherError(cipher::ErrorKind::WrongKeyOrCorrupted);
  return cipher::armour(*frame);
}

// Counts nonces up from zero until one gives a text that fails the rule;
// about one in twenty-five does.
int unsafe_nonce(std::string_view text, std::string_view key) {
  auto body = cipher::prepare_body(text);
  if (!body) return print(body.error());
  cipher::detail::DerivedKey derived;
  cipher::detail::derive_key(key, derived);
  cipher::detail::Nonce nonce{};
  for (std::uint32_t n = 0; n < 100000; ++n) {
    for (int i = 0; i < 4; ++i)
      nonce[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    auto frame = cipher::detail::seal(body.value(), derived, nonce);
    if (frame && !cipher::is_markdown_safe(cipher::armour(*frame))) {
      for (auto b : nonce) std::printf("%02x", b);
      return 0;
    }
  }
  return 1;
}

double median_ms(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int time_codec(int n, std::string_view text, std::string_view key) {
  using clock = std::chrono::steady_clock;
  std::vector<double> enc, dec;
  for (int i = 0; i < n; ++i) {
    auto t0 = clock::now();
    auto armoured = cipher::encode(text, key);
    auto t1 = clock::now();
    auto back = cipher::decode(armoured.value(), key);
    auto t2 = clock::now();
    if (!back || back.value() != text) return 1;
    enc.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    dec.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  std::printf("encode %.1f ms\ndecode %.1f ms\n", median_ms(enc), median_ms(dec));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "encode") return print(cipher::encode(read_stdin(), args[1]));
  if (args.size() == 2 && args[0] == "decode") return print(cipher::decode(read_stdin(), args[1]));
  if (args.size() == 2 && args[0] == "seal") {
    const std::string plain = read_stdin();
    return print(seal_plaintext({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()},
                                args[1]));
  }
  if (args.size() == 2 && args[0] == "pack") {
    auto body = cipher::detail::compress(read_stdin());
    if (!body) return print(body.error());
    return print(seal_plaintext(body.value(), args[1]));
  }
  if (args.size() == 2 && args[0] == "unsafe-nonce") return unsafe_nonce(read_stdin(), args[1]);
  if (args.size() == 4 && args[0] == "time")
    return time_codec(std::stoi(std::string(args[1])), args[2], args[3]);
  std::cerr << "usage: codec_tool encode|decode|seal|pack|unsafe-nonce KEY, time N TEXT KEY\n";
  return 64;
}
