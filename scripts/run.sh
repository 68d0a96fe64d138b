#!/usr/bin/env bash
# Installs what is missing, builds Lumvex (the page included) and starts the
# desktop program. Arguments are handed to the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 4)"
exec "$build/vaq-app/src/main/lumvex" "$@"
