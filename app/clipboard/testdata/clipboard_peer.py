# A GTK 3 program that owns the clipboard with the targets given as JSON on
# standard input: [{"target": name, "hex": bytes} or {"target": name,
# "repeat": text, "count": n}]. It prints "ready" once it owns the clipboard
# and serves until killed. Modes: "serve"; "silent" (never answers a data
# request); "wrongtype" (answers with the type STRING).
import json
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

mode = sys.argv[1]
entries = json.load(sys.stdin)
clipboard = Gdk.Atom.intern("CLIPBOARD", False)
owner = Gtk.Invisible()
payloads = []
for info, entry in enumerate(entries):
    target = Gdk.Atom.intern(entry["target"], False)
    if "hex" in entry:
        data = bytes.fromhex(entry["hex"])
    else:
        data = entry["repeat"].encode() * entry["count"]
    payloads.append((target, data))
    Gtk.selection_add_target(owner, clipboard, target, info)


def answer(widget, selection, info, stamp):
    target, data = payloads[info]
    if mode == "silent":
        time.sleep(3600)
    kind = Gdk.Atom.intern("STRING", False) if mode == "wrongtype" else target
    selection.set(kind, 8, data)


owner.connect("selection-get", answer)
owner.realize()
if not Gtk.selection_owner_set(owner, clipboard, Gdk.CURRENT_TIME):
    sys.exit(1)
print("ready", flush=True)
Gtk.main()
