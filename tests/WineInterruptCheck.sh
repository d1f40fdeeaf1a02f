#!/bin/sh
# Ctrl+C under Wine, which hands a SIGINT to the Windows build as a console Ctrl+C event.
# A rebuild, an add and an extraction are interrupted at moments spread over their run;
# afterwards the pair is, byte for byte, the one before the run or the one after it, the
# target folder holds each old file or its new one, no file of the tool's own is left, and
# the program ended with STATUS_CONTROL_C_EXIT (whose low byte, 58, is what the host sees)
# or had finished first.
#   WineInterruptCheck.sh <wine> <Kestovar.exe>
set -eu
# CTest gives both as absolute paths.
wine=$1 exe=$2
kestovar() { "$wine" "$exe" "$@" >/dev/null 2>&1 || true; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir src before after out

# Sixty entries of 2 MiB, every third removed: a rebuild moves most of the IMG file.
i=0
while [ $i -lt 60 ]; do
  head -c 2097152 /dev/zero | tr '\0' "$(printf "\\$(printf '%03o' $((65 + i % 26)))")" >src/part-$i.bin
  i=$((i + 1))
done
kestovar pack.img /n 'src\*.bin'
kestovar pack.img /d 'part-*1.bin' 'part-*4.bin' 'part-*7.bin'
rm src/*
i=0
while [ $i -lt 80 ]; do
  head -c $((40000 + 997 * i)) /dev/urandom >src/new-$i.bin
  i=$((i + 1))
done
cp pack.img pack.dir before/
for i in 0 2 3 5; do printf "the user's own file" >out/part-$i.bin; done
cp -r out before/out

fail() { printf '%s\n' "$1" >&2; exit 1; }
# Runs the scenario's arguments once to its end and keeps what it leaves.
lay() {
  rm -rf pack.img pack.dir pack.img.kestovar-undo pack.dir.kestovar-undo out
  cp before/pack.img before/pack.dir .
  cp -r before/out out
}
check() {
  if ! { cmp -s pack.img before/pack.img && cmp -s pack.dir before/pack.dir; } &&
     ! { cmp -s pack.img after/pack.img && cmp -s pack.dir after/pack.dir; }; then
    fail "$1: the pair is neither the one before the run nor the one after it"
  fi
  for f in out/*; do
    name=$(basename "$f")
    cmp -s "$f" "before/out/$name" 2>/dev/null || cmp -s "$f" "after/out/$name" ||
      fail "$1: out/$name is neither the old file nor the new one"
  done
  left=$(find . -name '*.kestovar-*' -o -name '.kestovar-*')
  if cmp -s pack.dir after/pack.dir && ! cmp -s pack.dir before/pack.dir; then
    # A commit made keeps what an undo of it needs beside the pair.
    left=$(printf '%s\n' "$left" |
      grep -v -x -e './pack.img.kestovar-undo' -e './pack.dir.kestovar-undo' || true)
  fi
  [ -z "$left" ] || fail "$1: left behind: $left"
}
interrupted=0
for scenario in "/r" "/a src\\*.bin" "/x out *"; do
  lay
  # The scenario's words are split but not expanded: the program expands its own wildcards.
  set -f
  # shellcheck disable=SC2086
  kestovar pack.img $scenario
  set +f
  rm -rf after && mkdir after && cp -r pack.img pack.dir out after/
  for delay in 0.1 0.2 0.3 0.4 0.5 0.6 0.8 1.0; do
    lay
    set -f
    # shellcheck disable=SC2086
    "$wine" "$exe" pack.img $scenario >printed 2>&1 &
    pid=$!
    set +f
    sleep $delay
    kill -INT $pid 2>/dev/null || true
    status=0
    wait $pid || status=$?
    case $status in
      0) ;;
      58) interrupted=$((interrupted + 1)) ;;
      # An interrupt that comes while Wine is still starting the program ends Wine itself,
      # before the program has written anything.
      *) [ ! -s printed ] || fail "$scenario after ${delay}s: status $status: $(cat printed)" ;;
    esac
    check "$scenario after ${delay}s"
  done
done
echo "interrupted $interrupted of 24 runs; every pair was the last commit"
