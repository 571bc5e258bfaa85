#!/usr/bin/env bash
# tools/setup against a pretend apt: apt-get runs only for what is missing, through sudo
# when not root, asking nothing; a machine without apt is told the packages and the plain
# commands; a skipped test's reason is read back from ctest's log.
#   setup_test.sh SOURCE-FOLDER
set -euo pipefail
source_dir=${1:?usage: setup_test.sh SOURCE-FOLDER}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# A copy of the script and the list, with a pretend apt-get, dpkg-query, sudo and id on the
# path: each call is logged, dpkg-query says installed for the packages in $scratch/installed.
mkdir -p "$scratch/repo/tools" "$scratch/bin"
cp "$source_dir/tools/setup" "$source_dir/tools/debian-packages" "$scratch/repo/tools/"
cat >"$scratch/bin/apt-get" <<'FAKE'
#!/bin/sh
echo "apt-get DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >>"$LOG"
FAKE
cat >"$scratch/bin/dpkg-query" <<'FAKE'
#!/bin/sh
for last; do :; done
grep -qx "$last" "$INSTALLED" && printf installed || printf not-installed
FAKE
cat >"$scratch/bin/sudo" <<'FAKE'
#!/bin/sh
echo "sudo" >>"$LOG"
exec "$@"
FAKE
cat >"$scratch/bin/id" <<'FAKE'
#!/bin/sh
echo "$FAKE_UID"
FAKE
chmod +x "$scratch/bin/"*
export LOG=$scratch/log INSTALLED=$scratch/installed
run() {  # run UID [GROUP...]: tools/setup install, with the pretend tools first on the path
  local uid=$1
  shift
  : >"$LOG"
  FAKE_UID=$uid PATH="$scratch/bin:$PATH" "$scratch/repo/tools/setup" install "$@" \
    >"$scratch/out" 2>&1
}
packages() { awk -v g="$1" '/^# [a-z]+:/ { in_group = ($2 == g ":") } in_group && /^[^#[:space:]]/' \
  "$source_dir/tools/debian-packages"; }

# Everything there: no apt-get at all, so nothing is fetched.
packages play >"$INSTALLED"
packages test >>"$INSTALLED"
run 0 play test || fail "all installed: status $?"
[ ! -s "$LOG" ] || fail "all installed, yet: $(cat "$LOG")"

# Two missing, as root: the lists read once, then those two alone, asking nothing.
packages play | grep -vx -e libsdl2-dev -e cmake >"$INSTALLED"
run 0 play || fail "as root: status $?"
want="apt-get DEBIAN_FRONTEND=noninteractive update -qq
apt-get DEBIAN_FRONTEND=noninteractive install -y -qq cmake libsdl2-dev"
[ "$(cat "$LOG")" = "$want" ] || fail "as root, apt-get was called as: $(cat "$LOG")"

# Not root: the same through sudo.
run 1000 play || fail "through sudo: status $?"
[ "$(grep -c '^sudo$' "$LOG")" = 2 ] && grep -q "install -y -qq cmake libsdl2-dev" "$LOG" ||
  fail "through sudo: $(cat "$LOG")"

# Not root and no sudo: one line saying so, and nothing installed.
rm "$scratch/bin/sudo"
if run 1000 play; then fail "without sudo the missing packages were not refused"; fi
grep -q "needs root" "$scratch/out" || fail "without sudo: $(cat "$scratch/out")"
[ ! -s "$LOG" ] || fail "without sudo, apt-get ran: $(cat "$LOG")"

# A group the list does not have.
if run 0 games; then fail "an unknown group was taken"; fi

# No apt: the packages and the plain CMake commands.
rm "$scratch/bin/apt-get"
mkdir "$scratch/noapt"
for tool in bash sh awk grep sed cat id nproc dirname mktemp rm tee; do
  ln -s "$(command -v "$tool")" "$scratch/noapt/$tool"
done
: >"$LOG"
if FAKE_UID=0 PATH="$scratch/noapt" "$scratch/repo/tools/setup" install play >"$scratch/out" 2>&1
then
  fail "without apt the script went on"
fi
grep -q "no apt-get" "$scratch/out" && grep -q "libsdl2-dev" "$scratch/out" &&
  grep -q "cmake -S . -B build" "$scratch/out" || fail "without apt: $(cat "$scratch/out")"

# The reasons of skipped tests, from a log as ctest writes it.
mkdir -p "$scratch/repo/build/Testing/Temporary"
cat >"$scratch/repo/build/Testing/Temporary/LastTest.log" <<'LOGFILE'
1/3 Test: XServer.Closes
Output:
----------------------------------------------------------
Running main() from gtest_main.cc
[ RUN      ] XServer.Closes
tests/host/window_x11_test.cpp:173: Skipped
needs Xvfb
[  SKIPPED ] XServer.Closes (0 ms)
<end of output>
2/3 Test: browser
Output:
----------------------------------------------------------
info building the page
skipped: the browser checks need chromium
<end of output>
3/3 Test: Icon.Small
Output:
----------------------------------------------------------
[       OK ] Icon.Small (1 ms)
<end of output>
LOGFILE
reasons=$(cd "$scratch/repo" && source <(sed -n '/^skip_reasons()/,/^}/p' tools/setup) &&
  build=build && printf 'XServer.Closes\nbrowser\n' | skip_reasons)
want="  XServer.Closes: needs Xvfb
  browser: skipped: the browser checks need chromium"
[ "$reasons" = "$want" ] || fail "skip reasons: $reasons"

if ((failures)); then exit 1; fi
echo "tools/setup: all checks passed"
