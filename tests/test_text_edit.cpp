// The text field's buffer driven without a window: each case starts from a
// text and a caret, applies edits as a person would (keys named in the
// comments) and checks the text and the caret's byte offset. Positions come
// from Pango, so the cases hold for right-to-left, joined and clustered
// scripts as they do for Latin.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

#include "font_map.hpp"
#include "text_edit.hpp"

namespace {

using text::Move;
using text::TextEdit;

struct Case {
  const char* name;
  std::string text;
  std::size_t caret;
  std::function<void(TextEdit&)> edit;
  std::string want_text;
  std::size_t want_caret;
  std::size_t want_anchor = SIZE_MAX;  // SIZE_MAX: no selection
};

void left(TextEdit& e, int n = 1) {
  while (n--) e.move(Move::Left, false);
}
void right(TextEdit& e, int n = 1) {
  while (n--) e.move(Move::Right, false);
}

const std::string HEBREW = "שלום";                // 4 letters, 2 bytes each
const std::string MIXED = "ab אב";                // a Hebrew run at the end of a Latin line
const std::string ARABIC = "سلام عليكم";          // two words, 8 + 1 + 10 bytes
const std::string FAMILY = "👩‍👩‍👧";  // three people joined: 18 bytes, one cluster
const std::string FLAG = "🇫🇷";                    // two regional indicators
const std::string THUMB = "👍🏽";             // with a skin tone
const std::string KSHAMA = "क्षमा";                // a conjunct and a vowel sign, 15 bytes

const Case CASES[] = {
    // Caret moves in a left-to-right paragraph.
    {"latin right", "abc", 0, [](TextEdit& e) { right(e, 2); }, "abc", 2},
    {"latin left stops at the start", "abc", 1, [](TextEdit& e) { left(e, 3); }, "abc", 0},
    {"latin end", "abc def", 2, [](TextEdit& e) { e.move(Move::LineEnd, false); }, "abc def", 7},
    // Right to left: Left goes on in reading order, Right goes back.
    {"hebrew left reads on", HEBREW, 0, [](TextEdit& e) { left(e); }, HEBREW, 2},
    {"hebrew right at its start stays", HEBREW, 0, [](TextEdit& e) { right(e); }, HEBREW, 0},
    {"hebrew right from the end", HEBREW, 8, [](TextEdit& e) { right(e); }, HEBREW, 6},
    // Mixed: walking right from "ab " into the Hebrew run meets its letters
    // in screen order, the last one first.
    {"mixed right into the run", MIXED, 3, [](TextEdit& e) { right(e); }, MIXED, 5},
    {"mixed right across the run", MIXED, 3, [](TextEdit& e) { right(e, 2); }, MIXED, 7},
    {"mixed left from the end", MIXED, 7, [](TextEdit& e) { left(e); }, MIXED, 5},
    // Words.
    {"ctrl+right twice", "hello brave world", 0,
     [](TextEdit& e) {
       e.move(Move::WordRight, false);
       e.move(Move::WordRight, false);
     },
     "hello brave world", 11},
    {"ctrl+left", "hello brave world", 17, [](TextEdit& e) { e.move(Move::WordLeft, false); },
     "hello brave world", 12},
    {"ctrl+left in arabic reads on", ARABIC, 0, [](TextEdit& e) { e.move(Move::WordLeft, false); },
     ARABIC, 8},
    {"ctrl+backspace", "hello brave world", 11, [](TextEdit& e) { e.backspace(true); },
     "hello  world", 6},
    {"double click selects the word", "hello brave world", 8,
     [](TextEdit& e) { e.select_word_at(8); }, "hello brave world", 11, 6},
    // Clusters and emoji sequences go whole.
    {"backspace a zwj family", FAMILY, 18, [](TextEdit& e) { e.backspace(); }, "", 0},
    {"right over a family", FAMILY + "x", 0, [](TextEdit& e) { right(e); }, FAMILY + "x", 18},
    {"right over a flag", FLAG + "x", 0, [](TextEdit& e) { right(e); }, FLAG + "x", 8},
    {"delete a skin-toned thumb", THUMB + "x", 0, [](TextEdit& e) { e.del(); }, "x", 0},
    {"backspace e and its accent", "e\u0301", 3, [](TextEdit& e) { e.backspace(); }, "", 0},
    {"a caret set inside a cluster moves to its start", "a" + FAMILY, 5,
     [](TextEdit& e) { e.set_caret(5); }, "a" + FAMILY, 1},
    // Indic: Backspace takes the vowel sign alone, Delete the whole cluster.
    {"indic backspace", KSHAMA, 15, [](TextEdit& e) { e.backspace(); }, "क्षम", 12},
    {"indic right by letter and sign", "नमस्ते", 0, [](TextEdit& e) { right(e, 2); }, "नमस्ते", 6},
    {"indic delete", KSHAMA, 9, [](TextEdit& e) { e.del(); }, "क्ष", 9},
    {"a word's end inside a cluster: past the cluster", "23\U0001F3FD x", 0,
     [](TextEdit& e) { e.move(Move::WordRight, false); }, "23\U0001F3FD x", 6},
    {"a paste that joins the cluster after it", "\U0001F3FD", 0,
     [](TextEdit& e) { e.paste("\U0001F469"); }, "\U0001F469\U0001F3FD", 8},
    // Selecting and replacing.
    {"shift+right twice then type", "abc", 0,
     [](TextEdit& e) {
       e.move(Move::Right, true);
       e.move(Move::Right, true);
       e.insert("X");
     },
     "Xc", 1},
    {"select a word and type over it", "hello world", 0,
     [](TextEdit& e) {
       e.select_word_at(7);
       e.insert("there");
     },
     "hello there", 11},
    {"left collapses a selection to its left end", "abcdef", 1,
     [](TextEdit& e) {
       e.select(1, 4);
       left(e);
     },
     "abcdef", 1},
    {"ctrl+a and paste", "old", 1,
     [](TextEdit& e) {
       e.select_all();
       e.paste("new text");
     },
     "new text", 8},
    // Undo and redo.
    {"typing is one undo step", "ab", 2,
     [](TextEdit& e) {
       e.insert("c");
       e.insert("d");
       e.undo();
     },
     "ab", 2},
    {"a caret move splits the run", "ab", 2,
     [](TextEdit& e) {
       e.insert("c");
       left(e);
       e.insert("d");
       e.undo();
     },
     "abc", 2},
    {"redo after undo", "ab", 2,
     [](TextEdit& e) {
       e.insert("cd");
       e.undo();
       e.redo();
     },
     "abcd", 4},
    {"ctrl+z brings a deleted family back", "x" + FAMILY, 19,
     [](TextEdit& e) {
       e.backspace();
       e.undo();
     },
     "x" + FAMILY, 19},
    {"new typing clears redo", "ab", 2,
     [](TextEdit& e) {
       e.insert("c");
       e.undo();
       e.insert("z");
       e.redo();
     },
     "abz", 3},
    // Lines.
    {"up keeps the column", "abc\ndef", 6, [](TextEdit& e) { e.move(Move::Up, false); }, "abc\ndef",
     2},
    {"down keeps the column", "abc\ndef", 1, [](TextEdit& e) { e.move(Move::Down, false); },
     "abc\ndef", 5},
    {"home goes to the line's start", "abc\ndef", 6,
     [](TextEdit& e) { e.move(Move::LineStart, false); }, "abc\ndef", 4},
    {"up from the first line goes to the start", "abc\ndef", 2,
     [](TextEdit& e) { e.move(Move::Up, false); }, "abc\ndef", 0},
    // Right-aligned lines of different widths: from the long line's left end
    // (its logical end) down to the short line's left end, not its right.
    {"down keeps the column across right-aligned lines",
     "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u05d8\u05d5\u05d1\n\u05d0\u05d1", 24,
     [](TextEdit& e) { e.move(Move::Down, false); },
     "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u05d8\u05d5\u05d1\n\u05d0\u05d1", 29},
    // Typing in the middle of a full input, then the cut from outside: the
    // caret stays where it was, on a boundary of the shorter text.
    {"cut after typing in the middle", "abcdef", 3,
     [](TextEdit& e) {
       e.insert("X");
       e.set_text("abcXde");
     },
     "abcXde", 4},
    {"cut before the caret", "abcdef", 6,
     [](TextEdit& e) {
       e.insert("X");
       e.set_text("abcde");
     },
     "abcde", 5},
    {"undo takes the cut back", "abcdef", 6,
     [](TextEdit& e) {
       e.insert("X");
       e.set_text("abcdef");
       e.undo();
     },
     "abcdefX", 7},
};

TEST(TextEdit, EditingCases) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    TextEdit e;
    e.layout().configure(13, 400, false);
    e.set_text(c.text);
    e.set_caret(c.caret);
    c.edit(e);
    EXPECT_EQ(e.text(), c.want_text);
    EXPECT_EQ(e.caret(), c.want_caret);
    EXPECT_EQ(e.anchor(), c.want_anchor == SIZE_MAX ? c.want_caret : c.want_anchor);
    EXPECT_TRUE(e.layout().is_cursor_position(e.caret()));
  }
}

// Masked, each grapheme cluster is one bullet: the caret steps over a whole
// family and Backspace takes it in one press, and nothing of the text is laid out.
TEST(TextEdit, MaskedBoxOneBulletPerCluster) {
  TextEdit e;
  e.layout().configure(13, 0, true);
  e.set_text("ab" + FAMILY + FLAG);
  e.set_caret(0);
  right(e, 3);
  EXPECT_EQ(e.caret(), 2 + FAMILY.size());
  const auto lines = e.layout().lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].shown, "\u2022\u2022\u2022\u2022");
  e.move(Move::TextEnd, false);
  e.backspace();
  e.backspace();
  EXPECT_EQ(e.text(), "ab");
  // The bullets sit one advance apart, as many as the clusters.
  EXPECT_NEAR(e.layout().caret(2).x * 2, e.layout().caret(1).x * 4, 0.5);
}

// A right-to-left paragraph sits against the right edge and its caret starts
// there; a left-to-right one against the left.
TEST(TextLayout, ParagraphsAlignToTheirFirstStrongCharacter) {
  text::TextLayout l;
  l.configure(13, 400, false);
  l.set_text(ARABIC);
  EXPECT_NEAR(l.caret(0).x, 400, 1);
  EXPECT_TRUE(l.is_rtl_at(0));
  l.set_text("123 " + HEBREW);
  EXPECT_NEAR(l.caret(0).x, 400, 1) << "digits are weak: the Hebrew decides";
  l.set_text("Meet " + HEBREW);
  EXPECT_NEAR(l.caret(0).x, 0, 1);
  // The second paragraph keeps its own direction.
  l.set_text("Meet\n" + HEBREW);
  EXPECT_NEAR(l.caret(5).x, 400, 1);
}

// A selection across a bidi boundary covers exactly the selected letters:
// "ab א" with "b א" selected is two pieces on screen that touch neither "a"
// nor the far side of the line.
TEST(TextLayout, SelectionFollowsBidiRuns) {
  text::TextLayout l;
  l.configure(13, 400, false);
  l.set_text(MIXED);
  const float a_right = l.caret(1).x;
  float covered = 0;
  for (const text::Rect& r : l.selection(1, 5)) {
    EXPECT_GE(r.x, a_right - 0.5f);
    EXPECT_LE(r.x + r.w, l.width() + 0.5f);
    covered += r.w;
  }
  // "b", the space and one of two Hebrew letters: three of the line's five cells or so.
  EXPECT_GT(covered, l.width() * 0.4f);
  EXPECT_LT(covered, l.width() * 0.9f);
  const auto hits = l.selection(0, MIXED.size());
  ASSERT_FALSE(hits.empty());
}

// Clicking: the left half of a letter puts the caret before it, the right
// half after it.
TEST(TextLayout, HitTestingPicksTheNearerEdge) {
  text::TextLayout l;
  l.configure(13, 400, false);
  l.set_text("hello world");
  const float w = l.caret(1).x;  // one cell
  EXPECT_EQ(l.hit(w * 6.2f, 5), 6u);
  EXPECT_EQ(l.hit(w * 6.8f, 5), 7u);
  EXPECT_EQ(l.hit(1000, 5), 11u);
  EXPECT_EQ(l.hit(-5, 5), 0u);
}

// Font files this process has mapped, other than the program's own face.
std::set<std::string> mapped_fallback_faces() {
  std::set<std::string> faces;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    const std::string ext = path.substr(path.find_last_of('.') + 1);
    if ((ext == "ttf" || ext == "ttc" || ext == "otf" || ext == "otc") &&
        path.find("Hack") == std::string::npos)
      faces.insert(path);
  }
  return faces;
}

// The start-up chooses every script's font without opening one: a face
// costs resident memory from its first use, and most people write one
// script. A text in those scripts then opens them.
TEST(FontMap, ChoosingFontsOpensNoFace) {
  const std::set<std::string> before = mapped_fallback_faces();  // none, run alone
  text::fonts::choose_fonts(13);
  EXPECT_EQ(mapped_fallback_faces(), before);
  text::TextLayout l;
  l.configure(13, 0, false);
  l.set_text(text::fonts::WARM_TEXT);
  EXPECT_GT(l.height(), 0);
  EXPECT_GE(mapped_fallback_faces().size(), 3u) << "Arabic, CJK and emoji at least";
}

}  // namespace
