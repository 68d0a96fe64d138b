#!/usr/bin/env python3
"""The real program under a private X server, driven through WebKitWebDriver:
the page and the bridge, events and windows, the origin lock, the theme and
screenshots, the menu's accelerator, context menus, dialogs, one instance per
user, start-up failures and quitting.

    shell_gui_test.py --program <lumvex executable> --case <name> [--shots <folder>]
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rig import (  # noqa: E402
    Compositor, Driver, Failure, FakePortal, RunContext, WebDriverError, WindowManager, alive, check, children, equal,
    picture_facts, run_case, window_geometry, xdotool,
)

CASES = {}


def case(fn):
    CASES[fn.__name__] = fn
    return fn


def ok(answer, what):
    check("ok" in answer, f"{what} failed: {answer}")
    return answer["ok"]


def rejected(answer, text, what):
    equal(answer, {"error": text}, what)


def program_pid(driver):
    deadline = time.time() + 10
    while time.time() < deadline:
        kids = [p for p in children(driver.process.pid) if alive(p)]
        if kids:
            return kids[0]
        time.sleep(0.1)
    raise Failure("the driver started no program")


def web_processes(pid):
    """The WebKit web processes of program `pid` that are still running."""
    def name(p):
        try:
            with open(f"/proc/{p}/comm", encoding="utf-8") as f:
                return f.read().strip()
        except OSError:
            return ""
    return [p for p in children(pid) if alive(p) and name(p).startswith("WebKitWebProces")]


# Which process and title each window found by `window_of` was found by.
_found_by = {}


def window_of(env, pid, name):
    """The X window of process `pid` titled exactly `name`."""
    deadline = time.time() + 15
    while time.time() < deadline:
        found = xdotool(env, "search", "--onlyvisible", "--pid", str(pid), "--name", f"^{name}$", check=False)
        if found:
            window = found.split()[-1]
            _found_by[window] = (pid, name)
            return window
        time.sleep(0.2)
    raise Failure(f"no window titled {name!r}")


def focus(env, window):
    """Gives `window` (found by `window_of`) the keyboard focus; answers the
    window focused. A window can be replaced by another of the same process
    and title between being found and focused (a toplevel realized anew while
    it maps, on a loaded machine): that one is found and focused instead."""
    for _ in range(20):
        try:
            xdotool(env, "windowfocus", "--sync", window)
            return window
        except RuntimeError:
            if window not in _found_by:
                raise
            time.sleep(0.2)
            window = window_of(env, *_found_by[window])
    raise Failure(f"window {window} never took the focus")


def close_main(driver):
    """Asks the page to close its window `main`; the program ends with it,
    taking the session's browser away mid-call."""
    try:
        driver.execute_async(
            "const done = arguments[0]; window.lumvexTest.invoke('plugin:window|close', {}).then(done, done);",
            timeout=20)
    except WebDriverError:
        pass


def events(driver, name=None):
    got = driver.execute("return window.lumvexTest.events")
    return [e for e in got if name is None or e["name"] == name]


def start(ctx, args=()):
    driver = Driver(ctx.program, ctx.machine, args)
    ctx.cleanup.append(driver.close)
    driver.wait_for("return window.lumvexTest && document.getElementById('status').textContent.startsWith('ready')")
    return driver


@case
def bridge(ctx):
    d = start(ctx)
    equal(d.execute("return [location.href, window.__LUMVEX_SHELL__.label]"),
          ["lumvex://localhost/index.html", "main"], "page and label")
    check(os.path.isfile(os.path.join(ctx.machine.data_folder, "library.sqlite")), "library.sqlite in the data folder")

    snapshot = ok(d.invoke("rescan_library"), "rescan_library")
    families = sorted({f["family"] for f in snapshot["fonts"]})
    check({"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"} <= set(families), f"scanned families {families}")
    loaded = ok(d.invoke("load_library"), "load_library")
    equal(sorted(f["id"] for f in loaded["fonts"]), sorted(f["id"] for f in snapshot["fonts"]), "load_library faces")
    equal(loaded["summary"]["total_fonts"], len(loaded["fonts"]), "summary count")

    face = next(f for f in loaded["fonts"] if os.path.basename(f["path"]) == "DejaVuSans.ttf")
    data = ok(d.invoke("read_font_face", {"fontId": face["id"]}), "read_font_face")
    equal(data, {"bytes": os.path.getsize(face["path"]), "head": [0, 1, 0, 0]}, "face bytes")

    rejected(d.invoke("no_such_command"), "Command no_such_command not found", "unknown command")
    rejected(d.invoke("vaq_"), "Command vaq_ not found", "bare vaq_")
    answer = d.invoke("set_fonts_active", {"fontIds": [face["id"]]})
    rejected(answer, "invalid args `active` for command `set_fonts_active`: "
             "command set_fonts_active missing required key active", "missing key")
    rejected(d.invoke("plugin:window|maximize"), "Command plugin:window|maximize not allowed by ACL", "ACL")
    rejected(d.invoke("plugin:nothing|at_all"), "Command plugin:nothing|at_all not allowed by ACL", "unknown group")
    rejected(d.invoke("plugin:opener|open_url", {"url": "http://fonts.google.com/specimen/Inter"}),
             "Not allowed to open url http://fonts.google.com/specimen/Inter", "open_url scope")
    rejected(d.invoke("plugin:opener|reveal_item_in_dir", {"paths": [ctx.machine.root + "/no-such-file"]}),
             "The path does not exist: " + ctx.machine.root + "/no-such-file", "reveal of a missing path")
    rejected(d.invoke("plugin:opener|reveal_item_in_dir",
                      {"paths": [os.path.join(ctx.machine.fonts, "DejaVuSans.ttf") + "\u0000.png"]}),
             "The path contains a NUL character", "reveal of a path cut short by a NUL")

    # The shell's operations answer the same invalid-args text as the
    # program's own commands.
    rejected(d.invoke("plugin:window|set_title", {"value": 3}),
             "invalid args `value` for command `plugin:window|set_title`: invalid type: integer `3`, expected a string",
             "a shell operation's wrong type")
    rejected(d.invoke("plugin:event|emit", {}),
             "invalid args `event` for command `plugin:event|emit`: command plugin:event|emit missing required key event",
             "a shell operation's missing key")

    # Bodies nested far beyond the reader's limit get the one invalid-args
    # text and leave the program running.
    for key, head, first in (("plugin:opener|open_url", '{"url":"https://fonts.google.com/","x":', "url"),
                             ("plugin:event|emit", '{"event":"lumvex://pref","payload":', "event")):
        deep = raw_call(d, key, head + "[" * 100000 + "]" * 100000 + "}")
        equal(deep["status"], 400, f"{key} with a deep body")
        check(deep["body"].startswith(f"invalid args `{first}` for command `{key}`: recursion limit exceeded at line 1"),
              f"{key} deep body answer {deep['body'][:200]!r}")
    check(alive(program_pid(d)), "the program survives deep bodies")

    equal(ok(d.invoke("plugin:app|name"), "name"), "Lumvex", "app name")
    equal(ok(d.invoke("plugin:app|version"), "version"), "1.0.0", "app version")
    equal(ok(d.invoke("plugin:app|identifier"), "identifier"), "com.kirnalab.lumvex.direct", "identifier")
    folder = ok(d.invoke("plugin:path|resolve_directory", {"directory": "appData"}), "resolve_directory")
    equal(folder, ctx.machine.data_folder, "data folder")
    equal(ok(d.invoke("plugin:path|join", {"paths": [folder, "library.sqlite"]}), "join"),
          os.path.join(folder, "library.sqlite"), "joined path")


def install_recorder(machine):
    """A stand-in for the desktop's browser and file manager: the default
    handler of https: addresses and folders, which writes each address it is
    given to a file. Answers that file's path."""
    record = os.path.join(machine.root, "opened.txt")
    script = os.path.join(machine.root, "record.sh")
    with open(script, "w", encoding="utf-8") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{record}"\n')
    os.chmod(script, 0o755)
    apps = os.path.join(machine.data, "applications")
    os.makedirs(apps, exist_ok=True)
    with open(os.path.join(apps, "lumvex-test-recorder.desktop"), "w", encoding="utf-8") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
                f"Exec={script} %u\nMimeType=x-scheme-handler/https;inode/directory;\n")
    with open(os.path.join(machine.config, "mimeapps.list"), "w", encoding="utf-8") as f:
        f.write("[Default Applications]\nx-scheme-handler/https=lumvex-test-recorder.desktop\n"
                "inode/directory=lumvex-test-recorder.desktop\n")
    return record


def recorded(record, count, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if os.path.exists(record):
            with open(record, encoding="utf-8") as f:
                lines = f.read().splitlines()
            if len(lines) >= count:
                return lines
        time.sleep(0.1)
    raise Failure(f"the default handler was not started {count} time(s)")


@case
def opener(ctx):
    record = install_recorder(ctx.machine)
    d = start(ctx)
    url = "https://fonts.google.com/specimen/Inter"
    ok(d.invoke("plugin:opener|open_url", {"url": url}), "open_url")
    equal(recorded(record, 1), [url], "the page opened in the default handler")
    rejected(d.invoke("plugin:opener|open_url", {"url": url, "with": "firefox"}),
             "Not allowed to open url " + url, "an application named")
    # No file manager answers on this bus: the containing folder is opened.
    face = os.path.join(ctx.machine.fonts, "DejaVuSans.ttf")
    ok(d.invoke("plugin:opener|reveal_item_in_dir", {"paths": [face]}), "reveal")
    equal(recorded(record, 2)[1], ctx.machine.fonts, "the folder shown")


@case
def windows_and_events(ctx):
    d = start(ctx)
    main_handle = d.handles()[0]
    options = {"label": "settings", "url": "index.html?window=settings", "title": "General", "width": 640,
               "height": 560, "resizable": False, "minimizable": False, "maximizable": False, "center": True,
               "focus": True}
    ok(d.invoke("plugin:webview|create_webview_window", {"options": options}), "create settings")
    rejected(d.invoke("plugin:webview|create_webview_window", {"options": options}),
             "a window with the label settings already exists", "second settings window")
    foreign = d.invoke("plugin:webview|create_webview_window", {"options": dict(options, label="x", url="https://example.org/")})
    check("error" in foreign and "`url`" in foreign["error"], f"a window for another origin: {foreign}")
    equal(ok(d.invoke("plugin:window|get_all_windows"), "windows"), ["main", "settings"], "windows")
    equal(ok(d.invoke("plugin:window|title", {"label": "settings"}), "title"), "General", "settings title")
    ok(d.invoke("plugin:window|set_title", {"label": "settings", "value": "Library"}), "set_title")
    equal(ok(d.invoke("plugin:window|title", {"label": "settings"}), "title"), "Library", "new title")
    equal(ok(d.invoke("plugin:window|is_resizable", {"label": "settings"}), "resizable"), False, "settings fixed size")

    deadline = time.time() + 15
    while len(d.handles()) < 2:
        check(time.time() < deadline, "the settings window is not a browsing context of the session")
        time.sleep(0.2)
    settings_handle = next(h for h in d.handles() if h != main_handle)
    d.switch(settings_handle)
    d.wait_for("return window.lumvexTest && document.getElementById('status').textContent === 'ready in settings'")
    equal(d.execute("return location.search"), "?window=settings", "settings address")
    # The settings window's page runs in the main window's web process.
    equal(len(web_processes(program_pid(d))), 1, "web processes with settings open")

    # emit from settings reaches both windows, the sender's included
    ok(d.invoke("plugin:event|emit", {"event": "lumvex://library-changed", "payload": {"n": 1}}), "emit")
    d.wait_for("return window.lumvexTest.events.length > 0")
    equal(events(d), [{"name": "lumvex://library-changed", "payload": '{"n":1}'}], "settings received")
    d.switch(main_handle)
    d.wait_for("return window.lumvexTest.events.length > 0")
    equal(events(d), [{"name": "lumvex://library-changed", "payload": '{"n":1}'}], "main received")

    # emit_to reaches only its target; text payloads arrive as JSON text
    ok(d.invoke("plugin:event|emit_to", {"target": "settings", "event": "lumvex://pref",
                                         "payload": {"key": "appearance", "json": "\"dark\"", "odd": "</script>'\u2028"}}),
       "emit_to")
    d.switch(settings_handle)
    d.wait_for("return window.lumvexTest.events.length > 1")
    got = events(d, "lumvex://pref")
    equal(len(got), 1, "one pref event")
    equal(d.execute("return JSON.parse(arguments[0]).odd", got[0]["payload"]), "</script>'\u2028", "payload text")
    d.switch(main_handle)
    time.sleep(0.5)
    equal(events(d, "lumvex://pref"), [], "main got no emit_to settings")

    # closing settings leaves main; closing main ends the program
    ok(d.invoke("plugin:window|close", {"label": "settings"}), "close settings")
    deadline = time.time() + 10
    while ok(d.invoke("plugin:window|get_all_windows"), "windows") != ["main"]:
        check(time.time() < deadline, "settings did not close")
        time.sleep(0.1)
    pid = program_pid(d)
    equal(len(web_processes(pid)), 1, "web processes once settings closed")
    equal(d.execute("return document.getElementById('status').textContent"), "ready in main", "main's page lives on")
    close_main(d)
    deadline = time.time() + 20
    while alive(pid):
        check(time.time() < deadline, "closing main did not end the program")
        time.sleep(0.1)


@case
def origin_lock(ctx):
    d = start(ctx)
    d.execute("location.href = 'https://example.org/'")
    time.sleep(1.5)
    equal(d.execute("return location.href"), "lumvex://localhost/index.html", "navigation away refused")
    d.execute("location.href = 'lumvex://elsewhere/index.html'")
    time.sleep(1)
    equal(d.execute("return location.href"), "lumvex://localhost/index.html", "another host of the scheme refused")
    equal(d.execute("return window.open('lumvex://localhost/index.html') === null"), True, "window.open refused")
    time.sleep(0.5)
    equal(len(d.handles()), 1, "no window made by the page")
    # a page of the packaged origin is fine, and its misses are 404s
    d.execute("location.href = 'lumvex://localhost/index.html?again=1'")
    d.wait_for("return location.search === '?again=1' && window.lumvexTest !== undefined")
    status = d.execute_async("const done = arguments[0]; fetch('/assets/none.js').then(r => done(r.status));")
    equal(status, 404, "missing file")
    csp = d.execute_async("const done = arguments[0]; fetch('/index.html').then(r => done(r.headers.get('Content-Security-Policy')));")
    check(csp and "default-src 'none'" in csp, f"page policy {csp!r}")
    types = d.execute_async(
        "const done = arguments[0]; Promise.all(['/assets/probe-T3st.js', '/assets/probe-T3st.css', '/'].map("
        "p => fetch(p).then(r => r.headers.get('Content-Type')))).then(done);")
    equal(types, ["text/javascript", "text/css", "text/html; charset=utf-8"], "MIME types")
    equal(d.execute_async("const done = arguments[0]; fetch('/ipc/load_library').then(r => done(r.status));"),
          405, "a call must be a POST")


def settled_picture(d, path, wanted, seconds=10.0):
    """The facts of a screenshot once the view has drawn what `wanted` asks
    for; a loaded machine may take a while to repaint after a theme change.
    Answers the last facts when the time runs out, for the caller's check."""
    deadline = time.monotonic() + seconds
    while True:
        facts = picture_facts(d.screenshot(path))
        if wanted(facts) or time.monotonic() > deadline:
            return facts
        time.sleep(0.25)


@case
def theme_and_screenshots(ctx):
    d = start(ctx)
    d.invoke("plugin:app|set_app_theme", {"theme": "light"})
    light = settled_picture(d, os.path.join(ctx.shots, "shell-light.png"),
                            lambda f: f["colours"] >= 4 and f["brightness"] > 170)
    check(light["colours"] >= 4, f"light screenshot looks blank: {light}")
    check(light["brightness"] > 170, f"light screenshot is not light: {light}")
    equal(d.execute("return matchMedia('(prefers-color-scheme: dark)').matches"), False, "light scheme")
    equal(ok(d.invoke("plugin:window|theme"), "theme"), "light", "window theme")

    ok(d.invoke("plugin:app|set_app_theme", {"theme": "dark"}), "dark theme")
    d.wait_for("return matchMedia('(prefers-color-scheme: dark)').matches")
    dark = settled_picture(d, os.path.join(ctx.shots, "shell-dark.png"),
                           lambda f: f["colours"] >= 4 and f["brightness"] < 110)
    check(dark["colours"] >= 4, f"dark screenshot looks blank: {dark}")
    check(dark["brightness"] < 110, f"dark screenshot is not dark: {dark}")
    equal(ok(d.invoke("plugin:window|theme"), "theme"), "dark", "window theme")

    ok(d.invoke("plugin:app|set_app_theme", {"theme": None}), "system theme")
    d.wait_for("return !matchMedia('(prefers-color-scheme: dark)').matches")
    # No settings portal on this bus: the accent is the GTK theme's selection
    # colour (Adwaita's blue), and with no compositor the window manager
    # draws the title bar, so the page keeps no room for window buttons.
    equal(d.execute(CSS_VARIABLES), ["#3584e4", "0px", "0px"], "accent and window-button room")
    rejected(d.invoke("plugin:app|set_app_theme", {"theme": "blue"}),
             'invalid args `theme` for command `plugin:app|set_app_theme`: expected "light", "dark" or null', "bad theme")


CSS_VARIABLES = """
const style = getComputedStyle(document.documentElement);
return ['--accent', '--window-buttons-start', '--window-buttons-end'].map(n => style.getPropertyValue(n).trim());
"""
IS_DARK = "return matchMedia('(prefers-color-scheme: dark)').matches"


@case
def desktop_appearance(ctx):
    """The desktop's dark/light preference and accent colour, from a settings
    portal on the private bus: the value at start and each change reach the
    page; the page's own theme wins over the desktop's until it is unset."""
    portal = FakePortal(ctx.machine, {"color-scheme": 1, "accent-color": [0.8, 0.2, 0.4]})
    ctx.cleanup.append(portal.close)
    d = start(ctx)
    d.wait_for(IS_DARK)
    d.wait_for("return getComputedStyle(document.documentElement).getPropertyValue('--accent').trim() === '#cc3366'")
    equal(ok(d.invoke("plugin:window|theme"), "theme"), "dark", "window theme from the portal")
    shot = os.path.join(ctx.shots, "shell-portal-dark.png")
    dark = settled_picture(d, shot, lambda f: f["brightness"] < 110)
    check(dark["brightness"] < 110, f"the portal's dark preference is not drawn: {dark}")

    portal.change({"color-scheme": 2})
    d.wait_for("return !" + IS_DARK[len("return "):])
    portal.change({"accent-color": [0.1, 0.6, 0.3]})
    d.wait_for("return getComputedStyle(document.documentElement).getPropertyValue('--accent').trim() === '#1a994d'")
    # "Not set" (out of range) falls back to the theme's selection colour.
    portal.change({"accent-color": [-1, -1, -1]})
    d.wait_for("return getComputedStyle(document.documentElement).getPropertyValue('--accent').trim() === '#3584e4'")

    # The page's choice holds against the desktop's; Auto follows it again, live.
    ok(d.invoke("plugin:app|set_app_theme", {"theme": "dark"}), "dark theme")
    d.wait_for(IS_DARK)
    portal.change({"color-scheme": 2})
    time.sleep(0.5)
    equal(d.execute(IS_DARK), True, "the page's dark theme after the desktop's change")
    ok(d.invoke("plugin:app|set_app_theme", {"theme": None}), "system theme")
    d.wait_for("return !" + IS_DARK[len("return "):])
    portal.change({"color-scheme": 1})
    d.wait_for(IS_DARK)
    portal.change({"color-scheme": 0})  # no preference: GTK's own, light here
    d.wait_for("return !" + IS_DARK[len("return "):])


@case
def desktop_appearance_gsettings(ctx):
    """No settings portal on the bus: the GSettings color-scheme, at start
    and when it changes (GSettings' key-file store, written by the test)."""
    store = os.path.join(ctx.machine.config, "glib-2.0", "settings")
    os.makedirs(store, exist_ok=True)

    def scheme(value):
        with open(os.path.join(store, "keyfile.new"), "w", encoding="utf-8") as f:
            f.write(f"[org/gnome/desktop/interface]\ncolor-scheme='{value}'\n")
        os.replace(os.path.join(store, "keyfile.new"), os.path.join(store, "keyfile"))

    scheme("prefer-dark")
    ctx.machine.env["GSETTINGS_BACKEND"] = "keyfile"
    d = start(ctx)
    d.wait_for(IS_DARK)
    scheme("prefer-light")
    d.wait_for("return !" + IS_DARK[len("return "):])
    scheme("prefer-dark")
    d.wait_for(IS_DARK)


def page_origin(d, env, window):
    """Where the page starts on the screen, and its size: the page fills the
    window below the menubar, inside the edge GTK draws around a window it
    decorates itself (the same on each side)."""
    x, y, width, height = window_geometry(env, window)
    inner_width, inner_height = d.execute("return [innerWidth, innerHeight]")
    edge = (width - inner_width) // 2
    return x + edge, y + height - edge - inner_height, inner_width, inner_height


@case
def title_bar(ctx):
    """With a compositor the main window draws its own title bar over the
    page: the page is told the room the buttons take, a press in a drag area
    moves the window through the bridge, the maximise button maximises and
    restores it, and the close button closes it."""
    compositor = Compositor(ctx.display)
    ctx.cleanup.append(compositor.close)
    wm = WindowManager(ctx.display, ctx.machine)
    ctx.cleanup.append(wm.close)
    d = start(ctx)
    env = d.env
    pid = program_pid(d)
    window = window_of(env, pid, "Lumvex")
    # GTK's default layout on a bare X server puts every button at the end.
    d.wait_for("return getComputedStyle(document.documentElement).getPropertyValue('--window-buttons-end')"
               ".trim() !== '0px'")
    time.sleep(0.5)
    subprocess.run(["import", "-window", "root", os.path.join(ctx.shots, "shell-title-bar.png")], env=env, check=False)
    accent, start_room, end_room = d.execute(CSS_VARIABLES)
    equal(start_room, "0px", "room at the start")
    end_px = int(end_room[:-2])
    check(60 <= end_px <= 200, f"room for three buttons at the end: {end_room}")

    # The page's drag area: a press asks the shell to move the window.
    d.execute("addEventListener('mousedown', (e) => { if (e.clientY < 56 && e.clientX < 400)"
              " window.lumvexTest.invoke('plugin:window|start_dragging', {}); });")
    x0, y0, width, _ = page_origin(d, env, window)
    xdotool(env, "mousemove", str(x0 + 200), str(y0 + 28))
    xdotool(env, "mousedown", "1")
    time.sleep(0.4)
    for step in range(1, 6):
        xdotool(env, "mousemove", str(x0 + 200 + 20 * step), str(y0 + 28 + 12 * step))
        time.sleep(0.08)
    xdotool(env, "mouseup", "1")
    deadline = time.time() + 5
    while page_origin(d, env, window)[:2] == (x0, y0):
        check(time.time() < deadline, "dragging the top band did not move the window")
        time.sleep(0.1)
    moved = page_origin(d, env, window)
    check(abs(moved[0] - x0 - 100) <= 12 and abs(moved[1] - y0 - 60) <= 12, f"moved from {(x0, y0)} to {moved[:2]}")

    # The buttons share the room after the band's 10 px padding at each side:
    # minimise, maximise, close.
    button = (end_px - 20) // 3

    def press_button(index):
        x, y, width, _ = page_origin(d, env, window)
        xdotool(env, "mousemove", str(x + width - 10 - button * (3 - index) + button // 2), str(y + 28))
        xdotool(env, "click", "1")

    for maximized in (True, False):
        press_button(1)
        wait_answer(d, "plugin:window|is_maximized", maximized, "the maximise button")
        time.sleep(0.5)
    press_button(2)
    deadline = time.time() + 20
    while alive(pid):
        check(time.time() < deadline, "the close button did not close the window")
        time.sleep(0.1)


def wait_answer(d, key, value, what, timeout=10):
    deadline = time.time() + timeout
    while ok(d.invoke(key), key) != value:
        check(time.time() < deadline, f"{what}: {key} did not become {value}")
        time.sleep(0.1)


@case
def window_menu(ctx):
    """Under a window manager: Maximize and Minimize All Windows of the Window
    menu, reached by their access keys, and a double press in the page's drag
    area (as the page makes it) maximises and restores the window."""
    wm = WindowManager(ctx.display, ctx.machine)
    ctx.cleanup.append(wm.close)
    d = start(ctx)
    env = d.env
    pid = program_pid(d)
    window = window_of(env, pid, "Lumvex")
    window = focus(env, window)
    for maximized in (True, False):
        xdotool(env, "key", "alt+w")
        time.sleep(0.5)
        xdotool(env, "key", "m")
        wait_answer(d, "plugin:window|is_maximized", maximized, "Window, Maximize")

    # The page's drag area, as the shipped page wires it.
    d.execute("""addEventListener('mousedown', (e) => {
      if (e.button !== 0 || e.clientY > 56) return;
      window.lumvexTest.invoke(e.detail === 2 ? 'plugin:window|internal_toggle_maximize'
                                              : 'plugin:window|start_dragging', {});
    });""")
    for maximized in (True, False):
        xdotool(env, "mousemove", "--window", window, "300", "28")
        xdotool(env, "click", "--repeat", "2", "--delay", "120", "1")
        wait_answer(d, "plugin:window|is_maximized", maximized, "a double press in the drag area")
        time.sleep(1.5)  # so that the next pair counts as a double press of its own

    window = focus(env, window)
    xdotool(env, "key", "alt+w")
    time.sleep(0.5)
    xdotool(env, "key", "l")
    wait_answer(d, "plugin:window|is_minimized", True, "Window, Minimize All Windows")


@case
def menu_accelerator(ctx):
    d = start(ctx)
    env = d.env
    pid = program_pid(d)
    window = window_of(env, pid, "Lumvex")
    window = focus(env, window)
    # The page sees the key first: a page that takes Ctrl+comma keeps it.
    d.execute("window.keep = (e) => { if (e.ctrlKey && e.key === ',') e.preventDefault(); };"
              "addEventListener('keydown', window.keep);")
    xdotool(env, "key", "ctrl+comma")
    time.sleep(1.0)
    equal(events(d, "lumvex://open-settings"), [], "a key the page took")
    d.execute("removeEventListener('keydown', window.keep);")
    xdotool(env, "key", "ctrl+comma")
    d.wait_for("return window.lumvexTest.events.some(e => e.name === 'lumvex://open-settings')")
    equal(events(d, "lumvex://open-settings"), [{"name": "lumvex://open-settings", "payload": "null"}],
          "Settings… sent once to main")
    # the menubar itself: a screenshot of the whole screen with the menu open
    xdotool(env, "key", "F10")
    time.sleep(0.7)
    subprocess.run(["import", "-window", "root", os.path.join(ctx.shots, "shell-menu.png")], env=env, check=False)
    xdotool(env, "key", "Escape")
    time.sleep(0.3)
    # Edit holds the program's Settings…, with its Ctrl shortcut.
    xdotool(env, "key", "alt+e")
    time.sleep(0.7)
    subprocess.run(["import", "-window", "root", os.path.join(ctx.shots, "shell-menu-edit.png")], env=env, check=False)
    xdotool(env, "key", "s")
    d.wait_for("return window.lumvexTest.events.filter(e => e.name === 'lumvex://open-settings').length === 2")
    # The access keys reach About under Help and Quit under File.
    window = focus(env, window)
    xdotool(env, "key", "alt+h")
    time.sleep(0.5)
    xdotool(env, "key", "a")
    about = window_of(env, pid, "About Lumvex")
    xdotool(env, "windowclose", about)
    window = focus(env, window)
    xdotool(env, "key", "alt+f")
    time.sleep(0.5)
    xdotool(env, "key", "q")
    deadline = time.time() + 20
    while alive(pid):
        check(time.time() < deadline, "File, Quit did not end the program")
        time.sleep(0.1)


@case
def context_menu(ctx):
    d = start(ctx)
    env = d.env
    pid = program_pid(d)
    window = window_of(env, pid, "Lumvex")
    window = focus(env, window)
    xdotool(env, "mousemove", "--window", window, "400", "400")
    xdotool(env, "click", "3")  # the press the menu opens at
    time.sleep(0.3)
    items = [{"id": "activate", "text": "Activate"}, "separator",
             {"id": "grid", "text": "Grid", "checked": True},
             {"text": "Add to Collection", "items": [{"id": "c1", "text": "Favourites"}]},
             {"id": "off", "text": "Disabled", "enabled": False}]
    rid = ok(d.invoke("plugin:menu|new", {"items": items}), "menu new")
    ok(d.invoke("plugin:menu|popup", {"rid": rid}), "popup")
    time.sleep(0.7)
    subprocess.run(["import", "-window", "root", os.path.join(ctx.shots, "shell-context-menu.png")], env=env, check=False)
    xdotool(env, "key", "Down", "Return")
    d.wait_for("return window.lumvexTest.events.some(e => e.name === 'lumvex://menu')")
    equal(events(d, "lumvex://menu"), [{"name": "lumvex://menu", "payload": f'{{"item":"activate","menu":{rid}}}'}],
          "chosen entry")
    # closed without a choice: one event with no item
    xdotool(env, "click", "3")
    time.sleep(0.3)
    ok(d.invoke("plugin:menu|popup", {"rid": rid}), "popup again")
    time.sleep(0.7)
    xdotool(env, "key", "Escape")
    d.wait_for("return window.lumvexTest.events.filter(e => e.name === 'lumvex://menu').length === 2")
    equal(events(d, "lumvex://menu")[1]["payload"], f'{{"item":null,"menu":{rid}}}', "dismissed menu")
    # A point the page gives (a menu opened from the keyboard, at the focused
    # item) wins over the last press: a press just inside that point chooses
    # the first entry, so the menu is there and not at the press at 400,400.
    x0, y0, _, _ = page_origin(d, env, window)
    # The private X server's scale is 1: device pixels are the view's.
    for at in ({"Logical": {"x": 150, "y": 120}}, {"Physical": {"x": 300, "y": 90}}):
        point = at.get("Logical") or at["Physical"]
        ok(d.invoke("plugin:menu|popup", {"rid": rid, "at": at}), f"popup at {at}")
        time.sleep(0.7)
        if "Logical" in at:
            subprocess.run(["import", "-window", "root", os.path.join(ctx.shots, "shell-context-menu-at.png")],
                           env=env, check=False)
        count = len(events(d, "lumvex://menu"))
        xdotool(env, "mousemove", str(x0 + point["x"] + 30), str(y0 + point["y"] + 14))
        xdotool(env, "click", "1")
        d.wait_for(f"return window.lumvexTest.events.filter(e => e.name === 'lumvex://menu').length === {count + 1}")
        equal(events(d, "lumvex://menu")[count]["payload"], f'{{"item":"activate","menu":{rid}}}', f"menu at {at}")
    wrong = d.invoke("plugin:menu|popup", {"rid": rid, "at": {"Logical": {"x": "near", "y": 3}}})
    check(wrong.get("error", "").startswith("invalid args `at` for command `plugin:menu|popup`"),
          f"a point that is not one: {wrong}")
    ok(d.invoke("plugin:resources|close", {"rid": rid}), "close menu")
    rejected(d.invoke("plugin:menu|popup", {"rid": rid}), f"no menu with the id {rid}", "closed menu")


@case
def clipboard_from_menu(ctx):
    """A clipboard write that a native menu's choice starts (the page's
    "Copy Family Name") reaches the desktop's clipboard: through the web
    clipboard, and through the document's copy command, the page's fallback."""
    d = start(ctx)
    env = d.env
    window = window_of(env, program_pid(d), "Lumvex")
    window = focus(env, window)
    for way, text in (("web", "Lumvex Web Copy"), ("command", "Lumvex Command Copy")):
        d.execute(
            """
            const [way, text] = arguments;
            window.copyLog = [];
            const stop = window.__LUMVEX_SHELL__.listen((name) => {
              if (name !== 'lumvex://menu') return;
              stop();
              if (way === 'web') {
                navigator.clipboard.writeText(text).then(() => copyLog.push('ok'), (e) => copyLog.push(String(e)));
              } else {
                const area = document.createElement('textarea');
                area.value = text;
                document.body.append(area);
                area.select();
                copyLog.push(document.execCommand('copy') ? 'ok' : 'refused');
                area.remove();
              }
            });
            return true;""", way, text)
        xdotool(env, "mousemove", "--window", window, "400", "400")
        xdotool(env, "click", "3")
        time.sleep(0.3)
        rid = ok(d.invoke("plugin:menu|new", {"items": [{"id": "copy", "text": "Copy Family Name"}]}), "menu new")
        ok(d.invoke("plugin:menu|popup", {"rid": rid}), "popup")
        time.sleep(0.7)
        xdotool(env, "key", "Down", "Return")
        d.wait_for("return window.copyLog.length === 1")
        equal(d.execute("return window.copyLog"), ["ok"], f"{way} write")
        got = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env, capture_output=True, text=True, timeout=10)
        equal(got.stdout, text, f"clipboard after the {way} write")
        ok(d.invoke("plugin:resources|close", {"rid": rid}), "close menu")


@case
def dialogs(ctx):
    d = start(ctx)
    env = d.env
    pid = program_pid(d)

    def ask(args):
        d.execute("window.answer = undefined; window.lumvexTest.invoke('plugin:dialog|message', arguments[0])"
                  ".then(v => window.answer = {ok: v}, e => window.answer = {error: String(e)});", args)

    question = {"message": "Remove the collection?\n\nIts fonts stay in the library.", "title": "Remove Collection",
                "kind": "warning", "okLabel": "Remove", "cancelLabel": "No"}
    ask(question)
    dialog = window_of(env, pid, "Remove Collection")
    time.sleep(0.3)
    subprocess.run(["import", "-window", "root", os.path.join(ctx.shots, "shell-message.png")], env=env, check=False)
    dialog = focus(env, dialog)
    xdotool(env, "key", "Return")
    equal(d.wait_for("return window.answer"), {"ok": True}, "confirmed")
    ask(question)
    dialog = window_of(env, pid, "Remove Collection")
    dialog = focus(env, dialog)
    xdotool(env, "key", "Escape")
    equal(d.wait_for("return window.answer"), {"ok": False}, "dismissed")

    # the save dialog answers the typed path
    target = os.path.join(ctx.machine.home, "report.csv")
    d.execute("window.answer = undefined; window.lumvexTest.invoke('plugin:dialog|save', arguments[0])"
              ".then(v => window.answer = {ok: v}, e => window.answer = {error: String(e)});",
              {"title": "Export Font Report", "defaultPath": target,
               "filters": [{"name": "CSV", "extensions": ["csv"]}]})
    dialog = window_of(env, pid, "Export Font Report")
    time.sleep(0.5)
    dialog = focus(env, dialog)
    xdotool(env, "key", "Return")
    equal(d.wait_for("return window.answer"), {"ok": target}, "chosen file")
    # the chosen path is the one the report may be written to
    other = os.path.join(ctx.machine.home, "other.csv")
    rejected(d.invoke("vaq_export_report", {"fontIds": [], "path": other}),
             f'Choose where to save the file in the save dialog: "{other}"', "a path not chosen")
    check(not os.path.exists(other), "nothing written at a path not chosen")
    written = ok(d.invoke("vaq_export_report", {"fontIds": [], "path": target}), "report")
    check(isinstance(written, dict) and isinstance(written.get("written"), int), f"rows written {written!r}")
    with open(target, encoding="utf-8") as f:
        equal(f.readline(), "Family,Style,Weight,Variable,License\n", "the report at the chosen path")


@case
def storage_persists(ctx):
    d = start(ctx)
    d.execute("localStorage.setItem('lumvex:probe', JSON.stringify('kept'))")
    pid = program_pid(d)
    close_main(d)
    deadline = time.time() + 20
    while alive(pid):
        check(time.time() < deadline, "the program did not end")
        time.sleep(0.1)
    d.close()
    ctx.cleanup.remove(d.close)
    d = start(ctx)
    equal(d.execute("return localStorage.getItem('lumvex:probe')"), '"kept"', "local storage after a restart")
    check(os.path.isdir(os.path.join(ctx.machine.data_folder, "webview")), "web view data in the data folder")
    # What WebKit can make again lives in the cache folder, none of it in the data folder.
    check(os.path.isdir(os.path.join(ctx.machine.cache, "com.kirnalab.lumvex.direct", "webview")),
          "web view caches in XDG_CACHE_HOME")
    check(not os.path.exists(os.path.join(ctx.machine.data_folder, "webview", "cache")),
          "no cache in the data folder")


@case
def single_instance(ctx):
    env = ctx.machine.env
    first = subprocess.Popen([ctx.program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ctx.cleanup.append(lambda: (first.kill(), first.wait()))
    window_of(env, first.pid, "Lumvex")
    second = subprocess.run([ctx.program], env=env, capture_output=True, timeout=30)
    equal(second.returncode, 0, "the second start's status")
    check(first.poll() is None, "the first instance keeps running")
    equal(len(xdotool(env, "search", "--onlyvisible", "--name", "^Lumvex$").split()), 1, "one Lumvex window")


@case
def single_instance_automation(ctx):
    """Automation sessions are one instance per data folder: a second start
    on the same folder joins the first and never opens the store; one on a
    folder of its own runs beside it."""
    d = start(ctx)
    env = ctx.machine.env
    first = program_pid(d)
    store = os.path.join(ctx.machine.data_folder, "library.sqlite")
    check(os.path.isfile(store), "the first session's store")
    second = subprocess.run([ctx.program, "--automation"], env=env, capture_output=True, text=True, timeout=60)
    equal(second.returncode, 0, f"the second start's status ({second.stderr!r})")
    check(alive(first), "the first session keeps running")
    equal(len(xdotool(env, "search", "--onlyvisible", "--name", "^Lumvex$").split()), 1, "one Lumvex window")
    equal(ok(d.invoke("load_library"), "the first session after the second start")["summary"]["total_fonts"] >= 0,
          True, "the first session answers")

    # Another data folder: another instance, with a store of its own.
    other_data = os.path.join(ctx.machine.root, "other-data")
    other_env = dict(env, XDG_DATA_HOME=other_data)
    other = subprocess.Popen([ctx.program, "--automation"], env=other_env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    ctx.cleanup.append(lambda: (other.kill(), other.wait()))
    other_store = os.path.join(other_data, os.path.basename(ctx.machine.data_folder), "library.sqlite")
    deadline = time.time() + 30
    while not os.path.isfile(other_store):
        check(other.poll() is None, f"the session on another data folder ended with {other.returncode}")
        check(time.time() < deadline, "no store in the other data folder")
        time.sleep(0.2)
    check(alive(first) and other.poll() is None, "both sessions run")


@case
def setup_failure(ctx):
    """A store that cannot open ends the start with status 101, one line on
    stderr and, for a person at the desktop, a dialog with the same text; in
    an automation session, stderr alone. (Without a display the dialog is
    left out: StartupFailure.WithoutADisplayNothingIsShown.)"""
    os.makedirs(ctx.machine.data, exist_ok=True)
    with open(ctx.machine.data_folder, "w", encoding="utf-8") as f:
        f.write("a file where the data folder belongs")
    expected = ("Failed to setup app: error encountered during setup hook: I/O error at \""
                + ctx.machine.data_folder + "\": Not a directory (os error 20)")
    env = ctx.machine.env

    program = subprocess.Popen([ctx.program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    ctx.cleanup.append(lambda: (program.kill(), program.wait()) if program.poll() is None else None)
    dialog = window_of(env, program.pid, "Lumvex Could Not Start")
    equal(xdotool(env, "search", "--onlyvisible", "--name", "^Lumvex$", check=False), "", "no main window beside it")
    time.sleep(0.3)
    subprocess.run(["import", "-window", "root", os.path.join(ctx.shots, "shell-startup-failure.png")], env=env,
                   check=False)
    # The dialog's text is selectable: select it all and copy it while the
    # program still owns the clipboard. (A window manager-less X server can
    # hand back a window the dialog replaces while it maps: ask again.)
    dialog = focus(env, dialog)
    deadline = time.time() + 15
    copied = ""
    while copied != expected and time.time() < deadline:
        xdotool(env, "key", "Tab", "ctrl+a", "ctrl+c")
        time.sleep(0.3)
        copied = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env, capture_output=True, text=True,
                                timeout=10).stdout
    equal(copied, expected, "the text copied from the dialog")
    check(program.poll() is None, "the program waits for the dialog to be closed")
    dialog = focus(env, dialog)
    xdotool(env, "key", "Escape")
    _, stderr = program.communicate(timeout=30)
    equal(program.returncode, 101, "exit status after the dialog")
    check(expected in stderr.splitlines(), f"stderr {stderr!r}")
    equal(xdotool(env, "search", "--name", "^Lumvex", check=False), "", "no window left")

    # No one closes a dialog in an automation session: stderr only.
    result = subprocess.run([ctx.program, "--automation"], env=env, capture_output=True, text=True, timeout=60)
    equal(result.returncode, 101, "exit status in an automation session")
    check(expected in result.stderr.splitlines(), f"stderr in an automation session: {result.stderr!r}")


def raw_call(driver, key, body):
    """A call with `body` sent as it stands: {"status", "type", "body"}."""
    return driver.execute_async(
        """
        const [key, body, done] = arguments;
        fetch('/ipc/' + encodeURIComponent(key), {method: 'POST', headers: {'Content-Type': 'application/json'}, body})
          .then(async (r) => done({status: r.status, type: r.headers.get('Content-Type'), body: await r.text()}),
                (e) => done({error: String(e)}));
        """,
        key, body)


def fetch_call(driver, key, args=None):
    """A call made as the packaged page makes it, without the test page's
    helper: {"status", "type", "body"}."""
    return driver.execute_async(
        """
        const [key, args, done] = arguments;
        fetch('/ipc/' + encodeURIComponent(key), {method: 'POST', headers: {'Content-Type': 'application/json'},
                                                   body: JSON.stringify(args)})
          .then(async (r) => done({status: r.status, type: r.headers.get('Content-Type'), body: await r.text()}),
                (e) => done({error: String(e)}));
        """,
        key, args if args is not None else {})


@case
def real_page(ctx):
    """The program as shipped, with the page built from web/ in dist/."""
    check(ctx.real_program, "--real-program is needed")
    d = Driver(ctx.real_program, ctx.machine)
    ctx.cleanup.append(d.close)
    d.wait_for("return document.getElementById('root') && document.getElementById('root').childElementCount > 0",
               timeout=30)
    equal(d.execute("return [location.href, window.__LUMVEX_SHELL__.label, document.title]"),
          ["lumvex://localhost/index.html", "main", "Lumvex"], "the packaged page")
    equal(d.execute("return document.documentElement.classList.contains('is-desktop')"), True, "in the desktop shell")
    snapshot = fetch_call(d, "rescan_library")
    equal((snapshot["status"], snapshot["type"]), (200, "application/json"), "rescan over the page's origin")
    faces = __import__("json").loads(snapshot["body"])["fonts"]
    check(len(faces) >= 4, f"faces {len(faces)}")
    missing = fetch_call(d, "no_such_command")
    equal((missing["status"], missing["body"]), (400, "Command no_such_command not found"), "rejection")
    # Tooltips name keys as this desktop does.
    titles = d.execute("return [...document.querySelectorAll('[title]')].map(e => e.title)")
    check("Grid (Ctrl+1)" in titles and "Show Info (Ctrl+I)" in titles, f"toolbar tooltips {titles}")
    check(not [t for t in titles if any(mark in t for mark in "\u2318\u2303\u2325\u21e7")],
          f"tooltips with another system's key signs: {titles}")
    # No compositor here: the window manager's title bar, no room kept for buttons.
    equal(d.execute("return getComputedStyle(document.querySelector('.mw-toolbar-row')).paddingRight"), "9.75px",
          "toolbar end without window buttons")
    for theme in ("light", "dark"):
        fetch_call(d, "plugin:app|set_app_theme", {"theme": theme})
        d.wait_for(f"return matchMedia('(prefers-color-scheme: dark)').matches === {str(theme == 'dark').lower()}")
        time.sleep(0.8)
        facts = picture_facts(d.screenshot(os.path.join(ctx.shots, f"real-page-{theme}.png")))
        check(facts["colours"] >= 4, f"{theme} screenshot of the real page looks blank: {facts}")


@case
def real_page_overlaid(ctx):
    """The program as shipped with a compositor: its own window buttons over
    the page's toolbar, which keeps room for them; screenshots of the whole
    screen, light and dark, large and small."""
    check(ctx.real_program, "--real-program is needed")
    compositor = Compositor(ctx.display)
    ctx.cleanup.append(compositor.close)
    # GTK's default theme, so that its own widgets follow the theme too.
    ctx.machine.env.pop("GTK_THEME", None)
    d = Driver(ctx.real_program, ctx.machine)
    ctx.cleanup.append(d.close)
    d.wait_for("return document.querySelector('.mw-toolbar-row') !== null", timeout=30)
    end = d.wait_for("const v = getComputedStyle(document.documentElement).getPropertyValue('--window-buttons-end')"
                     ".trim(); return v !== '' && v !== '0px' && v")
    equal(d.execute("return getComputedStyle(document.querySelector('.mw-toolbar-row')).paddingRight"),
          f"{9.75 + int(end[:-2])}px", "the toolbar keeps room for the window buttons")
    window = window_of(d.env, program_pid(d), "Lumvex")
    for size, (width, height) in (("large", (1200, 780)), ("small", (800, 560))):
        xdotool(d.env, "windowsize", "--sync", window, str(width), str(height))
        for theme in ("light", "dark"):
            fetch_call(d, "plugin:app|set_app_theme", {"theme": theme})
            d.wait_for(f"return matchMedia('(prefers-color-scheme: dark)').matches === {str(theme == 'dark').lower()}")
            wanted = (lambda f: f["brightness"] > 150) if theme == "light" else (lambda f: f["brightness"] < 110)
            settled_picture(d, os.path.join(ctx.shots, f"real-page-overlaid-view-{theme}-{size}.png"), wanted)
            time.sleep(1.0)  # the compositor's copy of the window
            subprocess.run(["import", "-window", "root", os.path.join(ctx.shots, f"real-page-overlaid-{theme}-{size}.png")],
                           env=d.env, check=False)


class Context(RunContext):
    def __init__(self, program, shots, real_program=None):
        super().__init__(shots)
        self.program = program
        self.real_program = real_program


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--shots", default=os.getcwd())
    parser.add_argument("--real-program", help="the program as shipped, for the real page's case")
    a = parser.parse_args()
    os.makedirs(a.shots, exist_ok=True)
    ctx = Context(os.path.abspath(a.program), a.shots, a.real_program and os.path.abspath(a.real_program))
    return run_case(CASES, a.case, ctx)


if __name__ == "__main__":
    sys.exit(main())
