#!/usr/bin/env bash
# The layout check must refuse a module whose data reaches the fixed tables.
set -eu
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
clang++-14 --target=wasm32 -O2 -nostdlib -c "$1/too_much_data.cc" -o "$out/m.o"
wasm-ld-14 "$out/m.o" -o "$out/m.wasm" --no-entry --global-base=268435456 \
  --initial-memory=2149580800 --max-memory=2149580800 --export=__data_end
if python3 "$2/check_module_layout.py" "$out/m.wasm" 2>"$out/err"; then
  echo "layout check accepted data past the cells"; exit 1
fi
grep -q "past 0x10000e14" "$out/err"
