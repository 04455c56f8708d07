#!/usr/bin/env bash
# The layout check must refuse a module whose data lies among the fixed cells, and one whose
# data runs past the end of what states keep.
set -eu
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
link() {  # source, global base
  clang++-14 --target=wasm32 -O2 -nostdlib -c "$1/$2" -o "$out/m.o"
  wasm-ld-14 "$out/m.o" -o "$out/m.wasm" --no-entry --global-base="$3" \
    --initial-memory=2149580800 --max-memory=2149580800 --export=__data_end
}
refused() {  # what the message must say
  if python3 "$tools/check_module_layout.py" "$out/m.wasm" 0x10200000 2>"$out/err"; then
    echo "layout check accepted $1"; exit 1
  fi
  grep -q "$2" "$out/err" || { cat "$out/err"; exit 1; }
}
tools=$2
link "$1" small_data.cc 268435456  # 0x10000000
refused "data among the fixed cells" "data segment 0x10000000\.\..* lies outside 0x10200000\.\.0x11000000"
link "$1" too_much_data.cc 270532608  # 0x10200000
refused "data past the kept region" "module data ends at .*, past 0x11000000"
link "$1" small_data.cc 270532608
python3 "$tools/check_module_layout.py" "$out/m.wasm" 0x10200000
