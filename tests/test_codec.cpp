// The codec end to end: round trips, every error with its exact text and its
// precedence, and plaintexts that `encode` never makes but an attacker who
// knows the key can.
#include <gtest/gtest.h>
#include <zstd.h>

#include <random>

#include "cipher.hpp"
#include "detail.hpp"
#include "utf8.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using cipher::ErrorKind;

// Copies the bytes of a string view as they are, with no terminator and no change of encoding.
Bytes bytes_of(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// Repeats `unit` end to end. With a multibyte unit the byte length grows faster than the character
// count: repeat("é", 250) is 500 bytes but only 250 characters.
std::string repeat(std::string_view unit, std::size_t times) {
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s += unit;
  return s;
}

// Seals any plaintext under a key text, the way `encode` would seal a body.
std::string seal_armoured(const Bytes& plaintext, std::string_view key) {
  // Derives the same key that `decode` will derive from the same key text, so the resulting armour
  // differs from encode's only in its plaintext.
  cipher::detail::DerivedKey derived;
  cipher::detail::derive_key(key, derived);
  // A fixed 12-byte nonce keeps the sealed frame reproducible. `encode` itself takes a new nonce
  // on every call, as FreshNonceEveryTime checks.
  cipher::detail::Nonce nonce{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  auto frame = cipher::detail::seal(plaintext, derived, nonce);
  // This is EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
  // that return void.
  EXPECT_TRUE(frame.has_value());
  return cipher::armour(*frame);
}

Bytes zstd_frame(std::string_view content) {
  Bytes out(ZSTD_compressBound(content.size()));
  // ZSTD_compress returns the number of bytes written, so the buffer, first sized to the
  // worst-case bound, is shrunk to the frame itself. The level is 3.
  out.resize(ZSTD_compress(out.data(), out.size(), content.data(), content.size(), 3));
  return out;
}

Bytes skippable_frame(std::string_view payload) {
  Bytes f{0x50, 0x2A, 0x4D, 0x18};  // magic 0x184D2A50, little-endian
  // The payload length follows the magic as four little-endian bytes; for example, "xyz" gives 03
  // 00 00 00.
  std::uint32_t n = static_cast<std::uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

// A frame of `blocks` RLE blocks of 128 KiB each: 4 bytes that expand 32768 times.
Bytes rle_bomb(std::size_t blocks) {
  // Descriptor 0x00 sets no content-size, single-segment or checksum flag. The window byte 0x38
  // has exponent 7, so the window is 2^(10+7) = 128 KiB.
  Bytes f{0x28, 0xB5, 0x2F, 0xFD, 0x00, 0x38};  // no content size, 128 KiB window
  for (std::size_t i = 0; i < blocks; ++i) {
    // The 3-byte block header packs size << 3, block type 1 (RLE) in bits 1–2, and the last-block
    // flag in bit 0. Only the final block sets that flag, so 41 blocks make one complete frame: 6
    // + 41 × 4 = 170 bytes that decode to 41 × 131072 = 5,373,952 bytes.
    std::uint32_t header = (128u << 10) << 3 | 1u << 1 | (i + 1 == blocks ? 1u : 0u);
    f.push_back(static_cast<std::uint8_t>(header));
    f.push_back(static_cast<std::uint8_t>(header >> 8));
    f.push_back(static_cast<std::uint8_t>(header >> 16));
    // This is the single content byte of an RLE block, repeated block-size times.
    f.push_back('A');
  }
  return f;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Codec, RoundTrips) {
  const char* texts[] = {
      "",                                    // the empty text
      "hello",                               //
      "  leading and trailing spaces\n\n ",  // kept as they are
      "Ünïcödé — ελληνικά — кириллица — 漢字 — "
      "👩‍👩‍👧",  //
  };
  for (const char* t : texts) {
    // The codec accepts the empty key. Refusing an empty key is the main screen's job, as
    // EmptyKeyShowsTheRefusal shows.
    for (const char* key : {"k", "", "päss wörd"}) {
      auto enc = cipher::encode(t, key);
      ASSERT_TRUE(enc.has_value()) << t;
      auto dec = cipher::decode(enc.value(), key);
      ASSERT_TRUE(dec.has_value()) << dec.error().display();
      EXPECT_EQ(dec.value(), t);
    }
  }
  // The length constructor keeps the embedded NUL; a plain literal would end the string at "a".
  const std::string with_nul("a\0b", 3);  // NUL is text too
  EXPECT_EQ(cipher::decode(cipher::encode(with_nul, "k").value(), "k").value(), with_nul);
}

TEST(Codec, FreshNonceEveryTime) {
  auto a = cipher::encode("same", "key").value();
  auto b = cipher::encode("same", "key").value();
  // The same text and key give different armour because each call seals under a new nonce, yet
  // both still decode.
  EXPECT_NE(a, b);
  EXPECT_EQ(cipher::decode(a, "key").value(), "same");
  EXPECT_EQ(cipher::decode(b, "key").value(), "same");
}

TEST(Codec, LimitCountsScalarValues) {
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {repeat("a", 250), true},          {repeat("a", 251), false},
      {repeat("é", 250), true},          // 500 bytes
      {repeat("😀", 250), true},          // 1000 bytes, the most `encode` ever takes
      {repeat("😀", 250) + " ", false},   // a trailing space counts
      {repeat("e\xcc\x81", 125), true},  // 125 decomposed letters are 250 scalar values
      {repeat("e\xcc\x81", 126), false},
  };
  for (const auto& c : cases) {
    auto r = cipher::encode(c.text, "k");
    // The limit counts Unicode scalar values, not bytes or visible letters. "e\xcc\x81" is one
    // letter but two values, so 125 repeats reach exactly 250.
    EXPECT_EQ(r.has_value(), c.accepted) << utf8::count_chars(c.text);
    if (!c.accepted) {
      EXPECT_EQ(r.error().display(), "Input exceeds 250 characters.");
    }
  }
}

// The input box's cut: what it keeps of a text after an edit. A message that
// barely compresses is far longer than the limit and must come through whole.
TEST(Codec, InputCutSparesWholeMessagesOnly) {
  std::mt19937 rng(7);
  std::string noise;
  while (utf8::count_chars(noise) < 250) noise += static_cast<char>(' ' + rng() % 95);
  const std::string message = cipher::encode(noise, "k").value();
  ASSERT_GT(utf8::count_chars(message), 250u);
  const std::string longest = cipher::encode(repeat("\U0001F600", 250), "k").value();
  ASSERT_LE(longest.size(), cipher::MAX_ARMOURED_CHARS);
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::size_t> kept;  // bytes
  } cases[] = {
      {"empty", "", std::nullopt},
      {"at the limit", repeat("a", 250), std::nullopt},
      {"one over", repeat("a", 251), 250},
      {"cut by characters, not bytes", repeat("\u00e9", 260), 500},
      {"a four-byte character at the edge", repeat("a", 249) + "\U0001F600b", 253},
      {"a message longer than the limit", message, std::nullopt},
      {"the longest message encode writes", longest, std::nullopt},
      {"a message with a space", message + " ", 250},
      {"a message grown to a length no armour has",
       message + repeat("0", (6 - message.size() % 5) % 5), 250},
      {"armour characters, a length no armour has", repeat("0", 301), 250},
      {"longer than any message encode writes", repeat("0", cipher::MAX_ARMOURED_CHARS + 5), 250},
  };
  // nullopt means the text is kept whole; a number is the byte length of what stays. For example,
  // 249 'a' plus a four-byte emoji plus 'b' is 251 characters, cut to 250 characters = 249 + 4 =
  // 253 bytes. Base85 never yields a length with remainder 1 mod 5, so adding (6 - size % 5) % 5
  // zeros (3 for remainder 3) gives a length no armour has, and it is cut like plain text.
  for (const auto& c : cases) EXPECT_EQ(cipher::input_cut(c.text), c.kept) << c.what;
}

TEST(Codec, ArmouredLengthFollowsCompressedBodyLength) {
  for (const std::string& text :
       {std::string(), repeat("ab", 100), repeat("é😀x", 80), std::string("short")}) {
    auto body = cipher::detail::compress(text);
    ASSERT_TRUE(body.has_value());
    // The frame adds MIN_FRAME_LEN bytes around the compressed body.
    std::size_t frame = body.value().size() + cipher::MIN_FRAME_LEN;
    // Each full 4-byte group takes 5 characters, and a trailing partial group of r bytes takes r +
    // 1. For example, a 30-byte frame is 5 × 7 + 3 = 38 characters.
    std::size_t expected = 5 * (frame / 4) + (frame % 4 ? frame % 4 + 1 : 0);
    EXPECT_EQ(cipher::encode(text, "k").value().size(), expected);
    EXPECT_LE(expected, cipher::MAX_ARMOURED_CHARS);
  }
}

TEST(Codec, CompressedBodyIsOneFrameWithoutSizeOrChecksum) {
  auto body = cipher::detail::compress("hello hello hello").value();
  ASSERT_GE(body.size(), 6u);
  // A frame written without a declared content size reports ZSTD_CONTENTSIZE_UNKNOWN.
  EXPECT_EQ(ZSTD_getFrameContentSize(body.data(), body.size()), ZSTD_CONTENTSIZE_UNKNOWN);
  // body[4] is the frame header descriptor that follows the 4-byte magic; its bit 2 is the
  // content-checksum flag.
  EXPECT_EQ(body[4] & 0x04, 0) << "checksum flag";
  // The first frame spans the whole body, so nothing follows it.
  EXPECT_EQ(ZSTD_findFrameCompressedSize(body.data(), body.size()), body.size());
}

TEST(Codec, AnotherKeyIsWrong) {
  const std::string armoured = cipher::encode("secret", "key").value();
  for (const char* other : {"key ", "Key", "", "ke", "key\n"}) {
    auto r = cipher::decode(armoured, other);
    ASSERT_FALSE(r.has_value()) << other;
    // Any differing byte in the key, even a trailing space or newline, derives another key and
    // fails authentication with this same message.
    EXPECT_EQ(r.error().display(), "Wrong key or corrupted data.");
  }
  // Unicode forms differ byte-wise, so they are different keys.
  auto nfc = cipher::encode("x", "caf\xc3\xa9").value();
  // "caf\xc3\xa9" ends in a precomposed é, while "cafe\xcc\x81" ends in e plus a combining acute.
  // The key bytes are used as given, with no normalisation.
  EXPECT_EQ(cipher::decode(nfc, "cafe\xcc\x81").error().kind(), ErrorKind::WrongKeyOrCorrupted);
}

TEST(Codec, EveryChangedCharacterIsCaught) {
  const std::string armoured = cipher::encode("tamper with me", "key").value();
  // Change each character of the full groups to another digit value.
  for (std::size_t i = 0; i + 5 <= armoured.size() / 5 * 5; ++i) {
    std::string t = armoured;
    // '0' and '1' are distinct digits of the alphabet, so each altered character changes the
    // decoded frame and the tag check rejects it.
    t[i] = t[i] == '0' ? '1' : '0';
    auto r = cipher::decode(t, "key");
    ASSERT_FALSE(r.has_value()) << i;
    EXPECT_EQ(r.error().kind(), ErrorKind::WrongKeyOrCorrupted) << i;
  }
}

TEST(Codec, MalformedTextIsNotValidOutputWhateverTheKey) {
  const std::string good = cipher::encode("x", "key").value();
  const std::string cases[] = {
      "",                 // nothing
      good + " ",         // trailing space
      good + "\n",        // trailing line break
      " " + good,         // leading space
      repeat("0", 34),    // 27 bytes: one short of a frame
      repeat("0", 36),    // remainder 1
      repeat("0", 30),    // 24 bytes
      "hello world",      //
      "\xc3\xa9" + good,  // non-ASCII
  };
  for (const auto& t : cases) {
    for (const char* key : {"key", "other"}) {
      auto r = cipher::decode(t, key);
      ASSERT_FALSE(r.has_value());
      // Structural checks come before the key is used, so the message is the same whichever key is
      // given. For example, 34 characters are 6 full groups plus 4 characters, which is 24 + 3 =
      // 27 bytes. 36 characters leave remainder 1, which no Base85 text has.
      EXPECT_EQ(r.error().display(), "Not valid Brindova output.") << t;
    }
  }
  // 35 characters are 28 bytes: structurally a frame, so the key decides.
  EXPECT_EQ(cipher::decode(repeat("0", 35), "key").error().kind(), ErrorKind::WrongKeyOrCorrupted);
}

TEST(Codec, PlaintextsThatEncodeNeverMakes) {
  struct Case {
    const char* what;
    Bytes plaintext;
    std::optional<std::string> text;  // expected text, or
    std::string message;              // the expected error message
  } cases[] = {
      {"no ciphertext at all", {}, std::nullopt, "Decompression error: incomplete frame"},
      {"two frames join in order", concat(zstd_frame("abc"), zstd_frame("déf")), "abcdéf", ""},
      {"skippable frame adds nothing", concat(skippable_frame("xyz"), zstd_frame("q")), "q", ""},
      {"only a skippable frame", skippable_frame("xyz"), "", ""},
      {"not zstd", bytes_of("plain words"), std::nullopt,
       "Decompression error: Unknown frame descriptor"},
      {"truncated frame",
       [] {
         Bytes f = zstd_frame("truncate me please");
         f.pop_back();
         return f;
       }(),
       std::nullopt, "Decompression error: incomplete frame"},
      {"frame then garbage", concat(zstd_frame("a"), bytes_of("zzzzzz")), std::nullopt,
       "Decompression error: Unknown frame descriptor"},
      {"frame then the start of another", concat(zstd_frame("a"), Bytes{0x28, 0xB5, 0x2F}),
       std::nullopt, "Decompression error: incomplete frame"},
      {"invalid UTF-8", zstd_frame("\xff\xfe"), std::nullopt, "Decrypted data is not valid text."},
      {"surrogate", zstd_frame("\xed\xa0\x80"), std::nullopt, "Decrypted data is not valid text."},
      {"zero bytes are text", zstd_frame(std::string_view("\0\0", 2)), std::string("\0\0", 2), ""},
      {"longer than 250 comes back whole", zstd_frame(repeat("z", 5000)), repeat("z", 5000), ""},
  };
  for (const auto& c : cases) {
    // Each case is sealed and opened under the same key, so authentication passes and only
    // decompression and the text check decide the result.
    auto r = cipher::decode(seal_armoured(c.plaintext, "key"), "key");
    // A set text means the case must succeed; otherwise the error message is compared.
    if (c.text) {
      ASSERT_TRUE(r.has_value()) << c.what << ": " << r.error().display();
      EXPECT_EQ(r.value(), *c.text) << c.what;
    } else {
      ASSERT_FALSE(r.has_value()) << c.what;
      EXPECT_EQ(r.error().display(), c.message) << c.what;
    }
  }
}

TEST(Codec, DecompressionIsBounded) {
  struct Case {
    const char* what;
    Bytes data;
    std::string message;
  } cases[] = {
      // 170 bytes of plaintext, 5.4 MB of output: fits in a 250-character message.
      {"41-block bomb", rle_bomb(41), "Decompression error: text too large (over 1 MiB)"},
      {"1 KB bomb", rle_bomb(254), "Decompression error: text too large (over 1 MiB)"},
      {"2^31 window",
       {0x28, 0xB5, 0x2F, 0xFD, 0x00, 21 << 3, 0x09, 0x00, 0x00, 'x'},
       "Decompression error: Frame requires too much memory for decoding"},
  };
  for (const auto& c : cases) {
    // decompress is called directly, without sealing, because only its output cap is under test.
    auto r = cipher::decompress(c.data);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error().display(), c.message) << c.what;
  }
  // The 41-block bomb is 170 bytes. With the 28-byte frame overhead that is 198 bytes, or 5 × 49 +
  // 3 = 248 characters of armour, which is within 250.
  EXPECT_LE(cipher::base85_length(rle_bomb(41).size() + cipher::MIN_FRAME_LEN), 250u);

  // A declared content size of 2^40 is never used to size anything.
  Bytes huge{0x28, 0xB5, 0x2F, 0xFD, 0xC0, 0x38};
  // In descriptor 0xC0 the top two bits select an 8-byte content-size field; setting byte 5 to 1
  // makes the declared size 2^40.
  for (int i = 0; i < 8; ++i) huge.push_back(i == 5 ? 1 : 0);  // 2^40, little-endian
  // Block header 0x11 carries the last-block flag, raw type 0, and size 0x11 >> 3 = 2, for the two
  // bytes "hi".
  huge.insert(huge.end(), {0x11, 0x00, 0x00, 'h', 'i'});       // last raw block "hi"
  EXPECT_EQ(cipher::decompress(huge).error().kind(), ErrorKind::Decompression);

  // Exactly at the cap is still a text.
  Bytes at_cap = rle_bomb(8);
  // Eight 128 KiB blocks are 8 × 131072 = 1,048,576 bytes, exactly the cap; nine go over it.
  auto r = cipher::decompress(at_cap);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r.value().size(), cipher::MAX_DECODED_BYTES);
  EXPECT_FALSE(cipher::decompress(rle_bomb(9)).has_value());
}

TEST(Codec, ErrorTexts) {
  using cipher::CipherError;
  EXPECT_EQ(CipherError(ErrorKind::InputTooLong).display(), "Input exceeds 250 characters.");
  // The detail string follows the fixed prefix word for word.
  EXPECT_EQ(CipherError(ErrorKind::Compression, "x").display(), "Compression error: x");
  EXPECT_EQ(CipherError(ErrorKind::Decompression, "y").display(), "Decompression error: y");
  EXPECT_EQ(CipherError(ErrorKind::NotValidOutput).display(), "Not valid Brindova output.");
  EXPECT_EQ(CipherError(ErrorKind::WrongKeyOrCorrupted).display(), "Wrong key or corrupted data.");
  EXPECT_EQ(CipherError(ErrorKind::NotValidText).display(), "Decrypted data is not valid text.");
}

}  // namespace
