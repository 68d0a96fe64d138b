#!/usr/bin/env python3
"""The real program's speed and memory in WebKitGTK: `lumvex --automation`
under a private Xvfb and D-Bus session, driven through WebKitWebDriver by the
window tests' rig (vaq-app/src/main/gui_tests/rig.py), on two libraries:

- the machine's fonts (a private fontconfig configuration that includes the
  system's own, and an empty HOME);
- a generated library of real font files (by default 10,000) beside the
  machine's fonts: the machine's small TrueType files copied under families
  of their own, made at run time in a temporary folder by
  web/bench/fontLibrary.ts.

For each library the program is started once to build its library (the cold
start, timed to the grid), closed, and started again on the warm library,
which is measured:

- time to the grid: from launching the program to the first tile drawn, and
  from the page's own start (its time origin) to that tile;
- memory (the sum of the resident sizes of lumvex and every process under it:
  its WebKit web, network and sandbox processes, each also shown on its own)
  once the grid has settled after start, and again after the whole grid has
  been scrolled through; and once more after a start without the driver (no
  --automation), as a user starts it. The driven session draws as a user's
  does (the rig's WEBKIT_FORCE_COMPOSITING_MODE, which the window tests need
  for screenshots, is left out here);
- keystroke: for every key typed into the search field, the time to the next
  frame after the listed families changed (a key whose change does not show
  within 5 s counts as 5 s);
- scroll frames: every frame gap while the grid is scrolled through one
  screen per frame.

Every series prints its count, p50, p95 and max. Goals: on the machine's fonts
memory after scrolling at most 1.2 times memory after start, and after start
at most 450 MB; on 10,000 files the grid within 3 s of a warm start, and at
most 800 MB after scrolling all of it.

    bench/program_bench.py --program build/vaq-app/src/main/lumvex [--files 10000] [--library machine|generated|both]

Needs the program built (it carries its page), Xvfb, dbus-daemon,
WebKitWebDriver and node with web/node_modules installed (`npm ci` in web/).
"""

import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "vaq-app", "src", "main", "gui_tests"))
from rig import Display, Driver, Machine, WebDriverError, children  # noqa: E402

WEB = os.path.join(ROOT, "web")
KEY_TIMEOUT_MS = 5000
# The page benchmark's search keys: a rare letter, a narrower text, and back,
# so that nearly every key changes the listed families (a key that changes
# nothing waits out its 5 s and is counted as such).
KEYS = ["k", "ke", "k", "", "w", "wi", "w", "", "y", "ya", "y", "", "p", "pr", "p", "", "g", "ga", "g", "", "x", "",
        "z", "", "mo", "m", ""]


class BenchMachine(Machine):
    """The rig's machine with fontconfig over the system's fonts and, when
    given, one more folder of fonts."""

    def __init__(self, display, extra_fonts=None):
        super().__init__(display, fonts=False)
        # Measured as users get it: where GL is software only the program
        # draws without compositing, unless this asks it to composite.
        self.env.pop("WEBKIT_FORCE_COMPOSITING_MODE", None)
        extra = f"  <dir>{extra_fonts}</dir>\n" if extra_fonts else ""
        with open(self.env["FONTCONFIG_FILE"], "w", encoding="utf-8") as f:
            f.write(
                '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                "<fontconfig>\n"
                '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>\n'
                f"{extra}"
                f"  <cachedir>{os.path.join(self.root, 'fc-cache')}</cachedir>\n"
                f'  <include ignore_missing="yes">{os.path.join(self.config, "fontconfig", "conf.d")}</include>\n'
                "</fontconfig>\n"
            )


def percentile(samples, p):
    """Nearest-rank percentile (p in 0..100)."""
    if not samples:
        return math.nan
    ordered = sorted(samples)
    return ordered[min(len(ordered) - 1, max(0, math.ceil(p / 100 * len(ordered)) - 1))]


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status", encoding="utf-8") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree(pid):
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children(p))
    return out


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm", encoding="utf-8") as f:
            return f.read().strip()
    except OSError:
        return "?"


def program_memory_mb(driver):
    """Summed RSS of the program (the driver's child) and everything under it,
    and the same per process name."""
    programs = [p for p in children(driver.process.pid) if comm(p).startswith("lumvex")]
    pids = [q for p in programs for q in tree(p)]
    each = {}
    for p in pids:
        each[comm(p)] = each.get(comm(p), 0) + rss_kb(p) / 1024
    return sum(each.values()), each


GRID_WAIT = """
const [timeout, done] = arguments;
const start = performance.now();
(function poll() {
  if (document.querySelector('.tile-wrap')) {
    requestAnimationFrame(() => done({ page: performance.now(), tiles: document.querySelectorAll('.tile-wrap').length }));
  } else if (performance.now() - start > timeout) {
    done(null);
  } else {
    setTimeout(poll, 10);
  }
})();
"""

SETTLE = """
const [ms, done] = arguments;
setTimeout(() => requestAnimationFrame(() => done(true)), ms);
"""

KEYSTROKE = """
const [text, timeout, done] = arguments;
const input = document.querySelector('input[aria-label="Search fonts"]');
const content = document.querySelector('[role="listbox"]');
input.focus();
const start = performance.now();
const timer = setTimeout(() => { observer.disconnect(); done(null); }, timeout);
const observer = new MutationObserver(() => {
  observer.disconnect();
  clearTimeout(timer);
  requestAnimationFrame(() => done(performance.now() - start));
});
observer.observe(content, { childList: true, subtree: true, characterData: true, attributes: true, attributeFilter: ["aria-setsize", "data-family-key"] });
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, text);
input.dispatchEvent(new InputEvent('input', { bubbles: true, data: text.slice(-1) }));
"""

SCROLL = """
const [done] = arguments;
const content = document.querySelector('[role="listbox"]');
content.scrollTop = 0;
const gaps = [];
let last = performance.now();
const step = () => {
  const now = performance.now();
  gaps.push(now - last);
  last = now;
  if (content.scrollTop + content.clientHeight >= content.scrollHeight - 1) done({ gaps, height: content.scrollHeight });
  else {
    content.scrollTop += content.clientHeight;
    requestAnimationFrame(step);
  }
};
requestAnimationFrame(step);
"""


def start_program(program, machine):
    """The program under a new driver session and the wall time to its grid."""
    launched = time.monotonic()
    driver = Driver(program, machine)
    # Scrolling a large grid through takes far longer than the driver's
    # default 30 s script timeout.
    driver.cmd("POST", "/timeouts", {"script": 1_800_000})
    grid = None
    deadline = time.monotonic() + 600
    while grid is None and time.monotonic() < deadline:
        try:
            grid = driver.execute_async(GRID_WAIT, 30_000, timeout=60)
        except (WebDriverError, ValueError):
            time.sleep(0.1)  # the page is still loading
    if grid is None:
        driver.close()
        raise RuntimeError("the grid never showed")
    return driver, (time.monotonic() - launched) * 1000, grid


def measure(program, machine, label):
    print(f"[{label}] cold start (builds the library)...", flush=True)
    driver, cold_ms, _ = start_program(program, machine)
    # Let the start-up rescan finish before the library counts as warm.
    driver.execute_async(SETTLE, 3000, timeout=60)
    driver.close()

    print(f"[{label}] warm start...", flush=True)
    driver, warm_ms, grid = start_program(program, machine)
    try:
        driver.execute_async(SETTLE, 3000, timeout=60)
        families = driver.execute("const t = document.querySelector('.mw-title-sub'); return t ? t.textContent : ''")
        after_start, processes = program_memory_mb(driver)
        print(f"[{label}] scrolling the whole grid...", flush=True)
        scrolled = driver.execute_async(SCROLL, timeout=1800)
        driver.execute_async(SETTLE, 3000, timeout=60)
        after_scroll, scroll_processes = program_memory_mb(driver)
        print(f"[{label}] typing...", flush=True)
        keys, timed_out = [], 0
        for text in KEYS:
            ms = driver.execute_async(KEYSTROKE, text, KEY_TIMEOUT_MS, timeout=60)
            if ms is None:
                keys.append(KEY_TIMEOUT_MS)
                timed_out += 1
            else:
                keys.append(ms)
    finally:
        driver.close()
    plain = plain_start_memory_mb(program, machine)
    return {
        "label": label,
        "families": families,
        "cold_ms": cold_ms,
        "warm_ms": warm_ms,
        "page_ms": grid["page"],
        "after_start_mb": after_start,
        "plain_start_mb": plain,
        "after_scroll_mb": after_scroll,
        "frames": scrolled["gaps"],
        "keys": keys,
        "keys_timed_out": timed_out,
        "processes": processes,
        "scroll_processes": scroll_processes,
    }


def plain_start_memory_mb(program, machine):
    """Summed RSS of the program started as a user starts it (no
    --automation, so no driver and WebKit's rendering as users get it) once
    it has settled: unchanged for 4 s, at most 60 s after the start."""
    process = subprocess.Popen([program], env=machine.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        last, steady, total = 0.0, 0, 0.0
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and steady < 8:
            time.sleep(0.5)
            pids = tree(process.pid)
            total = sum(rss_kb(p) for p in pids) / 1024
            steady = steady + 1 if len(pids) > 1 and abs(total - last) < 2 else 0
            last = total
        return total
    finally:
        process.terminate()
        try:
            process.wait(20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def generated_library(count, folder):
    """`count` renamed copies of the machine's small TrueType files in `folder`."""
    sources = []
    for base, _, files in os.walk("/usr/share/fonts"):
        for name in sorted(files):
            path = os.path.join(base, name)
            if name.endswith(".ttf") and 16_000 <= os.path.getsize(path) <= 120_000:
                sources.append(path)
    if not sources:
        raise RuntimeError("no small TrueType files under /usr/share/fonts to copy")
    bundle = os.path.join(folder, "fontLibrary.mjs")
    subprocess.run([os.path.join(WEB, "node_modules", ".bin", "rolldown"), os.path.join(WEB, "bench", "fontLibrary.ts"),
                    "-f", "esm", "-p", "node", "-o", bundle], check=True, cwd=WEB, stdout=subprocess.DEVNULL)
    fonts = os.path.join(folder, "fonts")
    out = subprocess.run(["node", bundle, fonts, str(count), *sorted(sources)], check=True, capture_output=True,
                         text=True).stdout
    written = json.loads(out.strip().splitlines()[-1])["written"]
    return fonts, written, len(sources)


def report(results):
    def f(value, digits=0):
        return "n/a" if value is None or (isinstance(value, float) and math.isnan(value)) else f"{value:,.{digits}f}"

    cols = [r["label"] for r in results]
    rows = [
        ("families listed", lambda r: str(r["families"])),
        ("cold start to grid (ms)", lambda r: f(r["cold_ms"])),
        ("warm start to grid (ms; goal ≤ 3,000 at 10,000 files)", lambda r: f(r["warm_ms"])),
        ("page start to grid, warm (ms)", lambda r: f(r["page_ms"])),
        ("memory after start (MB; goal ≤ 450 on the machine's fonts)", lambda r: f(r["after_start_mb"])),
        ("memory after a start without the driver (MB)", lambda r: f(r["plain_start_mb"])),
        ("memory after scrolling the grid (MB; goal ≤ 800 at 10,000)", lambda r: f(r["after_scroll_mb"])),
        ("after scrolling / after start (goal ≤ 1.2 on the machine's fonts)",
         lambda r: f(r["after_scroll_mb"] / r["after_start_mb"], 2)),
        ("keys typed (timed out after 5 s)", lambda r: f"{len(r['keys'])} ({r['keys_timed_out']})"),
        ("keystroke p50 (ms)", lambda r: f(percentile(r["keys"], 50), 1)),
        ("keystroke p95 (ms)", lambda r: f(percentile(r["keys"], 95), 1)),
        ("keystroke max (ms)", lambda r: f(percentile(r["keys"], 100), 1)),
        ("scroll frames", lambda r: str(len(r["frames"]))),
        ("scroll frame p50 (ms)", lambda r: f(percentile(r["frames"], 50), 1)),
        ("scroll frame p95 (ms)", lambda r: f(percentile(r["frames"], 95), 1)),
        ("scroll frame max (ms)", lambda r: f(percentile(r["frames"], 100), 1)),
    ]
    lines = ["", "| WebKitGTK, the real program | " + " | ".join(cols) + " |", "|---|" + "---:|" * len(cols)]
    for name, cell in rows:
        lines.append(f"| {name} | " + " | ".join(cell(r) for r in results) + " |")
    for r in results:
        for when, each in (("after start", r["processes"]), ("after scrolling", r["scroll_processes"])):
            parts = ", ".join(f"{name} {mb:,.0f}" for name, mb in sorted(each.items()))
            lines.append(f"{r['label']}: memory {when} (MB): {parts}")
    print("\n".join(lines) + "\n", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the lumvex executable")
    parser.add_argument("--files", type=int, default=10_000, help="font files in the generated library")
    parser.add_argument("--library", choices=["machine", "generated", "both"], default="both")
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if not os.access(program, os.X_OK):
        sys.exit(f"{program} is not an executable")
    for tool in ("Xvfb", "dbus-daemon", "WebKitWebDriver", "node"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing")

    results = []
    plans = []
    if args.library in ("machine", "both"):
        plans.append(("machine's fonts", None))
    if args.library in ("generated", "both"):
        plans.append((f"{args.files:,} generated files", args.files))
    for label, count in plans:
        scratch = tempfile.mkdtemp(prefix="lumvex-bench-")
        display = Display()
        machine = None
        try:
            extra = None
            if count:
                print(f"[{label}] writing the library...", flush=True)
                extra, written, sources = generated_library(count, scratch)
                label = f"{written:,} generated files (copies of {sources}) + the machine's fonts"
            machine = BenchMachine(display, extra)
            results.append(measure(program, machine, label))
            # Printed as each library is done, so a later failure keeps these.
            report(results[-1:])
        finally:
            if machine is not None:
                machine.close()
            display.close()
            shutil.rmtree(scratch, ignore_errors=True)
    if len(results) > 1:
        report(results)
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump(results, f)


if __name__ == "__main__":
    main()
