"""Drives the built page in headless Chromium as a person would, and runs the
desktop codec beside it. Shared by the page tests and scripts/measure-web.

Environment: BRINDOVA_PAGE (the built page), CODEC_TOOL (tests/web/codec_tool),
AXE_JS (axe.min.js), SHOTS (where screenshots go).
"""
import os
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

PAGE = Path(os.environ.get("BRINDOVA_PAGE", "build/web/brindova.html")).resolve()
CODEC_TOOL = os.environ.get("CODEC_TOOL", "build/tests/web/codec_tool")

# The remap as the README gives it: writer's character -> reader's character.
REMAP = {".": "*", ",": "_", "'": "`", '"': "~", "[": "<", "]": ">", ":": "&", "/": "|"}

CHROMIUM_FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
    "--disable-background-networking", "--disable-component-update", "--disable-default-apps",
    "--disable-extensions", "--disable-sync", "--no-first-run", "--no-default-browser-check",
    "--disable-client-side-phishing-detection", "--metrics-recording-only", "--mute-audio",
    "--disable-features=Translate,MediaRouter,OptimizationHints",
]


def codec(mode, key, data=b""):
    """Runs the desktop codec; gives (ok, stdout bytes)."""
    r = subprocess.run([CODEC_TOOL, mode, key], input=data, capture_output=True, timeout=120)
    if r.returncode not in (0, 2):
        raise RuntimeError(f"codec_tool {mode} failed: {r.stderr!r}")
    return r.returncode == 0, r.stdout


def chars(text):
    return len(text)  # Python strings count Unicode scalar values


class Browser:
    def __init__(self, width=1280, height=900, extra_flags=()):
        self.profile = tempfile.TemporaryDirectory(prefix="brindova-chromium-")
        opts = webdriver.ChromeOptions()
        opts.binary_location = "/usr/bin/chromium"
        for flag in CHROMIUM_FLAGS + list(extra_flags) + [f"--user-data-dir={self.profile.name}",
                                                          f"--window-size={width},{height}"]:
            opts.add_argument(flag)
        opts.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.d = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=opts)
        self.d.set_script_timeout(60)

    def quit(self):
        self.d.quit()
        self.profile.cleanup()

    # --- the page ---------------------------------------------------------

    def open(self):
        self.d.get(PAGE.as_uri())
        WebDriverWait(self.d, 20).until(
            lambda d: d.execute_script("return document.documentElement.dataset.ready"))
        return float(self.d.execute_script("return document.documentElement.dataset.ready"))

    def el(self, id_):
        return self.d.find_element(By.ID, id_)

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def focused_id(self):
        return self.js("return document.activeElement && document.activeElement.id")

    def clear(self, id_):
        box = self.el(id_)
        box.click()
        box.send_keys(Keys.CONTROL, "a")
        box.send_keys(Keys.DELETE)

    def type_into(self, id_, text):
        """Types BMP text with the keyboard; anything else (emoji) arrives as a
        paste would, through the browser's own insertion command."""
        self.clear(id_)
        if all(ord(c) <= 0xFFFF for c in text) and len(text) <= 400:
            self.el(id_).send_keys(text)
        else:
            self.paste_into(id_, text)

    def paste_into(self, id_, text):
        self.el(id_).click()
        self.js("document.execCommand('insertText', false, arguments[0])", text)

    def value(self, id_):
        return self.el(id_).get_attribute("value")

    def text(self, id_):
        return self.js("return document.getElementById(arguments[0]).textContent", id_)

    def press(self, id_):
        self.el(id_).click()
        return self.wait_done()

    def wait_done(self, timeout=30):
        """Waits for the request's outcome; gives the time it took in seconds."""
        t0 = time.monotonic()
        WebDriverWait(self.d, timeout, poll_frequency=0.02).until(lambda d: d.execute_script(
            "const s = document.getElementById('status-line');"
            "return s.hidden && (document.getElementById('error').textContent !== ''"
            " || !document.getElementById('result').hidden);"))
        return time.monotonic() - t0

    def encode(self, text, key):
        self.type_into("input", text)
        self.type_into("key", key)
        self.press("encode")
        return self.value("output"), self.text("error")

    def decode(self, armoured, key):
        # Messages are pasted: typed one character at a time, a message longer
        # than the input limit is cut before it is whole, as on the desktop.
        self.clear("input")
        self.paste_into("input", armoured)
        self.type_into("key", key)
        self.press("decode")
        return self.value("output"), self.text("error")

    def tab(self, shift=False):
        chain = ActionChains(self.d)
        if shift:
            chain.key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT)
        else:
            chain.send_keys(Keys.TAB)
        chain.perform()
        return self.focused_id()

    def keys(self, *keys):
        ActionChains(self.d).send_keys(*keys).perform()

    def viewport(self, width, height, scale=1, mobile=False):
        self.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})


class BrowserTest(unittest.TestCase):
    """One browser for all tests of a class."""

    @classmethod
    def setUpClass(cls):
        cls.b = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.b.quit()


class PageTest(BrowserTest):
    """A fresh page for each test."""

    def setUp(self):
        self.b.open()
