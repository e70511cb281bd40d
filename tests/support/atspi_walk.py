#!/usr/bin/python3
# Reads an application's accessibility tree over AT-SPI, as a screen reader
# does (Debian's python3-gi and gir1.2-atspi-2.0), on the session bus and
# display of its environment.
#
#   atspi_walk.py tree APP     one line per accessible of the application
#                              named APP, depth first:
#                              DEPTH<TAB>ROLE<TAB>NAME<TAB>DESCRIPTION<TAB>STATES<TAB>RELATIONS<TAB>EXTENTS
#                              (states and relations comma-separated, a
#                              relation as TYPE=TARGET NAME; extents as
#                              X,Y,WIDTH,HEIGHT on the screen, empty for
#                              what has none); exit code 3 while no such
#                              application is there. An accessible that goes
#                              away while it is read is left out.
#   atspi_walk.py listen APP   "listening", then one line per change of an
#                              accessible name in APP: ROLE<TAB>NAME,
#                              until it is ended
#
# Texts escape backslash, line feed, carriage return and tab as \\ \n \r \t.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def escaped(text):
    text = text or ""
    for raw, shown in (("\\", "\\\\"), ("\n", "\\n"), ("\r", "\\r"), ("\t", "\\t")):
        text = text.replace(raw, shown)
    return text


def application(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None


def relations(accessible):
    found = []
    for relation in accessible.get_relation_set() or []:
        kind = relation.get_relation_type().value_nick
        for i in range(relation.get_n_targets()):
            found.append(kind + "=" + escaped(relation.get_target(i).get_name()))
    return found


def extents(accessible):
    try:
        box = accessible.get_extents(Atspi.CoordType.SCREEN)
    except GLib.Error:
        return ""
    return "%d,%d,%d,%d" % (box.x, box.y, box.width, box.height)


def walk(accessible, depth):
    try:
        states = [state.value_nick for state in accessible.get_state_set().get_states()]
        fields = [str(depth), accessible.get_role_name(), escaped(accessible.get_name()),
                  escaped(accessible.get_description()), ",".join(states), ",".join(relations(accessible)),
                  extents(accessible)]
        count = accessible.get_child_count()
    except GLib.Error:
        return
    print("\t".join(fields))
    for i in range(count):
        try:
            child = accessible.get_child_at_index(i)
        except GLib.Error:
            continue
        if child is not None:
            walk(child, depth + 1)


def listen(name):
    def heard(event):
        source = event.source
        if source is not None and source.get_application().get_name() == name:
            print(source.get_role_name() + "\t" + escaped(source.get_name()), flush=True)

    listener = Atspi.EventListener.new(heard)
    listener.register("object:property-change:accessible-name")
    print("listening", flush=True)
    Atspi.event_main()


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("tree", "listen"):
        print("usage: atspi_walk.py tree|listen APP", file=sys.stderr)
        return 2
    if sys.argv[1] == "listen":
        listen(sys.argv[2])
        return 0
    app = application(sys.argv[2])
    if app is None:
        return 3
    walk(app, 0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
