// The accessible tree's bookkeeping: nodes found again by id each frame, the
// comparison with the last frame, and the requests waiting for a widget.
#include "a11y.hpp"

#include <algorithm>

#include "utf8.hpp"

namespace ui::a11y {
namespace {

Tree* g_tree = nullptr;

struct NextLabel {
  std::string id;  // empty: none pending
  Role role = Role::Label;
  bool hidden = false;
} g_next;

int chars(std::string_view s) {
  return static_cast<int>(utf8::count_chars(s));
}

}  // namespace

void Node::set_name(std::string_view v) {
  if (name == v) return;
  name.assign(v);
  changes |= change::NAME;
}

void Node::set_description(std::string_view v) {
  if (description == v) return;
  description.assign(v);
  changes |= change::DESCRIPTION;
}

// The edit is told as the one range between the common start and the common
// end of the old and new text, as a reader wants it.
void Node::set_text(std::string_view v) {
  if (text == v) return;
  std::size_t head = 0;
  while (head < text.size() && head < v.size() && text[head] == v[head]) ++head;
  while (head > 0 && head < v.size() && (static_cast<unsigned char>(v[head]) & 0xC0) == 0x80)
    --head;  // back to the start of a character
  std::size_t tail = 0;
  while (tail < text.size() - head && tail < v.size() - head &&
         text[text.size() - 1 - tail] == v[v.size() - 1 - tail])
    ++tail;
  while (tail > 0 && (static_cast<unsigned char>(v[v.size() - tail]) & 0xC0) == 0x80) --tail;
  if (!(changes & change::TEXT)) {
    edit.position = chars(std::string_view(text).substr(0, head));
    edit.removed.assign(text, head, text.size() - head - tail);
    edit.removed_chars = chars(edit.removed);
  }
  edit.inserted_from = head;
  edit.inserted_bytes = v.size() - head - tail;
  edit.inserted_chars = chars(v.substr(head, edit.inserted_bytes));
  text.assign(v);
  changes |= change::TEXT;
}

void Node::set_caret(int c) {
  if (caret == c) return;
  caret = c;
  changes |= change::CARET;
}

void Node::set_selection(int a, int b) {
  if (a > b) std::swap(a, b);
  if (selection[0] == a && selection[1] == b) return;
  selection[0] = a;
  selection[1] = b;
  changes |= change::SELECTION;
}

void Node::set_states(std::uint16_t s) {
  if (states == s) return;
  states = s;
  changes |= change::STATES;
}

Tree::Tree() = default;
Tree::~Tree() = default;

Node& Tree::report(std::string_view id, Role role) {
  Node* found = nullptr;
  for (auto& n : pool_)
    if (n->seen != frame_ && n->role == role && n->id == id) {
      found = n.get();
      break;
    }
  if (!found) {
    pool_.push_back(std::make_unique<Node>());
    found = pool_.back().get();
    found->id.assign(id);
    found->role = role;
  }
  found->seen = frame_;
  drawn_[section_].push_back(found);
  last_ = found;
  return *found;
}

int Tree::index_of(const Node* n) const {
  const auto it = std::find(children_.begin(), children_.end(), n);
  return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

void Tree::end_frame(Observer& observer) {
  next_.clear();
  for (auto& d : drawn_) {
    next_.insert(next_.end(), d.begin(), d.end());
    d.clear();
  }
  if (next_ != children_) {
    // Removals from the back of the old order, so each index still holds.
    for (int i = static_cast<int>(children_.size()) - 1; i >= 0; --i) {
      Node* n = children_[static_cast<std::size_t>(i)];
      if (n->seen == frame_) continue;
      if (n == focused_) {
        observer.focus_moved(n, nullptr);
        focused_ = nullptr;
      }
      children_.erase(children_.begin() + i);
      observer.removed(*n, i);
    }
    // Whatever is left is in its new order (nodes keep their relative order
    // within a screen); additions follow in the new order.
    std::vector<Node*> old;
    old.swap(children_);
    children_ = next_;
    for (std::size_t i = 0; i < children_.size(); ++i) {
      Node* n = children_[i];
      if (std::find(old.begin(), old.end(), n) != old.end()) continue;
      n->changes = 0;
      observer.added(*n, static_cast<int>(i));
    }
    std::erase_if(pool_, [&](const std::unique_ptr<Node>& n) { return n->seen != frame_; });
  }
  Node* focus = nullptr;
  for (Node* n : children_) {
    if (n->states & state::FOCUSED) focus = n;
    if (n->changes) observer.changed(*n);
    n->changes = 0;
  }
  if (focus != focused_) {
    observer.focus_moved(focused_, focus);
    focused_ = focus;
  }
  // A request meant for a widget this frame did not draw finds no taker.
  requests_.clear();
  last_ = nullptr;
  section_ = SCREEN;
  ++frame_;
}

bool Tree::take_activation(std::string_view id) {
  for (auto it = requests_.begin(); it != requests_.end(); ++it)
    if (it->kind == Request::Activate && it->id == id) {
      requests_.erase(it);
      return true;
    }
  return false;
}

std::optional<Request> Tree::take_edit(std::string_view id) {
  for (auto it = requests_.begin(); it != requests_.end(); ++it)
    if (it->kind != Request::Activate && it->id == id) {
      Request r = std::move(*it);
      requests_.erase(it);
      return r;
    }
  return std::nullopt;
}

void set_tree(Tree* tree) {
  g_tree = tree;
}

Tree* tree() {
  return g_tree;
}

Node* report(std::string_view id, Role role) {
  return g_tree ? &g_tree->report(id, role) : nullptr;
}

void next_label(std::string_view id, Role role, bool hidden) {
  if (!g_tree) return;
  g_next.id.assign(id);
  g_next.role = role;
  g_next.hidden = hidden;
}

// Used by `label`: the pending override, once.
Node* report_label(std::string_view text) {
  if (!g_tree) return nullptr;
  Node* n = nullptr;
  if (g_next.id.empty()) {
    n = &g_tree->report(text, Role::Label);
  } else {
    if (!g_next.hidden) n = &g_tree->report(g_next.id, g_next.role);
    g_next.id.clear();
  }
  if (n) {
    n->set_name(text);
    n->set_text(text);
  }
  return n;
}

void describe_last(std::string_view description) {
  if (g_tree && g_tree->last()) g_tree->last()->set_description(description);
}

SectionScope::SectionScope(int s) {
  if (g_tree) g_tree->set_section(s);
}

SectionScope::~SectionScope() {
  if (g_tree) g_tree->set_section(SCREEN);
}

}  // namespace ui::a11y
