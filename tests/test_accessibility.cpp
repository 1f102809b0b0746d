// The accessible tree the screens report, headless: what a reader finds on
// the main screen and in what order, which changes are told (and that an idle
// frame tells none and allocates nothing for it), and that a reader's
// requests act as a click or an edit would.
#include <gtest/gtest.h>

#include "a11y.hpp"
#include "harness.hpp"

#include "alloc_counter.hpp"

namespace {

using ui::a11y::Node;
using ui::a11y::Request;
using ui::a11y::Role;

// Turns each tree notification into one string in log, so logged() can ask whether an event was
// told at all. Entries carry only the node's name and no role. changed() writes the flag set as
// its integer value, so a combined change is matched as one number, such as TEXT | CARET.
struct Recorder : ui::a11y::Observer {
  std::vector<std::string>
      log;  // "add ROLE NAME", "remove NAME", "change NAME FLAGS", "focus NAME"
  void removed(Node& n, int) override { log.push_back("remove " + n.name); }
  void added(Node& n, int) override { log.push_back("add " + n.name); }
  void changed(Node& n) override {
    log.push_back("change " + n.name + " " + std::to_string(n.changes));
  }
  // A move to no node logs "focus " with nothing after it, so it never matches an entry that names
  // a node.
  void focus_moved(Node*, Node* to) override { log.push_back("focus " + (to ? to->name : "")); }
};

// Each test starts from one drawn Main frame with the tree already filled. The fixture makes its
// tree the global one before that frame and hooks end_frame into every harness frame so each
// change reaches rec.
struct Accessibility : ::testing::Test {
  ui::a11y::Tree tree;
  Recorder rec;
  Harness h;
  Accessibility() {
    ui::a11y::set_tree(&tree);
    // Capturing this holds because h is a member and dies with the fixture.
    h.after_frame = [this] { tree.end_frame(rec); };
    h.state.screen = app::Screen::Main;
    step();
  }
  // Clearing the global tree first keeps it from pointing at this fixture's tree once that tree is
  // destroyed.
  ~Accessibility() override { ui::a11y::set_tree(nullptr); }
  // One frame as the shell runs it: drawn, then its changes told.
  void step(double dt = 1.0 / 60) { h.frame(dt); }
  // Searches only the top-level children and returns the first node with both role and name. It
  // gives null when none matches, so the tests assert non-null wherever absence is possible before
  // they read a field.
  const Node* find(Role role, std::string_view name) const {
    for (const Node* n : tree.children())
      if (n->role == role && n->name == name) return n;
    return nullptr;
  }
  bool logged(const std::string& entry) const {
    return std::find(rec.log.begin(), rec.log.end(), entry) != rec.log.end();
  }
};

// Two nodes are named INPUT, a label and a text box, and only the role tells them apart.
TEST_F(Accessibility, MainScreenInReadingOrder) {
  struct Expect {
    Role role;
    const char* name;
  } expected[] = {
      {Role::Heading, "BRINDOVA"},
      {Role::Label, "compress \u00b7 encrypt \u00b7 encode"},
      {Role::Label, "INPUT"},
      {Role::Text, "INPUT"},
      {Role::Label, "KEY"},
      {Role::PushButton, "AUTO"},
      {Role::PushButton, "SHOW"},
      {Role::PasswordText, "KEY"},
      {Role::PushButton, "ENCODE"},
      {Role::PushButton, "DECODE"},
      // The footer, drawn first, is read last.
      {Role::Link, "gh"},
      {Role::Link, "wb"},
      {Role::Label, "ostmere research"},
  };
  const auto& nodes = tree.children();
  // Asserting the count first stops the loop from indexing expected past its end when the tree has
  // more nodes.
  ASSERT_EQ(nodes.size(), std::size(expected));
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i]->role, expected[i].role) << i;
    EXPECT_EQ(nodes[i]->name, expected[i].name) << i;
  }
  // The box's description carries the character count against the 250 limit, here 0 for an empty
  // input.
  EXPECT_EQ(find(Role::Text, "INPUT")->description, "0 / 250") << "the counter";
  EXPECT_EQ(find(Role::Link, "gh")->description, "github.com/ostmere-research");
  EXPECT_GT(find(Role::PushButton, "ENCODE")->bounds.w, 100);
}

// Five frames with the tree and five without it must allocate the same total. The tree must
// therefore add no allocation to a frame in which nothing changed. The two warm-up steps let the
// new input and key settle first.
TEST_F(Accessibility, IdleFramesTellNothingAndAllocateNothing) {
  h.state.input = "some text";
  h.state.key = "key";
  step();
  step();
  rec.log.clear();
  alloc_counter::allocations = 0;
  long with_tree = 0, without_tree = 0;
  for (int i = 0; i < 5; ++i) {
    alloc_counter::counting = true;
    h.frame();
    alloc_counter::counting = false;
    // exchange(0) reads and resets the count in one step, so each frame is counted from zero.
    with_tree += alloc_counter::allocations.exchange(0);
  }
  // Dropping the tree and the hook gives the baseline: the same frames drawn with no accessibility
  // at all.
  ui::a11y::set_tree(nullptr);
  h.after_frame = nullptr;
  for (int i = 0; i < 5; ++i) {
    alloc_counter::counting = true;
    h.frame();
    alloc_counter::counting = false;
    without_tree += alloc_counter::allocations.exchange(0);
  }
  alloc_counter::counting = true;
  // A 100-character string is longer than any common short-string buffer, so it must allocate.
  // This shows the counter is live and an equal pair of zeros is a real result.
  const std::string probe(100, 'x');  // the counter itself counts
  alloc_counter::counting = false;
  EXPECT_GE(alloc_counter::allocations.exchange(0), 1);
  EXPECT_TRUE(rec.log.empty()) << rec.log.front();
  EXPECT_EQ(with_tree, without_tree) << "allocations the tree added to idle frames";
}

// Focus is told one step after the click. Typing "hi" then gives one change that carries both the
// text and caret flags.
TEST_F(Accessibility, ChangesAreToldOnce) {
  h.state.key = "k";
  ASSERT_TRUE(h.click_item("##input"));
  step();
  EXPECT_TRUE(logged("focus INPUT"));
  rec.log.clear();
  h.type("hi");
  const Node* input = find(Role::Text, "INPUT");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->text, "hi");
  EXPECT_EQ(input->caret, 2);
  EXPECT_TRUE(
      logged("change INPUT " + std::to_string(ui::a11y::change::TEXT | ui::a11y::change::CARET)));
  step();  // the counter follows a frame later, as on screen
  EXPECT_EQ(input->description, "2 / 250");
  rec.log.clear();
  // A frame with nothing new must log nothing, so a change is never told twice.
  step();
  EXPECT_TRUE(rec.log.empty());

  // An outcome appears: the error line as an alert, then gone with the next request.
  h.state.key.clear();
  // The alert is found without a further step, so the click's own frames already carry the new
  // error into the tree. Its name is the error text after "! ".
  ASSERT_TRUE(h.click_item("ENCODE"));
  const Node* alert = find(Role::Alert, "! Key cannot be empty.");
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(logged("add ! Key cannot be empty."));
  EXPECT_EQ(alert->text, "! Key cannot be empty.");
  h.state.key = "k";
  // With a key, the second encode clears the error, and the alert's removal is told.
  ASSERT_TRUE(h.click_item("ENCODE"));
  EXPECT_TRUE(logged("remove ! Key cannot be empty."));
  EXPECT_EQ(find(Role::Alert, "! Key cannot be empty."), nullptr);
}

TEST_F(Accessibility, ReaderRequestsActAsClicksAndEdits) {
  // Requests are queued and served during the next frame, so both edits land in one step.
  tree.post({.id = "##key", .kind = Request::SetText, .text = "secret"});
  tree.post({.id = "##input", .kind = Request::SetText, .text = "hello"});
  step();
  EXPECT_EQ(h.state.key, "secret");
  EXPECT_EQ(h.state.input, "hello");
  const Node* key = find(Role::PasswordText, "KEY");
  ASSERT_NE(key, nullptr);
  // Six bullets for the six characters of "secret": the tree never holds the key's own text.
  EXPECT_EQ(key->text, "\u2022\u2022\u2022\u2022\u2022\u2022") << "masked";

  // "é " is two characters but three bytes. Inserting it at 0 and then deleting character 1
  // removes the space. A byte offset of 1 would fall inside é.
  tree.post({.id = "##input", .kind = Request::InsertText, .text = "\u00e9 ", .start = 0});
  step();
  EXPECT_EQ(h.state.input, "\u00e9 hello");
  tree.post({.id = "##input", .kind = Request::DeleteText, .start = 1, .end = 2});
  step();
  EXPECT_EQ(h.state.input, "\u00e9hello") << "offsets are characters, not bytes";

  // Duration byte 0 gives a 0.5 s run, and glitch byte 200 is above the glitch limit, so this run
  // is quiet.
  h.random.script = {0, 200};
  tree.post({.id = "ENCODE", .kind = Request::Activate});
  step();
  EXPECT_TRUE(h.state.run_started) << "the action's click starts a run";

  tree.post({.id = "AUTO", .kind = Request::Activate});
  step();
  EXPECT_EQ(h.state.key.size(), app::KEY_LENGTH);

  // A request for a widget that is not drawn finds no taker and is dropped.
  tree.post({.id = "copy", .kind = Request::Activate});
  step();
  // No output means no copy button is drawn. The unserved request is dropped after the frame
  // instead of waiting for one.
  EXPECT_FALSE(tree.has_requests());
  EXPECT_FALSE(h.state.copied);
}

TEST_F(Accessibility, ReaderEditKeepsTheInputLimit) {
  const std::string long_text(300, ' ');
  std::string text;
  // The spaces keep this text from being a message, so the limit applies to it.
  for (int i = 0; i < 100; ++i) text += "ab ";  // 300 characters that are no message
  tree.post({.id = "##input", .kind = Request::SetText, .text = text});
  step();
  // The request goes through the same limit as typing. The count before the edit is 0, so the text
  // stays whole for a frame.
  EXPECT_EQ(h.state.input.size(), 300u) << "whole in its first frame, as a paste";
  step();
  EXPECT_EQ(h.state.input, text.substr(0, 250));
  // The counter lags one frame and still reports the 300 from before the cut.
  EXPECT_EQ(find(Role::Text, "INPUT")->description, "300 / 250");
}

// Focus follows the keyboard: the box being edited, then the buttons the
// arrows reach; a box left with Escape is no longer focused.
TEST_F(Accessibility, FocusFollowsTheKeyboard) {
  // A non-empty key keeps the key box in the Tab order.
  h.state.key = "k9";
  ASSERT_TRUE(h.click_item("##input"));
  EXPECT_EQ(tree.focused(), find(Role::Text, "INPUT"));
  h.press_key(ImGuiKey_Tab);
  EXPECT_EQ(tree.focused(), find(Role::PasswordText, "KEY"));
  // The flagged Tab, then Escape leaving the box, then DownArrow together bring focus to AUTO.
  h.press_key(ImGuiKey_Tab, false, true);
  h.press_key(ImGuiKey_Escape);
  h.press_key(ImGuiKey_DownArrow);
  EXPECT_EQ(tree.focused(), find(Role::PushButton, "AUTO"));
  rec.log.clear();
  h.press_key(ImGuiKey_RightArrow);
  EXPECT_EQ(tree.focused(), find(Role::PushButton, "SHOW"));
  // Moving between buttons must tell exactly one focus change, not one for each frame or widget.
  EXPECT_EQ(std::count_if(rec.log.begin(), rec.log.end(),
                          [](const std::string& e) { return e.starts_with("focus"); }),
            1);
  EXPECT_TRUE(logged("focus SHOW"));
  ASSERT_TRUE(h.click_item("DECODE"));
  EXPECT_EQ(tree.focused(), nullptr) << "a click leaves no keyboard focus on a button";
}

TEST_F(Accessibility, SplashAndRoomsAreLabels) {
  h.state.screen = app::Screen::Splash;
  // Setting the clock 3.5 s past the splash's start makes all six lines present. step(0) then
  // draws without moving time.
  h.clock.t = h.state.splash_started + std::chrono::milliseconds(3500);
  step(0);
  std::vector<std::string> names;
  for (const Node* n : tree.children()) {
    EXPECT_EQ(n->role, Role::Label) << n->name;
    names.push_back(n->name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"BRINDOVA", "compress \u00b7 encrypt \u00b7 encode",
                                             "not all layers are visible.",
                                             "the tool is real before it becomes strange.",
                                             "ostmere research", "press any key"}));

  h.state.screen = app::Screen::PeachRoom;
  step();
  // The room has exactly three nodes: its two lines and the button.
  ASSERT_EQ(tree.children().size(), 3u);
  EXPECT_NE(find(Role::Label, "you found it."), nullptr);
  EXPECT_NE(find(Role::Label, "the peach room. not ready yet."), nullptr);
  ASSERT_NE(find(Role::PushButton, "go back"), nullptr);
  tree.post({.id = "go back", .kind = Request::Activate});
  step();
  EXPECT_EQ(h.state.screen, app::Screen::Main) << "the reader's click leads back";
}

// set_text records each edit as one range. position is in characters, removed holds the old text,
// and inserted_from and inserted_bytes are a byte range in the new text. In "aaa" to "aaaa" the
// common prefix covers all three letters, so the insertion is at 3. With é to è the shared first
// byte does not end the prefix mid-character: whole characters are removed.
TEST(AccessibleText, EditIsOneReplacedRange) {
  struct Case {
    const char* from;
    const char* to;
    int position;
    const char* removed;
    const char* inserted;
  } cases[] = {
      {"abc", "abXc", 2, "", "X"},                    // insertion inside
      {"", "hello", 0, "", "hello"},                  // first text
      {"hello", "", 0, "hello", ""},                  // all removed
      {"h\u00e9llo", "hallo", 1, "\u00e9", "a"},      // a two-byte character replaced
      {"a\u00e9", "a\u00e8", 1, "\u00e9", "\u00e8"},  // same lead byte: whole characters
      {"\U0001F600x", "x", 0, "\U0001F600", ""},      // four bytes, offsets in characters
      {"aaa", "aaaa", 3, "", "a"},                    // repeated letters: one at the end
  };
  for (const auto& c : cases) {
    Node n;
    n.set_text(c.from);
    // Clearing the flags after the first text means the second set_text is the edit under test.
    n.changes = 0;
    n.set_text(c.to);
    EXPECT_EQ(n.edit.position, c.position) << c.from << " -> " << c.to;
    EXPECT_EQ(n.edit.removed, c.removed) << c.from << " -> " << c.to;
    EXPECT_EQ(n.text.substr(n.edit.inserted_from, n.edit.inserted_bytes), c.inserted)
        << c.from << " -> " << c.to;
  }
}

}  // namespace
