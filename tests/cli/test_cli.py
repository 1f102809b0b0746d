#!/usr/bin/env python3
"""The command line as a person or a script uses it: real processes, real
pipes, files, descriptors and a pseudo-terminal; messages from the window's
codec read here and the other way round.

Environment: BRINDOVA (the program), CODEC_TOOL (tests/web/codec_tool, the
codec the window links). Usage: test_cli.py [TestClass ...]
"""
import fcntl
import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import time
import unittest
from pathlib import Path

BRINDOVA = os.environ.get("BRINDOVA", "build/src/brindova")
CODEC_TOOL = os.environ.get("CODEC_TOOL", "build/tests/web/codec_tool")

TEXTS = [
    ("ascii", "meet at noon"),
    ("accented latin", "Crème brûlée, façade, naïve, smørrebrød, Ångström, Łódź"),
    ("cyrillic and emoji", "Привет, мир! 👋🌍 Встреча в 10:30 🙂"),
    ("250 four-byte characters", "😀" * 250),
    ("spaces and lines kept", "  two\nlines \r\n\t"),
    ("empty", ""),
]

WRONG_KEY = "brindova: Wrong key or corrupted data.\n"
NOT_VALID = "brindova: Not valid Brindova output.\n"


def env_without_display(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(extra)
    return env


def run(args, data=b"", pass_fds=(), env=None, timeout=60):
    """brindova with no controlling terminal (a new session), so nothing can
    fall back on the terminal the tests were started from."""
    return subprocess.run([BRINDOVA, *args], input=data, capture_output=True, timeout=timeout,
                          pass_fds=pass_fds, env=env or env_without_display(),
                          start_new_session=True)


def codec(mode, key, data=b""):
    r = subprocess.run([CODEC_TOOL, mode, key], input=data, capture_output=True, timeout=120)
    if r.returncode != 0:
        raise RuntimeError(f"codec_tool {mode}: {r.stdout!r} {r.stderr!r}")
    return r.stdout


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="brindova-cli-")
        self.path = Path(self.dir.name)

    def tearDown(self):
        self.dir.cleanup()

    def key_file(self, content, name="key.txt"):
        p = self.path / name
        p.write_bytes(content.encode() if isinstance(content, str) else content)
        return str(p)


class RoundTrip(Files):
    """Every key source, both directions, the exact bytes back."""

    def test_pipeline_from_the_issue(self):
        k = self.key_file("hunter2\n")
        r = subprocess.run(f"printf 'meet at noon' | '{BRINDOVA}' encode --key-file '{k}'"
                           f" | '{BRINDOVA}' decode --key-file '{k}'", shell=True,
                           capture_output=True, env=env_without_display(), timeout=60,
                           start_new_session=True)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"meet at noon", b""))

    def test_key_file_forms(self):
        # The first line without its line ending is the key, whatever follows.
        for name, content in [("LF", "k ey\n"), ("CRLF", "k ey\r\nignored\n"),
                              ("no line ending", "k ey"), ("second line ignored", "k ey\nother")]:
            with self.subTest(name):
                k = self.key_file(content)
                enc = run(["encode", "--key-file", k], "text ✓".encode())
                self.assertEqual(enc.returncode, 0, enc.stderr)
                self.assertTrue(enc.stdout.endswith(b"\n") and enc.stdout.count(b"\n") == 1)
                self.assertEqual(codec("decode", "k ey", enc.stdout[:-1]), "text ✓".encode())

    def test_key_fd_and_equals_forms(self):
        r_fd, w_fd = os.pipe()
        os.write(w_fd, "ключ\nnot this\n".encode())
        os.close(w_fd)
        enc = run(["encode", f"--key-fd={r_fd}"], b"by descriptor", pass_fds=(r_fd,))
        os.close(r_fd)
        self.assertEqual(enc.returncode, 0, enc.stderr)
        k = self.key_file("ключ\n")
        dec = run(["decode", f"--key-file={k}"], enc.stdout)
        self.assertEqual((dec.returncode, dec.stdout), (0, b"by descriptor"))

    def test_new_key_goes_to_stderr_and_decodes(self):
        enc = run(["encode", "--new-key"], b"fresh")
        self.assertEqual(enc.returncode, 0)
        line = enc.stderr.decode()
        self.assertRegex(line, r"^key: [a-hjkmnp-zA-HJKMNP-Z2-9]{16}\n$")
        self.assertEqual(codec("decode", line[5:-1], enc.stdout[:-1]), b"fresh")
        again = run(["encode", "--new-key"], b"fresh")
        self.assertNotEqual(again.stderr, enc.stderr)  # a new key each time

    def test_output_files(self):
        k = self.key_file("k\n")
        msg, text = self.path / "msg.txt", self.path / "text.txt"
        enc = run(["encode", "--key-file", k, "--output", str(msg)], b"to a file")
        self.assertEqual((enc.returncode, enc.stdout), (0, b""))
        dec = run(["decode", "--key-file", k, "--output", str(text)], msg.read_bytes())
        self.assertEqual((dec.returncode, dec.stdout), (0, b""))
        self.assertEqual(text.read_bytes(), b"to a file")
        self.assertEqual(text.stat().st_mode & 0o777, 0o600)  # a decoded text is private
        # A failed decode leaves an existing file as it was.
        other = self.key_file("other\n", "other.txt")
        bad = run(["decode", "--key-file", other, "--output", str(text)], msg.read_bytes())
        self.assertEqual(bad.returncode, 1)
        self.assertEqual(text.read_bytes(), b"to a file")
        # "-" is standard output.
        dec = run(["decode", "--key-file", k, "--output", "-"], msg.read_bytes())
        self.assertEqual((dec.returncode, dec.stdout, dec.stderr), (0, b"to a file", b""))

    def test_whitespace_around_a_message(self):
        k = self.key_file("k\n")
        armoured = codec("encode", "k", b"padded")
        for name, data in [("trailing newline", armoured + b"\n"),
                           ("CRLF and blank lines", b"\r\n\n" + armoured + b"\r\n\r\n"),
                           ("spaces and tabs", b" \t " + armoured + b"\t  ")]:
            with self.subTest(name):
                r = run(["decode", "--key-file", k], data)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"padded", b""))
        # Inside the message, a space is a change, as in the window.
        inner = armoured[:10] + b" " + armoured[10:]
        r = run(["decode", "--key-file", k], inner)
        self.assertEqual((r.returncode, r.stdout, r.stderr.decode().splitlines()[0] + "\n"),
                         (3, b"", NOT_VALID))


class WindowCodec(Files):
    """Messages made by the codec the window links read here, and the reverse."""

    def test_window_writes_cli_reads(self):
        k = self.key_file("shared key ✓\n")
        for name, text in TEXTS:
            with self.subTest(name):
                armoured = codec("encode", "shared key ✓", text.encode())
                r = run(["decode", "--key-file", k], armoured + b"\n")
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, text.encode(), b""))

    def test_cli_writes_window_reads(self):
        k = self.key_file("shared key ✓\n")
        for name, text in TEXTS:
            with self.subTest(name):
                r = run(["encode", "--key-file", k], text.encode())
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(codec("decode", "shared key ✓", r.stdout.rstrip(b"\n")),
                                 text.encode())


class Errors(Files):
    """Each exit status with its exact text; nothing on standard output."""

    def test_table(self):
        k = self.key_file("k\n")
        other = self.key_file("k \n", "other.txt")  # a trailing space is another key
        empty = self.key_file("\n", "empty.txt")
        latin1 = self.key_file(b"caf\xe9\n", "latin1.txt")
        good = codec("encode", "k", b"hello")
        changed = good[:3] + (b"1" if good[3:4] == b"0" else b"0") + good[4:]
        # (name, args, stdin, status, first line of standard error)
        cases = [
            ("wrong key", ["decode", "--key-file", other], good, 1, WRONG_KEY),
            ("changed character", ["decode", "--key-file", k], changed, 1, WRONG_KEY),
            ("unknown command", ["frobnicate"], b"", 2,
             "brindova: unknown command 'frobnicate'\n"),
            ("unknown option", ["decode", "--key", "k"], b"", 2,
             "brindova: unknown option '--key'\n"),
            ("key as an argument", ["encode", "secret"], b"", 2,
             "brindova: unexpected argument; the text comes on standard input and the key "
             "never on the command line\n"),
            ("two key sources", ["encode", "--key-file", k, "--new-key"], b"", 2,
             "brindova: give one key source only\n"),
            ("new key on decode", ["decode", "--new-key"], b"", 2,
             "brindova: '--new-key' is for encode only\n"),
            ("missing value", ["decode", "--key-file"], b"", 2,
             "brindova: option '--key-file' needs a value\n"),
            ("descriptor 0", ["decode", "--key-fd", "0"], good, 2,
             "brindova: descriptor 0 is standard input, which carries the text\n"),
            ("descriptor not a number", ["decode", "--key-fd", "3x"], good, 2,
             "brindova: '3x' is not a descriptor number\n"),
            ("empty key", ["encode", "--key-file", empty], b"hi", 2,
             "brindova: Key cannot be empty.\n"),
            ("key not UTF-8", ["encode", "--key-file", latin1], b"hi", 2,
             "brindova: the key is not valid UTF-8.\n"),
            ("garbage", ["decode", "--key-file", k], b"hello, world", 3, NOT_VALID),
            ("empty input", ["decode", "--key-file", k], b"", 3, NOT_VALID),
            ("only blank lines", ["decode", "--key-file", k], b"\n \n", 3, NOT_VALID),
            ("251 characters", ["encode", "--key-file", k], "é".encode() * 251, 4,
             "brindova: Input exceeds 250 characters.\n"),
            ("1001 bytes", ["encode", "--key-file", k], b"x" * 1001, 4,
             "brindova: Input exceeds 250 characters.\n"),
            ("invalid UTF-8 input", ["encode", "--key-file", k], b"caf\xe9", 5,
             "brindova: Input is not valid UTF-8.\n"),
            ("surrogate in input", ["encode", "--key-file", k], b"\xed\xa0\x80", 5,
             "brindova: Input is not valid UTF-8.\n"),
            ("sealed non-zstd", ["decode", "--key-file", k], codec("seal", "k", b"not zstd"), 5,
             "brindova: Decompression error: Unknown frame descriptor\n"),
            ("sealed empty plaintext", ["decode", "--key-file", k], codec("seal", "k", b""), 5,
             "brindova: Decompression error: incomplete frame\n"),
            ("decrypts to invalid UTF-8", ["decode", "--key-file", k],
             codec("pack", "k", b"\xff\xfe"), 5, "brindova: Decrypted data is not valid text.\n"),
            ("missing key file", ["decode", "--key-file", str(self.path / "nope")], good, 6,
             f"brindova: cannot open key file '{self.path / 'nope'}': No such file or directory\n"),
            ("key file is a directory", ["decode", "--key-file", str(self.path)], good, 6,
             f"brindova: cannot read key file '{self.path}': Is a directory\n"),
            ("closed descriptor", ["decode", "--key-fd", "9"], good, 6,
             "brindova: cannot read the key from descriptor 9: Bad file descriptor\n"),
            ("no terminal, no key source", ["decode"], good, 6,
             "brindova: no terminal to ask for the key on.\n"),
            ("output in a missing folder",
             ["decode", "--key-file", k, "--output", str(self.path / "no" / "t")], good, 6,
             f"brindova: cannot write '{self.path / 'no' / 't'}': No such file or directory\n"),
        ]
        for name, args, data, status, first_line in cases:
            with self.subTest(name):
                r = run(args, data)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertEqual(r.stdout, b"")
                self.assertEqual(r.stderr.decode().splitlines(keepends=True)[0], first_line)

    def test_hints(self):
        r = run(["decode"], codec("encode", "k", b"x"))
        self.assertEqual(r.stderr.decode().splitlines()[1],
                         "hint: give it with --key-file FILE or --key-fd N.")
        r = run(["encode"], b"x")
        self.assertIn("--new-key", r.stderr.decode().splitlines()[1])
        r = run(["decode", "--oops"])
        self.assertEqual(r.stderr.decode().splitlines()[1], "hint: see 'brindova --help'.")

    def test_failed_write(self):
        k = self.key_file("k\n")
        with open("/dev/full", "wb") as full:
            r = subprocess.run([BRINDOVA, "encode", "--key-file", k], input=b"x", stdout=full,
                               stderr=subprocess.PIPE, env=env_without_display(), timeout=60)
        self.assertEqual(r.returncode, 6)
        self.assertEqual(r.stderr, b"brindova: cannot write the output: No space left on device\n")

    def test_help_and_version(self):
        r = run(["--help"])
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        help_text = r.stdout.decode()
        for line in ["  1  Wrong key or corrupted data.", "  3  Not valid Brindova output.",
                     "  4  Input exceeds 250 characters.", "--key-file FILE", "--key-fd N",
                     "--new-key", "--output FILE"]:
            self.assertIn(line, help_text)
        self.assertEqual(run(["encode", "--help"]).stdout.decode(), help_text)
        r = run(["--version"])
        self.assertRegex(r.stdout.decode(), r"^brindova \d+\.\d+\.\d+\n$")


def max_rss_kib(args, data):
    """Runs brindova under GNU time, whose own small fork is what gets
    measured (a fork of this test would count the test's memory); gives
    (status, stdout, stderr, peak resident KiB)."""
    with tempfile.NamedTemporaryFile() as rss:
        r = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", rss.name, BRINDOVA, *args],
                           input=data, capture_output=True, timeout=60,
                           env=env_without_display(), start_new_session=True)
        return r.returncode, r.stdout, r.stderr, int(Path(rss.name).read_text().split()[-1])


class Limits(Files):
    def test_garbage_refused_before_any_key(self):
        # No key source and no terminal: refusing with status 3 rather than 6
        # shows the input was judged before a key was asked for, so no
        # derivation was paid. A megabyte is refused unread past 64 KiB.
        for name, data in [("random bytes", os.urandom(1 << 20)),
                           ("alphabet characters", b"A" * (1 << 20)),
                           ("34 characters", b"0" * 34)]:
            with self.subTest(name):
                r = run(["decode"], data, timeout=10)
                self.assertEqual((r.returncode, r.stdout), (3, b""))
                self.assertEqual(r.stderr.decode().splitlines()[0] + "\n", NOT_VALID)
        r = run(["encode"], "😀".encode() * 251, timeout=10)
        self.assertEqual(r.returncode, 4)

    def test_sealed_bomb_bounded(self):
        # 64 MiB of one byte in one zstd frame, sealed under the right key:
        # the codec stops at 1 MiB, so memory stays near a plain decode's.
        k = self.key_file("k\n")
        bomb = codec("pack", "k", b"a" * (64 << 20))
        self.assertLess(len(bomb), 4000)
        status, out, err, bomb_kib = max_rss_kib(["decode", "--key-file", k], bomb)
        self.assertEqual((status, out), (5, b""))
        self.assertEqual(err, b"brindova: Decompression error: text too large (over 1 MiB)\n")
        status, out, _, plain_kib = max_rss_kib(["decode", "--key-file", k],
                                                codec("encode", "k", b"small"))
        self.assertEqual((status, out), (0, b"small"))
        print(f"peak RSS: plain decode {plain_kib} KiB, bomb {bomb_kib} KiB", file=sys.stderr)
        self.assertLess(bomb_kib - plain_kib, 16 << 10)


class Isolation(Files):
    """No display, no key in the process's arguments or environment, no core."""

    def test_display_unset_and_pointing_nowhere(self):
        k = self.key_file("k\n")
        enc = run(["encode", "--key-file", k], b"no display")
        self.assertEqual(enc.returncode, 0)
        # A listener where an X server on display 42 would be: nothing may
        # connect to it.
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            listener.bind(("127.0.0.1", 6042))
        except OSError:
            self.skipTest("port 6042 in use")
        listener.listen(4)
        listener.setblocking(False)
        try:
            for display in ["127.0.0.1:42", ":987"]:
                with self.subTest(display):
                    env = env_without_display(DISPLAY=display, WAYLAND_DISPLAY="wayland-99")
                    dec = run(["decode", "--key-file", k], enc.stdout, env=env)
                    self.assertEqual((dec.returncode, dec.stdout), (0, b"no display"))
                    enc2 = run(["encode", "--new-key"], b"x", env=env)
                    self.assertEqual(enc2.returncode, 0)
            with self.assertRaises(BlockingIOError):
                listener.accept()
        finally:
            listener.close()

    def test_no_socket_and_nothing_of_the_window_opened(self):
        # Every system call that could reach a display server or load the
        # toolkit's configuration, recorded for a whole encode and decode.
        k = self.key_file("k\n")
        trace = self.path / "trace"
        env = env_without_display(DISPLAY=":0")
        # LeakSanitizer cannot run in a traced process (a sanitized build
        # aborts at exit); the untraced tests check these commands for leaks.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        for args, data in [(["encode", "--key-file", k], b"traced"),
                           (["decode", "--key-file", k], codec("encode", "k", b"traced"))]:
            with self.subTest(args[0]):
                r = subprocess.run(["strace", "-f", "-qq", "-o", str(trace), "-e",
                                    "trace=socket,connect,openat,open", BRINDOVA, *args],
                                   input=data, capture_output=True, env=env, timeout=60,
                                   start_new_session=True)
                self.assertEqual(r.returncode, 0, r.stderr)
                calls = trace.read_text().splitlines()
                self.assertTrue(any(k in c for c in calls))  # the trace did record
                opened = [c for c in calls if "openat(" in c and ".so" not in c]
                for c in calls:
                    self.assertNotRegex(c, r"\b(socket|connect)\(")
                for c in opened:
                    self.assertNotRegex(c, r"fontconfig|X11|\.Xauthority|/dev/dri|glfw|fonts")

    def test_key_not_in_cmdline_and_no_core(self):
        key = "pass phrase 77"
        r_fd, w_fd = os.pipe()
        with tempfile.TemporaryFile() as stdin:
            stdin.write(codec("encode", key, b"hidden"))
            stdin.seek(0)
            p = subprocess.Popen([BRINDOVA, "decode", "--key-fd", str(r_fd)], stdin=stdin,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 pass_fds=(r_fd,), env=env_without_display(),
                                 start_new_session=True)
        os.close(r_fd)
        proc = Path(f"/proc/{p.pid}")
        # Wait until it has set its limits and is waiting for the key line.
        deadline = time.monotonic() + 30
        while True:
            limits = (proc / "limits").read_text()
            core = [l for l in limits.splitlines() if l.startswith("Max core file size")][0]
            if core.split()[4:6] == ["0", "0"]:
                break
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.01)
        self.assertNotIn(key.encode(), (proc / "cmdline").read_bytes())
        self.assertNotIn(key.encode(), (proc / "environ").read_bytes())
        os.write(w_fd, (key + "\n").encode())
        os.close(w_fd)
        out, err = p.communicate(timeout=60)
        self.assertEqual((p.returncode, out, err), (0, b"hidden", b""))


class PseudoTerminal:
    """brindova with a pseudo-terminal as its controlling terminal and pipes
    for its standard streams, as when a person runs `… | brindova decode`."""

    def __init__(self, args, data, program=None):
        self.master, self.slave = os.openpty()
        slave = self.slave

        def take_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        if program:  # a shell: all its streams on the terminal
            self.p = subprocess.Popen(program, stdin=slave, stdout=slave, stderr=slave,
                                      preexec_fn=take_terminal, env=env_without_display(PS1="$ "))
        else:
            with tempfile.TemporaryFile() as stdin:
                stdin.write(data)
                stdin.seek(0)
                self.p = subprocess.Popen([BRINDOVA, *args], stdin=stdin, stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE, preexec_fn=take_terminal,
                                          pass_fds=(slave,), env=env_without_display())
        self.seen = b""

    def wait_for(self, text, timeout=30, after=0):
        """Waits until `text` shows, at or past byte `after` of the output."""
        deadline = time.monotonic() + timeout
        while text not in self.seen[after:]:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"waited for {text!r}, saw {self.seen!r}")
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                self.seen += os.read(self.master, 4096)

    def echo_on(self):
        return bool(termios.tcgetattr(self.slave)[3] & termios.ECHO)

    def type(self, text):
        os.write(self.master, text)

    def finish(self):
        out, err = self.p.communicate(timeout=60)
        return self.p.returncode, out, err

    def close(self):
        if self.p.poll() is None:
            self.p.kill()
            self.p.wait()
        os.close(self.master)
        os.close(self.slave)


class Terminal(unittest.TestCase):
    def session(self, args, data=b""):
        t = PseudoTerminal(args, data)
        self.addCleanup(t.close)
        return t

    def test_encode_asks_twice_without_echo_then_decode(self):
        t = self.session(["encode"], "по терминалу".encode())
        self.assertTrue(t.echo_on())
        t.wait_for(b"Key: ")
        self.assertFalse(t.echo_on())
        t.type("tty ключ\n".encode())
        t.wait_for(b"Key again: ")
        self.assertFalse(t.echo_on())
        t.type("tty ключ\n".encode())
        status, out, err = t.finish()
        self.assertEqual((status, err), (0, b""))
        self.assertTrue(t.echo_on())
        self.assertNotIn("ключ".encode(), t.seen)  # never echoed
        self.assertEqual(codec("decode", "tty ключ", out.rstrip(b"\n")), "по терминалу".encode())

        t = self.session(["decode"], out)
        t.wait_for(b"Key: ")
        t.type("tty ключ\n".encode())
        status, text, err = t.finish()
        self.assertEqual((status, text, err), (0, "по терминалу".encode(), b""))
        self.assertEqual(t.seen.count(b"Key"), 1)  # decode asks once
        self.assertTrue(t.echo_on())

    def test_mismatch_and_empty(self):
        t = self.session(["encode"], b"x")
        t.wait_for(b"Key: ")
        t.type(b"one\n")
        t.wait_for(b"Key again: ")
        t.type(b"two\n")
        status, out, err = t.finish()
        self.assertEqual((status, out, err), (2, b"", b"brindova: the keys do not match.\n"))
        self.assertTrue(t.echo_on())

        t = self.session(["decode"], codec("encode", "k", b"x"))
        t.wait_for(b"Key: ")
        t.type(b"\n")
        status, out, err = t.finish()
        self.assertEqual((status, out, err), (2, b"", b"brindova: Key cannot be empty.\n"))

    def test_stopped_and_continued_from_a_shell(self):
        # An interactive shell with job control on the terminal, as a person
        # has: Ctrl-Z at the prompt, then bg (the read stops it again), then
        # fg; the prompt comes back and the key is still not echoed.
        with tempfile.TemporaryDirectory() as d:
            Path(d, "m").write_bytes(codec("encode", "job key", b"continued"))
            t = PseudoTerminal(None, b"", program=["bash", "--norc", "--noprofile", "-i"])
            self.addCleanup(t.close)
            t.wait_for(b"$ ")
            t.type(f"'{BRINDOVA}' decode < '{d}/m'\n".encode())
            t.wait_for(b"Key: ")
            t.type(b"\x1a")
            t.wait_for(b"Stopped")
            t.type(b"bg\n")
            t.wait_for(b"bg\r\n")
            t.type(b"fg\n")
            t.wait_for(b"fg\r\n")
            t.wait_for(b"Key: ", after=t.seen.index(b"fg\r\n"))  # asked again
            self.assertFalse(t.echo_on())
            t.type(b"job key\n")
            t.wait_for(b"Key: \r\ncontinued")  # Enter moves on, the key stays unseen
            self.assertNotIn(b"job key", t.seen)
            t.type(b"echo \"status $?\"\n")
            t.wait_for(b"status 0")
            t.type(b"exit\n")
            t.p.wait(timeout=30)

    def test_signals_during_the_prompt_restore_echo(self):
        for name, send in [("Ctrl-C", lambda t: t.type(b"half a ke\x03")),
                           ("SIGTERM", lambda t: t.p.send_signal(signal.SIGTERM)),
                           ("SIGHUP", lambda t: t.p.send_signal(signal.SIGHUP))]:
            with self.subTest(name):
                t = self.session(["decode"], codec("encode", "k", b"x"))
                t.wait_for(b"Key: ")
                self.assertFalse(t.echo_on())
                send(t)
                status, out, _ = t.finish()
                self.assertLess(status, 0)  # ended by the signal, as without a handler
                self.assertEqual(out, b"")
                self.assertTrue(t.echo_on())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]])
