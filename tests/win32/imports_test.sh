#!/usr/bin/env bash
# Usage: imports_test.sh OBJDUMP EXE...
#
# Each Windows program is linked statically: it imports only DLLs that
# every Windows has (the kernel, the C runtime, Winsock and the like), and
# none of mingw-w64's own (libgcc_s_seh-1.dll, libstdc++-6.dll,
# libwinpthread-1.dll), which a sysop's machine does not have beside it.
set -euo pipefail
objdump=$1
shift
system='^(KERNEL32|msvcrt|WS2_32|ADVAPI32|USER32|ntdll|bcrypt|SHELL32|ole32|MSWSOCK|IPHLPAPI|api-ms-win-[a-z0-9-]+)\.dll$'
failed=0
for exe in "$@"; do
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  [ -n "$dlls" ] || { echo "$exe: objdump lists no import at all" >&2; failed=1; }
  while IFS= read -r dll; do
    [ -n "$dll" ] || continue
    if ! grep -qiE "$system" <<<"$dll"; then
      echo "$(basename "$exe") imports $dll, which is no DLL of the system's" >&2
      failed=1
    fi
  done <<<"$dlls"
  echo "$(basename "$exe"):" $dlls
done
exit "$failed"
