#!/usr/bin/env python3
"""Puts the page together: HTML, CSS, script, the core's constants (JSON made
by page_core) and the WebAssembly module in one file, with a
Content-Security-Policy that admits only this style and script, and the
module's SHA-256 written into the script.

Usage: assemble.py PAGE.html PAGE.css PAGE.js CORE.json CODEC.wasm OUT.html
"""
import base64
import hashlib
import json
import sys


def sha256_source(text: str) -> str:
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return "'sha256-" + base64.b64encode(digest).decode("ascii") + "'"


def main() -> int:
    page_path, css_path, js_path, core_path, wasm_path, out_path = sys.argv[1:7]
    page = open(page_path, encoding="utf-8").read()
    css = open(css_path, encoding="utf-8").read()
    js = open(js_path, encoding="utf-8").read()
    core = json.dumps(json.load(open(core_path, encoding="utf-8")), ensure_ascii=True)
    module = open(wasm_path, "rb").read()
    wasm = base64.b64encode(module).decode("ascii")
    # The script carries the module's digest and the policy carries the
    # script's: a page with another module refuses to run it.
    if js.count("@CODEC_SHA256@") != 1:
        sys.exit(f"assemble.py: @CODEC_SHA256@ must appear exactly once in {js_path}")
    js = js.replace("@CODEC_SHA256@", hashlib.sha256(module).hexdigest())
    for marker, body in (("@STYLE@", css), ("@SCRIPT@", js), ("@CORE@", core)):
        if "</" in body:
            sys.exit(f"assemble.py: {marker} must not contain '</'")
    # Nothing may be loaded from anywhere; the module is compiled from the
    # page's own bytes, which is what 'wasm-unsafe-eval' allows and no more.
    csp = "; ".join([
        "default-src 'none'",
        f"script-src {sha256_source(js)} 'wasm-unsafe-eval'",
        f"style-src {sha256_source(css)}",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    out = page
    for marker, value in (("@CSP@", csp), ("@STYLE@", css), ("@SCRIPT@", js), ("@CORE@", core),
                          ("@WASM@", wasm)):
        if out.count(marker) != 1:
            sys.exit(f"assemble.py: {marker} must appear exactly once in {page_path}")
        out = out.replace(marker, value)
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
