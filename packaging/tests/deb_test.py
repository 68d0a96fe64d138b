#!/usr/bin/env python3
"""The Debian package CPack makes from the build tree: its control fields
(name, version and summary as the program's context has them, a maintainer,
and Depends naming the package of every shared library the executable
links) and the files it installs.

    deb_test.py --build <build dir> --cpack <cpack> --facts <package-facts.cmake>
"""

import argparse
import glob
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
        equal(summary, facts["LUMVEX_PACKAGE_DESCRIPTION"], "summary as the package information has it")
        check(extended.strip(), "no extended description")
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
    finally:
        shutil.rmtree(out, ignore_errors=True)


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
