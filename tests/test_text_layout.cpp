// The output box's text layout without a window: clusters and their visual
// order across scripts and directions, joining and conjunct forms, emoji
// sequences, wrapping, and the glyph atlas.
#include <gtest/gtest.h>
#include <hb.h>

#include <filesystem>
#include <random>
#include <set>

#include "cipher.hpp"
#include "glyph_atlas.hpp"
#include "seed.hpp"
#include "text_fonts.hpp"
#include "text_layout.hpp"

namespace {

constexpr float SIZE = 13;  // the output box's size in pixels at 1× scale
constexpr float WIDE = 1000;

text::FontSet& fonts() {
  static auto set = text_fonts::make_font_set();
  return *set;
}

std::vector<std::string> visual_clusters(const std::string& s, const text::Layout& l,
                                         std::size_t line = 0) {
  std::vector<std::string> out;
  const text::Line& ln = l.lines.at(line);
  for (auto i = ln.cluster_begin; i < ln.cluster_end; ++i)
    out.push_back(s.substr(l.clusters[i].begin, l.clusters[i].end - l.clusters[i].begin));
  return out;
}

TEST(TextLayout, FontFilesArePresent) {
  for (const std::string& f : text_fonts::files())
    EXPECT_TRUE(std::filesystem::exists(f)) << f << " (scripts/install-deps installs it)";
}

struct OrderCase {
  const char* name;
  std::string text;
  std::vector<std::string> visual;  // clusters from left to right
  bool rtl;
};

TEST(TextLayout, ClustersInVisualOrder) {
  const OrderCase cases[] = {
      // lam and alef form one ligature; the word reads right to left
      {"arabic", "سلام", {"م", "لا", "س"}, true},
      // digits and a Latin word keep their own order inside a Hebrew line
      {"hebrew",
       "שלום 123 abc",
       {"a", "b", "c", " ", "1", "2", "3", " ", "ם", "ו", "ל", "ש"},
       true},
      // a Hebrew word inside a Latin line
      {"latin with hebrew",
       "go שלום now",
       {"g", "o", " ", "ם", "ו", "ל", "ש", " ", "n", "o", "w"},
       false},
      // an Arabic number runs left to right inside the right-to-left line
      {"arabic with number", "عدد 42", {"4", "2", " ", "د", "د", "ع"}, true},
      // स्त and the vowel sign after it are one conjunct cluster
      {"devanagari sta", "नमस्ते", {"न", "म", "स्ते"}, false},
      // क्ष is one conjunct
      {"devanagari ksha", "क्षमा", {"क्ष", "मा"}, false},
      // Thai vowel signs above stay with their consonant
      {"thai", "สวัสดี", {"ส", "วั", "ส", "ดี"}, false},
      // a family joined by ZWJ, a skin tone and a flag are one cluster each
      {"emoji",
       "👨‍👩‍👧👍🏽🇺🇦",
       {"👨‍👩‍👧", "👍🏽", "🇺🇦"},
       false},
      // an emoji inside Arabic text is placed in the right-to-left order
      {"arabic with emoji", "سلام 🇺🇦", {"🇺🇦", " ", "م", "لا", "س"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const text::Layout l = text::layout_text(c.text, fonts(), SIZE, WIDE);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0].rtl, c.rtl);
    EXPECT_EQ(visual_clusters(c.text, l), c.visual);
    // Clusters sit side by side from left to right.
    for (auto i = l.lines[0].cluster_begin + 1; i < l.lines[0].cluster_end; ++i)
      EXPECT_NEAR(l.clusters[i].x, l.clusters[i - 1].x + l.clusters[i - 1].width, 0.01);
  }
}

// Glyph counts: conjuncts and emoji sequences shape to fewer glyphs than they
// have code points.
TEST(TextLayout, SequencesShapeToSingleGlyphs) {
  const struct {
    std::string text;
    std::size_t glyphs;
    bool color;
  } cases[] = {
      {"👨‍👩‍👧", 1, true},  // 5 code points
      {"🇺🇦", 1, true},                  // 2 regional indicators
      {"👍🏽", 1, true},            // thumbs up with a skin tone
      {"क्ष", 1, false},                 // consonant, virama, consonant
      {"لا", 1, false},                 // lam-alef ligature
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const text::Layout l = text::layout_text(c.text, fonts(), SIZE, WIDE);
    ASSERT_EQ(l.glyphs.size(), c.glyphs);
    EXPECT_EQ(fonts().face(l.glyphs[0].face).color, c.color);
    EXPECT_NE(l.glyphs[0].id, 0u) << "drawn with the missing-glyph box";
  }
}

// Every Arabic letter of a joined word is drawn in a joining form, not in the
// isolated form its code point maps to.
TEST(TextLayout, ArabicLettersJoin) {
  for (const std::string word : {"بيت", "كتب", "محمد"}) {
    SCOPED_TRACE(word);
    const text::Layout l = text::layout_text(word, fonts(), SIZE, WIDE);
    const auto cps = text::decode_utf8(word);
    ASSERT_FALSE(l.glyphs.empty());
    for (const text::Glyph& g : l.glyphs) {
      hb_codepoint_t isolated = 0;
      const auto cp = std::find_if(cps.begin(), cps.end(),
                                   [&](const text::CodePoint& p) { return p.offset == g.cluster; });
      ASSERT_NE(cp, cps.end());
      ASSERT_TRUE(hb_font_get_nominal_glyph(fonts().face(g.face).hb, cp->value, &isolated));
      EXPECT_NE(g.id, isolated) << "U+" << std::hex << static_cast<unsigned>(cp->value);
    }
  }
}

// Spaces between words of a fallback script stay in that script's face (and
// width); elsewhere they are the program's font's.
TEST(TextLayout, SpacesKeepTheFaceOfTheirWords) {
  const struct {
    std::string text;
    bool fallback;  // the space is drawn with the words' fallback face
  } cases[] = {{"سلام عليكم", true}, {"שלום עולם", true}, {"hello world", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const text::Layout l = text::layout_text(c.text, fonts(), SIZE, WIDE);
    const auto space = static_cast<std::uint32_t>(c.text.find(' '));
    const auto g = std::find_if(l.glyphs.begin(), l.glyphs.end(),
                                [&](const text::Glyph& x) { return x.cluster == space; });
    ASSERT_NE(g, l.glyphs.end());
    EXPECT_EQ(g->face != 0, c.fallback);
    EXPECT_EQ(g->face, l.glyphs.front().face);
  }
}

TEST(TextLayout, ParagraphsAlignToTheirStartingSide) {
  const float wrap = 300;
  const text::Layout l = text::layout_text("مرحبا\nhello\nשלום", fonts(), SIZE, wrap);
  ASSERT_EQ(l.lines.size(), 3u);
  EXPECT_TRUE(l.lines[0].rtl);
  EXPECT_NEAR(l.lines[0].x + l.lines[0].width, wrap, 0.01);
  EXPECT_FALSE(l.lines[1].rtl);
  EXPECT_EQ(l.lines[1].x, 0);
  EXPECT_TRUE(l.lines[2].rtl);
  EXPECT_NEAR(l.lines[2].x + l.lines[2].width, wrap, 0.01);
}

// The bytes of consecutive lines put together give the paragraph back, every
// line fits, and no line could have taken the next cluster.
void expect_wrapped(const std::string& s, const text::Layout& l, float wrap) {
  std::string joined;
  for (std::size_t i = 0; i < l.lines.size(); ++i) {
    const text::Line& ln = l.lines[i];
    joined += s.substr(ln.text_begin, ln.text_end - ln.text_begin);
    EXPECT_LE(ln.width, wrap + 0.01) << "line " << i;
    if (i + 1 < l.lines.size() && ln.cluster_end > ln.cluster_begin) {
      const text::Line& next = l.lines[i + 1];
      ASSERT_LT(next.cluster_begin, next.cluster_end);
      // The first cluster of the next line, in logical order.
      float first = 0;
      for (auto c = next.cluster_begin; c < next.cluster_end; ++c)
        if (l.clusters[c].begin == next.text_begin) first = l.clusters[c].width;
      EXPECT_GT(ln.width + first, wrap) << "line " << i << " had room for more";
    }
  }
  EXPECT_EQ(joined, s);
}

TEST(TextLayout, LongCjkLineWrapsBetweenAnyTwoCharacters) {
  std::string s;
  for (int i = 0; i < 30; ++i) s += "漢字かな";
  const float wrap = 250;
  const text::Layout l = text::layout_text(s, fonts(), SIZE, wrap);
  EXPECT_GT(l.lines.size(), 5u);
  expect_wrapped(s, l, wrap);
}

TEST(TextLayout, ArmouredMessageFillsEveryLine) {
  std::mt19937 rng(test_seed());
  std::vector<std::uint8_t> frame(320);
  for (auto& b : frame) b = static_cast<std::uint8_t>(rng());
  const std::string msg = cipher::armour(frame);
  ASSERT_EQ(msg.size(), 400u);
  const float wrap = 544;  // the box's inner width at 1×
  const text::Layout l = text::layout_text(msg, fonts(), SIZE, wrap);
  // Hack is monospaced: every line but the last holds as many characters as fit.
  const float advance = l.clusters[0].width;
  const auto per_line = static_cast<std::size_t>(wrap / advance);
  ASSERT_EQ(l.lines.size(), (400 + per_line - 1) / per_line);
  for (std::size_t i = 0; i + 1 < l.lines.size(); ++i)
    EXPECT_EQ(l.lines[i].text_end - l.lines[i].text_begin, per_line) << "line " << i;
  for (const text::Glyph& g : l.glyphs) EXPECT_EQ(g.face, 0) << "not in the program's font";
  expect_wrapped(msg, l, wrap);
}

TEST(TextLayout, WrapsAfterSpacesAndNeverInsideACluster) {
  const struct {
    std::string text;
    float wrap_chars;  // in Hack advances
    std::vector<std::string> lines;
  } cases[] = {
      // breaks after spaces; the spaces stay at the end of their line
      {"hello world again", 10, {"hello ", "world ", "again"}},
      // a word longer than the line breaks where it must
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      // each family is one cluster: the line holds whole families only
      {"👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧",
       3,
       {"👨‍👩‍👧", "👨‍👩‍👧", "👨‍👩‍👧"}},
      // a base letter keeps its combining accents
      {"e\u0301e\u0301e\u0301", 2, {"e\u0301e\u0301", "e\u0301"}},
  };
  const float advance = text::layout_text("0", fonts(), SIZE, WIDE).clusters.at(0).width;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const float wrap = c.wrap_chars * advance + 0.5f;
    const text::Layout l = text::layout_text(c.text, fonts(), SIZE, wrap);
    std::vector<std::string> lines;
    for (const text::Line& ln : l.lines)
      lines.push_back(c.text.substr(ln.text_begin, ln.text_end - ln.text_begin));
    EXPECT_EQ(lines, c.lines);
  }
}

// With no fallback face installed, a character the program's font lacks is
// drawn as the toolkit draws it: "?", since Hack has no replacement character.
TEST(TextLayout, UncoveredCharactersShowTheReplacementCharacter) {
  text::FontSet alone(text_fonts::hack_bytes(), nullptr);
  const text::Layout l = text::layout_text("aب", alone, SIZE, WIDE);
  ASSERT_EQ(l.glyphs.size(), 2u);
  hb_codepoint_t replacement = 0;
  ASSERT_TRUE(hb_font_get_nominal_glyph(alone.face(0).hb, '?', &replacement));
  EXPECT_NE(l.glyphs[0].id, replacement);
  EXPECT_EQ(l.glyphs[1].id, replacement);
}

TEST(TextLayout, EmptyLinesKeepTheirPlace) {
  const text::Layout l = text::layout_text("a\n\nb\n", fonts(), SIZE, WIDE);
  ASSERT_EQ(l.lines.size(), 4u);
  EXPECT_EQ(l.lines[1].glyph_begin, l.lines[1].glyph_end);
  EXPECT_FLOAT_EQ(l.height(), 4 * SIZE);
}

TEST(GlyphAtlas, MasksAreWhiteAndEmojiKeepTheirColours) {
  text::GlyphAtlas atlas;
  const float em = fonts().em_px(SIZE);
  const text::Layout l = text::layout_text("A🎉", fonts(), SIZE, WIDE);
  ASSERT_EQ(l.glyphs.size(), 2u);
  const text::AtlasGlyph* a = atlas.get(fonts(), l.glyphs[0].face, l.glyphs[0].id, em);
  const text::AtlasGlyph* party = atlas.get(fonts(), l.glyphs[1].face, l.glyphs[1].id, em);
  ASSERT_TRUE(a && party);
  EXPECT_FALSE(a->color);
  EXPECT_TRUE(party->color);
  // The emoji comes out about one em tall, on the baseline like the letter.
  EXPECT_NEAR(party->y1 - party->y0, em, em * 0.3);
  EXPECT_LT(party->y0, 0);
  const int side = atlas.side();
  const auto to_px = [&](float uv) {
    return static_cast<int>(std::lround(uv * static_cast<float>(side)));
  };
  auto pixels_of = [&](const text::AtlasGlyph& g) {
    std::vector<const std::uint8_t*> out;
    for (int y = to_px(g.v0); y < to_px(g.v1); ++y)
      for (int x = to_px(g.u0); x < to_px(g.u1); ++x)
        out.push_back(&atlas.pixels()[(static_cast<std::size_t>(y) * side + x) * 4]);
    return out;
  };
  int inked = 0;
  for (const std::uint8_t* p : pixels_of(*a)) {
    EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255);
    inked += p[3] > 128;
  }
  EXPECT_GT(inked, 5);
  std::set<int> hues;  // coarse hue buckets of the opaque pixels
  for (const std::uint8_t* p : pixels_of(*party)) {
    if (p[3] < 200) continue;
    const int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
    if (mx - mn < 40) continue;
    hues.insert(p[0] == mx ? 0 : p[1] == mx ? 1 : 2);
  }
  EXPECT_GE(hues.size(), 2u) << "the emoji should be in colour";
  // The same glyph again is not rasterised again.
  const auto before = atlas.generation();
  atlas.get(fonts(), l.glyphs[0].face, l.glyphs[0].id, em);
  EXPECT_EQ(atlas.generation(), before);
}

}  // namespace
