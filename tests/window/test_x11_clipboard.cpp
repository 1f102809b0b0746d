// The X11 clipboard owner against a real (virtual) display: what other
// programs are offered and given, for secrets and plain texts, small and
// large; giving up; losing the selection to another program; reads from
// owners that answer, send incrementally, or never answer; and what a
// clipboard manager is handed at exit. Run by with_display under Xvfb.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "x11_clipboard.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Another program on the same display, asking for the clipboard the way
// toolkits do, incremental transfers included.
struct Requestor {
  Display* d = XOpenDisplay(nullptr);
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);

  Requestor() { XSelectInput(d, w, PropertyChangeMask); }
  ~Requestor() {
    XDestroyWindow(d, w);
    XCloseDisplay(d);
  }
  Atom atom(const char* name) { return XInternAtom(d, name, False); }
  std::string name(Atom a) {
    char* n = XGetAtomName(d, a);
    std::string s = n ? n : "";
    if (n) XFree(n);
    return s;
  }

  // The next event of `type` (and, for PropertyNotify, new values of
  // `property` only) within 5 seconds.
  bool wait(int type, XEvent& e, Atom property = None) {
    const auto end = Clock::now() + 5s;
    while (Clock::now() < end) {
      while (XPending(d) > 0) {
        XNextEvent(d, &e);
        if (e.type != type) continue;
        if (type == PropertyNotify &&
            (e.xproperty.atom != property || e.xproperty.state != PropertyNewValue))
          continue;
        return true;
      }
      pollfd fd{ConnectionNumber(d), POLLIN, 0};
      poll(&fd, 1, 50);
    }
    return false;
  }

  struct Property {
    Atom type = None;
    int format = 0;
    std::string bytes;        // format 8
    std::vector<Atom> items;  // format 32
  };
  Property take(Atom property) {
    Property p;
    unsigned long count, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, w, property, 0, LONG_MAX / 4, True, AnyPropertyType, &p.type, &p.format,
                       &count, &after, &data);
    if (p.format == 8) p.bytes.assign(reinterpret_cast<char*>(data), count);
    if (p.format == 32)
      p.items.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
    if (data) XFree(data);
    return p;
  }

  struct Answer {
    bool refused = true;
    bool incremental = false;
    std::string type;
    Property value;
  };
  Answer convert(const char* target) {
    Answer a;
    const Atom property = atom("PROBE");
    XConvertSelection(d, atom("CLIPBOARD"), atom(target), property, w, CurrentTime);
    XEvent e;
    if (!wait(SelectionNotify, e) || e.xselection.property == None) return a;
    a.refused = false;
    a.value = take(property);
    if (a.value.type == atom("INCR")) {
      a.incremental = true;
      a.value = {};
      for (;;) {
        if (!wait(PropertyNotify, e, property)) return {};
        Property chunk = take(property);
        a.value.type = chunk.type;
        a.value.format = chunk.format;
        if (chunk.bytes.empty()) break;
        a.value.bytes += chunk.bytes;
      }
    }
    a.type = name(a.value.type);
    return a;
  }

  Window owner() { return XGetSelectionOwner(d, atom("CLIPBOARD")); }
};

std::vector<std::string> names(Requestor& r, const std::vector<Atom>& atoms) {
  std::vector<std::string> out;
  for (Atom a : atoms) out.push_back(a == None ? "None" : r.name(a));
  return out;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Runs a shell command; gives its status and standard output.
std::pair<int, std::string> run(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  return {pclose(p), out};
}

template <class F>
bool eventually(F f) {
  const auto end = Clock::now() + 5s;
  while (Clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return f();
}

struct X11ClipboardTest : ::testing::Test {
  std::unique_ptr<platform::X11Clipboard> clipboard;
  Requestor other;

  void SetUp() override {
    std::string error;
    clipboard = platform::X11Clipboard::open(nullptr, error);
    ASSERT_TRUE(clipboard) << error;
  }
  // Whether the display's clipboard offers `text`, with the hint or without.
  bool offered(std::string_view text, bool secret) {
    const auto targets = names(other, other.convert("TARGETS").value.items);
    return contains(targets, "x-kde-passwordManagerHint") == secret &&
           other.convert("UTF8_STRING").value.bytes == text;
  }
  // Until the service thread has taken the selection.
  void copied(std::string_view text, bool secret) {
    secret ? clipboard->set_secret_text(text) : clipboard->set_text(text);
    ASSERT_TRUE(eventually([&] { return offered(text, secret); }));
  }
};

// A text with U+0000 inside and characters beyond Latin-1, then a Latin-1 one.
const std::string WITH_NUL = std::string("before\0after \u00e9 \u4f60 \U0001F511", 24);

TEST_F(X11ClipboardTest, SecretsCarryTheHintAndEveryTextTargetGivesTheWholeText) {
  ASSERT_EQ(WITH_NUL.size(), 24u);
  for (bool secret : {true, false}) {
    SCOPED_TRACE(secret ? "secret" : "plain");
    copied(WITH_NUL, secret);
    const auto targets = names(other, other.convert("TARGETS").value.items);
    for (const char* t : {"TARGETS", "MULTIPLE", "UTF8_STRING", "TEXT", "text/plain;charset=utf-8"})
      EXPECT_TRUE(contains(targets, t)) << t;
    EXPECT_FALSE(contains(targets, "STRING")) << "not expressible in Latin-1";
    EXPECT_FALSE(contains(targets, "SAVE_TARGETS"));
    EXPECT_EQ(contains(targets, "x-kde-passwordManagerHint"), secret);

    const auto hint = other.convert("x-kde-passwordManagerHint");
    EXPECT_EQ(hint.refused, !secret);
    if (secret) {
      EXPECT_EQ(hint.value.bytes, "secret");
    }

    struct Case {
      const char* target;
      const char* type;
    } cases[] = {
        {"UTF8_STRING", "UTF8_STRING"},
        {"TEXT", "UTF8_STRING"},
        {"text/plain;charset=utf-8", "text/plain;charset=utf-8"},
    };
    for (const auto& c : cases) {
      const auto a = other.convert(c.target);
      EXPECT_FALSE(a.refused) << c.target;
      EXPECT_EQ(a.type, c.type) << c.target;
      EXPECT_EQ(a.value.bytes, WITH_NUL) << c.target << ": the whole text, U+0000 and all";
    }
    EXPECT_TRUE(other.convert("STRING").refused) << "refused rather than mangled";
    EXPECT_TRUE(other.convert("image/png").refused);
    EXPECT_TRUE(clipboard->holds(WITH_NUL));
    EXPECT_FALSE(clipboard->holds("before")) << "a prefix is not the text";
  }

  copied("caf\u00e9 \u00d7 2", false);
  const auto latin1 = other.convert("STRING");
  EXPECT_EQ(latin1.type, "STRING");
  EXPECT_EQ(latin1.value.bytes, "caf\xe9 \xd7 2");
}

TEST_F(X11ClipboardTest, XclipReadsWhatAPersonWould) {
  copied(WITH_NUL, true);
  auto [status, targets] = run("xclip -o -selection clipboard -t TARGETS");
  EXPECT_EQ(status, 0);
  EXPECT_NE(targets.find("x-kde-passwordManagerHint\n"), std::string::npos) << targets;
  EXPECT_EQ(run("xclip -o -selection clipboard -t x-kde-passwordManagerHint").second, "secret");
  EXPECT_EQ(run("xclip -o -selection clipboard").second, WITH_NUL);
}

// A decoded text may be up to 1 MiB: more than one request can carry.
TEST_F(X11ClipboardTest, LargeTextsGoIncrementally) {
  std::string big(1 << 20, 'x');
  for (std::size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
  big[300000] = '\0';
  copied(big, true);
  const auto a = other.convert("UTF8_STRING");
  EXPECT_TRUE(a.incremental);
  EXPECT_EQ(a.type, "UTF8_STRING");
  EXPECT_TRUE(a.value.bytes == big) << "got " << a.value.bytes.size() << " bytes";
  EXPECT_TRUE(run("xclip -o -selection clipboard").second == big);

  // Read back through another handle, whose reader takes chunks too.
  std::string error;
  auto reader = platform::X11Clipboard::open(nullptr, error);
  ASSERT_TRUE(reader) << error;
  const auto read = reader->text();
  ASSERT_TRUE(read);
  EXPECT_TRUE(*read == big) << "read " << read->size() << " bytes";
}

TEST_F(X11ClipboardTest, MultipleConvertsEachPairAndMarksRefusals) {
  copied("two ways", true);
  const Atom list = other.atom("PAIRS");
  const std::vector<Atom> pairs = {
      other.atom("UTF8_STRING"), other.atom("P1"),        other.atom("x-kde-passwordManagerHint"),
      other.atom("P2"),          other.atom("image/png"), other.atom("P3")};
  XChangeProperty(other.d, other.w, list, other.atom("ATOM_PAIR"), 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(pairs.data()), 6);
  XConvertSelection(other.d, other.atom("CLIPBOARD"), other.atom("MULTIPLE"), list, other.w,
                    CurrentTime);
  XEvent e;
  ASSERT_TRUE(other.wait(SelectionNotify, e));
  ASSERT_EQ(e.xselection.property, list);
  EXPECT_EQ(names(other, other.take(list).items),
            (std::vector<std::string>{"UTF8_STRING", "P1", "x-kde-passwordManagerHint", "P2",
                                      "None", "P3"}));
  EXPECT_EQ(other.take(other.atom("P1")).bytes, "two ways");
  EXPECT_EQ(other.take(other.atom("P2")).bytes, "secret");
}

TEST_F(X11ClipboardTest, GivingUpLeavesNoOwnerButNeverSomeoneElsesCopy) {
  copied("the secret", true);
  clipboard->give_up("another text");
  EXPECT_TRUE(clipboard->holds("the secret")) << "only the very text is given up";
  clipboard->give_up("the secret");
  EXPECT_FALSE(clipboard->holds("the secret"));
  EXPECT_TRUE(eventually([&] { return other.owner() == None; }));
  EXPECT_NE(run("xclip -o -selection clipboard 2>/dev/null").first, 0) << "no owner, no text";

  // Another program copies after us: we learn it, and giving up leaves it.
  copied("the secret", true);
  ASSERT_EQ(run("printf theirs | xclip -selection clipboard -i >/dev/null 2>&1").first, 0);
  EXPECT_TRUE(eventually([&] { return !clipboard->holds("the secret"); }));
  clipboard->give_up("the secret");
  EXPECT_EQ(run("xclip -o -selection clipboard").second, "theirs");
  EXPECT_EQ(clipboard->text(), "theirs");
}

// An owner that never answers costs a read at most the read limit.
TEST_F(X11ClipboardTest, AnOwnerThatNeverAnswersIsGivenUpOn) {
  Requestor silent;
  XSetSelectionOwner(silent.d, silent.atom("CLIPBOARD"), silent.w, CurrentTime);
  XSync(silent.d, False);
  const auto t0 = Clock::now();
  EXPECT_EQ(clipboard->text(), std::nullopt);
  EXPECT_LT(Clock::now() - t0, 5s) << "bounded, not a hang";
  EXPECT_EQ(clipboard->text(), std::nullopt) << "and again";
  // The handle still works afterwards.
  copied("after", false);
  EXPECT_EQ(run("xclip -o -selection clipboard").second, "after");
}

// At exit a plain text is offered to a running clipboard manager; a secret
// never is.
TEST_F(X11ClipboardTest, OnlyPlainTextsAreHandedToAManagerAtExit) {
  Requestor manager;
  XSetSelectionOwner(manager.d, manager.atom("CLIPBOARD_MANAGER"), manager.w, CurrentTime);
  XSync(manager.d, False);
  for (bool secret : {true, false}) {
    SCOPED_TRACE(secret ? "secret" : "plain");
    std::string error;
    auto c = platform::X11Clipboard::open(nullptr, error);
    ASSERT_TRUE(c) << error;
    secret ? c->set_secret_text("at exit") : c->set_text("at exit");
    ASSERT_TRUE(eventually([&] { return offered("at exit", secret); }));
    c.reset();  // a manager that does not answer is waited for a bounded time
    XSync(manager.d, False);
    XEvent e;
    bool asked = false;
    while (XCheckTypedEvent(manager.d, SelectionRequest, &e))
      asked = asked || e.xselectionrequest.target == manager.atom("SAVE_TARGETS");
    EXPECT_EQ(asked, !secret);
  }
}

}  // namespace
