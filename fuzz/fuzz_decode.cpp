// `decode` up to the key derivation: whatever the text, either a frame of at
// least MIN_FRAME_LEN bytes or NotValidOutput, and never both answers.
#include <cstdlib>

#include "detail.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto frame = cipher::text_to_frame(text);
  if (frame.has_value() != cipher::is_well_formed(text)) std::abort();
  if (frame) {
    if (frame.value().size() < cipher::MIN_FRAME_LEN) std::abort();
  } else if (frame.error().kind() != cipher::ErrorKind::NotValidOutput) {
    std::abort();
  }
  return 0;
}
