#!/usr/bin/env bash
# Builds the libFuzzer targets of the byte-level font readers, the strict
# JSON reader and the deactivation-rule reader with clang and runs each for a
# short fixed time from seeds written by fuzz_seeds (fonts) or below (JSON).
# Fails on any crash, hang, leak or sanitizer report.
#   LUMVEX_FUZZ_SECONDS  time per target (default 25)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
seconds="${LUMVEX_FUZZ_SECONDS:-25}"
jobs="$(nproc 2>/dev/null || echo 4)"
targets=(face_reader_fuzz face_extract_fuzz json_reader_fuzz rule_reader_fuzz command_args_fuzz shell_context_fuzz conf_reader_fuzz)

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="-isystem $root/fuzz/compat -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DLUMVEX_BUILD_TESTS=OFF -DLUMVEX_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}" fuzz_seeds

mkdir -p "$build/artifacts"
work="$(mktemp -d "${TMPDIR:-/tmp}/lumvex-fuzz-XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/fuzz/fuzz_seeds" "$work/seeds"
mkdir -p "$work/seeds/json"
printf '%s' '[{"id":"95d56e4a-2908-534c-800d-e7fedd29ecc5","path":"/a.ttf","face_index":1,"family":"F","style":"S","full_name":"F S","postscript_name":null,"version":"1","designer":null,"weight":400,"width":5,"is_italic":false,"is_monospaced":true,"glyph_count":3,"is_variable":true,"axes":[{"tag":"wght","name":"Weight","min_value":100,"default_value":400.5,"max_value":9e2}],"scripts":["latin"],"sample_text":"Aa","is_active":true,"is_system_protected":false,"license":"\u00e9","source":"google_fonts","file_size":12}]' >"$work/seeds/json/face"
printf '%s' '[{"field":"family","op":"contains","value":"In\"ter"},{"field":"weight","op":"greater_than","value":"400"}]' >"$work/seeds/json/rules"
printf '%s' '{"a":[1,-2,3.5e-3,"\ud83d\ude00",true,false,null],"a":{}}' >"$work/seeds/json/doc"
mkdir -p "$work/seeds/args"
printf '%s' '{"fontIds":["95d56e4a-2908-534c-800d-e7fedd29ecc5"],"more":null,"active":true,"name":" A ","id":"95D56E4A2908534C800DE7FEDD29ECC5","rules":[{"field":"weight","op":"less_than","value":"500"}],"collection":{"id":"95d56e4a-2908-534c-800d-e7fedd29ecc5","name":"S","match_all":false,"rules":[]},"state":{}}' >"$work/seeds/args/all"
mkdir -p "$work/seeds/rules"
printf '%s' '{"kind":"keep_only_google_fonts"}' >"$work/seeds/rules/google"
printf '%s' '{"kind":"keep_only_project","collection_id":"6f1c1e2a-9d7b-4c4e-8a51-3d2f0b9e7c11","days":1}' >"$work/seeds/rules/project"
printf '%s' '{"days":4294967295,"kind":"unused_for_days","kind":"x"}' >"$work/seeds/rules/days"

# Page input of the shell's readers: the first byte picks the reader.
mkdir -p "$work/seeds/context"
printf '\000%s' '{"label":"settings","options":{"url":"index.html?window=settings","title":"General","width":640,"height":560,"resizable":false,"center":true,"focus":true,"x":1,"y":2}}' >"$work/seeds/context/window"
printf '\001%s' '{"url":"https://fonts.google.com/specimen/Inter","with":null}' >"$work/seeds/context/open_url"
printf '\002%s' 'https://fonts.google.com/[a-z]?*
https://fonts.google.com/specimen/Inter' >"$work/seeds/context/wildcard"
printf '\003%s' '{"event":"lumvex://pref","target":{"label":"main"},"payload":{"key":"theme","v":[1,2.5,null]},"items":["separator",{"text":"Sub","items":[{"id":"a","text":"A","checked":true,"accelerator":"CmdOrCtrl+1"}]}],"filters":[{"name":"CSV","extensions":["csv"]}],"paths":["/a"],"message":"m","kind":"warning"}' >"$work/seeds/context/operations"

# The program's fontconfig file: the kept hostile shapes are the seeds.
mkdir -p "$work/seeds/conf"
cp "$root/fuzz/regressions/conf_reader_fuzz/"* "$work/seeds/conf/"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
declare -A seed_dir=([face_reader_fuzz]=faces [face_extract_fuzz]=extract [json_reader_fuzz]=json [rule_reader_fuzz]=rules [command_args_fuzz]=args [shell_context_fuzz]=context [conf_reader_fuzz]=conf)
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/corpus-$target"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -dict="$root/fuzz/sfnt.dict" -artifact_prefix="$build/artifacts/" \
    "$work/corpus-$target" "$work/seeds/${seed_dir[$target]}" >"$work/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz: ${targets[$i]} failed; last lines of its log:" >&2
    tail -40 "$work/${targets[$i]}.log" >&2
    status=1
  else
    echo "fuzz: ${targets[$i]} $(grep -Eo 'Done [0-9]+ runs' "$work/${targets[$i]}.log" | tail -1) in ${seconds}s"
  fi
done
exit "$status"
