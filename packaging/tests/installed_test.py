#!/usr/bin/env python3
"""Lumvex installed into a temporary prefix (`cmake --install`): the desktop
entry is valid and names icons and an executable that are there, and the
installed program, started as the entry starts it, opens its window under a
private X server with temporary HOME and XDG folders.

    installed_test.py --build <build dir> --cmake <cmake> --case entry|starts [--shots <folder>]
"""

import argparse
import configparser
import json
import os
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "vaq-app", "src", "main", "gui_tests"))
from rig import Failure, check, equal, Display, Driver, Machine, WebDriverError, png_pixels, xdotool, run_case  # noqa: E402
from shell_gui_test import fetch_call  # noqa: E402

ENTRY_NAME = "com.kirnalab.lumvex.direct.desktop"
# The icon theme's sizes the entry's icon is installed at.
ICON_SIZES = {32, 128, 256, 512}


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


class Installed:
    """The project installed into a fresh temporary prefix."""

    def __init__(self, build, cmake):
        self.prefix = tempfile.mkdtemp(prefix="lumvex-prefix-")
        result = subprocess.run([cmake, "--install", build, "--prefix", self.prefix], capture_output=True, text=True,
                                timeout=120)
        check(result.returncode == 0, f"cmake --install failed: {result.stdout}{result.stderr}")
        self.entry_path = os.path.join(self.prefix, "share", "applications", ENTRY_NAME)
        check(os.path.isfile(self.entry_path), f"no {ENTRY_NAME} in share/applications")
        parser = configparser.RawConfigParser(interpolation=None, strict=True)
        parser.optionxform = str  # keys are case-sensitive
        parser.read(self.entry_path, encoding="utf-8")
        self.entry = dict(parser["Desktop Entry"])

    @property
    def app_id(self):
        return ENTRY_NAME[: -len(".desktop")]

    def command(self):
        """The entry's Exec line as argv, with the prefix's bin/ first on PATH
        as a desktop would find it, and the program it names."""
        argv = shlex.split(self.entry["Exec"])
        check(not any(a.startswith("%") for a in argv), f"Exec takes no file arguments: {argv}")
        path = os.path.join(self.prefix, "bin") + os.pathsep + os.environ.get("PATH", "")
        program = shutil.which(argv[0], path=path)
        return argv, path, program

    def close(self):
        shutil.rmtree(self.prefix, ignore_errors=True)


def entry(ctx):
    inst = ctx.installed()
    validated = subprocess.run(["desktop-file-validate", inst.entry_path], capture_output=True, text=True, timeout=30)
    equal((validated.returncode, validated.stdout + validated.stderr), (0, ""), "desktop-file-validate")
    e = inst.entry
    equal((e.get("Type"), e.get("Name"), e.get("Terminal")), ("Application", "Lumvex", "false"), "entry basics")
    check(e.get("Categories", "").endswith(";") and e["Categories"].strip(";"), f"Categories {e.get('Categories')!r}")

    # Exec (and TryExec) name the one installed executable.
    argv, _, program = inst.command()
    installed_program = os.path.join(inst.prefix, "bin", "lumvex")
    check(os.path.isfile(installed_program) and os.access(installed_program, os.X_OK), "no executable bin/lumvex")
    equal(program, installed_program, "the program Exec starts")
    equal(e.get("TryExec"), argv[0], "TryExec")
    equal(os.path.getsize(installed_program), os.path.getsize(ctx.program), "installed executable is the built one")
    # The test programs' switches are not built into it.
    with open(installed_program, "rb") as f:
        binary = f.read()
    for name in TEST_SWITCHES:
        check(name.encode() not in binary, f"the installed program holds the test switch {name}")

    # Icon= is a theme name (no path, no extension) found in hicolor at
    # every installed size, each file a square PNG of its folder's size.
    icon = e.get("Icon", "")
    equal(icon, inst.app_id, "Icon names the application id")
    hicolor = os.path.join(inst.prefix, "share", "icons", "hicolor")
    found = {}
    for size_dir in sorted(os.listdir(hicolor)):
        path = os.path.join(hicolor, size_dir, "apps", icon + ".png")
        if os.path.isfile(path):
            found[size_dir] = png_size(path)
    equal(sorted(found), sorted(f"{s}x{s}" for s in ICON_SIZES), "hicolor folders holding the icon")
    for size_dir, (width, height) in found.items():
        equal(f"{width}x{height}", size_dir, f"size of the {size_dir} icon")
    # Beside them the scalable icon and the symbolic one, and nothing else.
    vectors = [os.path.join(hicolor, "scalable", "apps", icon + ".svg"),
               os.path.join(hicolor, "symbolic", "apps", icon + "-symbolic.svg")]
    for path in vectors:
        check(os.path.isfile(path) and open(path, encoding="utf-8").read().startswith("<svg "), f"no SVG icon {path}")
    others = [os.path.join(d, f) for d, _, files in os.walk(hicolor) for f in files
              if f != icon + ".png" and os.path.join(d, f) not in vectors]
    equal(others, [], "other files under hicolor")


class Listener:
    """A loopback port that counts the connections made to it."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(8)
        self.port = self.socket.getsockname()[1]
        self.connections = 0
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.socket.accept()
            except OSError:
                return
            self.connections += 1
            conn.close()

    def close(self):
        self.socket.close()


def page_colours(png, menu_bar=40):
    """Distinct colours of the window's picture below its menu bar."""
    width, height, rows = png_pixels(png)
    return len({rows[y][x] for y in range(menu_bar, height, 4) for x in range(0, width, 4)})


def window_property(env, window, name):
    out = subprocess.run(["xprop", "-id", window, name], env=env, capture_output=True, text=True, timeout=20).stdout
    check("=" in out, f"window {window} has no {name}: {out.strip()}")
    return [part.strip().strip('"') for part in out.split("=", 1)[1].split(",")]


def starts(ctx):
    inst = ctx.installed()
    argv, path, program = inst.command()
    check(program, f"Exec {argv[0]!r} is not found in {inst.prefix}/bin")
    env = dict(ctx.machine.env, PATH=path)

    # As the application menu starts it: the entry's Exec line, nothing more.
    log = os.path.join(ctx.machine.root, "program.log")
    with open(log, "wb") as out:
        process = subprocess.Popen(argv, env=env, stdout=out, stderr=subprocess.STDOUT)
    try:
        deadline = time.time() + 30
        window = ""
        while not window:
            if process.poll() is not None:
                with open(log, encoding="utf-8", errors="replace") as f:
                    raise Failure(f"the program ended with {process.returncode}: {f.read()}")
            check(time.time() < deadline, "no window appeared")
            window = xdotool(env, "search", "--onlyvisible", "--pid", str(process.pid), check=False)
            time.sleep(0.2)
        window = window.split()[-1]
        # What a desktop matches the window to its entry by.
        equal(window_property(env, window, "_GTK_APPLICATION_ID"), [inst.app_id], "_GTK_APPLICATION_ID")
        equal(window_property(env, window, "WM_CLASS")[1], inst.entry["StartupWMClass"], "WM_CLASS class")
        equal(window_property(env, window, "WM_NAME"), [inst.entry["Name"]], "window title")
        data = os.path.join(ctx.machine.data, inst.app_id)
        check(os.path.isfile(os.path.join(data, "library.sqlite")), f"no library in the temporary {data}")

        # The page has drawn: below the menu bar the window is not one flat
        # colour (the sidebar, the list and their texts).
        shot = os.path.join(ctx.shots, "installed-window.png")
        deadline = time.time() + 30
        while True:
            subprocess.run(["import", "-window", window, "PNG24:" + shot], env=env, check=True, timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(shot, "rb") as f:
                colours = page_colours(f.read())
            if colours >= 3:
                break
            check(time.time() < deadline, f"the installed program's page looks blank ({colours} colours)")
            time.sleep(0.5)
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        try:
            process.wait(15)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(5)
            raise Failure("the program did not end on SIGTERM")

    # The page the installed program serves, and what the program says of
    # itself, against the entry. The session is an automation one, started
    # with the test programs' service switches pointing at a loopback port:
    # the installed program reads none of them (the real service is asked,
    # through a proxy that refuses at once, so nothing leaves the machine).
    service = Listener()
    ctx.cleanup.append(service.close)
    ctx.machine.env.update({
        "LUMVEX_TEST_GOOGLE_FONTS_URL": f"https://127.0.0.1:{service.port}",
        "LUMVEX_TEST_GOOGLE_FONTS_CA": os.path.join(ctx.machine.root, "ca.pem"),
        "https_proxy": "http://127.0.0.1:9", "HTTPS_PROXY": "http://127.0.0.1:9", "no_proxy": "127.0.0.1",
    })
    d = Driver(program, ctx.machine)
    try:
        d.wait_for("return document.getElementById('root') && document.getElementById('root').childElementCount > 0",
                   timeout=30)
        equal(d.execute("return [location.href, document.title]"), ["lumvex://localhost/index.html", "Lumvex"],
              "the packaged page")
        answers = {}
        for key in ("name", "identifier"):
            got = fetch_call(d, f"plugin:app|{key}")
            equal(got.get("status"), 200, f"plugin:app|{key}")
            answers[key] = json.loads(got["body"])
        equal(answers, {"name": inst.entry["Name"], "identifier": inst.app_id}, "the program's name and identifier")
        catalogue = fetch_call(d, "get_google_fonts")
        equal(catalogue.get("status"), 400, f"the catalogue through a refusing proxy: {catalogue}")
        equal(service.connections, 0, "connections to the address of LUMVEX_TEST_GOOGLE_FONTS_URL")
    finally:
        d.close()


CASES = {"entry": entry, "starts": starts}
# Environment variables only the test programs honour.
TEST_SWITCHES = ("LUMVEX_TEST_GOOGLE_FONTS_URL", "LUMVEX_TEST_GOOGLE_FONTS_CA")


class Context:
    def __init__(self, args):
        self.build = args.build
        self.cmake = args.cmake
        self.program = args.program
        self.shots = args.shots
        self.cleanup = []
        self._machine = None

    def installed(self):
        inst = Installed(self.build, self.cmake)
        self.cleanup.append(inst.close)
        return inst

    @property
    def machine(self):
        if self._machine is None:
            display = Display()
            self.cleanup.append(display.close)
            self._machine = Machine(display)
            self.cleanup.append(self._machine.close)
        return self._machine

    def close(self):
        for fn in reversed(self.cleanup):
            try:
                fn()
            except Exception:
                pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--program", required=True, help="the built executable the installed one is copied from")
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--shots", default=os.getcwd())
    a = parser.parse_args()
    os.makedirs(a.shots, exist_ok=True)
    ctx = Context(a)
    return run_case(CASES, a.case, ctx)


if __name__ == "__main__":
    sys.exit(main())
