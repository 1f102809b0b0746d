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
  // A 128 KiB RLE block: what a decompression bomb is made of.
  const char rle[] = {'\x28', '\xb5', '\x2f', '\xfd', '\x00', '\x38', '\x03', '\x00', '\x10', 'A'};
  write(root / "open", "rle", std::string_view(rle, sizeof rle));
  std::printf("seed corpora written to %s\n", root.c_str());
  return 0;
}
