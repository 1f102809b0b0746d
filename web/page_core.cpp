// Writes the core's limits, texts and rules as one JSON object for the browser
// page, from the same constants the window is built with, so the page holds
// no copy of them.
#include <cstdio>
#include <string>
#include <string_view>

#include "format.hpp"
#include "texts.hpp"

namespace {

// A JSON string that is safe inside an HTML script element too.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    // Testing u rather than c keeps bytes 0x80 and above out of the escape branch, so multi-byte
    // UTF-8 sequences pass through unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string key_chars_by_byte() {
  std::string s;
  // Appends key_char's output for each byte value, from 0 to 255 in order.
  for (int b = 0; b < 256; ++b) s += app::key_char(static_cast<std::uint8_t>(b));
  return s;
}

}  // namespace

int main() {
  using cipher::ErrorKind;
  struct Kind {
    const char* name;
    ErrorKind kind;
  };
  const Kind kinds[] = {
      {"InputTooLong", ErrorKind::InputTooLong},
      {"Compression", ErrorKind::Compression},
      {"Decompression", ErrorKind::Decompression},
      {"NotValidOutput", ErrorKind::NotValidOutput},
      {"WrongKeyOrCorrupted", ErrorKind::WrongKeyOrCorrupted},
      {"NotValidText", ErrorKind::NotValidText},
  };
  // A separator is added only before entries after the first, giving "\"InputTooLong\": n,
  // \"Compression\": m" and so on.
  std::string errors;
  for (const Kind& k : kinds)
    errors += (errors.empty() ? "" : ", ") + quoted(k.name) + ": " +
              std::to_string(static_cast<int>(k.kind));

  // The c_str() temporaries live until the end of this full expression, so every %s pointer stays
  // valid while printf reads it.
  std::printf(
      "{\n"
      "  \"maxInputChars\": %zu,\n"
      "  \"kdfSalt\": %s,\n"
      "  \"kdfIterations\": %u,\n"
      "  \"nonceLength\": %zu,\n"
      "  \"tagLength\": %zu,\n"
      "  \"maxNonceDraws\": %d,\n"
      "  \"errorKinds\": {%s},\n"
      "  \"emptyKeyMessage\": %s,\n"
      "  \"encodingPhrase\": %s,\n"
      "  \"decodingPhrase\": %s,\n"
      "  \"savedText\": %s,\n"
      "  \"noneSavedText\": %s,\n"
      "  \"addedText\": %s,\n"
      "  \"keyLength\": %zu,\n"
      "  \"keyAlphabet\": %s,\n"
      "  \"keyCharByByte\": %s\n"
      "}\n",
      cipher::MAX_INPUT_CHARS, quoted(cipher::KDF_SALT).c_str(),
      static_cast<unsigned>(cipher::KDF_ITERATIONS), cipher::NONCE_LEN, cipher::TAG_LEN,
      cipher::MAX_NONCE_DRAWS, errors.c_str(), quoted(app::EMPTY_KEY_MESSAGE).c_str(),
      quoted(app::ENCODING_PHRASE).c_str(), quoted(app::DECODING_PHRASE).c_str(),
      quoted(app::SAVED_TEXT).c_str(), quoted(app::NONE_SAVED_TEXT).c_str(),
      quoted(app::ADDED_TEXT).c_str(), app::KEY_LENGTH, quoted(app::KEY_ALPHABET).c_str(),
      quoted(key_chars_by_byte()).c_str());
  return 0;
}
