// Messages that Markdown cannot change: the rule itself, and the writer that
// draws nonces until its text keeps to it. The real renderers are checked by
// tests/markdown/check.
#include <gtest/gtest.h>

#include <random>

#include "cipher.hpp"
#include "detail.hpp"
#include "seed.hpp"

namespace {

using cipher::detail::DerivedKey;
using cipher::detail::Nonce;

TEST(Markdown, Rule) {
  const struct {
    const char* text;
    bool safe;
  } cases[] = {
      {"abc123", true},    //
      {"a[b](c", false},   // an inline link: brackets and destination vanish
      {"](", false},       // the pair alone already closes a link text
      {"[abc", false},     // may open a link reference definition
      {"a[b]c(d)", true},  // brackets without the pair are left alone
      {"a]b(", true},      //
      {"a)(b][c", true},   //
      {"", true},          //
      {"x[", true},        // a late "[" opens nothing
  };
  for (const auto& c : cases) EXPECT_EQ(cipher::is_markdown_safe(c.text), c.safe) << c.text;
}

class MarkdownWriter : public ::testing::Test {
 protected:
  MarkdownWriter() {
    for (std::size_t i = 0; i < key.size(); ++i) key.bytes[i] = static_cast<std::uint8_t>(i * 7);
  }

  std::string armoured(std::span<const std::uint8_t> plain, const Nonce& nonce) const {
    return cipher::armour(cipher::detail::seal(plain, key, nonce).value());
  }

  // A nonce whose text for `plain` breaks the rule, found by counting.
  Nonce unsafe_nonce(std::span<const std::uint8_t> plain) const {
    Nonce n{};
    for (std::uint32_t i = 0;; ++i) {
      for (int b = 0; b < 4; ++b) n[b] = static_cast<std::uint8_t>(i >> (8 * b));
      if (!cipher::is_markdown_safe(armoured(plain, n))) return n;
    }
  }

  DerivedKey key;
  std::vector<std::uint8_t> body = cipher::detail::compress(std::string(250, 'q')).value();
};

TEST_F(MarkdownWriter, DrawsAgainAfterAnUnsafeText) {
  const Nonce first = unsafe_nonce(body);
  Nonce second{};
  second.fill(0xA5);
  ASSERT_TRUE(cipher::is_markdown_safe(armoured(body, second)));

  int draws = 0;
  auto text = cipher::detail::seal_armoured(body, key, [&](Nonce& n) {
    n = draws++ == 0 ? first : second;
    return true;
  });
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(text.value(), armoured(body, second));
}

TEST_F(MarkdownWriter, GivesUpAfterTheBoundWithoutFailing) {
  const Nonce stuck = unsafe_nonce(body);
  int draws = 0;
  auto text = cipher::detail::seal_armoured(body, key, [&](Nonce& n) {
    ++draws;
    n = stuck;
    return true;
  });
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(draws, cipher::MAX_NONCE_DRAWS);
  EXPECT_EQ(text.value(), armoured(body, stuck));
}

TEST_F(MarkdownWriter, FailingRandomSourceIsASetUpFailure) {
  auto text = cipher::detail::seal_armoured(body, key, [](Nonce&) { return false; });
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().kind(), cipher::ErrorKind::WrongKeyOrCorrupted);
}

// Many seeded texts of every length: each output keeps to the rule and opens
// to its text; some needed more than one draw, so the loop was exercised.
TEST_F(MarkdownWriter, EverySeededOutputIsSafeAndDecodes) {
  std::mt19937 rng(test_seed());
  std::uniform_int_distribution<int> printable(0x20, 0x7E);
  int redrawn = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text(1 + i % 250, ' ');
    for (char& c : text) c = static_cast<char>(printable(rng));
    auto compressed = cipher::detail::compress(text).value();
    int draws = 0;
    auto out = cipher::detail::seal_armoured(compressed, key, [&](Nonce& n) {
      ++draws;
      for (auto& b : n) b = static_cast<std::uint8_t>(rng());
      return true;
    });
    ASSERT_TRUE(out.has_value());
    redrawn += draws > 1;
    ASSERT_TRUE(cipher::is_markdown_safe(out.value())) << out.value();
    auto frame = cipher::text_to_frame(out.value());
    ASSERT_TRUE(frame.has_value());
    auto back = cipher::detail::open_frame(frame.value(), key);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back.value(), text);
  }
  EXPECT_GT(redrawn, 0);
}

}  // namespace
