// The text armour on arbitrary text: no crash, and whatever unarmours comes
// back the same after a trip through armour.
#include <cstdlib>

#include "cipher.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto plain = cipher::decode_base85(text);
  if (plain) {
    // Lenient on input (groups wrap, short groups take filler), exact on the
    // bytes: encode and decode again must give the same bytes.
    if (cipher::decode_base85(cipher::encode_base85(*plain)) != plain) std::abort();
  }
  auto bytes = cipher::unarmour(text);
  if (bytes) {
    const std::string again = cipher::armour(*bytes);
    if (cipher::unarmour(again) != bytes) std::abort();
    for (char c : again)
      if (!cipher::is_armour_char(c) || c == ' ') std::abort();
  }
  // Undoing the remap never changes the length, and leaves sources alone.
  if (cipher::undo_remap(text).size() != size || cipher::apply_remap(text).size() != size)
    std::abort();
  return 0;
}
