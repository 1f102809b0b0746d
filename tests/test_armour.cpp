// Text armour: Base85 lengths, round trips, the decoder's filler and wrap
// rules, and the remap in both directions.
#include <gtest/gtest.h>

#include <random>

#include "cipher.hpp"
#include "seed.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes random_bytes(std::mt19937& rng, std::size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

TEST(Base85, RoundTripsEveryLengthUpTo64) {
  std::mt19937 rng(test_seed());
  for (std::size_t n = 0; n <= 64; ++n) {
    for (int trial = 0; trial < 20; ++trial) {
      Bytes b = random_bytes(rng, n);
      // Extremes of each group are where a cut-off or filler rule breaks first.
      if (trial == 1) std::fill(b.begin(), b.end(), 0xFF);
      if (trial == 2) std::fill(b.begin(), b.end(), 0x00);
      std::string text = cipher::encode_base85(b);
      ASSERT_EQ(text.size(), cipher::base85_length(n)) << "n=" << n;
      ASSERT_EQ(cipher::decode_base85(text), b) << "n=" << n;
      ASSERT_EQ(cipher::unarmour(cipher::armour(b)), b) << "n=" << n;
    }
  }
}

TEST(Base85, KnownEncodings) {
  struct Case {
    Bytes in;
    std::string out;
  } cases[] = {
      {{}, ""},
      {{0}, "00"},                          // one byte: two characters
      {{0, 0, 0, 0}, "00000"},              // full group
      {{0, 0, 0, 0, 0}, "0000000"},         // group plus one byte
      {{0xFF, 0xFF, 0xFF, 0xFF}, "|NsC0"},  // 2^32 - 1, the largest group
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cipher::encode_base85(c.in), c.out);
    EXPECT_EQ(cipher::decode_base85(c.out), c.in) << c.out;
  }
  // A group worth 85^5 - 1 is not refused: it wraps modulo 2^32.
  EXPECT_EQ(cipher::decode_base85("~~~~~"), (Bytes{0x08, 0x78, 0x0E, 0xC4}));
}

TEST(Base85, DecoderRefusals) {
  const char* refused[] = {
      "0",            // a final group of one character, whatever it is
      "000000",       // 6 characters: remainder 1
      "0000000000~",  // 11 characters
      "00 00",        // space
      "0000\n",       // line break
      "000\xc3\xa9",  // non-ASCII
      "00000\"",      // a remap target is not Base85 before the remap is undone
      "abc,d",
  };
  for (const char* t : refused) EXPECT_EQ(cipher::decode_base85(t), std::nullopt) << t;
  EXPECT_EQ(cipher::decode_base85("0000\n"), std::nullopt);
}

TEST(Base85, ShortGroupsUseFiller126) {
  // "|N" alone: digits 82 and 23, then three fillers of 126; the sum passes
  // 2^32 and wraps like a full group would, and the top byte is kept.
  std::uint32_t n = 0;
  for (std::uint32_t d : {82u, 23u, 126u, 126u, 126u}) n = n * 85 + d;
  EXPECT_EQ(n >> 24, 0u);
  EXPECT_EQ(cipher::decode_base85("|N"), (Bytes{static_cast<std::uint8_t>(n >> 24)}));
}

TEST(Remap, AppliesAndUndoesEveryPair) {
  std::string sources, targets;
  for (auto [s, t] : cipher::REMAP_PAIRS) sources += s, targets += t;
  EXPECT_EQ(cipher::apply_remap(sources), targets);
  EXPECT_EQ(cipher::undo_remap(targets), sources);
  // Sources survive undo untouched; untouched characters survive both ways.
  EXPECT_EQ(cipher::undo_remap(sources), sources);
  EXPECT_EQ(cipher::apply_remap("09AZaz!#$%()+-;=?@^{}"), "09AZaz!#$%()+-;=?@^{}");
  EXPECT_EQ(cipher::undo_remap("\\ x"), "\\ x");
}

TEST(Remap, TableIsWellFormed) {
  std::string all;
  for (auto [s, t] : cipher::REMAP_PAIRS) {
    EXPECT_TRUE(cipher::is_armour_char(s));
    EXPECT_TRUE(cipher::decode_base85(std::string(2, s)).has_value()) << s;   // in the alphabet
    EXPECT_FALSE(cipher::decode_base85(std::string(2, t)).has_value()) << t;  // outside it
    EXPECT_NE(t, '\\');
    all += s, all += t;
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "16 distinct characters";
}

TEST(Armour, AcceptsUnremappedAndPartlyRemappedText) {
  std::mt19937 rng(test_seed());
  int with_sources = 0;
  for (int trial = 0; trial < 200; ++trial) {
    Bytes b = random_bytes(rng, 40);
    std::string plain = cipher::encode_base85(b);
    std::string armoured = cipher::armour(b);
    for (auto [s, t] : cipher::REMAP_PAIRS) ASSERT_EQ(armoured.find(s), std::string::npos);
    EXPECT_EQ(cipher::unarmour(plain), b);
    // Remap only every other occurrence.
    std::string mixed = plain;
    bool flip = false;
    for (std::size_t i = 0; i < mixed.size(); ++i)
      if (mixed[i] != armoured[i] && (flip = !flip)) mixed[i] = armoured[i], ++with_sources;
    EXPECT_EQ(cipher::unarmour(mixed), b);
  }
  EXPECT_GT(with_sources, 0);
}

}  // namespace
