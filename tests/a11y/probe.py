#!/usr/bin/python3
"""What a screen reader finds in the running program, through AT-SPI alone.

Finds the application, reads the tree's roles and names, types into INPUT and
KEY through EditableText, presses ENCODE and DECODE through their actions,
reads OUTPUT through Text, and watches the events a screen reader listens
for. Every wait polls what it observes, with a limit that only bounds a hang.
Usage: probe.py WORK-DIR (where the program's stand-in URL opener writes).
"""
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

TITLE = "Brindova \u2014 Ostmere Research"
WORK = sys.argv[1]
events = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def note(message):
    print("-- " + message, flush=True)


def describe(obj):
    try:
        return obj.get_role_name(), obj.get_name()
    except (GLib.Error, AttributeError):
        return "?", "?"


def on_event(event):
    # Read at once: the object may be gone by the time the probe looks.
    role, name = describe(event.source)
    child = describe(event.any_data) if isinstance(event.any_data, Atspi.Accessible) else None
    events.append((event.type, role, name, event.detail1, child))


listener = Atspi.EventListener.new(on_event)
for kind in ("object:children-changed", "object:state-changed:focused",
             "object:state-changed:showing", "object:text-changed",
             "object:text-caret-moved", "object:property-change:accessible-name"):
    listener.register(kind)


def wait_for(what, check, seconds=30):
    """Polls `check` while serving AT-SPI events, until it gives a value."""
    deadline = time.monotonic() + seconds
    while True:
        while GLib.MainContext.default().iteration(False):
            pass
        try:
            value = check()
        except GLib.Error:
            value = None  # an object that went away between two calls
        if value:
            return value
        if time.monotonic() > deadline:
            fail("timed out waiting for " + what)
        time.sleep(0.05)


def find_app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app and app.get_name() == "Brindova":
            return app
    return None


def children(obj):
    # A child may be gone between the count and the look while the screen
    # changes; the next poll sees the new tree.
    found = [obj.get_child_at_index(i) for i in range(obj.get_child_count())]
    return [c for c in found if c is not None]


def find(frame, role, name):
    for c in children(frame):
        if c.get_role_name() == role and c.get_name() == name:
            return c
    return None


def find_starting(frame, role, prefix):
    for c in children(frame):
        if c.get_role_name() == role and c.get_name().startswith(prefix):
            return c
    return None


def text_of(obj):
    return obj.get_text(0, -1)


def states(obj):
    return set(obj.get_state_set().get_states())


def press(frame, name):
    button = find(frame, "push button", name) or fail("no button " + name)
    if button.get_localized_name(0) != "click":
        fail(f"{name}'s action is '{button.get_localized_name(0)}'")
    button.do_action(0)


def set_text(frame, role, name, text):
    box = find(frame, role, name) or fail(f"no {role} {name}")
    box.set_text_contents(text)
    return box


def clipboard():
    r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True)
    return r.stdout if r.returncode == 0 else None


def saw(kind, role=None, name=None):
    return any(e[0].startswith(kind) and (role is None or e[1] == role) and
               (name is None or e[2] == name) for e in events)


# --- The application and its frame.
app = wait_for("the application on the bus", find_app)
frames = children(app)
if len(frames) != 1 or frames[0].get_role_name() != "frame":
    fail(f"the application holds {[f.get_role_name() for f in frames]}")
frame = frames[0]
if frame.get_name() != TITLE:
    fail(f"frame named '{frame.get_name()}'")
note(f"application '{app.get_name()}', toolkit {app.get_toolkit_name()}, frame '{TITLE}'")

# --- The splash, if it is still there: its texts are labels, and only labels.
def splash_or_main():
    kids = [(c.get_role_name(), c.get_name()) for c in children(frame)]
    if ("push button", "ENCODE") in kids:
        return "main"
    labels = [n for r, n in kids if r == "label"]
    if labels and len(labels) == len(kids):
        return labels
    return None


seen = wait_for("the splash or the main screen", splash_or_main)
if seen == "main":
    note("the splash was over before the probe looked")
else:
    expected = {"BRINDOVA", "compress \u00b7 encrypt \u00b7 encode",
                "not all layers are visible.",
                "the tool is real before it becomes strange.", "ostmere research",
                "press any key"}
    if not set(seen) <= expected:
        fail(f"splash labels {seen}")
    note(f"splash labels seen: {seen}")

# --- The main screen: every control by role and name.
wait_for("the main screen", lambda: find(frame, "push button", "ENCODE"))
for role, name in [("heading", "BRINDOVA"), ("label", "INPUT"), ("text", "INPUT"),
                   ("label", "KEY"), ("password text", "KEY"), ("push button", "AUTO"),
                   ("push button", "SHOW"), ("push button", "ENCODE"),
                   ("push button", "DECODE"), ("link", "gh"), ("link", "wb"),
                   ("label", "ostmere research")]:
    if not find(frame, role, name):
        fail(f"no {role} '{name}' in {[(c.get_role_name(), c.get_name()) for c in children(frame)]}")
inp = find(frame, "text", "INPUT")
key = find(frame, "password text", "KEY")
if inp.get_description() != "0 / 250":
    fail(f"INPUT described as '{inp.get_description()}'")
if not {Atspi.StateType.EDITABLE, Atspi.StateType.MULTI_LINE} <= states(inp):
    fail("INPUT is not an editable multi-line text")
if Atspi.StateType.SINGLE_LINE not in states(key):
    fail("KEY is not single-line")
if find(frame, "push button", "COPY KEY") or find(frame, "text", "OUTPUT"):
    fail("COPY KEY or OUTPUT before there is a key or an output")
# The footer is read after the screen above it.
roles = [c.get_role_name() for c in children(frame)]
if roles[-3:] != ["link", "link", "label"]:
    fail(f"the footer is not last: {roles}")
note("roles and names of the main screen found")

# --- Typing through EditableText.
TEXT = "Meet at the old mill at seven. \u0412\u0441\u0442\u0440\u0435\u0447\u0430 \U0001f44b"
SECRET = "lantern-7"
set_text(frame, "text", "INPUT", TEXT)
wait_for("INPUT's text", lambda: text_of(inp) == TEXT)
wait_for("the counter in INPUT's description",
         lambda: inp.get_description() == f"{len(TEXT)} / 250")
wait_for("text-changed:insert from INPUT", lambda: saw("object:text-changed:insert", "text", "INPUT"))
set_text(frame, "password text", "KEY", SECRET)
wait_for("KEY's length", lambda: key.get_character_count() == len(SECRET))
masked = text_of(key)
if masked != "\u2022" * len(SECRET) or any(ch in masked for ch in SECRET):
    fail(f"KEY's text readable while masked: '{masked}'")
wait_for("COPY KEY once there is a key", lambda: find(frame, "push button", "COPY KEY"))
note("INPUT and KEY set; KEY reads as bullets")

# --- ENCODE's action, and OUTPUT through Text.
events.clear()
press(frame, "ENCODE")
out = wait_for("OUTPUT", lambda: find(frame, "text", "OUTPUT"))
armoured = wait_for("OUTPUT's text", lambda: text_of(out))
if Atspi.StateType.READ_ONLY not in states(out) or Atspi.StateType.EDITABLE in states(out):
    fail("OUTPUT is not read-only")
wait_for("children-changed:add for OUTPUT", lambda: any(
    e[0] == "object:children-changed:add" and e[4] == ("text", "OUTPUT") for e in events))
stat = wait_for("the statistic", lambda: find_starting(frame, "label", "") and
                [c for c in children(frame) if "characters" in c.get_name()])
find(frame, "push button", "COPY") or fail("no COPY button with the output")
press(frame, "COPY")
wait_for("the message on the clipboard", lambda: clipboard() == armoured)
wait_for("the caption COPIED", lambda: find(frame, "push button", "COPIED"))
press(frame, "COPY KEY")
wait_for("the key on the clipboard", lambda: clipboard() == SECRET)
note(f"encoded to {len(armoured)} characters (COPY and COPY KEY copied), statistic '{stat[0].get_name()}'")

# --- Decode it back the same way.
set_text(frame, "text", "INPUT", armoured)
wait_for("the message in INPUT", lambda: text_of(inp) == armoured)
press(frame, "DECODE")
wait_for("the decoded text in OUTPUT", lambda: (find(frame, "text", "OUTPUT") and
         text_of(find(frame, "text", "OUTPUT")) == TEXT))
note("decoded back through OUTPUT's Text")

# --- The wrong key gives an alert, announced.
events.clear()
set_text(frame, "password text", "KEY", "another key")
wait_for("the new key", lambda: key.get_character_count() == len("another key"))
press(frame, "DECODE")
alert = wait_for("an alert", lambda: find_starting(frame, "alert", "! "))
wait_for("the codec's message in the alert",
         lambda: find(frame, "alert", "! Wrong key or corrupted data."))
wait_for("state-changed:showing from the alert", lambda: saw("object:state-changed:showing", "alert"))
note("wrong key: alert '! Wrong key or corrupted data.'")

# --- An empty key is refused with an alert at once.
set_text(frame, "password text", "KEY", "")
wait_for("the empty key", lambda: key.get_character_count() == 0)
press(frame, "ENCODE")
wait_for("the refusal", lambda: find(frame, "alert", "! Key cannot be empty."))
wait_for("OUTPUT gone", lambda: not find(frame, "text", "OUTPUT"))
note("empty key: alert '! Key cannot be empty.', OUTPUT gone")

# --- SHOW makes the key readable, HIDE masks it again.
set_text(frame, "password text", "KEY", SECRET)
wait_for("the key", lambda: key.get_character_count() == len(SECRET))
press(frame, "SHOW")
# Shown, the box is a plain text (as a toolkit's entry turns when made visible).
wait_for("the shown key", lambda: find(frame, "text", "KEY") and
         text_of(find(frame, "text", "KEY")) == SECRET)
wait_for("HIDE", lambda: find(frame, "push button", "HIDE"))
press(frame, "HIDE")
key = wait_for("the password text again", lambda: find(frame, "password text", "KEY"))
wait_for("the masked key", lambda: text_of(key) == "\u2022" * len(SECRET))
note("SHOW exposes the key's text, HIDE masks it")

# --- AUTO puts a new key in, unread.
press(frame, "AUTO")
wait_for("a generated key", lambda: key.get_character_count() == 16)
if set(text_of(key)) != {"\u2022"}:
    fail("AUTO's key readable")

# --- Focus and caret: INPUT takes the focus, the caret moves on request,
# and an edit while it has the focus goes through the box.
events.clear()
inp.grab_focus()
wait_for("INPUT focused", lambda: Atspi.StateType.FOCUSED in states(inp))
wait_for("state-changed:focused", lambda: saw("object:state-changed:focused", "text", "INPUT"))
inp.set_caret_offset(4)
wait_for("the caret at 4", lambda: inp.get_caret_offset() == 4)
wait_for("text-caret-moved", lambda: saw("object:text-caret-moved", "text", "INPUT"))
inp.set_text_contents("typed while focused")
wait_for("the edit of the focused box", lambda: text_of(inp) == "typed while focused")
inp.insert_text(0, ">> ", -1)
wait_for("the insertion", lambda: text_of(inp) == ">> typed while focused")
inp.delete_text(0, 3)
wait_for("the deletion", lambda: text_of(inp) == "typed while focused")
note("INPUT focused with an event; caret moved with an event; edits applied while focused")

# --- The input limit holds for a reader's edit as for a paste.
long_text = ("a long input, " * 30)[:300]  # spaces: it cannot pass for a message
set_text(frame, "text", "INPUT", long_text)
wait_for("the input cut to 250", lambda: text_of(inp) == long_text[:250])
wait_for("the counter at its limit", lambda: inp.get_description() == "250 / 250")
note("a 300-character edit is cut to 250, as a paste is")

# --- A footer link's action opens its address.
link = find(frame, "link", "wb")
if link.get_description() != "ostmere.org" or link.get_localized_name(0) != "click":
    fail("the link 'wb' has no address or no click")
link.do_action(0)
opened = os.path.join(WORK, "opened-elsewhere")
wait_for("the link opened", lambda: os.path.exists(opened) and
         "https://ostmere.org" in open(opened).read())
note("link 'wb' opened https://ostmere.org")
print("probe: all checks passed")
