#!/bin/sh
# A console shows every character as itself. The Windows build lists a name stored in the
# Cyrillic code page under Wine twice: with a terminal for its console, where the letters
# must arrive as themselves (Wine hands the terminal UTF-8), and into a pipe, where the
# bytes must stay those of the code page, as scripts read them.
#   ConsoleCheck.sh <wine> <Kestovar.exe>
set -eu
wine=$1
exe=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# One record: first sector 0, one sector, the name "тест.bin" in code page 1251.
printf '\000\000\000\000\001\000\000\000\362\345\361\362.bin' >pack.dir
head -c 16 /dev/zero >>pack.dir
head -c 2048 /dev/zero >pack.img
export LC_ALL=ru_RU.UTF-8
shown=$(script -qec "\"$wine\" \"$exe\" pack.img /l" /dev/null)
if ! printf '%s' "$shown" | grep -q '  тест\.bin'; then
  printf 'the console did not show the name as itself:\n%s\n' "$shown" >&2
  exit 1
fi
piped=$("$wine" "$exe" pack.img /l)
if ! printf '%s' "$piped" | grep -q "  $(printf '\362\345\361\362')\\.bin"; then
  printf 'redirected output is not in the code page:\n%s\n' "$piped" | od -c >&2
  exit 1
fi
