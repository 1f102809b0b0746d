// What the window tells assistive technology: each widget reports itself as
// it is drawn (a role, a name, its text, caret and states) into a tree that
// lives across frames. At the end of a frame the tree compares what was drawn
// with the frame before and tells an observer only what changed, so a screen
// that does not change costs no allocation and raises no event. Requests from
// assistive technology (press this button, put this text in that box) wait
// here until the next frame, where the widget applies them as a click or an
// edit would. Nothing here knows Dear ImGui or the platform's bridge.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::a11y {

enum class Role : std::uint8_t { Label, Heading, PushButton, Link, Text, PasswordText, Alert };

namespace state {
inline constexpr std::uint16_t FOCUSABLE = 1 << 0;
inline constexpr std::uint16_t FOCUSED = 1 << 1;
inline constexpr std::uint16_t EDITABLE = 1 << 2;
inline constexpr std::uint16_t MULTI_LINE = 1 << 3;
inline constexpr std::uint16_t READ_ONLY = 1 << 4;
}  // namespace state

// What changed on a node since the last frame.
namespace change {
inline constexpr std::uint16_t NAME = 1 << 0;
inline constexpr std::uint16_t DESCRIPTION = 1 << 1;
inline constexpr std::uint16_t TEXT = 1 << 2;
inline constexpr std::uint16_t CARET = 1 << 3;
inline constexpr std::uint16_t SELECTION = 1 << 4;
inline constexpr std::uint16_t STATES = 1 << 5;
}  // namespace change

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // window pixels
};

// The text edit of the last frame as one replaced range.
struct TextEdit {
  int position = 0;  // characters
  int removed_chars = 0;
  std::string removed;
  int inserted_chars = 0;
  std::size_t inserted_from = 0;  // bytes into the node's text
  std::size_t inserted_bytes = 0;
};

struct Node {
  std::string id;  // stable across frames: the widget's identity, not its caption
  Role role = Role::Label;
  std::string name;
  std::string description;
  std::string text;    // what a reader reads; a masked password is bullets
  int caret = -1;      // characters; -1 where there is no caret
  int selection[2]{};  // characters, start <= end; equal: nothing selected
  std::uint16_t states = 0;
  Rect bounds;
  void* peer = nullptr;  // the bridge's object for this node

  // Setters that remember what changed; nothing is copied when nothing did.
  void set_name(std::string_view v);
  void set_description(std::string_view v);
  void set_text(std::string_view v);
  void set_caret(int c);
  void set_selection(int a, int b);
  void set_states(std::uint16_t s);
  void set_bounds(Rect r) { bounds = r; }

  std::uint16_t changes = 0;  // since the last end_frame
  TextEdit edit;              // valid while changes has TEXT
  std::uint64_t seen = 0;     // the frame that last reported it
};

// Sections keep the reading order apart from the drawing order: the footer is
// drawn before the screen above it but read after it.
inline constexpr int SCREEN = 0;
inline constexpr int FOOTER = 1;

class Observer {
 public:
  virtual ~Observer() = default;
  virtual void removed(Node& node, int index) = 0;  // the node goes right after
  virtual void added(Node& node, int index) = 0;
  virtual void changed(Node& node) = 0;  // node.changes says what
  virtual void focus_moved(Node* from, Node* to) = 0;
};

// What assistive technology asked of a widget, applied by the next frame.
struct Request {
  enum Kind : std::uint8_t {
    Activate,
    SetText,
    InsertText,
    DeleteText,
    SetCaret,
    SetSelection,
    Focus
  };
  std::string id;
  Kind kind = Activate;
  std::string text;  // SetText, InsertText
  int start = 0;     // characters: position, caret, range start
  int end = 0;       // characters: range end
};

class Tree {
 public:
  Tree();
  ~Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // During a frame: the node for this widget, created when it first appears.
  Node& report(std::string_view id, Role role);
  Node* last() { return last_; }
  void set_section(int s) { section_ = s; }

  // After the frame: tells `observer` what changed, then starts the next one.
  void end_frame(Observer& observer);

  // Between frames: what the last frame drew, in reading order.
  const std::vector<Node*>& children() const { return children_; }
  int index_of(const Node* n) const;
  Node* focused() const { return focused_; }

  void post(Request r) { requests_.push_back(std::move(r)); }
  bool has_requests() const { return !requests_.empty(); }
  // For the widgets: the first request for `id` of one of these kinds.
  bool take_activation(std::string_view id);
  std::optional<Request> take_edit(std::string_view id);

 private:
  std::vector<std::unique_ptr<Node>> pool_;
  std::vector<Node*> drawn_[2];  // this frame, by section
  std::vector<Node*> next_;      // scratch, kept for its capacity
  std::vector<Node*> children_;
  std::deque<Request> requests_;
  Node* focused_ = nullptr;
  Node* last_ = nullptr;
  std::uint64_t frame_ = 1;
  int section_ = SCREEN;
};

// The tree the widgets report into; none (the default) makes every report a
// no-op, as in the headless tests that do not look.
void set_tree(Tree* tree);
Tree* tree();

// The widgets' side, each a no-op without a tree.
Node* report(std::string_view id, Role role);
// The next label reports with this id and role instead of its text and Label;
// `hidden` keeps it out of the tree (its text is told another way).
void next_label(std::string_view id, Role role = Role::Label, bool hidden = false);
// A label's own report: its text as name and text, under the pending id.
Node* report_label(std::string_view text);
// Sets the description of the node reported last.
void describe_last(std::string_view description);

// Sections as a scope.
class SectionScope {
 public:
  explicit SectionScope(int s);
  ~SectionScope();
};

}  // namespace ui::a11y
