#!/usr/bin/python3
# Another program for the drag-and-drop tests: a GTK 3 window with a drag
# source that offers the files named on the command line as text/uri-list,
# and a drop target that takes text/uri-list as a copy. It prints, one line
# each: "source X Y W H" and "target X Y W H" (root coordinates) once shown,
# "over" when a drag first moves over the target, "dropped URI" for each URI
# dropped there, and "source-end ACTION" (the action as a number, 0 for none)
# when a drag of its files ends. It runs until its standard input closes.
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def say(line):
    print(line, flush=True)


uris = [GLib.filename_to_uri(path, None) for path in sys.argv[1:]]
uri_list = [Gtk.TargetEntry.new("text/uri-list", 0, 0)]

window = Gtk.Window(title="pivra-dnd-peer")
window.move(100, 440)
box = Gtk.Box(spacing=0)
window.add(box)

source = Gtk.EventBox()
source.set_size_request(240, 160)
source.add(Gtk.Label(label="source"))
source.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, uri_list, Gdk.DragAction.COPY)
source.connect("drag-data-get", lambda w, ctx, data, info, time: data.set_uris(uris))
source.connect("drag-end", lambda w, ctx: say("source-end %d" % int(ctx.get_selected_action())))
box.pack_start(source, False, False, 0)

target = Gtk.EventBox()
target.set_size_request(240, 160)
target.add(Gtk.Label(label="target"))
target.drag_dest_set(Gtk.DestDefaults.ALL, uri_list, Gdk.DragAction.COPY)
over = {"said": False}


def on_motion(widget, ctx, x, y, time):
    if not over["said"]:
        over["said"] = True
        say("over")
    return False


def on_leave(widget, ctx, time):
    over["said"] = False


def on_received(widget, ctx, x, y, data, info, time):
    for uri in data.get_uris() or []:
        say("dropped " + uri)


target.connect("drag-motion", on_motion)
target.connect("drag-leave", on_leave)
target.connect("drag-data-received", on_received)
box.pack_start(target, False, False, 0)


def report_geometry(*_):
    for name, widget in (("source", source), ("target", target)):
        origin = widget.get_window().get_origin()
        x, y = origin[-2], origin[-1]
        allocation = widget.get_allocation()
        say("%s %d %d %d %d" % (name, x, y, allocation.width, allocation.height))
    return False


window.connect("map-event", lambda *_: GLib.timeout_add(0, report_geometry) and False)
window.connect("destroy", Gtk.main_quit)


def on_input(channel, condition):
    line = sys.stdin.readline()
    if not line or line.strip() == "quit":
        Gtk.main_quit()
        return False
    return True


GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                  on_input)
window.show_all()
Gtk.main()
