// ATK's side of the accessible tree: GObject types registered by hand, whose
// methods read the UI's nodes and whose actions and edits become requests.
#include "atk_objects.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>

namespace platform::atk {
namespace {

using ui::a11y::Node;
using ui::a11y::Request;

// Set by install and cleared by uninstall. Every class and interface callback below reads through
// it without a null check, except AtkUtil's get_root, so the objects must only be queried between
// the two.
Context* g_ctx = nullptr;

// Instance layout of every node type. The AtkObject comes first, so a pointer to the object is
// also a pointer to its AtkObject. The types are registered with sizeof(NodeObject), so GObject
// allocates room for `node`.
struct NodeObject {
  AtkObject parent;
  Node* node;  // null once the widget is gone
};

// Only valid on instances of the node types. The frame and root are plain AtkObjects and must
// never reach it.
Node* node_of(gpointer o) {
  return reinterpret_cast<NodeObject*>(o)->node;
}

// Setting `requested` is what makes the frame loop draw a frame that applies the queued request.
void post(Request r) {
  g_ctx->tree->post(std::move(r));
  g_ctx->requested = true;
}

// A request for a node already gone is dropped without a word. Offsets stay in characters, as ATK
// gave them.
void post_for(gpointer o, Request::Kind kind, int start = 0, int end = 0, std::string text = {}) {
  Node* n = node_of(o);
  if (!n) return;
  post({.id = n->id, .kind = kind, .text = std::move(text), .start = start, .end = end});
}

// --- Offsets: ATK counts characters, the nodes keep UTF-8.

int char_count(const std::string& s) {
  // Bounded by the byte size, so the count stops at the string's end. For example, "héllo" is 6
  // bytes and 5 characters.
  return static_cast<int>(g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size())));
}

// Out-of-range counts are clamped first. For example, in "héllo", chars 2 gives byte 3, and chars
// 9 gives byte 6.
std::size_t byte_of(const std::string& s, int chars) {
  chars = std::clamp(chars, 0, char_count(s));
  return static_cast<std::size_t>(g_utf8_offset_to_pointer(s.c_str(), chars) - s.c_str());
}

// An end below zero or past the text means the end of the text, and a start past the end gives an
// empty string rather than a reversed one. For example, "héllo" with (1, -1) copies bytes 1 to 6,
// "éllo". The copy is newly allocated, for the caller to free.
gchar* substring(const std::string& s, int start, int end) {
  const int n = char_count(s);
  if (end < 0 || end > n) end = n;
  start = std::clamp(start, 0, end);
  const std::size_t a = byte_of(s, start), b = byte_of(s, end);
  return g_strndup(s.c_str() + a, b - a);
}

// The range of the unit around `offset`: a character, a word with the spaces
// after it, or a line with its line break.
void unit_at(const std::string& s, int offset, AtkTextGranularity g, int* start, int* end) {
  const int n = char_count(s);
  offset = std::clamp(offset, 0, n);
  // Each call walks the UTF-8 from the start of the string, so the loops below cost more on long
  // texts.
  auto ch = [&](int i) { return g_utf8_get_char(s.c_str() + byte_of(s, i)); };
  int a = offset, b = offset;
  switch (g) {
    case ATK_TEXT_GRANULARITY_CHAR:
      // One character, or an empty range at the very end.
      b = std::min(offset + 1, n);
      break;
    // Back to the start of the word holding `offset`, or, from inside a run of spaces, back to the
    // word before it. Then forward over the word and its trailing spaces. For example, in "ab
    // cd", offset 3 gives [0,4) "ab  ", and offset 4 gives [4,6) "cd".
    case ATK_TEXT_GRANULARITY_WORD:
      while (a > 0 && (g_unichar_isspace(ch(a)) || !g_unichar_isspace(ch(a - 1)))) --a;
      while (b < n && !g_unichar_isspace(ch(b))) ++b;
      while (b < n && g_unichar_isspace(ch(b))) ++b;
      break;
    default:  // lines, sentences and paragraphs: the text's lines
      while (a > 0 && ch(a - 1) != '\n') --a;
      while (b < n && ch(b) != '\n') ++b;
      // Taking the '\n' makes consecutive lines tile the text. For example, in "ab\ncd", offset 1
      // gives [0,3), and offset 4 gives [3,5).
      if (b < n) ++b;
      break;
  }
  *start = a;
  *end = b;
}

// --- AtkObject

AtkStateSet* ref_state_set(AtkObject* o) {
  // The new set goes to the caller with its reference.
  AtkStateSet* set = atk_state_set_new();
  const Node* n = node_of(o);
  // A forgotten node reports only defunct.
  if (!n) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  // Every live node reports these four states whatever its flags.
  for (AtkStateType s :
       {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING})
    atk_state_set_add_state(set, s);
  namespace st = ui::a11y::state;
  if (n->states & st::FOCUSABLE) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  if (n->states & st::FOCUSED) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  if (n->states & st::EDITABLE) atk_state_set_add_state(set, ATK_STATE_EDITABLE);
  if (n->states & st::READ_ONLY) atk_state_set_add_state(set, ATK_STATE_READ_ONLY);
  // Only the two text roles say single- or multi-line.
  const bool text = n->role == ui::a11y::Role::Text || n->role == ui::a11y::Role::PasswordText;
  if (text)
    atk_state_set_add_state(
        set, (n->states & st::MULTI_LINE) ? ATK_STATE_MULTI_LINE : ATK_STATE_SINGLE_LINE);
  return set;
}

void node_class_init(gpointer klass, gpointer) {
  AtkObjectClass* k = ATK_OBJECT_CLASS(klass);
  // The returned strings are borrowed from the node, so they stay valid only while the node keeps
  // them unchanged.
  k->get_name = [](AtkObject* o) -> const gchar* {
    const Node* n = node_of(o);
    return n ? n->name.c_str() : "";
  };
  k->get_description = [](AtkObject* o) -> const gchar* {
    const Node* n = node_of(o);
    return n ? n->description.c_str() : "";
  };
  // The tree is flat: every node's parent is the frame.
  k->get_parent = [](AtkObject*) { return g_ctx->frame; };
  k->get_index_in_parent = [](AtkObject* o) { return g_ctx->tree->index_of(node_of(o)); };
  k->ref_state_set = ref_state_set;
}

// --- AtkComponent: positions are the widgets' rectangles in the window.

void window_origin(AtkCoordType coords, int* x, int* y) {
  *x = *y = 0;
  // Any coordinate type other than ATK_XY_SCREEN is answered relative to the window. For example,
  // with the window at (100,50), bounds at (10,20) give (110,70) on screen.
  if (coords == ATK_XY_SCREEN) glfwGetWindowPos(g_ctx->window, x, y);
}

void node_component_init(gpointer iface, gpointer) {
  auto* c = static_cast<AtkComponentIface*>(iface);
  c->get_extents = [](AtkComponent* o, gint* x, gint* y, gint* w, gint* h, AtkCoordType coords) {
    const Node* n = node_of(o);
    window_origin(coords, x, y);
    if (!n) return;
    *x += static_cast<gint>(n->bounds.x);
    *y += static_cast<gint>(n->bounds.y);
    *w = static_cast<gint>(n->bounds.w);
    *h = static_cast<gint>(n->bounds.h);
  };
  c->grab_focus = [](AtkComponent* o) -> gboolean {
    post_for(o, Request::Focus);
    // TRUE means the request was queued; the focus itself moves in the next frame.
    return node_of(o) != nullptr;
  };
  c->get_layer = [](AtkComponent*) { return ATK_LAYER_WIDGET; };
}

// --- AtkAction: "click" does what a click does, in the next frame.

void action_init(gpointer iface, gpointer) {
  auto* a = static_cast<AtkActionIface*>(iface);
  a->get_n_actions = [](AtkAction*) { return 1; };
  // The only action has index 0.
  a->get_name = [](AtkAction*, gint i) -> const gchar* { return i == 0 ? "click" : nullptr; };
  a->get_localized_name = a->get_name;
  a->do_action = [](AtkAction* o, gint i) -> gboolean {
    if (i != 0 || !node_of(o)) return FALSE;
    post_for(o, Request::Activate);
    // TRUE once the click is queued, before it happens.
    return TRUE;
  };
}

// --- AtkText

const std::string& text_of(gpointer o) {
  // A static empty string keeps the returned reference valid when the node is gone, so a gone node
  // reads as empty text.
  static const std::string none;
  const Node* n = node_of(o);
  return n ? n->text : none;
}

void text_init(gpointer iface, gpointer) {
  auto* t = static_cast<AtkTextIface*>(iface);
  t->get_text = [](AtkText* o, gint a, gint b) { return substring(text_of(o), a, b); };
  t->get_character_count = [](AtkText* o) { return char_count(text_of(o)); };
  t->get_caret_offset = [](AtkText* o) {
    const Node* n = node_of(o);
    // -1 stands for no caret once the node is gone.
    return n ? n->caret : -1;
  };
  t->get_character_at_offset = [](AtkText* o, gint i) -> gunichar {
    const std::string& s = text_of(o);
    // Outside the text the answer is 0.
    if (i < 0 || i >= char_count(s)) return 0;
    return g_utf8_get_char(s.c_str() + byte_of(s, i));
  };
  t->get_string_at_offset = [](AtkText* o, gint i, AtkTextGranularity g, gint* a, gint* b) {
    unit_at(text_of(o), i, g, a, b);
    return substring(text_of(o), *a, *b);
  };
  // This is the older boundary form. Both word boundaries map to unit_at's word, the character
  // boundary to a character, and every other boundary to a line.
  t->get_text_at_offset = [](AtkText* o, gint i, AtkTextBoundary boundary, gint* a, gint* b) {
    AtkTextGranularity g = ATK_TEXT_GRANULARITY_LINE;
    if (boundary == ATK_TEXT_BOUNDARY_CHAR) g = ATK_TEXT_GRANULARITY_CHAR;
    if (boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END)
      g = ATK_TEXT_GRANULARITY_WORD;
    unit_at(text_of(o), i, g, a, b);
    return substring(text_of(o), *a, *b);
  };
  t->get_n_selections = [](AtkText* o) {
    const Node* n = node_of(o);
    // At most one selection, and only when its two ends differ.
    return n && n->selection[0] != n->selection[1] ? 1 : 0;
  };
  t->get_selection = [](AtkText* o, gint i, gint* a, gint* b) -> gchar* {
    const Node* n = node_of(o);
    if (!n || i != 0 || n->selection[0] == n->selection[1]) return nullptr;
    *a = n->selection[0];
    *b = n->selection[1];
    return substring(n->text, *a, *b);
  };
  t->set_selection = [](AtkText* o, gint i, gint a, gint b) -> gboolean {
    if (i != 0) return FALSE;
    post_for(o, Request::SetSelection, a, b);
    return TRUE;
  };
  // With only one selection possible, adding one replaces it.
  t->add_selection = [](AtkText* o, gint a, gint b) -> gboolean {
    post_for(o, Request::SetSelection, a, b);
    return TRUE;
  };
  t->remove_selection = [](AtkText* o, gint i) -> gboolean {
    const Node* n = node_of(o);
    if (!n || i != 0) return FALSE;
    // Removing the selection collapses it to the current caret.
    post_for(o, Request::SetCaret, n->caret);
    return TRUE;
  };
  t->set_caret_offset = [](AtkText* o, gint i) -> gboolean {
    post_for(o, Request::SetCaret, i);
    return TRUE;
  };
}

// --- AtkEditableText: edits reach the box as a paste would.

void editable_init(gpointer iface, gpointer) {
  auto* e = static_cast<AtkEditableTextIface*>(iface);
  e->set_text_contents = [](AtkEditableText* o, const gchar* s) {
    // Null text is taken as empty, which clears the box.
    post_for(o, Request::SetText, 0, 0, s ? s : "");
  };
  e->insert_text = [](AtkEditableText* o, const gchar* s, gint length, gint* position) {
    if (!s || !position) return;
    // A negative length means the text runs to its NUL.
    std::string text =
        length < 0 ? std::string(s) : std::string(s, static_cast<std::size_t>(length));
    const int at = *position;
    *position += char_count(text);
    post_for(o, Request::InsertText, at, 0, std::move(text));
  };
  e->delete_text = [](AtkEditableText* o, gint a, gint b) {
    post_for(o, Request::DeleteText, a, b);
  };
}

// --- The frame: the window, whose children are the tree's nodes.

void frame_class_init(gpointer klass, gpointer) {
  AtkObjectClass* k = ATK_OBJECT_CLASS(klass);
  // The frame's children are the tree's top-level nodes, in the tree's order.
  k->get_n_children = [](AtkObject*) { return static_cast<gint>(g_ctx->tree->children().size()); };
  k->ref_child = [](AtkObject*, gint i) -> AtkObject* {
    const auto& c = g_ctx->tree->children();
    // Null for an index out of range or a node with no object yet.
    if (i < 0 || static_cast<std::size_t>(i) >= c.size() || !c[i]->peer) return nullptr;
    // The added reference belongs to the caller.
    return ATK_OBJECT(g_object_ref(c[static_cast<std::size_t>(i)]->peer));
  };
  k->ref_state_set = [](AtkObject*) {
    AtkStateSet* set = atk_state_set_new();
    for (AtkStateType s : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE,
                           ATK_STATE_SHOWING, ATK_STATE_RESIZABLE})
      atk_state_set_add_state(set, s);
    // Active only while the window is focused, as the frame loop last reported it.
    if (g_ctx->window_focused) atk_state_set_add_state(set, ATK_STATE_ACTIVE);
    return set;
  };
  k->get_index_in_parent = [](AtkObject*) { return 0; };
}

void frame_component_init(gpointer iface, gpointer) {
  auto* c = static_cast<AtkComponentIface*>(iface);
  c->get_extents = [](AtkComponent*, gint* x, gint* y, gint* w, gint* h, AtkCoordType coords) {
    window_origin(coords, x, y);
    // The whole window's size, placed at its origin in the requested coordinates.
    glfwGetWindowSize(g_ctx->window, w, h);
  };
  c->get_layer = [](AtkComponent*) { return ATK_LAYER_WINDOW; };
}

// --- The application root.

void root_class_init(gpointer klass, gpointer) {
  AtkObjectClass* k = ATK_OBJECT_CLASS(klass);
  k->get_n_children = [](AtkObject*) { return 1; };
  k->ref_child = [](AtkObject*, gint i) -> AtkObject* {
    // The root's one child is the frame.
    return i == 0 ? ATK_OBJECT(g_object_ref(g_ctx->frame)) : nullptr;
  };
}

// The class size is copied from the parent, since these types add no class fields. Static types
// cannot be unregistered, so this must run once per name.
GType register_type(GType parent, const char* name, GClassInitFunc class_init, gsize instance) {
  GTypeQuery q;
  g_type_query(parent, &q);
  return g_type_register_static_simple(parent, g_intern_static_string(name), q.class_size,
                                       class_init, static_cast<guint>(instance), nullptr,
                                       GTypeFlags(0));
}

void add_interface(GType type, GType iface, GInterfaceInitFunc init) {
  // No finalizer or data. A null init adds the interface with its default methods.
  const GInterfaceInfo info{init, nullptr, nullptr};
  g_type_add_interface_static(type, iface, &info);
}

struct Types {
  GType node, button, text, entry, frame, root;
};

const Types& types() {
  // A function-local static registers the types on the first call only; registering a name twice
  // would fail.
  static const Types t = [] {
    Types r{};
    // The hierarchy is node (component), then button (action) and text (text), with entry under
    // text adding editable text, so an entry also answers AtkText.
    r.node = register_type(ATK_TYPE_OBJECT, "BrindovaNode", node_class_init, sizeof(NodeObject));
    add_interface(r.node, ATK_TYPE_COMPONENT, node_component_init);
    r.button = register_type(r.node, "BrindovaButton", nullptr, sizeof(NodeObject));
    add_interface(r.button, ATK_TYPE_ACTION, action_init);
    r.text = register_type(r.node, "BrindovaText", nullptr, sizeof(NodeObject));
    add_interface(r.text, ATK_TYPE_TEXT, text_init);
    r.entry = register_type(r.text, "BrindovaEntry", nullptr, sizeof(NodeObject));
    add_interface(r.entry, ATK_TYPE_EDITABLE_TEXT, editable_init);
    // The frame and root carry no node, so their instances are plain AtkObjects.
    r.frame = register_type(ATK_TYPE_OBJECT, "BrindovaFrame", frame_class_init, sizeof(AtkObject));
    add_interface(r.frame, ATK_TYPE_COMPONENT, frame_component_init);
    add_interface(r.frame, ATK_TYPE_WINDOW, nullptr);
    r.root = register_type(ATK_TYPE_OBJECT, "BrindovaRoot", root_class_init, sizeof(AtkObject));
    return r;
  }();
  return t;
}

AtkRole role_of(ui::a11y::Role role) {
  using R = ui::a11y::Role;
  switch (role) {
    case R::Label:
      return ATK_ROLE_LABEL;
    case R::Heading:
      return ATK_ROLE_HEADING;
    case R::PushButton:
      return ATK_ROLE_PUSH_BUTTON;
    case R::Link:
      return ATK_ROLE_LINK;
    case R::Text:
      return ATK_ROLE_TEXT;
    case R::PasswordText:
      return ATK_ROLE_PASSWORD_TEXT;
    case R::Alert:
      return ATK_ROLE_ALERT;
  }
  // The fallback for any value outside the listed roles.
  return ATK_ROLE_UNKNOWN;
}

}  // namespace

AtkObject* new_node_object(Node& node) {
  using R = ui::a11y::Role;
  const Types& t = types();
  // By default a node gets AtkText, so labels, headings and alerts can be read by character.
  // Buttons and links get the action instead. The editable check comes last, so any editable node
  // becomes an entry whatever its role.
  GType type = t.text;
  if (node.role == R::PushButton || node.role == R::Link) type = t.button;
  if (node.states & ui::a11y::state::EDITABLE) type = t.entry;
  // g_object_new's reference goes to the caller.
  auto* o = static_cast<NodeObject*>(g_object_new(type, nullptr));
  o->node = &node;
  o->parent.role = role_of(node.role);
  // This back link is how the frame's ref_child finds the object; forget_node undoes it.
  node.peer = o;
  return &o->parent;
}

void forget_node(AtkObject* object) {
  // Both directions of the link are cleared. The object lives on while others hold references, but
  // answers as defunct and empty.
  Node* n = node_of(object);
  if (n) n->peer = nullptr;
  reinterpret_cast<NodeObject*>(object)->node = nullptr;
}

void install(Context& context, const char* app_name, const std::string& title) {
  // This must be set first, since the callbacks below read it.
  g_ctx = &context;
  const Types& t = types();
  // ATK's window and text interfaces must exist by name before the bridge
  // listens for their signals.
  g_type_ensure(ATK_TYPE_WINDOW);
  g_type_ensure(ATK_TYPE_TEXT);

  context.root = ATK_OBJECT(g_object_new(t.root, nullptr));
  atk_object_set_role(context.root, ATK_ROLE_APPLICATION);
  atk_object_set_name(context.root, app_name);  // ATK keeps a copy
  context.frame = ATK_OBJECT(g_object_new(t.frame, nullptr));
  atk_object_set_role(context.frame, ATK_ROLE_FRAME);
  atk_object_set_name(context.frame, title.c_str());
  // Root, frame and nodes form the bus's tree: the frame's parent is the root.
  atk_object_set_parent(context.frame, context.root);

  // The overrides go into the AtkUtil class structure, so every query through AtkUtil sees them.
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  // Null once uninstall has run.
  util->get_root = [] { return g_ctx ? g_ctx->root : nullptr; };
  util->get_toolkit_name = []() -> const gchar* { return "Dear ImGui"; };
  util->get_toolkit_version = []() -> const gchar* { return IMGUI_VERSION; };
}

void uninstall() {
  if (!g_ctx) return;
  // The frame is dropped before the root. Node objects are left to forget_node.
  g_clear_object(&g_ctx->frame);
  g_clear_object(&g_ctx->root);
  // From here on get_root answers null.
  g_ctx = nullptr;
}

}  // namespace platform::atk
