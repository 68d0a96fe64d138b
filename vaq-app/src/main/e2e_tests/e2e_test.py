#!/usr/bin/env python3
"""The whole program as shipped, used as a person would in WebKitGTK: the real
program with its packaged page (built as the end-to-end test program, whose
one difference from the installed `lumvex` is that it honours the test
service's address), driven through WebKitWebDriver under a
private X server, on a temporary HOME holding copies of real fonts (DejaVu, a
variable font, a CJK collection and one damaged file), a private fontconfig
configuration that still includes the machine's fonts, and the Google Fonts
address pointed at the page rig's local HTTPS service. Every flow is checked
in the window and on the machine: `fc-list` run apart with the same
environment, and the files on disk.

    e2e_test.py --program <lumvex> --web <web folder> --case <name> [--shots <folder>]

The window rig (private X server, D-Bus session, temporary folders, the
driver and the PNG reader) is the window tests' own, in ../gui_tests/rig.py.
"""

import argparse
import contextlib
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "gui_tests"))
from rig import DEJAVU, Driver, Failure, Machine, RunContext, WebDriverError, alive, check, children, equal, picture_facts, window_geometry, xdotool, run_case  # noqa: E402

# Real fonts of the machine, copied into the temporary HOME. The variable
# font and the CJK collection come from small Debian packages
# (fonts-inter-variable, fonts-wqy-microhei).
DEJAVU_COPIES = ["DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSansMono.ttf"]
VARIABLE = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf"
CJK = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
DAMAGED = "Damaged-Regular.ttf"
# A system family (fonts-inter-variable) that the desktop is configured to
# draw its interface with.
DESKTOP_FAMILY = "Inter Display"
MONO_FAMILY = "DejaVu Sans Mono"

# The families the local Google Fonts service offers: real outlines under
# names no font folder holds.
SERVED = [
    {"family": "Rig Serif", "category": "Serif", "popularity": 2, "designers": ["Rig Foundry"],
     "files": [{"filename": "RigSerif-Regular.ttf", "source": f"{DEJAVU}/DejaVuSerif.ttf", "style": "Regular", "weight": 400},
               {"filename": "RigSerif-Bold.ttf", "source": f"{DEJAVU}/DejaVuSerif-Bold.ttf", "style": "Bold", "weight": 700}]},
    {"family": "Rig Mono", "category": "Monospace", "popularity": 1,
     "files": [{"filename": "RigMono-Regular.ttf", "source": f"{DEJAVU}/DejaVuSansMono.ttf", "style": "Regular", "weight": 400}]},
]

CASES = {}


def case(fn):
    CASES[fn.__name__] = fn
    return fn


def eventually(fn, what, timeout=30):
    """fn's first true answer, asked until `timeout`."""
    deadline = time.time() + timeout
    last = None
    while time.time() < deadline:
        last = fn()
        if last:
            return last
        time.sleep(0.2)
    raise Failure(f"timed out: {what} (last: {last!r})")


class E2EMachine(Machine):
    """The window rig's machine with the user's fonts in HOME/.fonts and a
    fontconfig configuration that includes the machine's own."""

    def __init__(self, display):
        super().__init__(display, fonts=False)
        self.user_fonts = os.path.join(self.home, ".fonts")
        os.makedirs(self.user_fonts)
        for name in DEJAVU_COPIES:
            shutil.copy(os.path.join(DEJAVU, name), os.path.join(self.user_fonts, name))
        self.notes = []
        for path in (VARIABLE, CJK):
            if os.path.isfile(path):
                shutil.copy(path, os.path.join(self.user_fonts, os.path.basename(path)))
            else:
                self.notes.append(f"{path} is missing; its flow checks are skipped")
        # A file that claims to be TrueType but holds a table directory that
        # points past its end.
        with open(os.path.join(self.user_fonts, DAMAGED), "wb") as f:
            f.write(b"\x00\x01\x00\x00\x00\x04\x00\x40\x00\x02\x00\x00" + b"glyf" + b"\xff" * 12 + b"\x00" * 20)
        with open(self.env["FONTCONFIG_FILE"], "w", encoding="utf-8") as f:
            f.write(
                '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                "<fontconfig>\n"
                "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                # The desktop's interface font is a system family none of
                # the copies above belong to, so one family is the desktop's
                # own whatever else the machine has installed.
                f"  <alias binding=\"strong\"><family>system-ui</family><prefer><family>{DESKTOP_FAMILY}</family>"
                "</prefer></alias>\n"
                # And its monospace family one the copies also hold, so one
                # copied family has protected system files too.
                f"  <alias binding=\"strong\"><family>monospace</family><prefer><family>{MONO_FAMILY}</family>"
                "</prefer></alias>\n"
                f"  <dir>{self.user_fonts}</dir>\n"
                f"  <cachedir>{os.path.join(self.root, 'fc-cache')}</cachedir>\n"
                f'  <include ignore_missing="yes">{os.path.join(self.config, "fontconfig", "conf.d")}</include>\n'
                "</fontconfig>\n"
            )

    def fc_files(self):
        """The font files fontconfig offers, asked in a separate process."""
        out = subprocess.run(["fc-list", "--format", "%{file}\n"], env=self.env, capture_output=True, text=True,
                             timeout=120, check=True).stdout
        # A file kept outside fontconfig's folders is offered through a link
        # in the program's link folder: both names count.
        listed = set(line for line in out.splitlines() if line)
        return listed | {os.path.realpath(p) for p in listed}


class GoogleFonts:
    """The page rig's local HTTPS Google Fonts service, started with node."""

    def __init__(self, web, root):
        self.process = subprocess.Popen(
            ["node", os.path.join(HERE, "google_fonts_service.mjs"), web, json.dumps(SERVED)],
            cwd=root, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = self.process.stdout.readline()
        if not line:
            raise Failure("the Google Fonts service did not start: " + self.process.stderr.read().decode(errors="replace"))
        answer = json.loads(line)
        self.env = {"LUMVEX_TEST_GOOGLE_FONTS_URL": answer["url"], "LUMVEX_TEST_GOOGLE_FONTS_CA": answer["caFile"]}

    def close(self):
        try:
            self.process.stdin.close()
            self.process.wait(10)
        except Exception:
            self.process.kill()


class Window:
    """The program's windows through one WebDriver session, with helpers that
    act as a person would (element clicks, typed keys) and read the page."""

    def __init__(self, ctx):
        self.ctx = ctx
        self.d = Driver(ctx.program, ctx.machine)
        ctx.cleanup.append(self.close)
        self.main_handle = None
        self.last_click = None  # where the pointer last pressed, for failure reports
        self.wait_main()

    def close(self):
        self.d.close()

    # A document is settled once it has loaded and the page has drawn its
    # window (the window's data-window mark).
    SETTLED = "return document.readyState === 'complete' && !!document.querySelector('[data-window]')"

    def wait_main(self, timeout=60):
        self.settle(timeout, "&& !!document.querySelector('.mw-sidebar-footer')")
        self.main_handle = self.d.cmd("GET", "/window")

    def settle(self, timeout=60, also=""):
        """Until the current window's document is settled. A script sent while
        a navigation is under way may fail or answer with nothing parseable;
        such answers count as not yet."""
        def ready():
            try:
                return self.d.execute(self.SETTLED + also)
            except (WebDriverError, ValueError):
                return False
        eventually(ready, "the page to load", timeout)

    def js(self, script, *args):
        """A script on the settled page. One that races a navigation (it fails,
        or its answer is cut off) is sent again once the new document has
        settled; the scripts sent this way only read the page or make changes
        that may be made twice."""
        for attempt in range(3):
            try:
                return self.d.execute(script, *args)
            except (WebDriverError, ValueError) as e:
                if attempt == 2 or not self.navigating(e):
                    raise
                self.settle()

    def js_async(self, script, *args):
        """An asynchronous script (it calls its last argument with the answer),
        sent again as js() does when a navigation cuts it off; the scripts
        sent this way only read the page and scroll it."""
        for attempt in range(3):
            try:
                return self.d.execute_async(script, *args)
            except (WebDriverError, ValueError) as e:
                if attempt == 2 or not self.navigating(e):
                    raise
                self.settle()

    def navigating(self, error):
        """Whether a script's failure came from a navigation under way rather
        than from the script itself."""
        if isinstance(error, ValueError) or "Could not parse script result" in str(error):
            return True  # a cut-off or empty answer: the document went away under the script
        try:
            return not self.d.execute(self.SETTLED)
        except (WebDriverError, ValueError):
            return True

    def find(self, css, using="css selector", timeout=20):
        deadline = time.time() + timeout
        while True:
            try:
                found = self.d.cmd("POST", "/element", {"using": using, "value": css})
                return next(iter(found.values()))
            except WebDriverError:
                if time.time() > deadline:
                    raise Failure(f"no element {css}") from None
                time.sleep(0.2)

    def find_xpath(self, xpath, timeout=20):
        return self.find(xpath, "xpath", timeout)

    def click(self, element):
        """A click on the element's centre, as the pointer would make it.
        WebKitWebDriver's element click refuses items whose layout is
        skipped off screen (content-visibility), so the page scrolls the
        element into view and the click goes through pointer actions."""
        ref = {"element-6066-11e4-a52e-4f735466cecf": element}
        # Until the element is settled and its centre hits it (a redraw or a
        # scroll under way can move it).
        # An element inside something still animating in (a sheet's
        # entrance) is drawn where the animation has it, not where it ends:
        # the pointer would land beside it once the animation is over.
        eventually(lambda: self.js(
            "for (let n = arguments[0]; n; n = n.parentElement)"
            "  if (n.getAnimations().some(a => a.playState === 'running' && a.effect?.getComputedTiming().iterations !== Infinity))"
            "    return false;"
            "return true", ref), "the element's animations to end")
        # A late reflow (a font that finishes loading, a summary that wraps
        # anew) can still move the element between the measure and the
        # press; the press is made again when the element did not get it.
        for _ in range(4):
            self.js("const e = arguments[0]; window.__e2ePressed = false;"
                    "e.addEventListener('pointerdown', () => { window.__e2ePressed = true; }, {capture: true, once: true})", ref)
            self._press(ref)
            try:
                if self.js("return window.__e2ePressed || !arguments[0].isConnected", ref):
                    return
            except WebDriverError as e:
                # The press removed the element (a sheet that closed, a list drawn anew).
                if "stale element" in str(e):
                    return
                raise
        raise Failure("the element never got the pointer's press")

    def _press(self, ref):
        seen = []

        def settled_centre():
            centre = self.js(
                "const e = arguments[0]; e.scrollIntoView({block: 'nearest'}); const r = e.getBoundingClientRect();"
                "const x = r.x + r.width / 2, y = r.y + r.height / 2; const hit = document.elementFromPoint(x, y);"
                "return r.width > 0 && hit && (hit === e || e.contains(hit)) ? [x, y] : null", ref)
            # The same place twice running: the layout has stopped moving.
            stable = centre is not None and seen[-1:] == [centre]
            seen.append(centre)
            return centre if stable else None
        rect = eventually(settled_centre, "a clickable element")
        time.sleep(0.1)
        self.last_click = rect
        self.pointer([("pointerMove", {"x": int(rect[0]), "y": int(rect[1]), "origin": "viewport"}),
                      ("pointerDown", {"button": 0}), ("pointerUp", {"button": 0})])

    def pointer(self, steps):
        actions = [dict(type=kind, **args) for kind, args in steps]
        self.d.cmd("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse",
                                                      "parameters": {"pointerType": "mouse"}, "actions": actions}]})
        self.d.cmd("DELETE", "/actions")

    def click_css(self, css, timeout=20):
        eventually(lambda: self.js("return !!document.querySelector(arguments[0])", css), f"element {css}", timeout)
        self.click(self.find(css))

    def sidebar_button(self, label):
        return self.find_xpath(f"//aside//button[.//span[@class='mw-sidebar-label' and text()={json.dumps(label, ensure_ascii=False)}]]")

    def type_into(self, element, text):
        self.d.cmd("POST", f"/element/{element}/value", {"text": text})

    def record_console(self):
        """Keeps the page's console errors and warnings and its uncaught
        failures from now on, for `page_state`."""
        self.js("""
            if (window.__e2eConsole) return;
            const kept = window.__e2eConsole = [];
            for (const level of ['error', 'warn']) {
              const original = console[level].bind(console);
              console[level] = (...args) => { kept.push(level + ': ' + args.map(String).join(' ')); original(...args); };
            }
            const fetch0 = window.fetch.bind(window);
            window.__e2eCalls = [];
            window.fetch = (url, init) => {
              const call = {url: String(url), state: 'pending'};
              window.__e2eCalls.push(call);
              return fetch0(url, init).then((r) => { call.state = r.status; return r; }, (e) => { call.state = String(e); throw e; });
            };
            new MutationObserver((records) => {
              for (const r of records) {
                if (r.type === 'attributes' && r.target.tagName === 'BUTTON' && r.target.closest('[role=dialog]'))
                  kept.push('button ' + r.target.textContent + ' disabled=' + r.target.disabled + ' fields='
                    + [...r.target.closest('[role=dialog]').querySelectorAll('input')].map(e => e.value).join('|'));
              }
              for (const t of document.querySelectorAll('.toast-message')) {
                const line = 'toast: ' + t.textContent;
                if (!kept.includes(line)) kept.push(line);
              }
            }).observe(document.body, {childList: true, subtree: true, attributes: true, attributeFilter: ['disabled']});
            for (const type of ['pointerdown', 'mousedown', 'click', 'keydown']) {
              addEventListener(type, (e) => kept.push(type + ' ' + (e.target?.tagName ?? '') + ' ' + (e.target?.textContent ?? '').slice(0, 20)
                + (e.key ? ' key=' + e.key : '') + (e.clientX !== undefined ? ` at ${e.clientX},${e.clientY}` : '')
                + (e.target?.disabled ? ' (disabled)' : '')), true);
            }
            addEventListener('error', (e) => kept.push('uncaught: ' + e.message));
            addEventListener('unhandledrejection', (e) => kept.push('unhandled: ' + String(e.reason)));
            """)

    def page_state(self):
        """What a person would see of an open sheet, the toasts, where the
        keyboard is and the console kept by `record_console`."""
        return self.js("""
            const dialog = document.querySelector('[role=dialog]');
            const a = document.activeElement;
            return {
              sheet: dialog && {
                fields: [...dialog.querySelectorAll('input, select')].map(e => [e.getAttribute('aria-label'), e.value]),
                buttons: [...dialog.querySelectorAll('button')].filter(b => b.textContent).map(b => [b.textContent, b.disabled]),
                summary: dialog.querySelector('[data-testid=smart-summary]')?.textContent,
              },
              toasts: [...document.querySelectorAll('.toast-message')].map(e => e.textContent),
              focus: a && (a.tagName + ' ' + (a.getAttribute('aria-label') ?? a.className)),
              console: window.__e2eConsole ?? null,
              calls: (window.__e2eCalls ?? []).filter(c => !/load_library|read_font_face/.test(c.url)),
            };
            """)

    def number(self, n):
        """A count as the page writes it: grouped by the program's locale
        (none in the C locale the tests may run under)."""
        return self.js("return new Intl.NumberFormat().format(arguments[0])", n)

    def footer(self):
        return self.js("return document.querySelector('.mw-sidebar-footer')?.textContent ?? ''")

    def family_keys(self):
        """The keys of every listed family, in order. The views draw only the
        items near the visible part of the content area, so it is scrolled
        through a screen at a time, and back to where it was."""
        return self.js_async(
            """
            const done = arguments[arguments.length - 1];
            const root = document.querySelector('.mw-content');
            const found = new Map();
            const take = () => {
              for (const e of document.querySelectorAll('[data-family-key]'))
                found.set(e.getAttribute('data-family-key'), Number(e.getAttribute('aria-posinset')));
            };
            const drawn = () => new Promise(r => requestAnimationFrame(() => setTimeout(() => requestAnimationFrame(r), 50)));
            (async () => {
              const start = root ? root.scrollTop : 0;
              take();
              if (root && root.scrollHeight > root.clientHeight) {
                root.scrollTop = 0;
                await drawn();
                take();
                while (root.scrollTop + root.clientHeight < root.scrollHeight - 1) {
                  root.scrollTop += root.clientHeight;
                  await drawn();
                  take();
                }
                root.scrollTop = start;
                await drawn();
              }
              done([...found].sort((a, b) => a[1] - b[1]).map(([k]) => k));
            })();
            """)

    def reveal_family(self, key):
        """Scrolls the content area until the family's item is drawn and in
        view (the views draw only the items near the visible part); whether
        it is listed at all."""
        return self.js_async(
            """
            const [key, done] = arguments;
            const root = document.querySelector('.mw-content');
            const item = () => document.querySelector(`[data-family-key="${CSS.escape(key)}"]`);
            const drawn = () => new Promise(r => requestAnimationFrame(() => setTimeout(() => requestAnimationFrame(r), 50)));
            (async () => {
              if (!item() && root) {
                root.scrollTop = 0;
                await drawn();
                while (!item() && root.scrollTop + root.clientHeight < root.scrollHeight - 1) {
                  root.scrollTop += root.clientHeight;
                  await drawn();
                }
              }
              const found = item();
              if (found) {
                found.scrollIntoView({block: 'center'});
                await drawn();
              }
              done(found !== null);
            })();
            """, key)

    def wait_idle(self):
        """Until no scan is running (the footer shows its counts again)."""
        eventually(lambda: "Scanning" not in self.footer() and self.js("return document.querySelector('[data-family-key]') !== null"),
                   "the scan to end", 120)

    def invoke(self, key, args=None):
        """A command through the page's own bridge module, to read the
        backend's state as the page would get it."""
        answer = self.d.execute_async(
            """
            const [key, args, done] = arguments;
            fetch('/ipc/' + encodeURIComponent(key), {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(args)})
              .then(async (r) => done({status: r.status, body: await r.text()}), (e) => done({status: 0, body: String(e)}));
            """, key, args or {})
        check(answer["status"] == 200, f"{key}: {answer}")
        return json.loads(answer["body"])

    def snapshot(self):
        return self.invoke("load_library")

    def set_storage(self, values):
        for key, value in values.items():
            self.js("localStorage.setItem(arguments[0], JSON.stringify(arguments[1]))", f"lumvex:{key}", value)

    def reload(self):
        """Reloads the page and waits for the new document: the old one is
        marked first, so a reload that has not started yet is not taken for
        its end."""
        self.js("window.__e2eOld = true")
        try:
            self.d.execute("setTimeout(() => location.reload(), 0)")
        except (WebDriverError, ValueError):
            pass
        def fresh():
            try:
                return not self.d.execute("return window.__e2eOld === true")
            except (WebDriverError, ValueError):
                return False
        eventually(fresh, "the reload to start", 60)
        self.wait_main()

    def shot(self, name, min_colours=6):
        time.sleep(0.6)
        png = self.d.screenshot(os.path.join(self.ctx.shots, f"{name}.png"))
        facts = picture_facts(png)
        check(facts["colours"] >= min_colours, f"screenshot {name} looks blank: {facts}")
        return facts

    def pid(self):
        return eventually(lambda: next((p for p in children(self.d.process.pid) if alive(p)), None), "the program", 15)

    def x_window(self, title, timeout=20):
        pid = self.pid()
        return eventually(lambda: (xdotool(self.d.env, "search", "--onlyvisible", "--pid", str(pid), "--name",
                                           f"^{title}$", check=False).split() or [None])[-1],
                          f"a window titled {title!r}", timeout)

    def popup_geometry(self, timeout=10):
        """(x, y, width, height) on the screen of the one shown pop-up window
        (override-redirect, as a menu is) on the test's private display."""
        env = self.d.env

        def popup():
            tree = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True,
                                  timeout=10).stdout
            shown = []
            for line in tree.splitlines():
                parts = line.split()
                if not parts or not parts[0].startswith("0x"):
                    continue
                info = subprocess.run(["xwininfo", "-id", parts[0]], env=env, capture_output=True, text=True,
                                      timeout=10).stdout
                if "Map State: IsViewable" in info and "Override Redirect State: yes" in info:
                    values = dict(l.strip().split(": ", 1) for l in info.splitlines() if ": " in l)
                    shown.append(tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                                                "Width", "Height")))
            # GTK keeps small hidden helpers mapped off screen; a menu is on it and larger.
            menus = [g for g in shown if g[0] >= 0 and g[1] >= 0 and g[2] > 40 and g[3] > 40]
            return menus[0] if len(menus) == 1 else None
        return eventually(popup, "an open menu", timeout)

    def item_point_on_screen(self, key, main_title="Lumvex"):
        """The screen point at the centre of a results item: the page fills
        the window below the menubar, inside the edge GTK draws round it."""
        x, y, width, height = window_geometry(self.d.env, self.x_window(main_title))
        inner_width, inner_height, cx, cy = self.js(
            "const r = document.querySelector(`.mw-content [data-family-key=\"${CSS.escape(arguments[0])}\"]`)"
            ".getBoundingClientRect(); return [innerWidth, innerHeight, r.left + r.width / 2, r.top + r.height / 2]", key)
        edge = (width - inner_width) // 2
        return x + edge + cx, y + height - edge - inner_height + cy

    def keys_to(self, title, *keys):
        """Keys typed on the window titled `title` through the X server."""
        # The window found can be replaced by another of the same title
        # before it is focused (a toplevel realized anew while it maps): find
        # it again then.
        for attempt in range(10):
            window = self.x_window(title)
            xdotool(self.d.env, "windowactivate", "--sync", window, check=False)
            try:
                xdotool(self.d.env, "windowfocus", "--sync", window)
                break
            except RuntimeError:
                if attempt == 9:
                    raise
                time.sleep(0.3)
        time.sleep(0.2)
        for key in keys:
            xdotool(self.d.env, "key", "--clearmodifiers", key)
            time.sleep(0.1)

    def answer_dialog(self, title, key="Return"):
        """A native message dialog answered from the keyboard; screenshotted first."""
        self.x_window(title)
        time.sleep(0.4)
        subprocess.run(["import", "-window", "root", os.path.join(self.ctx.shots, "e2e-dialog-" + title.replace(" ", "-")
                                                                  + ".png")], env=self.d.env, check=False)
        self.keys_to(title, key)

    def close_window(self):
        """Closes the current window as its page does (closing `main` ends the
        program, taking the call's answer with it)."""
        try:
            self.d.execute("fetch('/ipc/' + encodeURIComponent('plugin:window|close'), {method: 'POST', "
                           "headers: {'Content-Type': 'application/json'}, body: '{}'})")
        except (WebDriverError, ValueError) as e:
            # The window may go away before the script's answer is made; the
            # callers wait for the window (or the program) to be gone.
            if not (isinstance(e, ValueError) or "Could not parse script result" in str(e)
                    or "no such window" in str(e)):
                raise

    def quit(self):
        pid = self.pid()
        try:
            self.close_window()
        except WebDriverError:
            pass
        eventually(lambda: not alive(pid), "the program to end", 20)
        self.close()
        self.ctx.cleanup.remove(self.close)


def families_of(snapshot, pred=lambda f: True):
    return sorted({f["family"] for f in snapshot["fonts"] if pred(f)})


def start(ctx, storage=None):
    """The program, its main window shown and its launch scan finished;
    `storage` seeds preferences and reloads the page with them."""
    w = Window(ctx)
    w.wait_idle()
    if storage:
        # The launch scan ran already; a second one would redraw the items
        # under the test's clicks.
        w.set_storage({"rescanOnLaunch": False, **storage})
        w.reload()
        w.wait_idle()
    return w


def ours(machine, snapshot):
    return [f for f in snapshot["fonts"] if f["path"].startswith(machine.user_fonts + "/")]


# --- flows ------------------------------------------------------------------------------


@case
def first_start(ctx):
    m = ctx.machine
    check(not os.path.exists(os.path.join(m.data_folder, "library.sqlite")), "no library before the first start")
    w = start(ctx)
    db = os.path.join(m.data_folder, "library.sqlite")
    check(os.path.isfile(db), "library.sqlite in the data folder")
    snap = w.snapshot()
    mine = ours(m, snap)
    files = {os.path.basename(f["path"]) for f in mine}
    expected = set(DEJAVU_COPIES) | {os.path.basename(p) for p in (VARIABLE, CJK) if os.path.isfile(p)}
    equal(files, expected, "the copied files in the library")
    check(DAMAGED not in files, "the damaged file is left out")
    if os.path.isfile(VARIABLE):
        inter = [f for f in mine if os.path.basename(f["path"]) == os.path.basename(VARIABLE)]
        check(inter and all(f["is_variable"] and f["axes"] for f in inter), f"the variable font's axes: {inter}")
    if os.path.isfile(CJK):
        cjk = sorted(f["face_index"] for f in mine if os.path.basename(f["path"]) == os.path.basename(CJK))
        check(len(cjk) >= 2 and cjk == list(range(len(cjk))), f"every face of the collection: {cjk}")
    # The grid lists every family of the snapshot; the footer counts agree.
    w.click(w.find('button[role="radio"][aria-label^="Grid"]'))
    keys = eventually(lambda: w.family_keys(), "grid items")
    all_families = {f["family"].lower() for f in snap["fonts"]}
    shown = set(eventually(lambda: (lambda k: k if len(k) == len(all_families) else None)(set(w.family_keys())),
                           "every family in the grid", 30))
    equal(shown, all_families, "families in the grid")
    s = snap["summary"]
    equal(s["total_fonts"], len(snap["fonts"]), "summary total")
    equal(s["total_families"], len(families_of(snap)), "summary families")
    equal(w.footer(), f"{w.number(s['total_fonts'])} fonts, all active" if s["inactive_fonts"] == 0 else w.footer(), "footer")
    check(s["inactive_fonts"] == 0, f"everything active on a first start: {s}")
    # Nothing failed: no error message in the window.
    errors = w.js("return [...document.querySelectorAll('.toast-message')].filter(t => t.closest('[data-kind=error]'))"
                  ".map(t => t.textContent)")
    equal(errors, [], "error messages")
    # Every file fontconfig offers that the scanner could read is in the library.
    fc = m.fc_files()
    check(files <= {os.path.basename(p) for p in fc if p.startswith(m.user_fonts)}, "fontconfig offers the copies")
    with sqlite3.connect(db) as c:
        equal(c.execute("PRAGMA user_version").fetchone()[0], 3, "schema version")
    w.shot("e2e-first-start-grid-light")
    del keys


@case
def switch_off_and_on(ctx):
    m = ctx.machine
    w = start(ctx, {"viewMode": "list", "section": {"kind": "all"}})
    snap = w.snapshot()
    family = "DejaVu Serif"
    files = sorted({f["path"] for f in ours(m, snap) if f["family"] == family})
    check(files, "copies of DejaVu Serif in HOME")
    check(set(files) <= m.fc_files(), "fontconfig offers the copies at first")
    switch = f'[data-family-key="dejavu serif"] button[role="switch"]'
    check(w.reveal_family("dejavu serif"), "DejaVu Serif listed")
    w.click_css(switch)
    eventually(lambda: w.js(f"return document.querySelector('{switch}').getAttribute('aria-checked') !== 'true'"),
               "the switch to turn off")
    eventually(lambda: not (set(files) & m.fc_files()), "fontconfig to stop offering the family's files", 90)
    after = w.snapshot()
    equal(sorted(f["is_active"] for f in after["fonts"] if f["path"] in files), [False] * len(
        [f for f in after["fonts"] if f["path"] in files]), "the copies inactive")
    check(all(os.path.isfile(p) for p in files), "inactive files stay on disk")
    inactive = after["summary"]["inactive_fonts"]
    check(inactive > 0, "the summary counts inactive faces")
    eventually(lambda: w.footer().startswith(f"{w.number(inactive)} inactive"), "the footer counts the inactive faces")
    w.shot("e2e-switched-off-list-light")
    # The state survives a restart: fontconfig is the record.
    w.reload()
    eventually(lambda: w.js(f"return !!document.querySelector('{switch}') && "
                            f"document.querySelector('{switch}').getAttribute('aria-checked') !== 'true'"),
               "the switch still off after a reload")
    w.click_css(switch)
    eventually(lambda: w.js(f"return document.querySelector('{switch}').getAttribute('aria-checked') === 'true'"),
               "the switch to turn on")
    eventually(lambda: set(files) <= m.fc_files(), "fontconfig to offer the files again", 90)
    eventually(lambda: w.footer().endswith("all active"), "the footer to say all active")

    # A family whose every face is a protected system file: its switch is
    # disabled, in each view.
    protected = [name for name in families_of(snap)
                 if all(f["is_system_protected"] for f in snap["fonts"] if f["family"] == name)]
    check(DESKTOP_FAMILY in protected, f"the desktop's interface family {DESKTOP_FAMILY} protected: {protected}")
    key = DESKTOP_FAMILY.lower()
    check(all(f["path"].startswith("/usr/share/fonts/") for f in snap["fonts"] if f["family"] == DESKTOP_FAMILY),
          "protected faces are system files")
    check(w.reveal_family(key), f"{DESKTOP_FAMILY} listed")
    disabled = eventually(lambda: w.js("const e = document.querySelector(`[data-family-key=\"${arguments[0]}\"] "
                                       "button[role=switch]`); return e ? String(e.disabled) : null", key),
                          "the protected family's switch")
    equal(disabled, "true", f"switch of {DESKTOP_FAMILY} disabled")
    mixed = [name for name in families_of(snap)
             if any(f["is_system_protected"] for f in snap["fonts"] if f["family"] == name)
             and not all(f["is_system_protected"] for f in snap["fonts"] if f["family"] == name)]
    # Only the desktop's own fonts (what fontconfig resolves the generic
    # families to, and their families) are protected, so which copied family
    # is mixed depends on the machine's fontconfig; one must be, and none of
    # the copies is protected.
    copied = {f["family"] for f in ours(m, snap)}
    check(set(mixed) & copied, f"a copied family has protected system files too: mixed {mixed}, copied {sorted(copied)}")
    check(not any(f["is_system_protected"] for f in ours(m, snap)), "no copy in HOME is protected")


@case
def damaged_conf(ctx):
    """A damaged fontconfig file of the program loses none of the user's
    choices: the next start keeps it beside a fresh one, switches off again
    what the library recorded, and says so in the window."""
    m = ctx.machine
    w = start(ctx, {"viewMode": "list", "section": {"kind": "all"}})
    snap = w.snapshot()
    family = "DejaVu Serif"
    faces = [f for f in ours(m, snap) if f["family"] == family]
    files = sorted({f["path"] for f in faces})
    check(files, "copies of DejaVu Serif in HOME")
    report = w.invoke("set_fonts_active", {"fontIds": [f["id"] for f in faces], "active": False})
    equal(report["failures"], [], "switching the family off")
    eventually(lambda: not (set(files) & m.fc_files()), "fontconfig to stop offering the family's files", 90)
    w.quit()

    conf = os.path.join(m.config, "fontconfig", "conf.d", "80-lumvex.conf")
    with open(conf, encoding="utf-8") as f:
        text = f.read()
    damaged = text[: text.index("</rejectfont>")] + "<!-- edited by hand"
    with open(conf, "w", encoding="utf-8") as f:
        f.write(damaged)
    check(set(files) <= m.fc_files(), "fontconfig offers the family again while the file is damaged")

    w = Window(ctx)
    toast = eventually(lambda: next((t for t in w.js("return [...document.querySelectorAll('.toast-message')]"
                                                     ".map(t => t.textContent)") if "could not be read" in t), None),
                       "the window to tell of the rebuilt list")
    kept = [n for n in os.listdir(os.path.dirname(conf)) if n.startswith("80-lumvex.conf.damaged-")]
    equal(len(kept), 1, f"one damaged file kept beside the new one: {os.listdir(os.path.dirname(conf))}")
    check(kept[0] in toast, f"the message names the kept file: {toast!r}")
    check(f"{len(files)} font files were switched off again" in toast or
          (len(files) == 1 and "1 font file was switched off again" in toast), f"the message counts them: {toast!r}")
    with open(os.path.join(os.path.dirname(conf), kept[0]), encoding="utf-8") as f:
        equal(f.read(), damaged, "the damaged file kept as it was")
    eventually(lambda: not (set(files) & m.fc_files()), "fontconfig to stop offering the family's files again", 90)
    w.wait_idle()
    after = w.snapshot()
    equal(sorted({f["is_active"] for f in after["fonts"] if f["path"] in files}), [False], "the copies still off")
    check(after["activation_recovery"]["kept_as"].endswith(kept[0]), "the snapshot names the kept file")
    w.shot("e2e-damaged-conf-toast-light")
    # A fresh page of the same run is told again, in either appearance.
    w.set_storage({"appearance": "dark", "rescanOnLaunch": False})
    w.reload()
    eventually(lambda: dark(w), "dark appearance")
    eventually(lambda: any(kept[0] in t for t in w.js("return [...document.querySelectorAll('.toast-message')]"
                                                       ".map(t => t.textContent)")), "the message after a reload")
    w.shot("e2e-damaged-conf-toast-dark")


@contextlib.contextmanager
def showing_page(w):
    """A failure inside carries the page's state at that moment."""
    try:
        yield
    except Failure as e:
        try:
            state = w.page_state()
            state["stored smart collections"] = w.snapshot()["smart_collections"]
            state["last click"] = w.last_click
        except (WebDriverError, ValueError) as reading:
            state = f"unreadable: {reading}"
        raise Failure(f"{e}; page: {json.dumps(state, ensure_ascii=False)}") from None


def drag_onto(w, family_key, target_label):
    """Drags a family's item onto a sidebar entry: the item's own dragstart
    fills the drag data, and the target's dragenter, dragover and drop take
    it, as a drag through the window would."""
    w.reveal_family(family_key)
    return w.js(
        """
        const [key, label] = arguments;
        const item = document.querySelector(`[data-family-key="${key}"]`);
        const target = [...document.querySelectorAll('aside button')].find(b =>
          b.querySelector('.mw-sidebar-label')?.textContent === label);
        if (!item || !target) return 'missing';
        const data = new DataTransfer();
        const fire = (el, type) => el.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true, dataTransfer: data}));
        fire(item, 'dragstart');
        fire(target, 'dragenter');
        const accepted = !fire(target, 'dragover');
        fire(target, 'drop');
        fire(item, 'dragend');
        return accepted ? 'dropped' : 'refused';
        """, family_key, target_label)


def sidebar_menu(w, label, *keys):
    """Opens the native context menu of the sidebar item `label` and picks an
    item from the keyboard through the X server (`keys`, then Return)."""
    w.js("const b = [...document.querySelectorAll('aside button')].find(b => b.querySelector('.mw-sidebar-label')"
         "?.textContent === arguments[0]); b.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, "
         "cancelable: true, button: 2}))", label)
    time.sleep(1.0)
    for key in keys:
        xdotool(w.d.env, "key", key)
        time.sleep(0.2)
    xdotool(w.d.env, "key", "Return")


@case
def collections(ctx):
    m = ctx.machine
    w = start(ctx, {"viewMode": "grid", "section": {"kind": "all"}})
    snap = w.snapshot()
    # A new collection, named in place.
    w.click(w.find('button[aria-label="New Collection"], .sidebar-heading button[aria-label^="New Collection"]'))
    field = eventually(lambda: w.js("return document.activeElement && document.activeElement.getAttribute('aria-label')"
                                    " === 'Collection name'"), "the name field focused")
    w.type_into(w.find('input[aria-label="Collection name"]'), "Client Work\ue007")
    eventually(lambda: [c["name"] for c in w.snapshot()["collections"]] == ["Client Work"], "the renamed collection")
    # Filled by dragging families onto it.
    w.click(w.sidebar_button("All Fonts"))
    eventually(lambda: "dejavu sans mono" in w.family_keys(), "the library's families")
    equal(drag_onto(w, "dejavu sans mono", "Client Work"), "dropped", "drop accepted")
    equal(drag_onto(w, "dejavu serif", "Client Work"), "dropped", "second drop accepted")
    want = sorted(f["id"] for f in snap["fonts"] if f["family"] in ("DejaVu Sans Mono", "DejaVu Serif"))
    eventually(lambda: sorted(w.snapshot()["collections"][0]["font_ids"]) == want, "the dropped faces in the collection")
    w.click(w.sidebar_button("Client Work"))
    eventually(lambda: sorted(w.family_keys()) == ["dejavu sans mono", "dejavu serif"], "the collection's families")
    del field
    # Renamed through its context menu (Rename is the first item): the field
    # opens with the old name selected, so typing replaces it.
    sidebar_menu(w, "Client Work", "Home")
    eventually(lambda: w.js("return document.activeElement?.getAttribute('aria-label') === 'Collection name'"
                            " && document.activeElement.value === 'Client Work'"), "the rename field")
    xdotool(w.d.env, "type", "--delay", "20", "Client Work 2027")
    xdotool(w.d.env, "key", "Return")
    eventually(lambda: [c["name"] for c in w.snapshot()["collections"]] == ["Client Work 2027"], "the new name")
    eventually(lambda: sorted(w.snapshot()["collections"][0]["font_ids"]) == want, "the faces kept by the rename")

    # A smart collection, through its sheet: family contains "mono".
    w.record_console()
    w.click(w.find('button[aria-label="New Smart Collection…"]'))
    eventually(lambda: w.js("return !!document.querySelector('[role=dialog]')"), "the smart-collection sheet")
    with showing_page(w):
        w.type_into(w.find('[role=dialog] input[aria-label="Smart collection name"]'), "Monospaced")
        w.type_into(w.find('[role=dialog] [role=group] input[aria-label="Value"]'), "mono")
        # Typed keys can still be arriving when the call returns, and the
        # summary beside the buttons changes size with each one, moving Create.
        monos = sorted(n.lower() for n in families_of(snap, lambda f: "mono" in f["family"].lower()))
        word = "family" if len(monos) == 1 else "families"
        eventually(lambda: w.js("return document.querySelector('[data-testid=smart-summary]').textContent")
                   .startswith(f"Matches {len(monos)} {word} "), "the summary of the whole value")
        eventually(lambda: w.js("return [...document.querySelectorAll('[role=dialog] button')].some(b => "
                                "b.textContent === 'Create' && !b.disabled)"), "Create enabled")
        w.click(w.find_xpath("//*[@role='dialog']//button[text()='Create']"))
        eventually(lambda: not w.js("return !!document.querySelector('[role=dialog]')"), "the sheet to close")
    eventually(lambda: sorted(w.family_keys()) == monos, f"the smart collection lists {monos}")
    w.shot("e2e-smart-collection-light")

    # Quit and start again: everything is still there.
    w.quit()
    w = start(ctx)
    again = w.snapshot()
    equal([(c["name"], sorted(c["font_ids"])) for c in again["collections"]], [("Client Work 2027", want)],
          "collection kept")
    equal([(s["name"], s["rules"]) for s in again["smart_collections"]],
          [("Monospaced", [{"field": "family", "op": "contains", "value": "mono"}])], "smart collection kept")
    w.click(w.sidebar_button("Client Work 2027"))
    eventually(lambda: sorted(w.family_keys()) == ["dejavu sans mono", "dejavu serif"], "the collection after a restart")
    w.click(w.sidebar_button("Monospaced"))
    eventually(lambda: sorted(w.family_keys()) == monos, "the smart collection after a restart")
    del m


def open_settings(w):
    """Ctrl+comma on the main window, through the X server; answers the
    settings window's WebDriver handle."""
    before = set(w.d.handles())
    w.keys_to("Lumvex", "ctrl+comma")
    handle = eventually(lambda: next(iter(set(w.d.handles()) - before), None), "the settings window", 20)
    w.d.switch(handle)
    eventually(lambda: w.js("return document.querySelectorAll('[role=tab]').length === 3"), "the settings tabs")
    return handle


def dark(w):
    return w.js("return matchMedia('(prefers-color-scheme: dark)').matches")


def focused_item(w):
    """The key of the results item that has the focus itself (not a control
    inside it); None when the focus is elsewhere."""
    return w.js("const a = document.activeElement; return a && a.matches('.mw-content [data-family-key]') "
                "? a.getAttribute('data-family-key') : null")


@case
def keyboard_task(ctx):
    """Find a family, switch it off and put it into a new collection with
    keys alone, typed through the X server as a person types them."""
    m = ctx.machine
    w = start(ctx, {"viewMode": "list", "section": {"kind": "all"}})
    family, key = "DejaVu Serif", "dejavu serif"
    snap = w.snapshot()
    files = sorted({f["path"] for f in ours(m, snap) if f["family"] == family})
    check(files and set(files) <= m.fc_files(), "fontconfig offers the copies of DejaVu Serif at first")

    # Find: Ctrl+F and the name; the results are the next stop after the field.
    w.keys_to("Lumvex", "ctrl+f")
    xdotool(w.d.env, "type", "--delay", "20", family)
    eventually(lambda: (w.family_keys() or [None])[0] == key, "the family first among the results")
    w.keys_to("Lumvex", "Tab")
    equal(eventually(lambda: focused_item(w), "Tab into the results"), key, "the item Tab enters at")
    # The results are one stop: with the inspector shown (Ctrl+I) Tab goes
    # on into it past every item's switch, and Shift+Tab comes back to the
    # same item.
    w.keys_to("Lumvex", "ctrl+i", "Tab")
    eventually(lambda: w.js("return !!document.activeElement?.closest('.mw-inspector')"), "Tab on into the inspector")
    w.keys_to("Lumvex", "shift+Tab")
    equal(eventually(lambda: focused_item(w), "Shift+Tab back into the results"), key, "the item Shift+Tab returns to")
    w.keys_to("Lumvex", "ctrl+i")
    eventually(lambda: w.js("return !document.querySelector('.mw-inspector')"), "the inspector hidden again")
    # Down from the search field enters the results at their first item.
    w.keys_to("Lumvex", "ctrl+f")
    eventually(lambda: w.js("return document.activeElement?.getAttribute('aria-label') === 'Search fonts'"),
               "the search field focused again")
    w.keys_to("Lumvex", "Down")
    equal(eventually(lambda: focused_item(w), "Down into the results"), key, "the item Down enters at")
    w.shot("e2e-keyboard-focused-item-light")

    # Switch off: Space acts on the selection from the focused item.
    switch = f'[data-family-key="{key}"] button[role="switch"]'
    w.keys_to("Lumvex", "space")
    eventually(lambda: w.js(f"return document.querySelector('{switch}')?.getAttribute('aria-checked') === 'false'"),
               "the switch to turn off")
    eventually(lambda: not (set(files) & m.fc_files()), "fontconfig to stop offering the family's files", 90)
    equal(focused_item(w), key, "the focus stays on the item")

    # Shift+F10 opens the family's menu; its last entry is Show Info.
    # It pops up at the focused item, as GTK places a menu opened from the
    # keyboard, not at the window's centre. (Asked first: the open menu is a
    # window of the program's too.)
    item_x, item_y = w.item_point_on_screen(key)
    w.keys_to("Lumvex", "shift+F10")
    time.sleep(1.0)
    menu_x, menu_y, _, _ = w.popup_geometry()
    subprocess.run(["import", "-window", "root", os.path.join(ctx.shots, "e2e-keyboard-menu.png")], env=w.d.env,
                   check=False)
    check(abs(menu_x - item_x) <= 24 and abs(menu_y - item_y) <= 24,
          f"the menu at {(menu_x, menu_y)}, the focused item's centre at {(item_x, item_y)}")
    for k in ("End", "Return"):
        xdotool(w.d.env, "key", k)
        time.sleep(0.2)
    eventually(lambda: w.js("return document.querySelector('.mw-inspector')?.textContent.includes(arguments[0])", family),
               "the inspector showing the family, from the menu")

    # Add to a collection: the Menu key opens the same menu, from the item
    # that has the focus again; Add to Collection is its second entry, and
    # with no collection yet its submenu holds New Collection with Selection.
    w.keys_to("Lumvex", "ctrl+f", "Down")
    equal(eventually(lambda: focused_item(w), "the item focused again"), key, "the item back in focus")
    w.keys_to("Lumvex", "Menu")
    time.sleep(1.0)
    for k in ("Home", "Down", "Right", "End", "Return"):
        xdotool(w.d.env, "key", k)
        time.sleep(0.25)
    # The new collection's name field has the focus.
    eventually(lambda: w.js("return document.activeElement?.tagName === 'INPUT' && "
                            "!!document.activeElement.closest('aside')"), "the new collection's name field")
    xdotool(w.d.env, "key", "ctrl+a")
    xdotool(w.d.env, "type", "--delay", "20", "Keyboard Picks")
    xdotool(w.d.env, "key", "Return")
    after = w.snapshot()
    faces = {f["id"] for f in after["fonts"] if f["family"].lower() == key}
    made = eventually(lambda: [c for c in w.snapshot()["collections"] if c["name"] == "Keyboard Picks"],
                      "the collection named from the keyboard")
    equal(len(made), 1, "one new collection")
    equal(set(made[0]["font_ids"]), faces, "the collection holds every face of the family")
    w.keys_to("Lumvex", "Escape")
    eventually(lambda: w.family_keys() == [key], "the collection lists the family")
    eventually(lambda: w.js(f"return document.querySelector('{switch}')?.getAttribute('aria-checked') === 'false'"),
               "the family still off in the collection")
    w.shot("e2e-keyboard-collection-light")


@case
def settings(ctx):
    m = ctx.machine
    w = start(ctx, {"viewMode": "list", "section": {"kind": "all"}})
    main = w.main_handle
    serif_count = ("return document.querySelector('[data-family-key=\"dejavu serif\"] .mw-num')?.textContent")
    serif_before = int(eventually(lambda: w.reveal_family("dejavu serif") and w.js(serif_count), "the DejaVu Serif row"))
    settings_handle = open_settings(w)
    equal(w.js("return window.__LUMVEX_SHELL__.label"), "settings", "the settings window's label")
    w.shot("e2e-settings-general-light")
    # Dark from the General tab: both windows follow.
    w.click(w.find_xpath("//*[@role='radiogroup' and @aria-label='Appearance']//button[text()='Dark']"))
    eventually(lambda: dark(w), "the settings window dark")
    w.shot("e2e-settings-general-dark")
    w.d.switch(main)
    eventually(lambda: dark(w), "the main window dark")
    w.shot("e2e-main-grid-dark-from-settings")
    w.d.switch(settings_handle)
    w.click(w.find_xpath("//*[@role='radiogroup' and @aria-label='Appearance']//button[text()='Light']"))
    eventually(lambda: not dark(w), "the settings window light")
    w.d.switch(main)
    eventually(lambda: not dark(w), "the main window light")

    # New faces on disk (every DejaVu family is on the machine already, so
    # one joins DejaVu Serif), found by the Library tab's Rescan Now, reach
    # the main window.
    shutil.copy(os.path.join(DEJAVU, "DejaVuSansMono-Bold.ttf"), os.path.join(m.user_fonts, "DejaVuSansMono-Bold.ttf"))
    shutil.copy(os.path.join(DEJAVU, "DejaVuSerifCondensed.ttf"), os.path.join(m.user_fonts, "DejaVuSerifCondensed.ttf"))
    before = w.snapshot()["summary"]["total_fonts"]
    w.d.switch(settings_handle)
    w.click(w.find_xpath("//*[@role='tab' and normalize-space()='Library']"))
    w.click(w.find_xpath("//button[normalize-space()='Rescan Now']"))
    eventually(lambda: w.js("return document.querySelector('[role=status]')?.textContent") == "Library is up to date.",
               "the rescan to end", 120)
    w.shot("e2e-settings-library-light")
    w.d.switch(main)
    eventually(lambda: w.reveal_family("dejavu serif") and w.js(serif_count) == str(serif_before + 1),
               "one more DejaVu Serif face in the main window", 30)
    after = w.snapshot()["summary"]
    equal(after["total_fonts"], before + 2, "two more faces")
    eventually(lambda: w.footer() == f"{w.number(after['total_fonts'])} fonts, all active", "the footer counts them")


@case
def watched_folder(ctx):
    m = ctx.machine
    # Outside every folder fontconfig reads.
    folder = os.path.join(m.root, "Client Fonts")
    os.makedirs(folder)
    shutil.copy(os.path.join(DEJAVU, "DejaVuSansCondensed.ttf"), folder)
    shutil.copy(os.path.join(DEJAVU, "DejaVuSansCondensed-Bold.ttf"), folder)
    watched = {os.path.join(folder, n) for n in os.listdir(folder)}
    check(not (watched & m.fc_files()), "fontconfig does not offer the folder's files before")
    w = start(ctx, {"viewMode": "list", "section": {"kind": "all"}})
    # The folder picker, answered from the keyboard: the typed path, then Open.
    w.click(w.sidebar_button("Watch a Folder…"))
    title = "Watch a Font Folder"
    w.x_window(title)
    time.sleep(0.8)
    # Alt+Home leaves the Recent view for a folder, so the typed location is
    # gone to with Return; a second Return chooses the folder shown.
    w.keys_to(title, "alt+Home")
    time.sleep(0.5)
    w.keys_to(title, "ctrl+l")
    xdotool(w.d.env, "type", "--delay", "20", folder)
    time.sleep(0.5)
    w.keys_to(title, "Return")
    time.sleep(1.0)
    if xdotool(w.d.env, "search", "--onlyvisible", "--name", f"^{title}$", check=False):
        w.keys_to(title, "Return")
    eventually(lambda: w.snapshot()["watched_folders"] == [folder], "the folder watched", 60)
    eventually(lambda: w.js("return [...document.querySelectorAll('aside .mw-sidebar-label')].some(e => "
                            "e.textContent === 'Client Fonts')"), "the folder in the sidebar")
    snap = w.snapshot()
    faces = [f for f in snap["fonts"] if f["path"] in watched]
    equal(sorted(f["style"] for f in faces), ["Condensed", "Condensed Bold"], "the folder's faces")
    # New fonts of a watched folder start inactive; switching them on offers them.
    w.click(w.sidebar_button("Client Fonts"))
    eventually(lambda: w.family_keys() == ["dejavu sans"] or None, "the folder's family listed")
    switch = '[data-family-key="dejavu sans"] button[role="switch"]'
    if not all(f["is_active"] for f in faces):
        w.click_css(switch)
    eventually(lambda: watched <= m.fc_files(), "fontconfig to offer the watched files", 90)
    eventually(lambda: all(f["is_active"] for f in w.snapshot()["fonts"] if f["path"] in watched), "active")
    w.shot("e2e-watched-folder-light")
    # Stop watching, from the folder's native context menu, chosen from the keyboard.
    w.js("const b = [...document.querySelectorAll('aside button')].find(b => b.querySelector('.mw-sidebar-label')"
         "?.textContent === 'Client Fonts'); b.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, "
         "cancelable: true, button: 2}))")
    time.sleep(1.0)
    labels = stop_watching_from_menu(w)
    eventually(lambda: w.snapshot()["watched_folders"] == [], f"the folder no longer watched (menu: {labels})", 30)
    eventually(lambda: not (watched & m.fc_files()), "fontconfig to stop offering the folder's files", 90)
    check(all(os.path.isfile(p) for p in watched), "the folder's files stay on disk")
    eventually(lambda: not w.js("return [...document.querySelectorAll('aside .mw-sidebar-label')].some(e => "
                            "e.textContent === 'Client Fonts')"), "the folder gone from the sidebar")
    w.click(w.sidebar_button("All Fonts"))
    eventually(lambda: not [f for f in w.snapshot()["fonts"] if f["path"] in watched], "the faces gone from the library")


def stop_watching_from_menu(w):
    """Walks the open native menu from the keyboard to "Stop Watching"."""
    env = w.d.env
    # GTK menus take Down/Return from the X server's focus; the menu grabs
    # the keyboard when it opens.
    for _ in range(8):
        xdotool(env, "key", "Down")
        time.sleep(0.15)
        # The highlighted item is not visible to xdotool; the menu's items
        # are few, so the last one (Stop Watching) is reached with End.
    xdotool(env, "key", "End")
    time.sleep(0.2)
    xdotool(env, "key", "Return")
    return "End"


@case
def google_fonts(ctx):
    m = ctx.machine
    gf = GoogleFonts(ctx.web, m.root)
    ctx.cleanup.append(gf.close)
    m.env.update(gf.env)
    w = start(ctx, {"viewMode": "grid", "inspectorOpen": True})
    w.click(w.sidebar_button("Browse Catalog"))
    eventually(lambda: w.js("return document.querySelector('[data-testid=catalog-count]')?.textContent")
               == "2 families", "the catalogue from the local service", 60)
    w.shot("e2e-catalog-grid-light")
    # Install from the tile's button.
    w.js("document.querySelector('[data-family-key=\"Rig Serif\"]').scrollIntoView()")
    w.click_css('button[aria-label="Install Rig Serif"]')
    folder = os.path.join(m.data_folder, "Google Fonts")
    # The family's files land one after another: until both are there.
    def downloaded():
        return sorted(os.path.join(d, n) for d, _, names in os.walk(folder) for n in names if n.endswith(".ttf"))
    eventually(lambda: len(downloaded()) >= 2, "the files under Google Fonts", 60)
    files = downloaded()
    equal(sorted(os.path.basename(p) for p in files), ["RigSerif-Bold.ttf", "RigSerif-Regular.ttf"], "downloaded files")
    faces = eventually(lambda: [f for f in w.snapshot()["fonts"] if f["family"] == "Rig Serif"] or None, "in library")
    equal(sorted((f["style"], f["source"], f["is_active"]) for f in faces),
          [("Bold", "google_fonts", True), ("Regular", "google_fonts", True)], "installed faces")
    eventually(lambda: set(files) <= m.fc_files(), "fontconfig to offer the installed files", 90)
    w.click(w.sidebar_button("All Fonts"))
    eventually(lambda: "rig serif" in w.family_keys(), "the family in the library view")
    check(w.reveal_family("rig serif"), "Rig Serif listed")
    equal(w.js("return document.querySelector('[data-family-key=\"rig serif\"]').getAttribute('data-inactive')"),
          "false", "shown active")
    # Remove from the catalogue's inspector; the native question answered with Return (its default, Remove).
    w.click(w.sidebar_button("Browse Catalog"))
    w.click_css('[data-family-key="Rig Serif"]')
    w.shot("e2e-catalog-inspector-light")
    w.click(w.find_xpath("//*[@data-mount='catalog-inspector']//button[normalize-space()='Remove']"))
    w.answer_dialog("Remove Google Font")
    eventually(lambda: not any(os.path.exists(p) for p in files), "the downloaded files deleted", 30)
    eventually(lambda: not [f for f in w.snapshot()["fonts"] if f["family"] == "Rig Serif"], "gone from the library")
    eventually(lambda: not (set(files) & m.fc_files()), "fontconfig no longer offers them", 90)


@case
def confirmations(ctx):
    """Native questions answered from the keyboard: Escape keeps, Return deletes."""
    w = start(ctx, {"section": {"kind": "all"}})
    w.click(w.find('button[aria-label="New Collection"], .sidebar-heading button[aria-label^="New Collection"]'))
    eventually(lambda: w.js("return document.activeElement?.getAttribute('aria-label') === 'Collection name'"), "field")
    w.type_into(w.find('input[aria-label="Collection name"]'), "Drafts\ue007")
    eventually(lambda: [c["name"] for c in w.snapshot()["collections"]] == ["Drafts"], "the collection")
    for key, left in (("Escape", ["Drafts"]), ("Return", [])):
        sidebar_menu(w, "Drafts", "End")  # Delete Collection… is the last item
        w.answer_dialog("Delete Collection", key)
        time.sleep(1.0)
        eventually(lambda: [c["name"] for c in w.snapshot()["collections"]] == left, f"after {key}")


@case
def screenshots(ctx):
    gf = GoogleFonts(ctx.web, ctx.machine.root)
    ctx.cleanup.append(gf.close)
    ctx.machine.env.update(gf.env)
    w = start(ctx, {"section": {"kind": "all"}, "inspectorOpen": True})
    check(w.reveal_family("dejavu sans"), "DejaVu Sans listed")
    w.click_css('[data-family-key="dejavu sans"]')
    for scheme in ("light", "dark"):
        w.set_storage({"appearance": scheme})
        w.reload()
        w.wait_idle()
        eventually(lambda: dark(w) == (scheme == "dark"), f"{scheme} appearance")
        for mode, label in (("grid", "Grid"), ("strips", "Samples"), ("list", "List")):
            w.click(w.find(f'button[role="radio"][aria-label^="{label}"]'))
            eventually(lambda: w.family_keys(), f"{mode} items")
            facts = w.shot(f"e2e-main-{mode}-{scheme}")
            check((facts["brightness"] < 110) == (scheme == "dark"), f"{mode} {scheme} brightness {facts}")
        w.click(w.sidebar_button("Browse Catalog"))
        eventually(lambda: w.js("return document.querySelector('[data-testid=catalog-count]')?.textContent")
                   == "2 families", "the catalogue", 60)
        w.shot(f"e2e-catalog-{scheme}")
        w.click(w.sidebar_button("All Fonts"))
        handle = open_settings(w)
        w.shot(f"e2e-settings-{scheme}")
        w.close_window()
        eventually(lambda: handle not in w.d.handles(), "the settings window closed")
        w.d.switch(w.main_handle)


class Context(RunContext):
    def __init__(self, program, web, shots):
        super().__init__(shots, E2EMachine)
        self.program = program
        self.web = web


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--web", required=True, help="the page's folder, for the rig's Google Fonts service")
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--shots", default=os.getcwd())
    parser.add_argument("--keep", action="store_true", help="keep the temporary machine for a look")
    a = parser.parse_args()
    os.makedirs(a.shots, exist_ok=True)
    ctx = Context(os.path.abspath(a.program), os.path.abspath(a.web), a.shots)
    if a.keep:
        ctx.cleanup.remove(ctx.machine.close)
        print(f"machine kept at {ctx.machine.root}")
    for note in ctx.machine.notes:
        print(f"note: {note}")
    return run_case(CASES, a.case, ctx)


if __name__ == "__main__":
    sys.exit(main())
