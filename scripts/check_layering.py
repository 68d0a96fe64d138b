#!/usr/bin/env python3
"""Checks the arrows between Lumvex's components (and between the core's
modules) from the quoted includes of every C++ file, and that system
libraries of the platform are included only by platform code.

    check_layering.py [--root DIR]   check the tree (default: this repository)
    check_layering.py --self-test    check that wrong edges are found

Prints one line per wrong include and exits 1 when there is any. The rows
are the architecture's arrows: the core includes nothing of the platform, the platform includes core interfaces, the shell only the core's util (its JSON reader),
and so on. A component may always include itself.

The page (web/src/) is checked the same way from its imports: the pure model
imports nothing but itself, the bridge and the shared widgets stand on the
model, and a window imports those and never another window's files.
"""

import os
import re
import sys
import tempfile

# Where a file lives, most specific first: (folder prefix, part name).
PARTS = [
    ("vaq-app/src/main/", "vaq-app/main"),
    ("vaq-app/", "vaq-app"),
    ("vaq-engine/", "vaq-engine"),
    ("app/", "app"),
    ("shell/", "shell"),
    ("platform/linux/shell/", "platform/linux/shell"),
    ("platform/", "platform/linux"),
    ("lumvex-core/src/util/", "core/util"),
    ("lumvex-core/src/error/", "core/error"),
    ("lumvex-core/src/models/", "core/models"),
    ("lumvex-core/src/scanner/faces/", "core/scanner/faces"),
    ("lumvex-core/src/scanner/discovery/", "core/scanner/discovery"),
    ("lumvex-core/src/db/", "core/db"),
    ("lumvex-core/src/activation/", "core/activation"),
    ("lumvex-core/src/bookmarks/", "core/bookmarks"),
    ("lumvex-core/src/google_fonts/", "core/google_fonts"),
    ("lumvex-core/src/library/", "core/library"),
    ("bench/", "bench"),
    ("fuzz/", "fuzz"),
]

# What an include names, by its leading text, most specific first.
TARGETS = [
    ("platform/linux/shell/", "platform/linux/shell"),
    ("platform/", "platform/linux"),
    ("shell/", "shell"),
    ("app/", "app"),
    ("vaq-app/", "vaq-app"),
    ("vaq-engine/", "vaq-engine"),
    ("lumvex-core/util/", "core/util"),
    ("lumvex-core/error/", "core/error"),
    ("lumvex-core/models/", "core/models"),
    ("lumvex-core/scanner/faces/", "core/scanner/faces"),
    ("lumvex-core/scanner/discovery/", "core/scanner/discovery"),
    ("lumvex-core/db/", "core/db"),
    ("lumvex-core/activation/", "core/activation"),
    ("lumvex-core/bookmarks/", "core/bookmarks"),
    ("lumvex-core/google_fonts/", "core/google_fonts"),
    ("lumvex-core/library/", "core/library"),
    ("fuzz/", "fuzz"),
    ("bench/", "bench"),
]

CORE = ["core/util", "core/error", "core/models", "core/scanner/faces", "core/scanner/discovery", "core/db",
        "core/activation", "core/bookmarks", "core/google_fonts", "core/library"]
BASE = ["core/util", "core/error", "core/models"]

# The allowed arrows of each part (besides itself).
ALLOWED = {
    "core/util": [],
    "core/error": ["core/util"],
    "core/models": ["core/util", "core/error"],
    "core/scanner/faces": BASE,
    "core/scanner/discovery": BASE + ["core/scanner/faces"],
    "core/db": BASE + ["core/scanner/faces", "core/scanner/discovery"],
    "core/activation": BASE,
    "core/bookmarks": BASE,
    "core/google_fonts": BASE,
    "core/library": CORE,
    "platform/linux": CORE,
    # The bridge reads every call's arguments with the core's JSON reader.
    "platform/linux/shell": ["shell", "core/util"],
    "shell": ["core/util"],
    "app": CORE + ["shell"],
    # The engine's records and Result come from the core's base.
    "vaq-engine": BASE,
    "vaq-app": CORE + ["app", "vaq-engine", "shell"],
    "vaq-app/main": ["vaq-app", "app", "vaq-engine", "shell", "platform/linux", "platform/linux/shell"],
    # Benchmarks measure every layer through its own interface.
    "bench": CORE + ["platform/linux", "shell", "app", "vaq-engine", "vaq-app"],
    # The readers of outside input, the command arguments, the shell's
    # operation arguments and the program's own fontconfig file among them.
    "fuzz": CORE + ["vaq-engine", "app", "shell", "platform/linux", "platform/linux/shell"],
}

# Tests and test support may also use the test support of what they may
# include, and the application layers' tests drive the core through its rigs.
TEST_EXTRA = {
    # The machine wiring's tests run the engine's rules over the library they wire.
    "platform/linux": ["vaq-engine"],
    "vaq-app": CORE,
    "vaq-app/main": CORE,
    "vaq-engine": CORE,
}

# System headers only platform code includes: (pattern, parts allowed).
SYSTEM_HEADERS = [
    (re.compile(r"^(fontconfig/|ft2build\.h|freetype/)"), {"platform/linux"}),
    (re.compile(r"^(gtk/|gdk/|webkit2/|webkitgtk|glib|gio/|JavaScriptCore/|EGL/)"), {"platform/linux/shell"}),
]

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


# The page's folders under web/src/ and what each may import besides itself.
WEB_ROOT = "web/src/"
WEB_WINDOWS = ["main", "settings", "catalog", "sheet", "edition"]
WEB_SHARED = ["model", "bridge", "components", "preferences", "styles"]
WEB_ALLOWED = {
    "model": [],
    "bridge": ["model"],
    "components": ["model", "bridge"],
    # Page-wide hooks over the stored preferences.
    "preferences": ["model", "bridge"],
    "styles": [],
    **{w: WEB_SHARED for w in WEB_WINDOWS},
}
# Packages the pure model may import: none but its test runner.
WEB_MODEL_PACKAGES = {"vitest"}

# Edges between windows that are still in the tree, each named exactly
# (importing file, imported file): what one window borrows from another until
# it moves to components/ or model/. An entry here allows that one edge and
# nothing like it; remove it with the edge.
WEB_KNOWN_EDGES = {
    # The catalogue browser names its props by the main window's older
    # mount-point address (the contract itself is in components/).
    ("catalog/CatalogBrowser.tsx", "main/mountPoints"),
    # The settings window and the edition views borrow the edition record,
    # the shell services and the settings rows.
    ("settings/LibraryTab.tsx", "main/edition"),
    ("settings/LibraryTab.tsx", "main/shellServices"),
    ("settings/SettingsWindow.tsx", "main/edition"),
    ("edition/SmartRulesView.tsx", "main/edition"),
    ("edition/SmartRulesView.tsx", "main/shellServices"),
    ("edition/SmartRulesView.tsx", "settings/controls"),
    ("edition/WebExportView.tsx", "main/edition"),
    ("edition/WebExportView.tsx", "settings/controls"),
    ("edition/ClientReportsView.tsx", "main/edition"),
    ("edition/ClientReportsView.tsx", "settings/controls"),
    ("edition/ClientReportsView.tsx", "settings/shellOps"),
    ("edition/vaqExtension.tsx", "main/edition"),
}

WEB_ENDINGS = (".ts", ".tsx")
# `import … from "x"`, `export … from "x"`, `import "x"` and `import("x")`.
WEB_IMPORT = re.compile(
    r"""(?:^|[\s;}])(?:import|export)\b[^;"'`]*?\bfrom\s*["']([^"']+)["']"""
    r"""|(?:^|[\s;])import\s*["']([^"']+)["']"""
    r"""|\bimport\s*\(\s*["']([^"']+)["']\s*\)""",
    re.MULTILINE,
)


def web_part(rel_in_src):
    """The page folder a path under web/src/ lies in; None for the page's root files."""
    head, sep, _ = rel_in_src.partition("/")
    return head if sep else None


def web_file_exists(base, target_path):
    """Whether an import names a file (as the bundler resolves it, endings first)."""
    return any(os.path.isfile(os.path.join(base, target_path + ending)) for ending in ("",) + WEB_ENDINGS)


def source_files(root, base, endings):
    """(path, path from the root) of every file under `base` with one of
    `endings`, in a stable order, passing over hidden folders and node_modules."""
    for folder, dirs, files in os.walk(base):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and d != "node_modules")
        for name in sorted(files):
            if name.endswith(endings):
                path = os.path.join(folder, name)
                yield path, os.path.relpath(path, root).replace(os.sep, "/")


def check_web(root):
    problems = []
    base = os.path.join(root, WEB_ROOT)
    for path, rel in source_files(root, base, WEB_ENDINGS):
        in_src = rel[len(WEB_ROOT):]
        part = web_part(in_src)
        if part is None:
            # The page's entry point wires the windows together.
            continue
        if part not in WEB_ALLOWED:
            problems.append(f"{rel}:1: {part}/ is not a folder of the page's layers")
            continue
        allowed = set(WEB_ALLOWED[part]) | {part}
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in WEB_IMPORT.finditer(text):
            spec = next(g for g in m.groups() if g is not None)
            statement = m.group(0).lstrip(" \t\r\n;}")
            number = text.count("\n", 0, m.end() - len(statement)) + 1
            if not spec.startswith("."):
                if part == "model" and spec.split("/")[0] not in WEB_MODEL_PACKAGES:
                    problems.append(f'{rel}:{number}: model may not import "{spec}" (the model is pure)')
                continue
            target_path = os.path.normpath(os.path.join(os.path.dirname(in_src), spec)).replace(os.sep, "/")
            if target_path.startswith(".."):
                problems.append(f'{rel}:{number}: {part} may not import "{spec}" (outside the page)')
                continue
            target = web_part(target_path)
            if target is None and not web_file_exists(base, target_path) and os.path.isdir(os.path.join(base, target_path)):
                # A folder's index: the folder itself.
                target = target_path
            if target is None:
                problems.append(f'{rel}:{number}: {part} may not import "{spec}" (the page\'s entry point)')
            elif target not in allowed and (in_src, target_path) not in WEB_KNOWN_EDGES:
                problems.append(f'{rel}:{number}: {part} may not import "{spec}" ({target})')
    return problems


def first_match(table, text):
    for prefix, name in table:
        if text.startswith(prefix):
            return name
    return None


def is_test_file(rel):
    return rel.endswith("_test.cpp") or "/testing/" in rel


def check(root):
    problems = []
    for top in ["lumvex-core", "platform", "shell", "app", "vaq-app", "vaq-engine", "bench", "fuzz"]:
        for path, rel in source_files(root, os.path.join(root, top), SOURCE_ENDINGS):
            part = first_match(PARTS, rel)
            if part is None:
                continue
            allowed = set(ALLOWED[part]) | {part}
            if is_test_file(rel):
                allowed |= set(TEST_EXTRA.get(part, []))
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, header = m.groups()
                    if kind == "<":
                        for pattern, parts in SYSTEM_HEADERS:
                            if pattern.match(header) and part not in parts:
                                problems.append(f"{rel}:{number}: {part} may not include <{header}>")
                        continue
                    target = first_match(TARGETS, header)
                    if target is None:
                        problems.append(f'{rel}:{number}: "{header}" does not name its component first')
                    elif target not in allowed:
                        problems.append(f'{rel}:{number}: {part} may not include "{header}" ({target})')
    return problems + check_web(root)


def self_test():
    """Every wrong edge below is found, and a tree of allowed ones passes."""
    good = {
        "lumvex-core/src/library/a.cpp": '#include "lumvex-core/db/library_db.h"\n',
        "lumvex-core/src/util/a.cpp": '#include "lumvex-core/util/paths.h"\n#include <vector>\n',
        "platform/linux/a.cpp": '#include "lumvex-core/activation/activator.h"\n#include <fontconfig/fontconfig.h>\n',
        "platform/linux/shell/a.cpp": '#include "shell/shell.h"\n#include <gtk/gtk.h>\n',
        "shell/src/a.cpp": '#include "lumvex-core/util/json_value.h"\n',
        "app/src/commands/a.cpp": '#include "lumvex-core/library/library.h"\n#include "shell/shell.h"\n',
        "vaq-engine/src/rules/a.cpp": '#include "lumvex-core/models/font.h"\n',
        "vaq-app/src/main/main.cpp": '#include "platform/linux/shell/window.h"\n#include "app/lib/builder.h"\n',
        "vaq-app/src/lib/a_test.cpp": '#include "lumvex-core/library/testing/library_rig.h"\n',
        "web/src/main.tsx": 'import { MainWindow } from "./main/MainWindow";\nimport { CatalogBrowser } from "./catalog/CatalogBrowser";\n',
        "web/src/model/a.ts": 'import type { Font } from "./types";\nimport { groupFamilies } from "../model/families";\n',
        "web/src/model/main/a.test.ts": 'import { describe } from "vitest";\nimport { face } from "../testing/faces";\n',
        "web/src/bridge/a.ts": 'import { errorText } from "../model/errorText";\n',
        "web/src/components/a.tsx": 'import { useState } from "react";\nimport "./toast.css";\nimport {\n  emit,\n} from "../bridge/transport";\n',
        "web/src/main/hooks/a.ts": 'import { useEffect } from "react";\nimport type { Toast } from "../../components/Toast";\nexport { x } from "../../model/x";\n',
        "web/src/catalog/a.tsx": 'const lazy = () => import("../bridge/app");\nimport { styleCountLabel } from "../model/formatters";\n',
        "web/src/settings/a.tsx": 'import { usePreference } from "../preferences/usePreference";\n',
    }
    bad = [
        ("lumvex-core/src/util/a.cpp", '#include "platform/linux/fontconfig_layer.h"\n'),
        ("lumvex-core/src/scanner/faces/a.cpp", '#include "lumvex-core/activation/activator.h"\n'),
        ("lumvex-core/src/google_fonts/a.cpp", '#include "lumvex-core/scanner/discovery/discovery.h"\n'),
        ("lumvex-core/src/library/a.cpp", "#include <fontconfig/fontconfig.h>\n"),
        ("shell/src/a.cpp", '#include "lumvex-core/models/font.h"\n'),
        ("app/src/lib/a.cpp", '#include "platform/linux/fontconfig_layer.h"\n'),
        ("vaq-engine/src/subset/a.cpp", '#include "lumvex-core/library/library.h"\n'),
        ("vaq-app/src/lib/a.cpp", '#include "platform/linux/fontconfig_layer.h"\n'),
        ("vaq-engine/src/rules/a.cpp", '#include "app/commands/app_state.h"\n'),
        ("vaq-app/src/lib/a.cpp", '#include "platform/linux/shell/window.h"\n'),
        ("platform/linux/shell/a.cpp", '#include "lumvex-core/library/library.h"\n'),
        ("platform/linux/a.cpp", "#include <gtk/gtk.h>\n"),
        ("lumvex-core/src/models/a.cpp", '#include "models/font.h"\n'),
        ("web/src/model/a.ts", 'import { invoke } from "../bridge/transport";\n'),
        ("web/src/model/a.ts", 'import { useState } from "react";\n'),
        ("web/src/bridge/a.ts", 'import { Icon } from "../components/Icon";\n'),
        ("web/src/components/a.tsx", 'import {\n  MainWindow,\n} from "../main/MainWindow";\n'),
        ("web/src/catalog/a.tsx", 'export type { Section } from "../main/sections";\n'),
        ("web/src/main/hooks/a.ts", 'import { CatalogBrowser } from "../../catalog/CatalogBrowser";\n'),
        ("web/src/settings/a.tsx", 'const t = () => import("../sheet/SmartCollectionSheet");\n'),
        ("web/src/sheet/a.tsx", 'import "../edition/edition.css";\n'),
        ("web/src/main/a.tsx", 'import { x } from "../../app/thing";\n'),
        ("web/src/edition/a.tsx", 'import { y } from "../main";\n'),
        # A known edge allows that one file's edge, not the same import from a sibling.
        ("web/src/catalog/a.tsx", 'import { Inspectors } from "../main/Inspectors";\n'),
    ]

    scratch = tempfile.TemporaryDirectory(prefix="lumvex-layering-")
    count = [0]

    def tree(files):
        count[0] += 1
        root = os.path.join(scratch.name, str(count[0]))
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return root

    failures = []
    found = check(tree(good))
    if found:
        failures.append("allowed edges were refused: " + "; ".join(found))
    for rel, text in bad:
        files = dict(good)
        files[rel] = text
        found = check(tree(files))
        if len(found) != 1 or not found[0].startswith(rel + ":1:"):
            failures.append(f"{rel} with {text.strip()} gave {found}")
    scratch.cleanup()
    for f in failures:
        print("self-test: " + f)
    print(f"self-test: {len(bad)} wrong edges checked, {len(failures)} missed")
    return 1 if failures else 0


def main(argv):
    if "--self-test" in argv:
        return self_test()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if "--root" in argv:
        root = argv[argv.index("--root") + 1]
    problems = check(root)
    for p in problems:
        print(p)
    print(f"layering: {len(problems)} wrong includes")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
