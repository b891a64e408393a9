#!/usr/bin/env bash
# Usage: zip_test.sh ZIPDIR VERSION SHOW_RUN
#
# The Windows zip that `cpack -G ZIP` made in ZIPDIR, as a sysop gets it:
# exactly the door folder's files (the programs, door32.cmd, the README
# and the licence as CR LF text, the bundled example and the Windows hosts'
# entries), and each program alone in an empty folder runs under wine
# (scripts/wine) and answers --version. door32.cmd, run by a host from
# another folder, starts the doorman.exe beside it (here SHOW_RUN, which
# says what it was given) with the line and DOOR32.SYS set, and an empty
# line leaves DOORMAN_COM1 unset.
set -euo pipefail
zipdir=$1 version=$2 show_run=$3
here=$(cd "$(dirname "$0")" && pwd)
wine=$here/../../scripts/wine
zips=("$zipdir"/doorman-*-win64.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] ||
  { echo "not one zip in $zipdir: ${zips[*]}" >&2; exit 1; }
zip=${zips[0]}
[ "$(basename "$zip")" = "doorman-$version-win64.zip" ] ||
  { echo "the zip is $(basename "$zip"), not doorman-$version-win64.zip" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/unzipped"
(cd "$scratch/unzipped" && cmake -E tar xf "$zip")
failed=0
fail() { echo "$*" >&2; failed=1; }

# The files, each where the README says.
source=$here/../..
expected=(doorman.exe doorman-check.exe door32.cmd README.txt LICENSE.txt)
for f in $(cd "$source/examples" && find BBS DISPLAY -type f); do
  expected+=("examples/$f")
done
if [ -d "$source/examples/windows/hosts" ]; then
  for f in $(cd "$source/examples/windows/hosts" && find . -type f); do
    expected+=("examples/hosts/${f#./}")
  done
fi
got=$(cd "$scratch/unzipped" && find . -type f | sed 's|^\./||' | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
[ "$got" = "$want" ] ||
  fail "the zip holds other files than the door folder's:" \
    "$(diff <(echo "$want") <(echo "$got") || true)"

# Text as Windows tools read it: every line ends in CR LF.
crlf_text() {
  local lf crlf
  lf=$(tr -cd '\n' <"$1" | wc -l)
  crlf=$(grep -c $'\r$' "$1" || true)
  [ "$lf" -gt 0 ] && [ "$lf" = "$crlf" ] && [ -z "$(tail -c 1 "$1" | tr -d '\n')" ]
}
for f in README.txt LICENSE.txt door32.cmd $(cd "$scratch/unzipped" &&
    find examples/hosts -type f 2>/dev/null); do
  crlf_text "$scratch/unzipped/$f" || fail "$f is not text whose every line ends in CR LF"
done
cmp -s "$scratch/unzipped/examples/DISPLAY/1.ANS" "$source/examples/DISPLAY/1.ANS" ||
  fail "examples/DISPLAY/1.ANS is not the bundled one, byte for byte"

# Each program alone, in a folder of its own.
for program in doorman doorman-check; do
  mkdir "$scratch/$program"
  cp "$scratch/unzipped/$program.exe" "$scratch/$program/"
  out=$(cd "$scratch/$program" && "$wine" "$program.exe" --version 2>&1) ||
    fail "$program.exe --version, alone in a folder, exits with $?: $out"
  out=${out%$'\r'}
  [ "$out" = "$program $version" ] ||
    fail "$program.exe --version says \"$out\", not \"$program $version\""
done
# door32.cmd as a host runs it, from another folder, with a line that
# holds a comma quoted as its comment says.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
mkdir "$scratch/folder" "$scratch/elsewhere"
cp "$scratch/unzipped/door32.cmd" "$scratch/folder/"
cp "$show_run" "$scratch/folder/doorman.exe"
printf '@call "%s" "fd:5,telnet" C:\\BBS\\NODE1 C:\\BBS\\DISPLAY\r\n' \
  "$(windows_path "$scratch/folder/door32.cmd")" >"$scratch/elsewhere/host.cmd"
out=$(cd "$scratch/elsewhere" && "$wine" cmd /c host.cmd 2>&1 | tr -d '\r') ||
  fail "door32.cmd exits with $?: $out"
want="program $(windows_path "$scratch/folder/doorman.exe")
arg C:\\BBS\\NODE1
arg C:\\BBS\\DISPLAY
DOORMAN_COM1=fd:5,telnet
DOORMAN_DROPFILE=DOOR32.SYS"
[ "$out" = "$want" ] ||
  fail "door32.cmd ran the door so:" "$out" "and not so:" "$want"
# An empty line leaves DOORMAN_COM1 unset: DOOR32.SYS names the line.
printf '@call "%s" "" C:\\BBS\\NODE1 C:\\BBS\\DISPLAY\r\n' \
  "$(windows_path "$scratch/folder/door32.cmd")" >"$scratch/elsewhere/host.cmd"
out=$(cd "$scratch/elsewhere" && "$wine" cmd /c host.cmd 2>&1 | tr -d '\r') ||
  fail "door32.cmd exits with $?: $out"
grep -qx 'DOORMAN_COM1=(unset)' <<<"$out" ||
  fail "door32.cmd \"\" set DOORMAN_COM1:" "$out"

[ "$failed" = 0 ] && echo "the zip $(basename "$zip") is the door folder, and its programs run alone"
exit "$failed"
