#!/bin/sh
# One test of the Windows build run under Wine as the unprivileged user and group 65534.
# Wine lets the superuser write files marked read-only, so a test that needs the attribute
# to hold skips itself there; as another user it holds, and the test must pass, not skip.
# That user gets its own Wine prefix and copies of the programs in a folder it may reach,
# as the build folder, under a private home, may not be.
#   UnprivilegedWineCheck.sh <wine> <test name> <tests.exe> <Kestovar.exe> <hold-pair.exe>
# Ends with 77 (skipped) when not run as root, where the ordinary run already binds the
# attribute, or when there is no tool to become that user with.
set -eu
wine=$1
name=$2
skipped=77

if [ "$(id -u)" -ne 0 ]; then
  echo "not run as root: the read-only attribute already binds the ordinary run of $name"
  exit $skipped
fi
if command -v setpriv >/dev/null 2>&1; then
  become="setpriv --reuid=65534 --regid=65534 --clear-groups"
elif command -v runuser >/dev/null 2>&1 && user=$(id -nu 65534 2>/dev/null); then
  become="runuser -u $user --"
else
  echo "neither setpriv nor runuser (util-linux) is here to become user 65534: $name not run"
  exit $skipped
fi
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver

# In /tmp, which every user may enter, whatever TMPDIR says.
work=$(mktemp -d /tmp/kestovar-unprivileged.XXXXXX)
home=$work/home
# A command as user 65534, with a home and a Wine prefix of its own; the prefix holds the
# temporary folder the test works in.
as_user() {
  # shellcheck disable=SC2086 # the command that becomes the user is several words
  $become env HOME="$home" WINEPREFIX="$home/prefix" WINEDEBUG=-all "$@"
}
cleanup() {
  status=$?
  if [ -d "$home/prefix" ]; then
    # The server's folder is named after the prefix's device and inode, in a folder of the
    # user's in /tmp (a fixed one, or one made afresh as Debian's Wine does).
    server=$(stat -c '%d %i' "$home/prefix" | {
      read -r device inode
      printf 'server-%x-%x' "$device" "$inode"
    })
    as_user "$wineserver" -k 2>/dev/null || true
    for folder in /tmp/.wine-65534/"$server" /tmp/wine-*/"$server"; do
      if [ -d "$folder" ]; then
        rm -rf "$folder"
        rmdir "$(dirname "$folder")" 2>/dev/null || true
      fi
    done
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM
chmod 755 "$work"
mkdir -m 755 "$work/bin"
for program in "$3" "$4" "$5"; do
  cp "$program" "$work/bin/"
done
chmod 755 "$work"/bin/*
mkdir -m 700 "$home"
chown 65534:65534 "$home"
# The user's own folder is its working folder: where CTest starts this may be out of reach.
cd "$home"

if ! as_user "$wine" wineboot -i >"$work/wineboot" 2>&1; then
  cat "$work/wineboot" >&2
  echo "no Wine prefix for user 65534" >&2
  exit 1
fi
status=0
as_user KESTOVAR_TEST_BINARY="Z:$work/bin/$(basename "$4")" \
  KESTOVAR_TEST_HOLD_PAIR="Z:$work/bin/$(basename "$5")" \
  "$wine" "$work/bin/$(basename "$3")" --gtest_filter="$name" >"$work/output" 2>&1 || status=$?
cat "$work/output"
if [ $status -ne 0 ]; then
  echo "$name failed as user 65534 (status $status)" >&2
  exit 1
fi
# Passed, not skipped: a skip would mean the read-only attribute did not keep this user out.
if ! grep -qF "[       OK ] $name " "$work/output"; then
  echo "$name did not pass as user 65534: skipped, or not run at all" >&2
  exit 1
fi
