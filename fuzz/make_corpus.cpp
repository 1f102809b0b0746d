// Writes the seed corpora: real messages for the armour and structure targets,
// real compressed bodies (and the plaintexts that attack the decompressor)
// for the target after the key derivation.
#include <zstd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "detail.hpp"

namespace fs = std::filesystem;

static void write(const fs::path& dir, const std::string& name, std::string_view bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const fs::path root = argv[1];
  const char* texts[] = {
      "", "hello", "Meet at the old mill at seven.",
      "Ünïcödé — кириллица 👩‍👩‍👧",
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
  int n = 0;
  for (const char* t : texts) {
    const std::string msg = cipher::encode(t, "seed").value();
    write(root / "armour", "msg" + std::to_string(n), msg);
    write(root / "armour", "plain" + std::to_string(n), cipher::undo_remap(msg));
    write(root / "decode", "msg" + std::to_string(n), msg);
    auto body = cipher::detail::compress(t).value();
    write(root / "open", "body" + std::to_string(n),
          std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    ++n;
  }
  // Texts for the text engine behind short edit scripts (the first byte is
  // the script's length): moves, typing, deletions and undo across scripts.
  const std::string scripts[] = {
      std::string("\x06\x01\x08\x06\x09\x0b\x81", 7) +
          "Meet at the old mill \u05e9\u05dc\u05d5\u05dd 123",
      std::string("\x05\x00\x09\x0a\x8b\x0f", 6) +
          "\U0001F469\u200d\U0001F469\u200d\U0001F467 \U0001F1EB\U0001F1F7",
      std::string("\x04\xaa\x01\x09\x0b", 5) +
          "\u0928\u092e\u0938\u094d\u0924\u0947 \u0633\u0644\u0627\u0645",
      std::string("\x03\x0d\x40\x0e", 4) + "a\u0301\u0301\u0301 \u0301\nline two\n\u4f60\u597d",
  };
  for (std::size_t i = 0; i < std::size(scripts); ++i)
    write(root / "text", "edit" + std::to_string(i), scripts[i]);
  // A 128 KiB RLE block: what a decompression bomb is made of.
  const char rle[] = {'\x28', '\xb5', '\x2f', '\xfd', '\x00', '\x38', '\x03', '\x00', '\x10', 'A'};
  write(root / "open", "rle", std::string_view(rle, sizeof rle));
  std::printf("seed corpora written to %s\n", root.c_str());
  return 0;
}
