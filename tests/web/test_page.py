#!/usr/bin/env python3
"""The browser page used as a person would, beside the desktop codec: the same
messages both ways, the same errors, the same limits; a policy that lets
nothing out; accessible and usable from a phone to a desktop.

Usage: test_page.py [TestClass ...]  (environment: see page.py)
"""
import base64
import http.server
import os
import random
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from page import PAGE, REMAP, Browser, BrowserTest, PageTest, chars, codec

SEED = int(os.environ.get("WEB_SEED", random.randrange(1 << 32)))
print(f"seed {SEED} (set WEB_SEED to replay)", file=sys.stderr)
rng = random.Random(SEED)

PRINTABLE = "".join(chr(c) for c in range(0x20, 0x7F))
CYRILLIC_EMOJI = [chr(c) for c in range(0x0410, 0x0450)] + ["🙂", "🌍", "👋", "🔥", "🧪", "📦"]

INTEROP_TEXTS = [
    ("ascii", "Meet me at the old mill at 10:30, bring the map."),
    ("accented latin", "Crème brûlée, façade, naïve, smørrebrød, Ångström, Łódź"),
    ("cyrillic and emoji", "Привет, мир! 👋🌍 Встреча в 10:30 🙂"),
    ("exactly 250 characters", ("ünïcödé tëxt " * 20)[:250]),
    ("250 random printable", "".join(rng.choice(PRINTABLE) for _ in range(250))),
    ("long message", "".join(rng.choice(CYRILLIC_EMOJI) for _ in range(250))),
    ("spaces and lines", "  two\nlines  "),
    ("empty", ""),
]


def stat_text(d):
    if d > 0:
        return f"{d} characters saved"
    if d == 0:
        return "no characters saved"
    return f"{-d} characters added (short input compresses less)"


class Interop(PageTest):
    """Texts written by the page read back byte for byte in the desktop codec,
    and the other way round."""

    def test_page_writes_desktop_reads(self):
        for name, text in INTEROP_TEXTS:
            with self.subTest(name):
                armoured, error = self.b.encode(text, "shared key ✓")
                self.assertEqual(error, "")
                self.assertEqual(codec("decode", "shared key ✓", armoured.encode()),
                                 (True, text.encode()))
                self.assertEqual(self.b.text("stat"), stat_text(chars(text) - chars(armoured)))
                if name == "long message":
                    self.assertGreater(len(armoured), 400)

    def test_desktop_writes_page_reads(self):
        for name, text in INTEROP_TEXTS:
            with self.subTest(name):
                ok, armoured = codec("encode", "другой ключ", text.encode())
                self.assertTrue(ok)
                output, error = self.b.decode(armoured.decode(), "другой ключ")
                self.assertEqual((output, error), (text, ""))
                self.assertEqual(self.b.text("stat"), "")  # a decode shows no statistic

    def test_nonce_redrawn_until_markdown_safe(self):
        # The random source is made to offer a nonce whose message Markdown
        # would read as a link, `times` times, then the zero nonce, whose
        # message is safe (the search counts up from it).
        text, key = "redraw me", "k"
        ok, hex_nonce = codec("unsafe-nonce", key, text.encode())
        self.assertTrue(ok)
        for times, draws in ((1, 2), (3, 4), (64, 64)):
            with self.subTest(times=times):
                self.b.open()
                self.b.js("""
                  const [nonce, times] = arguments;
                  let offered = 0;
                  const real = crypto.getRandomValues.bind(crypto);
                  crypto.getRandomValues = (a) => {
                    if (a.length !== nonce.length) return real(a);
                    a.set(offered++ < times ? nonce : new Uint8Array(nonce.length));
                    return a;
                  };
                  window.seals = 0;
                  const encrypt = crypto.subtle.encrypt.bind(crypto.subtle);
                  crypto.subtle.encrypt = (...args) => { window.seals++; return encrypt(...args); };
                """, list(bytes.fromhex(hex_nonce.decode())), times)
                armoured, error = self.b.encode(text, key)
                self.assertEqual(error, "")
                self.assertEqual(self.b.js("return window.seals"), draws)
                safe = not (armoured.startswith("[") or "](" in armoured)
                self.assertEqual(safe, times < 64)  # after 64 draws the last one is kept
                self.assertEqual(codec("decode", key, armoured.encode()), (True, text.encode()))


def changed_char(armoured, at):
    c = armoured[at]
    return armoured[:at] + ("1" if c == "0" else "0") + armoured[at + 1:]


def plain_form(armoured, every=1):
    """The text with the remap undone at every `every`-th remapped character."""
    out, seen = [], 0
    for c in armoured:
        if c in REMAP:
            seen += 1
            out.append(REMAP[c] if seen % every == 0 else c)
        else:
            out.append(c)
    return "".join(out)


class Errors(PageTest):
    """Every refusal reads exactly as on the desktop."""

    def test_decode_outcomes_match_the_desktop(self):
        text = "the eagle lands at dawn; bring *two* maps & a <lamp>"
        ok, a = codec("encode", "k1", text.encode())
        a = a.decode()
        self.assertTrue(any(c in REMAP for c in a), "pick a text whose message is remapped")
        wrong = "Wrong key or corrupted data."
        invalid = "Not valid Brindova output."
        cases = [
            # (what, armoured text, key, expected outcome: the text or "! " + error)
            ("right key", a, "k1", text),
            ("wrong key", a, "k2", "! " + wrong),
            ("key with a trailing space", a, "k1 ", "! " + wrong),
            ("one character changed", changed_char(a, 7), "k1", "! " + wrong),
            ("last group cut off", a[:-5], "k1", "! " + wrong),
            ("cut to 20 characters", a[:20], "k1", "! " + invalid),
            ("a space appended", a + " ", "k1", "! " + invalid),
            ("not a message", "hello there, how are you?", "k1", "! " + invalid),
            ("plain characters", plain_form(a), "k1", text),
            ("every other one plain", plain_form(a, 2), "k1", text),
        ]
        for what, armoured, key, expected in cases:
            with self.subTest(what):
                output, error = self.b.decode(armoured, key)
                self.assertEqual(output or error, expected)
                ok, desktop = codec("decode", key, armoured.encode())
                self.assertEqual(desktop.decode() if ok else "! " + desktop.decode(), expected)

    def test_sealed_plaintexts_match_the_desktop(self):
        cases = [
            # (what, mode, plaintext, expected error)
            ("nothing sealed", "seal", b"", "Decompression error: incomplete frame"),
            ("not zstd", "seal", b"plain words, not a zstd frame",
             "Decompression error: Unknown frame descriptor"),
            ("not UTF-8", "pack", b"caf\xe9 \xff\xfe", "Decrypted data is not valid text."),
            ("a window of 1 GiB", "seal", bytes.fromhex("28b52ffd00a0010000"),
             "Decompression error: Frame requires too much memory for decoding"),
        ]
        for what, mode, plaintext, expected in cases:
            with self.subTest(what):
                ok, armoured = codec(mode, "k", plaintext)
                self.assertEqual(codec("decode", "k", armoured), (False, expected.encode()))
                output, error = self.b.decode(armoured.decode(), "k")
                self.assertEqual((output, error), ("", "! " + expected))

    def test_empty_key_refused(self):
        for button in ("encode", "decode"):
            with self.subTest(button):
                self.b.type_into("input", "some text")
                self.b.clear("key")
                self.b.press(button)
                self.assertEqual(self.b.text("error"), "! Key cannot be empty.")
                self.assertTrue(self.b.el("result").get_attribute("hidden"))

    def test_input_limit(self):
        b = self.b
        b.type_into("input", "é" * 249)
        self.assertEqual((b.text("counter"), self.counter_full()), ("249 / 250", False))
        b.el("input").send_keys("x")
        self.assertEqual((b.text("counter"), self.counter_full()), ("250 / 250", True))
        b.el("input").send_keys("y")  # typed into a full text: cut away at once
        self.assertEqual(b.value("input"), "é" * 249 + "x")
        b.el("input").send_keys(Keys.CONTROL, Keys.HOME)
        b.el("input").send_keys("z")  # in the middle: the last one goes
        self.assertEqual(b.value("input"), "z" + "é" * 249)
        b.clear("input")
        b.paste_into("input", "ab " * 100)
        self.assertEqual((b.value("input"), b.text("counter")),
                         (("ab " * 100)[:250], "250 / 250"))
        # What could be a message is spared, as on the desktop: messages of
        # texts that barely compress are longer than any text.
        text = "".join(rng.choice(PRINTABLE) for _ in range(250))
        ok, armoured = codec("encode", "k", text.encode())
        self.assertGreater(len(armoured), 250)
        b.clear("input")
        b.paste_into("input", armoured.decode())
        self.assertEqual(b.value("input"), armoured.decode())
        self.assertEqual(b.text("counter"), f"{len(armoured)} / 250")

    def test_over_long_text_refused_by_the_codec(self):
        # A text that reaches the box without an edit event (a script, an
        # extension) still meets the codec's own limit.
        b = self.b
        b.type_into("key", "k")
        b.js("document.getElementById('input').value = arguments[0]", "ы" * 251)
        b.press("encode")
        self.assertEqual(b.text("error"), "! Input exceeds 250 characters.")
        self.assertEqual(codec("encode", "k", ("ы" * 251).encode()),
                         (False, b"Input exceeds 250 characters."))

    def counter_full(self):
        return "full" in self.b.el("counter").get_attribute("class")


class Bomb(PageTest):
    """A zstd bomb in a correctly sealed message is refused at 1 MiB."""

    def test_bomb_refused_without_hanging(self):
        expected = "Decompression error: text too large (over 1 MiB)"
        # 16 MiB from a message short enough to paste whole: zstd needs a few
        # bytes per 128 KiB block, and the input box spares at most a
        # message's worth of characters.
        ok, armoured = codec("pack", "k", b"a" * (16 << 20))
        self.assertLess(len(armoured), 1000)
        self.assertEqual(codec("decode", "k", armoured), (False, expected.encode()))
        b = self.b
        b.paste_into("input", armoured.decode())
        b.type_into("key", "k")
        b.el("decode").click()
        seconds = b.wait_done(timeout=20)
        self.assertEqual(b.text("error"), "! " + expected)
        self.assertLess(seconds, 20)
        # The tab still answers.
        self.assertEqual(b.js("return 6 * 7"), 42)


class Keyboard(PageTest):
    """Tab through the boxes and buttons in the desktop's order; Enter and
    Space press; COPY says how it copied."""

    def test_keyboard_only_round_trip(self):
        b = self.b
        b.js("document.activeElement.blur()")
        order = [b.tab() for _ in range(6)]
        self.assertEqual(order, ["input", "auto", "show", "key", "encode", "decode"])
        self.assertEqual(b.tab(shift=True), "encode")
        b.el("input").click()
        b.keys("keyboard only")
        self.assertEqual(b.tab(), "auto")
        b.keys(Keys.SPACE)
        key = b.value("key")
        self.assertRegex(key, r"^[a-hjkmnp-zA-HJKMNP-Z2-9]{16}$")
        self.assertEqual([b.tab(), b.tab(), b.tab(), b.tab()], ["show", "copy-key", "key", "encode"])
        b.keys(Keys.ENTER)
        b.wait_done()
        armoured = b.value("output")
        self.assertEqual(codec("decode", key, armoured.encode()), (True, b"keyboard only"))
        self.assertEqual([b.tab(), b.tab(), b.tab()], ["decode", "output", "copy"])
        b.keys(Keys.ENTER)
        wait_for_text(b, "copy-how")
        self.assertEqual(b.text("copy"), "COPIED")
        self.assertIn(b.text("copy-how"), ["copied with the asynchronous clipboard.",
                                           "copied with the legacy copy command."])
        # What was copied is the output: paste it back into the input.
        b.clear("input")
        b.el("input").send_keys(Keys.CONTROL, "v")
        self.assertEqual(b.value("input"), armoured)

    def test_legacy_copy_when_the_clipboard_api_fails(self):
        b = self.b
        armoured, _ = b.encode("fallback", "k")
        b.js("Object.defineProperty(navigator, 'clipboard', {value: {writeText: () =>"
             " Promise.reject(new Error('denied'))}})")
        b.el("copy").click()
        wait_for_text(b, "copy-how")
        self.assertEqual(b.text("copy-how"), "copied with the legacy copy command.")
        self.assertEqual(b.text("copy"), "COPIED")
        b.clear("input")
        b.el("input").send_keys(Keys.CONTROL, "v")
        self.assertEqual(b.value("input"), armoured)

    def test_auto_clears_the_statistic_only(self):
        b = self.b
        armoured, _ = b.encode("a text long enough to be worth compressing " * 3, "k")
        self.assertNotEqual(b.text("stat"), "")
        b.el("auto").click()
        self.assertEqual((b.text("stat"), b.value("output")), ("", armoured))


class KeyRow(PageTest):
    """SHOW and HIDE, COPY KEY, and the key masked again when the window is left."""

    def test_show_hide_and_leaving_the_window(self):
        b = self.b
        b.type_into("key", "visible key")
        self.assertEqual((b.el("key").get_attribute("type"), b.text("show")), ("password", "SHOW"))
        b.el("show").click()
        self.assertEqual((b.el("key").get_attribute("type"), b.text("show")), ("text", "HIDE"))
        self.assertEqual(b.value("key"), "visible key")
        b.js("window.dispatchEvent(new Event('blur'))")
        self.assertEqual((b.el("key").get_attribute("type"), b.text("show")), ("password", "SHOW"))

    def test_copy_key(self):
        b = self.b
        self.assertFalse(b.el("copy-key").is_displayed())  # no key, nothing to copy
        b.type_into("key", "ключ 🔑 key")
        self.assertEqual(b.text("copy-key"), "COPY KEY")
        b.el("copy-key").click()
        wait_for_caption(b, "copy-key", "COPIED")
        b.type_into("input", "")
        b.el("input").send_keys(Keys.CONTROL, "v")
        self.assertEqual(b.value("input"), "ключ 🔑 key")
        cases = [
            # (what resets the caption, how)
            ("an edit of the key", lambda: b.el("key").send_keys("x")),
            ("AUTO", lambda: b.el("auto").click()),
            ("a request", lambda: b.press("encode")),
        ]
        for what, act in cases:
            with self.subTest(what):
                b.el("copy-key").click()
                wait_for_caption(b, "copy-key", "COPIED")
                act()
                self.assertEqual(b.text("copy-key"), "COPY KEY")


def wait_for_caption(b, id_, caption, timeout=10):
    end = time.monotonic() + timeout
    while b.text(id_) != caption and time.monotonic() < end:
        time.sleep(0.02)


def wait_for_text(b, id_, timeout=10):
    end = time.monotonic() + timeout
    while b.text(id_) == "" and time.monotonic() < end:
        time.sleep(0.02)


class Policy(PageTest):
    """The page's policy lets nothing out, and the page keeps nothing."""

    def test_fetch_and_image_blocked(self):
        hits = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                hits.append(self.path)
                self.send_response(200)
                self.end_headers()

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = f"http://127.0.0.1:{server.server_address[1]}"
        try:
            result = self.b.d.execute_async_script("""
              const [base, done] = arguments;
              const seen = [];
              document.addEventListener('securitypolicyviolation',
                                         (e) => seen.push(e.effectiveDirective));
              let fetched = 'allowed';
              try { await fetch(base + '/fetch'); } catch (e) { fetched = 'blocked'; }
              const image = await new Promise((res) => {
                const i = new Image();
                i.onload = () => res('loaded');
                i.onerror = () => res('blocked');
                i.src = base + '/image.png';
              });
              setTimeout(() => done({fetched, image, seen}), 200);
            """, base)
        finally:
            server.shutdown()
        self.assertEqual(result["fetched"], "blocked")
        self.assertEqual(result["image"], "blocked")
        self.assertIn("connect-src", result["seen"])
        self.assertIn("img-src", result["seen"])
        self.assertEqual(hits, [])

    def test_nothing_stored(self):
        b = self.b
        armoured, _ = b.encode("keep nothing", "k")
        b.decode(armoured, "k")
        b.el("copy").click()
        stored = b.d.execute_async_script("""
          const done = arguments[0];
          const dbs = indexedDB.databases ? await indexedDB.databases() : [];
          done([localStorage.length, sessionStorage.length, document.cookie, dbs.length]);
        """)
        self.assertEqual(stored, [0, 0, "", 0])


class Safety(BrowserTest):
    """The page runs only on its own, only with its own module, in a context
    that has its cryptography; a failure ends the run with a line saying so,
    and COPY never claims a copy the browser refused."""

    def page_with(self, module_bytes):
        """A copy of the page whose module is `module_bytes`."""
        html = PAGE.read_text(encoding="utf-8")
        start = html.index('type="application/wasm;base64">') + len('type="application/wasm;base64">')
        end = html.index("</script>", start)
        self.original_module = base64.b64decode(html[start:end])
        if module_bytes is None:
            return html
        return html[:start] + base64.b64encode(module_bytes).decode("ascii") + html[end:]

    def test_refuses_inside_a_frame(self):
        b = self.b
        with tempfile.TemporaryDirectory() as d:
            outer = Path(d) / "outer.html"
            outer.write_text(f'<!doctype html><iframe id="f" src="{PAGE.as_uri()}"></iframe>',
                             encoding="utf-8")
            b.d.get(outer.as_uri())
            frame = b.d.find_element(By.ID, "f")
            b.d.switch_to.frame(frame)
            try:
                WebDriverWait(b.d, 20).until(lambda d: d.execute_script(
                    "return document.body && document.body.innerText.trim()"))
                self.assertEqual(b.js("return document.body.innerText.trim()"),
                                 "this page must be opened on its own, not inside another page.")
                self.assertEqual(b.js("return document.querySelectorAll("
                                      "'input, textarea, button').length"), 0)
            finally:
                b.d.switch_to.default_content()

    def test_refuses_a_swapped_module(self):
        b = self.b
        self.page_with(None)
        # The same module with a custom section added: valid, but not the one
        # the script was built with.
        swapped = self.original_module + bytes([0, 4, 3]) + b"abc"
        with tempfile.TemporaryDirectory() as d:
            page = Path(d) / "swapped.html"
            page.write_text(self.page_with(swapped), encoding="utf-8")
            b.d.get(page.as_uri())
            WebDriverWait(b.d, 20).until(
                lambda d: d.execute_script("return document.documentElement.dataset.ready"))
            refused = "! The codec module does not match this page; it was not run."
            self.assertEqual(b.text("error"), refused)
            b.type_into("input", "hello")
            b.type_into("key", "k")
            for button in ("encode", "decode"):
                with self.subTest(button):
                    b.press(button)
                    self.assertEqual(b.text("error"), refused)
                    self.assertTrue(b.el("result").get_attribute("hidden"))

    def test_a_trap_ends_the_run_with_an_error_line(self):
        b = self.b
        # Every instance of the module gets an export that traps on request,
        # as running out of memory would.
        script = b.d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
          const instantiate = WebAssembly.instantiate;
          WebAssembly.instantiate = async (...args) => {
            const {instance, module} = await instantiate(...args);
            const exports = {};
            for (const [name, value] of Object.entries(instance.exports)) {
              Object.defineProperty(exports, name, {get() {
                if (name !== 'bw_prepare_body' || !window.trapNext) return value;
                window.trapNext = false;
                return () => { throw new WebAssembly.RuntimeError('unreachable'); };
              }});
            }
            return {instance: {exports}, module};
          };"""})
        try:
            b.open()
            b.js("window.trapNext = true")
            armoured, error = b.encode("after a trap", "k")
            self.assertEqual(error, "! The page failed: RuntimeError: unreachable")
            self.assertTrue(b.el("result").get_attribute("hidden"))
            # The next run gets a fresh module and works.
            armoured, error = b.encode("after a trap", "k")
            self.assertEqual(error, "")
            self.assertEqual(codec("decode", "k", armoured.encode()), (True, b"after a trap"))
        finally:
            b.d.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                {"identifier": script["identifier"]})

    def test_huge_text_never_reaches_the_module(self):
        # 40 MB would exhaust the module's memory: the script answers first,
        # with the codec's own messages.
        b = self.b
        b.open()
        b.type_into("key", "k")
        for button, expected in (("encode", "! Input exceeds 250 characters."),
                                 ("decode", "! Not valid Brindova output.")):
            with self.subTest(button):
                b.js("document.getElementById('input').value = 'x'.repeat(40e6)")
                b.press(button)
                self.assertEqual(b.text("error"), expected)
        b.js("document.getElementById('input').value = ''")
        armoured, error = b.encode("still fine", "k")
        self.assertEqual((error, codec("decode", "k", armoured.encode())), ("", (True, b"still fine")))

    def test_a_refused_copy_is_reported_as_refused(self):
        b = self.b
        b.open()
        b.encode("refused", "k")
        b.js("Object.defineProperty(navigator, 'clipboard', {value: {writeText: () =>"
             " Promise.reject(new Error('denied'))}});"
             "document.execCommand = () => false;")
        b.el("copy").click()
        wait_for_text(b, "copy-how")
        self.assertEqual(b.text("copy-how"),
                         "the browser refused to copy: select the output and copy it by hand.")
        self.assertEqual(b.text("copy"), "COPY")
        b.el("copy-key").click()
        wait_for_text(b, "announce")
        self.assertEqual(b.text("announce"), "the browser refused to copy the key.")
        self.assertEqual(b.text("copy-key"), "COPY KEY")


class Insecure(unittest.TestCase):
    """Over plain http from a name that is not this machine's, the browser
    withholds WebCrypto: the page says so at once and at every request."""

    def test_plain_http_says_what_is_missing(self):
        page = PAGE.read_bytes()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.end_headers()
                self.wfile.write(page)

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        b = Browser(extra_flags=["--host-resolver-rules=MAP brindova.test 127.0.0.1"])
        try:
            b.d.get(f"http://brindova.test:{server.server_address[1]}/")
            WebDriverWait(b.d, 20).until(
                lambda d: d.execute_script("return document.documentElement.dataset.ready"))
            self.assertFalse(b.js("return window.isSecureContext"))
            insecure = ("! This page needs a secure context (https, or a file opened from this "
                        "computer); over plain http the browser withholds the cryptography it needs.")
            self.assertEqual(b.text("error"), insecure)
            b.type_into("input", "hello")
            b.type_into("key", "k")
            b.press("encode")
            self.assertEqual(b.text("error"), insecure)
        finally:
            b.quit()
            server.shutdown()


class Accessibility(PageTest):
    """axe-core finds nothing in any state of the screen."""

    def test_axe_finds_no_violations(self):
        axe = Path(os.environ["AXE_JS"]).read_text(encoding="utf-8")
        b = self.b

        def violations():
            b.js(axe + "\nwindow.axe = axe;")
            return b.d.execute_async_script("""
              const done = arguments[0];
              axe.run(document, {runOnly: {type: 'tag', values:
                  ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice']}})
                .then((r) => done(r.violations.map((v) => v.id + ': ' +
                     v.nodes.map((n) => n.target.join(' ')).join(', '))));
            """)

        self.assertEqual(violations(), [], "fresh page")
        b.encode("accessible output " * 3, "k")
        b.el("copy").click()
        wait_for_text(b, "copy-how")
        self.assertEqual(violations(), [], "with an output, its statistic and the copy note")
        b.decode("not a message", "k")
        self.assertEqual(violations(), [], "with an error line")


class Layout(BrowserTest):
    """From a 360-pixel phone to a desktop, and at 200 % zoom, nothing spills
    sideways and every control stays whole; motion follows the user's setting."""

    def fill(self):
        b = self.b
        b.open()
        b.encode("Привет 🙂 a text for the screenshot, long enough to wrap twice in a narrow"
                 " phone layout", "k")

    def check_fits(self, width):
        b = self.b
        self.assertLessEqual(b.js("return document.documentElement.scrollWidth"), width)
        for id_ in ("input", "auto", "show", "copy-key", "key", "encode", "decode", "output",
                    "copy", "stat"):
            r = b.el(id_).rect
            self.assertGreaterEqual(r["x"], 0, id_)
            self.assertLessEqual(r["x"] + r["width"], width, id_)
        for id_ in ("encode", "decode"):
            r = b.el(id_).rect
            self.assertEqual((r["width"], r["height"]), (120, 32), id_)

    def test_widths(self):
        shots = Path(os.environ.get("SHOTS", "web-shots"))
        shots.mkdir(parents=True, exist_ok=True)
        for width, height, scale, name in ((360, 740, 1, "360"), (1280, 800, 1, "1280"),
                                           (640, 400, 2, "1280-at-200-percent")):
            with self.subTest(name):
                self.b.viewport(width, height, scale, mobile=width == 360)
                self.fill()
                self.check_fits(width)
                self.b.d.save_screenshot(str(shots / f"page-{name}.png"))
        self.b.d.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_reduced_motion(self):
        b = self.b
        for setting, expected in (("reduce", "none"), ("no-preference", "fill")):
            with self.subTest(setting):
                b.d.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                    "features": [{"name": "prefers-reduced-motion", "value": setting}]})
                b.open()
                self.assertEqual(b.js("return getComputedStyle(document.querySelector("
                                      "'.progress .fill')).animationName"), expected)


class CommandLine(PageTest):
    """Messages written by the page read back by `brindova decode`, and the
    other way round, with the key given as a file would give it."""

    def brindova(self, args, data, key):
        with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".key") as f:
            f.write(key + "\n")
            f.flush()
            env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
            r = subprocess.run([os.environ["BRINDOVA"], *args, "--key-file", f.name], input=data,
                               capture_output=True, timeout=60, env=env, start_new_session=True)
        self.assertEqual(r.stderr, b"")
        self.assertEqual(r.returncode, 0)
        return r.stdout

    def test_page_writes_command_line_reads(self):
        for name, text in INTEROP_TEXTS:
            with self.subTest(name):
                armoured, error = self.b.encode(text, "shared key ✓")
                self.assertEqual(error, "")
                # As pasted from a chat: a line break after it.
                self.assertEqual(self.brindova(["decode"], (armoured + "\n").encode(),
                                               "shared key ✓"), text.encode())

    def test_command_line_writes_page_reads(self):
        for name, text in INTEROP_TEXTS:
            with self.subTest(name):
                message = self.brindova(["encode"], text.encode(), "другой ключ")
                self.assertTrue(message.endswith(b"\n"))
                output, error = self.b.decode(message.decode().rstrip("\n"), "другой ключ")
                self.assertEqual((output, error), (text, ""))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
