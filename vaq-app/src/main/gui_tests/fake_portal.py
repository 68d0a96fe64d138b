#!/usr/bin/python3
"""A stand-in for the desktop's settings portal on a private session bus:
org.freedesktop.portal.Settings at /org/freedesktop/portal/desktop under the
name org.freedesktop.portal.Desktop, answering org.freedesktop.appearance
color-scheme and accent-color.

Reads JSON lines on stdin, {"color-scheme": 1} or {"accent-color": [r, g, b]},
sets the value and emits SettingChanged; prints "ready" once the name is owned.
Needs Debian's python3-gi.
"""

import json
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""
NS = "org.freedesktop.appearance"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.Settings"


def variant(key, value):
    if key == "color-scheme":
        return GLib.Variant("u", value)
    return GLib.Variant("(ddd)", tuple(float(c) for c in value))


class Portal:
    def __init__(self, settings):
        self.settings = settings
        self.connection = None

    def call(self, connection, sender, path, iface, method, params, invocation):
        if method == "ReadAll":
            values = {k: variant(k, v) for k, v in self.settings.items()}
            invocation.return_value(GLib.Variant("(a{sa{sv}})", ({NS: values},)))
            return
        ns, key = params.unpack()
        if ns != NS or key not in self.settings:
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")
            return
        value = variant(key, self.settings[key])
        # Read answers the value inside one more variant, as the portal does.
        inner = GLib.Variant("v", value) if method == "Read" else value
        invocation.return_value(GLib.Variant("(v)", (inner,)))

    def get_property(self, connection, sender, path, iface, name):
        return GLib.Variant("u", 2)

    def on_line(self, channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        for key, value in json.loads(line).items():
            self.settings[key] = value
            self.connection.emit_signal(None, PATH, IFACE, "SettingChanged",
                                        GLib.Variant("(ssv)", (NS, key, variant(key, value))))
        self.connection.flush_sync(None)
        print("sent", flush=True)
        return True


def main():
    settings = json.loads(sys.argv[1]) if len(sys.argv) > 1 else {}
    portal = Portal(settings)
    node = Gio.DBusNodeInfo.new_for_xml(XML)

    def on_bus(connection, name):
        portal.connection = connection
        connection.register_object(PATH, node.interfaces[0], portal.call, portal.get_property, None)

    def on_name(connection, name):
        print("ready", flush=True)

    def on_lost(connection, name):
        print("name lost", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                     on_bus, on_name, on_lost)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP,
                      portal.on_line)
    loop.run()


loop = GLib.MainLoop()
if __name__ == "__main__":
    main()
