#!/usr/bin/env python3
"""The Debian package CPack makes from the build tree: its control fields
(name and version as the program's context has them, its description of
itself, a maintainer, and Depends naming the package of every shared
library the executable links), the files it installs, what Debian's
checkers say of it (lintian, appstreamcli), the hardening of the
executable, one version everywhere, and the SVG icons drawing the mark.

    deb_test.py --build <build dir> --cpack <cpack> --facts <package-facts.cmake>
"""

import argparse
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

APP_ID = "com.kirnalab.lumvex.direct"
FILES = {
    "./usr/bin/lumvex",
    f"./usr/share/applications/{APP_ID}.desktop",
    *(f"./usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in (32, 128, 256, 512)),
    f"./usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    f"./usr/share/icons/hicolor/symbolic/apps/{APP_ID}-symbolic.svg",
    f"./usr/share/metainfo/{APP_ID}.metainfo.xml",
    "./usr/share/man/man1/lumvex.1.gz",
    "./usr/share/doc/lumvex/changelog.gz",
    "./usr/share/doc/lumvex/copyright",
}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def equal(actual, expected, what):
    check(actual == expected, f"{what}: expected {expected!r}, got {actual!r}")


def run(*argv, timeout=60):
    result = subprocess.run(argv, capture_output=True, text=True, timeout=timeout)
    check(result.returncode == 0, f"{' '.join(argv)} failed ({result.returncode}): {result.stdout}{result.stderr}")
    return result.stdout


def read_facts(path):
    facts = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'set\((\w+) "((?:[^"\\]|\\.)*)"\)$', line.strip())
            if m:
                facts[m.group(1)] = re.sub(r"\\(.)", r"\1", m.group(2))
    return facts


def control_fields(deb):
    """The control file's fields; continuation lines joined with newlines."""
    fields, key = {}, None
    for line in run("dpkg-deb", "--field", deb).splitlines():
        if line.startswith(" ") and key:
            fields[key] += "\n" + line[1:]
        elif ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    return fields


def depends_names(depends):
    """Package names in a Depends field (every alternative)."""
    names = set()
    for item in depends.split(","):
        for alternative in item.split("|"):
            names.add(re.split(r"[\s(:]", alternative.strip(), maxsplit=1)[0])
    return names


def needed_packages(program):
    """soname -> the installed Debian package that holds it, for every
    shared library the executable names."""
    sonames = re.findall(r"^\s*NEEDED\s+(\S+)", run("objdump", "-p", program), re.M)
    check(sonames, f"{program} names no shared libraries")
    # Where the dynamic linker finds each of them.
    cache = {}
    for line in run("ldd", program).splitlines():
        m = re.match(r"\s*(\S+) => (/\S+)", line)
        if m:
            cache[m.group(1)] = m.group(2)
    owners = {}
    for soname in sonames:
        path = cache.get(soname)
        check(path, f"the dynamic linker does not find {soname}")
        # dpkg knows a file by the path its package ships it under, which
        # on a merged /usr may be either one.
        owner = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if owner.returncode != 0:
            owner = subprocess.run(["dpkg", "-S", os.path.realpath(path)], capture_output=True, text=True)
        check(owner.returncode == 0, f"no package owns {path} ({soname})")
        owners[soname] = owner.stdout.split(":", 1)[0].strip()
    return owners


def package(args):
    out = tempfile.mkdtemp(prefix="lumvex-deb-")
    try:
        run(args.cpack, "-G", "DEB", "--config", os.path.join(args.build, "CPackConfig.cmake"), "-B", out, timeout=600)
        arch = run("dpkg", "--print-architecture").strip()
        debs = glob.glob(os.path.join(out, "*.deb"))
        equal([os.path.basename(d) for d in debs], [f"lumvex_1.0.0_{arch}.deb"], "the package file")
        deb = debs[0]

        facts = read_facts(args.facts)
        info = run("dpkg-deb", "--info", deb)
        print(info)
        fields = control_fields(deb)
        equal((fields.get("Package"), fields.get("Version"), fields.get("Architecture")), ("lumvex", "1.0.0", arch),
              "package, version, architecture")
        equal(fields.get("Version"), facts["LUMVEX_PACKAGE_VERSION"], "version as the program reports it")
        summary, _, extended = fields.get("Description", "").partition("\n")
        # A package tool's one line: short and not the package's name again;
        # the program's own description opens the extended one.
        check(summary and len(summary) <= 80 and not summary.lower().startswith("lumvex"), f"synopsis {summary!r}")
        first = extended.split("\n.\n", 1)[0]
        equal(" ".join(first.split()), facts["LUMVEX_PACKAGE_DESCRIPTION"] + ".",
              "the extended description opens with the program's description")
        check(all(len(line) <= 80 for line in extended.splitlines()), "extended description lines over 80 columns")
        check(re.fullmatch(r"[^<>]+ <[^@<>\s]+@[^@<>\s]+>", fields.get("Maintainer", "")),
              f"Maintainer {fields.get('Maintainer')!r}")

        # Depends is what dpkg-shlibdeps found: the package of every library
        # the executable links, with a version floor.
        depends = fields.get("Depends", "")
        names = depends_names(depends)
        check({"libwebkit2gtk-4.1-0", "libgtk-3-0", "libc6"} <= names, f"Depends {depends!r}")
        check(re.search(r"libc6 \(>= [0-9.]+\)", depends), f"no version floor in Depends {depends!r}")
        root = os.path.join(out, "root")
        run("dpkg-deb", "--extract", deb, root)
        program = os.path.join(root, "usr", "bin", "lumvex")
        for soname, owner in needed_packages(program).items():
            check(owner in names, f"{soname} is linked but its package {owner} is not in Depends {depends!r}")
        check("not stripped" not in run("file", "-b", program), "the packaged executable keeps its debug symbols")
        # The test programs' switches are not built into the packaged one.
        with open(program, "rb") as f:
            binary = f.read()
        for name in ("LUMVEX_TEST_GOOGLE_FONTS_URL", "LUMVEX_TEST_GOOGLE_FONTS_CA"):
            check(name.encode() not in binary, f"the packaged program holds the test switch {name}")

        # The files, with their owners and modes.
        listing = {}
        for line in run("dpkg-deb", "--contents", deb).splitlines():
            mode, owner, _size, _day, _time, name = line.split(None, 5)
            listing[name] = (mode, owner)
        files = {name for name, (mode, _) in listing.items() if mode.startswith("-")}
        equal(sorted(files), sorted(FILES), "the package's files")
        equal(listing["./usr/bin/lumvex"], ("-rwxr-xr-x", "root/root"), "the executable's mode and owner")
        for name in FILES - {"./usr/bin/lumvex"}:
            equal(listing[name], ("-rw-r--r--", "root/root"), f"{name} mode and owner")

        checkers(deb, root)
        hardening(program)
        one_version(args, root, fields["Version"])
        icons(args, root)
    finally:
        shutil.rmtree(out, ignore_errors=True)


def checkers(deb, root):
    """Debian's checkers accept the package: no lintian error or warning,
    and the AppStream metadata validates (without the network)."""
    result = subprocess.run(["lintian", "--allow-root", "--fail-on", "error,warning", deb], capture_output=True,
                            text=True, timeout=300)
    tags = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
    check(result.returncode == 0 and not tags, f"lintian: {result.stdout}{result.stderr}")
    metainfo = os.path.join(root, "usr", "share", "metainfo", f"{APP_ID}.metainfo.xml")
    result = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo], capture_output=True, text=True,
                            timeout=120)
    check(result.returncode == 0 and "Validation was successful" in result.stdout,
          f"appstreamcli validate: {result.stdout}{result.stderr}")
    desktop = os.path.join(root, "usr", "share", "applications", f"{APP_ID}.desktop")
    run("desktop-file-validate", desktop)


def hardening(program):
    """Built as Debian builds its programs: relocations read-only and bound
    at start, checked buffer functions, and no compiler .comment section."""
    dynamic = run("readelf", "--dynamic", "--wide", program)
    check(re.search(r"\(FLAGS\)\s+BIND_NOW", dynamic) or re.search(r"\(FLAGS_1\).*\bNOW\b", dynamic),
          "the executable is not linked with -z now")
    check("GNU_RELRO" in run("readelf", "--program-headers", "--wide", program), "the executable has no RELRO segment")
    symbols = run("readelf", "--dyn-syms", "--wide", program)
    check(re.search(r"__\w+_chk@", symbols), "the executable calls no checked (fortified) function")
    check(re.search(r"__stack_chk_fail@", symbols), "the executable has no stack protector")
    check(".comment" not in run("readelf", "--section-headers", "--wide", program), "a .comment section is left")


def one_version(args, root, version):
    """The package, the project, the software centre's release, the manual
    page and the changelog name one version."""
    cache = open(os.path.join(args.build, "CMakeCache.txt"), encoding="utf-8").read()
    project = re.search(r"^CMAKE_PROJECT_VERSION:\w+=(\S+)$", cache, re.M)
    equal(project and project.group(1), version, "the project's version")
    metainfo = open(os.path.join(root, "usr", "share", "metainfo", f"{APP_ID}.metainfo.xml"), encoding="utf-8").read()
    equal(re.findall(r'<release version="([^"]+)"', metainfo)[:1], [version], "the newest AppStream release")
    with gzip.open(os.path.join(root, "usr", "share", "man", "man1", "lumvex.1.gz"), "rt", encoding="utf-8") as f:
        check(f'"Lumvex {version}"' in f.readline(), "the manual page's version")
    with gzip.open(os.path.join(root, "usr", "share", "doc", "lumvex", "changelog.gz"), "rt", encoding="utf-8") as f:
        check(f.readline().startswith(f"lumvex ({version})"), "the changelog's version")


def alpha(png_or_svg, size):
    """The alpha channel of an image at size × size, as bytes."""
    path = png_or_svg
    if path.endswith(".svg"):
        path = os.path.join(tempfile.mkdtemp(prefix="lumvex-svg-"), "drawn.png")
        run("rsvg-convert", "-w", str(size), "-h", str(size), "-o", path, png_or_svg)
    return subprocess.run(["convert", path, "-alpha", "extract", "-depth", "8", "gray:-"], capture_output=True,
                          check=True, timeout=60).stdout


def icons(args, root):
    """The scalable icon is the mark the PNG icons draw, and the symbolic one
    is its square with the glyph cut out."""
    folder = os.path.join(root, "usr", "share", "icons", "hicolor")
    png = os.path.join(folder, "128x128", "apps", f"{APP_ID}.png")
    drawn = os.path.join(tempfile.mkdtemp(prefix="lumvex-svg-"), "drawn.png")
    run("rsvg-convert", "-w", "128", "-h", "128", "-o", drawn, os.path.join(folder, "scalable", "apps", f"{APP_ID}.svg"))
    rgba = [subprocess.run(["convert", p, "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
            for p in (drawn, png)]
    equal(len(rgba[0]), len(rgba[1]), "the scalable icon's size at 128 px")
    error = sum(abs(a - b) for a, b in zip(*rgba)) / len(rgba[0]) / 255
    check(error < 0.01, f"the scalable icon differs from the 128 px one by {error:.2%}")
    # The PNG's light glyph over its dark square: where the symbolic icon is
    # transparent inside the square.
    light = subprocess.run(["convert", png, "-colorspace", "gray", "-depth", "8", "gray:-"], capture_output=True,
                           check=True).stdout
    opaque = alpha(png, 128)
    symbolic = alpha(os.path.join(folder, "symbolic", "apps", f"{APP_ID}-symbolic.svg"), 128)
    expected = [a * (1 if l < 128 else 0) for a, l in zip(opaque, light)]
    wrong = sum(1 for a, b in zip(symbolic, expected) if abs(a - b) > 128) / len(expected)
    check(wrong < 0.02, f"the symbolic icon differs from the mark's square without its glyph in {wrong:.2%} of pixels")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--facts", required=True)
    args = parser.parse_args()
    try:
        package(args)
    except Failure as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
