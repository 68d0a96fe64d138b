"""The rig of the program's window tests: a private machine for one run of
the real program (temporary HOME and XDG folders, a private fontconfig
configuration over copies of real fonts, a private D-Bus session given by the
caller), WebKitWebDriver driving it, and a small PNG reader for screenshots.

Standard library only; the driver is Debian's webkit2gtk-driver.
"""

import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.error
import urllib.request
import zlib

DEJAVU = "/usr/share/fonts/truetype/dejavu"
FONT_FILES = ["DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf"]


class Failure(Exception):
    """A check of a window test that did not hold."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def equal(actual, expected, what):
    check(actual == expected, f"{what}: expected {expected!r}, got {actual!r}")


def stop(process, wait=5):
    """Ends a helper process: asked first, killed when it does not end in
    `wait` seconds."""
    process.terminate()
    try:
        process.wait(wait)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Display:
    """A private X server (and D-Bus session) for one test, so that windows,
    focus and key presses of tests running at the same time never meet."""

    def __init__(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        )
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.name = ":" + number.decode().strip()
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
        )
        self.bus_address = self.bus.stdout.readline().decode().strip()

    def close(self):
        for p in (self.bus, self.xvfb):
            stop(p)


class Machine:
    """Temporary folders standing in for the user's, and the environment that
    points the program at them."""

    def __init__(self, display, fonts=True):
        self.root = tempfile.mkdtemp(prefix="lumvex-gui-")
        self.home = self._dir("home")
        self.data = self._dir("data")
        self.config = self._dir("config")
        self.cache = self._dir("cache")
        self.fonts = self._dir("fonts")
        self.runtime = self._dir("runtime")
        os.chmod(self.runtime, 0o700)
        if fonts:
            for name in FONT_FILES:
                shutil.copy(os.path.join(DEJAVU, name), os.path.join(self.fonts, name))
        conf = os.path.join(self.root, "fonts.conf")
        with open(conf, "w", encoding="utf-8") as f:
            f.write(
                '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                "<fontconfig>\n"
                f"  <dir>{self.fonts}</dir>\n"
                f"  <cachedir>{os.path.join(self.root, 'fc-cache')}</cachedir>\n"
                f'  <include ignore_missing="yes">{os.path.join(self.config, "fontconfig", "conf.d")}</include>\n'
                "</fontconfig>\n"
            )
        self.env = dict(os.environ)
        self.env.update(
            HOME=self.home,
            XDG_DATA_HOME=self.data,
            XDG_CONFIG_HOME=self.config,
            XDG_CACHE_HOME=self.cache,
            XDG_RUNTIME_DIR=self.runtime,
            FONTCONFIG_FILE=conf,
            GTK_THEME="Adwaita",
            NO_AT_BRIDGE="1",
            DISPLAY=display.name,
            DBUS_SESSION_BUS_ADDRESS=display.bus_address,
            # WebKitGTK's WebDriver takes screenshots only of a composited
            # view, and the program draws without compositing where GL is
            # software only (as under Xvfb): WebKit's own switch keeps the
            # tests' screenshots answering.
            WEBKIT_FORCE_COMPOSITING_MODE="1",
        )
        self.env.pop("XDG_DATA_DIRS", None)

    def _dir(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        return path

    @property
    def data_folder(self):
        return os.path.join(self.data, "com.kirnalab.lumvex.direct")

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(Exception):
    pass


class Driver:
    """WebKitWebDriver with one session on the program (W3C WebDriver over
    HTTP)."""

    def __init__(self, program, machine, args=()):
        self.port = free_port()
        self.log = open(os.path.join(machine.root, "driver.log"), "w+b")
        self.process = subprocess.Popen(
            ["WebKitWebDriver", f"--port={self.port}"], env=machine.env, stdout=self.log, stderr=subprocess.STDOUT
        )
        self.base = f"http://127.0.0.1:{self.port}"
        self.env = machine.env
        deadline = time.time() + 20
        while True:
            try:
                self._call("GET", "/status")
                break
            except (urllib.error.URLError, ConnectionError):
                if time.time() > deadline:
                    raise WebDriverError("WebKitWebDriver did not start")
                time.sleep(0.1)
        caps = {
            "capabilities": {
                "alwaysMatch": {
                    "webkitgtk:browserOptions": {"binary": program, "args": ["--automation", *args]},
                }
            }
        }
        answer = self._call("POST", "/session", caps, timeout=60)
        self.session = answer["sessionId"]

    def _call(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method)
        request.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            raise WebDriverError(f"{method} {path}: {e.code} {e.read().decode(errors='replace')}") from None

    def cmd(self, method, path, body=None, timeout=60):
        return self._call(method, f"/session/{self.session}{path}", body, timeout)

    def execute(self, script, *args):
        return self.cmd("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args, timeout=60):
        return self.cmd("POST", "/execute/async", {"script": script, "args": list(args)}, timeout=timeout)

    def invoke(self, key, args=None):
        """Calls a command through the page's bridge: {"ok": value} or
        {"error": text}; bytes arrive as {"bytes": length, "head": [...]}."""
        return self.execute_async(
            """
            const [key, args, done] = arguments;
            window.lumvexTest.invoke(key, args).then(
              (v) => done(v instanceof Uint8Array ? { ok: { bytes: v.length, head: Array.from(v.slice(0, 4)) } } : { ok: v }),
              (e) => done({ error: String(e) }));
            """,
            key,
            args if args is not None else {},
        )

    def wait_for(self, script, timeout=20, *args):
        """The script's first true answer. An answer lost to a navigation under
        way (the document unloaded under the script) counts as not yet."""
        deadline = time.time() + timeout
        while True:
            try:
                value = self.execute(script, *args)
            except (WebDriverError, ValueError) as e:
                if not isinstance(e, ValueError) and "unload" not in str(e) and "no such frame" not in str(e):
                    raise
                value = None
            if value:
                return value
            if time.time() > deadline:
                raise WebDriverError(f"timed out waiting for: {script}")
            time.sleep(0.1)

    def handles(self):
        return self.cmd("GET", "/window/handles")

    def switch(self, handle):
        self.cmd("POST", "/window", {"handle": handle})

    def screenshot(self, path):
        png = base64.b64decode(self.cmd("GET", "/screenshot"))
        with open(path, "wb") as f:
            f.write(png)
        return png

    def close(self):
        try:
            self.cmd("DELETE", "", timeout=20)
        except Exception:
            pass
        stop(self.process, 10)
        self.log.close()


def png_pixels(png):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(png):
        length, kind = struct.unpack(">I4s", png[pos : pos + 8])
        chunk = png[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", chunk[:10])
            if depth != 8 or color not in (2, 6):
                raise ValueError("unsupported PNG")
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1 : i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x : x + 3]) for x in range(0, stride, channels)])
        previous = line
    return width, height, rows


def picture_facts(png):
    """Distinct colours and mean brightness (0..255) of a sample of pixels."""
    width, height, rows = png_pixels(png)
    colours, total, n = set(), 0, 0
    for y in range(0, height, max(1, height // 120)):
        for x in range(0, width, max(1, width // 160)):
            r, g, b = rows[y][x]
            colours.add((r, g, b))
            total += (r * 299 + g * 587 + b * 114) // 1000
            n += 1
    return {"width": width, "height": height, "colours": len(colours), "brightness": total / max(n, 1)}


def children(pid):
    """The process ids whose parent is `pid`."""
    out = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid:
                out.append(int(entry))
        except (OSError, IndexError, ValueError):
            pass
    return out


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8", errors="replace") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def xdotool(env, *args, check=True):
    result = subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=30)
    if check and result.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
    return result.stdout.strip()


class RunContext:
    """One test case's private display and machine (of `machine_class`),
    closed in the reverse order they were made; callers add their own
    clean-ups to `cleanup`."""

    def __init__(self, shots, machine_class=Machine):
        self.shots = shots
        self.cleanup = []
        self.display = Display()
        self.cleanup.append(self.display.close)
        self.machine = machine_class(self.display)
        self.cleanup.append(self.machine.close)

    def close(self):
        for fn in reversed(self.cleanup):
            try:
                fn()
            except Exception:
                pass


FAKE_PORTAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_portal.py")


class FakePortal:
    """The desktop's settings portal on the test's private bus (fake_portal.py,
    run by Debian's python3 with its python3-gi)."""

    def __init__(self, machine, settings):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", FAKE_PORTAL, json.dumps(settings)], env=machine.env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
        )
        line = self.process.stdout.readline().strip()
        if line != "ready":
            raise RuntimeError(f"the fake settings portal did not start: {line!r}")

    def change(self, settings):
        """Sets values and sends their SettingChanged signals."""
        self.process.stdin.write(json.dumps(settings) + "\n")
        self.process.stdin.flush()
        check(self.process.stdout.readline().strip() == "sent", "the fake portal sent no change")

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Compositor:
    """xcompmgr on the test's display, once it owns the compositing
    selection that GTK looks for."""

    def __init__(self, display):
        import ctypes

        self.process = subprocess.Popen(["xcompmgr"], env=dict(os.environ, DISPLAY=display.name),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XGetSelectionOwner.restype = ctypes.c_ulong
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        dpy = x11.XOpenDisplay(display.name.encode())
        try:
            atom = x11.XInternAtom(dpy, b"_NET_WM_CM_S0", 0)
            deadline = time.time() + 10
            while x11.XGetSelectionOwner(dpy, atom) == 0:
                if time.time() > deadline or self.process.poll() is not None:
                    raise RuntimeError("xcompmgr did not take the compositing selection")
                time.sleep(0.05)
        finally:
            x11.XCloseDisplay(dpy)

    def close(self):
        stop(self.process)


def window_geometry(env, window):
    """(x, y, width, height) of an X window on the screen."""
    out = xdotool(env, "getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


class WindowManager:
    """Openbox on the test's display, once it has announced itself, so that
    maximising and minimising take effect."""

    def __init__(self, display, machine):
        env = dict(machine.env)
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.time() + 15
        while True:
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                                 text=True, timeout=10).stdout
            if "window id" in out:
                break
            if time.time() > deadline or self.process.poll() is not None:
                raise RuntimeError("openbox did not start")
            time.sleep(0.1)

    def close(self):
        stop(self.process)


def run_case(cases, name, ctx):
    """Runs one named case with its context and closes the context whatever
    happens: exit status 0 and "passed <name>", or 1 with where and why it
    failed on standard error."""
    try:
        cases[name](ctx)
    except (Failure, WebDriverError) as e:
        traceback.print_exc()
        print(f"FAILED {name}: {e}", file=sys.stderr)
        return 1
    finally:
        ctx.close()
    print(f"passed {name}")
    return 0
